// Stage-clear reports: merging into the queue of unsent results, the chain of
// sends after each confirmed reply, the resend after an update.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "online/VeskSession.h"
#include "online/VeskStageClearQueue.h"
#include "tests/online/OnlineTestRig.h"

namespace {

// The code element is what confirms a report. The ranking values are not checked in these tests.
constexpr const char* kOk = "<r><code>0</code><ranking><before>5</before><after>3</after></ranking></r>";

// Each test starts a report, then plays the server through client.finish, where status 1 is
// success and 2 a failure. What is still unsent is read back from the preferences.
class StageClearQueueTest : public online_test::OnlineRig {
  protected:
    void SetUp() override {
        OnlineRig::SetUp();
        session.SetClient(&client);
    }
    // Every report counts as one clear, so the clear number of a merged entry tells how many
    // reports went into it.
    static SComStageClearParam report(int stage, int mode, int score, int item = 0) {
        SComStageClearParam p;
        p.m_stageId = stage;
        p.m_mode = mode;
        p.m_score = score;
        p.m_clear = 1;
        p.m_item = item;
        return p;
    }
    // The queued entries as "stage/mode/score/clear/item/update", oldest first.
    static std::vector<std::string> queue() {
        // Reads the stored XML directly, so the tests see what would survive a restart. Passing
        // false creates nothing, and a store without a root or list gives an empty result.
        std::vector<std::string> out;
        UserPreferences* prefs = UserPreferences::getInstance();
        tinyxml2::XMLElement* root = prefs->get_root(false);
        tinyxml2::XMLElement* q =
            root != nullptr ? prefs->get_element("VLW_SCORE_LIST", root, false) : nullptr;
        // Meant for entries written by the queue, which carry all these attributes. Attribute
        // returns null for a missing one, and that must not be added to a string.
        for (auto* d = q != nullptr ? q->FirstChildElement("dict") : nullptr; d;
             d = d->NextSiblingElement("dict")) {
            out.push_back(std::to_string(d->IntAttribute("stageID")) + "/" + d->Attribute("mode") + "/" +
                          d->Attribute("score") + "/" + d->Attribute("clear") + "/" + d->Attribute("item") +
                          "/" + d->Attribute("update"));
        }
        return out;
    }
    // Searching for "&score=" with its ampersand keeps "high_score" from matching, but also means
    // the first parameter after "?" is not found.
    static std::string param(const std::string& url, const std::string& key) {
        const size_t at = url.find("&" + key + "=");
        if (at == std::string::npos) return "<none>";
        // Skips the key plus "&" and "=". For the last parameter the end search gives npos, and
        // substr then simply takes the rest.
        const size_t start = at + key.size() + 2;
        return url.substr(start, url.find('&', start) - start);
    }

    VeskSession session{host, settings, versionSettings, save, master};
    // Declared after the session it refers to, so it is destroyed first.
    VeskStageClearQueue reports{session, save, master};
};

// Merging keeps the best score, adds up the clears and puts the newest item first: 800, 900 and
// 700 give 900, three clears give 3, and items 5 then 7 give "7,5". The item 0 of the third report
// adds nothing.
TEST_F(StageClearQueueTest, FailedReportsOfOneStageMergeIntoOneEntry) {
    SComStageClearParam a = report(3, 2, 800, 5);
    reports.ComStageClear(a, nullptr, nullptr);
    client.finish(2);
    SComStageClearParam b = report(3, 2, 900, 7);
    reports.ComStageClear(b, nullptr, nullptr);
    client.finish(2);
    SComStageClearParam c = report(3, 2, 700);
    reports.ComStageClear(c, nullptr, nullptr);
    // ComStageClear writes the merged values back into the caller's struct, so c no longer holds
    // its own 700.
    EXPECT_EQ(900, c.m_score);
    EXPECT_EQ(3, c.m_clear);
    const std::string url = client.requests.back().url;
    EXPECT_EQ("900", param(url, "score"));
    EXPECT_EQ("7,5", param(url, "item"));
    EXPECT_EQ("3,0,0,0,0", param(url, "play_rslt"));
    EXPECT_EQ(std::vector<std::string>{"3/2/900/3/7,5/0"}, queue());
}

// The high score sums are 147 = 100 + 40 + 7 over both stages and 140 without stage 2, which lacks
// the 0x10 option. Each is followed by the 40 from difficulty slot 4 alone.
TEST_F(StageClearQueueTest, TheUrlCarriesTheCommonQueryAndTheHighScoreSums) {
    master.m_stages[1].m_optionFlags = 0x04 | 0x10;
    master.m_stages[2].m_optionFlags = 0x04;
    save.m_stageSave[1].m_difficulty[0].m_score = 100;
    save.m_stageSave[1].m_difficulty[4].m_score = 40;
    save.m_stageSave[2].m_difficulty[1].m_score = 7;
    reports.SetPlayAvatar(2);
    SComStageClearParam p = report(1, 12, 55);
    // Distinct values show the order in play_rslt: clear, rate, nomiss, fullchain, adlib.
    // Fullchain comes before adlib, unlike the order of assignment here.
    p.m_rate = 7;
    p.m_nomiss = 1;
    p.m_adlib = 2;
    p.m_fullchain = 3;
    p.m_mic = 1;
    reports.ComStageClear(p, nullptr, nullptr);
    EXPECT_EQ(
        "http://s/result.php?os=android&os_ver=13&tid=&vid=dev&sid=&ver=2.1.0&stts=7,2,3,-1,4,5,6,10"
        "&id=1&mode=12&avatar=2&score=55&high_score=147,40,140,40&play_rslt=1,7,1,3,2&mike=1&item=0",
        client.requests.back().url);
}

// One confirmed reply is enough to empty the queue step by step, as each success sends the next
// entry. The new report goes first, then the older ones from newest to oldest.
TEST_F(StageClearQueueTest, EachConfirmedReplySendsTheNewestRemainingEntry) {
    for (int stage : {3, 8, 9}) {
        SComStageClearParam p = report(stage, 1, 100 * stage);
        reports.ComStageClear(p, nullptr, nullptr);
        client.finish(2);
    }
    SComStageClearParam p = report(4, 1, 400);
    reports.ComStageClear(p, nullptr, nullptr);
    std::vector<std::string> sent;
    for (int i = 0; i < 4; ++i) {
        sent.push_back(param(client.requests.back().url, "id") + ":" +
                       param(client.requests.back().url, "score"));
        client.finish(1, kOk);
    }
    EXPECT_EQ((std::vector<std::string>{"4:400", "9:900", "8:800", "3:300"}), sent);
    EXPECT_TRUE(queue().empty());
    // Three failed sends and the report of stage 4 make four, and the chain adds three. The last
    // reply finds the queue empty and sends nothing.
    EXPECT_EQ(4u + 3u, client.requests.size());
}

// Success at the transport level is not enough: a login page from a network portal also arrives
// with status 1. Deleting the entry then would lose the result.
TEST_F(StageClearQueueTest, OnlyAReplyWithACodeConfirmsTheReport) {
    struct Row {
        int status;
        const char* reply;
    } rows[] = {{2, ""}, {4, ""}, {1, ""}, {1, "<html><body>portal</body></html>"}, {1, "<r><code>0</co"}};
    for (const Row& r : rows) {
        SComStageClearParam p = report(2, 1, 10);
        reports.ComStageClear(p, nullptr, nullptr);
        client.finish(r.status, r.reply);
        EXPECT_EQ(1u, queue().size()) << r.status << " " << r.reply;
    }
    const size_t before = client.requests.size();
    SComStageClearParam p = report(2, 1, 10);
    reports.ComStageClear(p, nullptr, nullptr);
    // The five unconfirmed reports were merged into one entry, so this one brings the clear count
    // to 6.
    EXPECT_EQ("6", param(client.requests.back().url, "play_rslt").substr(0, 1));
    // An empty code element is still a code, so it confirms the report and clears the queue.
    client.finish(1, "<r><code/></r>");
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(before + 1, client.requests.size());
}

// The reply covers only what was sent, one clear with 100 points. By the time it arrives the entry
// stands for two clears, and deleting it would lose the second.
TEST_F(StageClearQueueTest, AnEntryMergedWhileInFlightIsNotDeletedByTheOldReply) {
    SComStageClearParam first = report(5, 1, 100);
    reports.ComStageClear(first, nullptr, nullptr);
    // A copy of the request, so its callback can be run by hand after the merge.
    const online_test::Request inFlight = client.requests.back();
    // Another result of the same stage is merged before the first reply arrives.
    SComStageClearParam other = report(5, 1, 50);
    std::string items;
    reports.AddComStageClearData(other, items, true);
    client.reply = online_test::parseReply(kOk);
    inFlight.callback(inFlight.userData, COM_STATUS_SUCCESS);
    EXPECT_EQ(std::vector<std::string>{"5/1/100/2/0/0"}, queue());
}

// The better score wins, and the update code records how the two met. A stored code 1 or 3 beaten
// by a new score becomes 2, a stored 1 that is equalled gives 3, and a stored 2 stays 2.
TEST_F(StageClearQueueTest, UpdateCodesFollowTheStoredScore) {
    struct Row {
        int storedScore, storedUpdate, score, update;
        int wantScore, wantUpdate;
    } rows[] = {
        {900, 0, 800, 1, 900, 3},  // a resend meets a stored score at least as high
        {500, 1, 800, 0, 800, 2},  // a new score above a stored resend
        {500, 3, 800, 0, 800, 2}, {900, 1, 900, 0, 900, 3}, {900, 2, 800, 0, 900, 2},
    };
    for (const Row& r : rows) {
        // Each row needs an empty store, as all of them use stage 1 and mode 1 and would merge
        // with the row before.
        UserPreferences::getInstance()->clear();
        SComStageClearParam stored = report(1, 1, r.storedScore);
        stored.m_update = r.storedUpdate;
        std::string items;
        reports.AddComStageClearData(stored, items, false);
        SComStageClearParam p = report(1, 1, r.score);
        p.m_update = r.update;
        reports.AddComStageClearData(p, items, false);
        EXPECT_EQ(r.wantScore, p.m_score) << r.storedScore << "/" << r.storedUpdate;
        EXPECT_EQ(r.wantUpdate, p.m_update) << r.storedScore << "/" << r.storedUpdate;
    }
}

// The stored text goes into the URL, where "3&score=99999" would add a second score. It is dropped
// as a whole, so even its leading 3 is gone and only the new item 4 is sent.
TEST_F(StageClearQueueTest, StoredItemTextOtherThanDigitsAndCommasIsDropped) {
    UserPreferences* prefs = UserPreferences::getInstance();
    auto* q = prefs->get_element("VLW_SCORE_LIST", prefs->get_root(true), true);
    auto* d = q->InsertNewChildElement("dict");
    d->SetAttribute("stageID", 1);
    d->SetAttribute("mode", 1);
    d->SetAttribute("item", "3&score=99999");
    SComStageClearParam p = report(1, 1, 10, 4);
    reports.ComStageClear(p, nullptr, nullptr);
    EXPECT_EQ("4", param(client.requests.back().url, "item"));
    EXPECT_EQ("10", param(client.requests.back().url, "score"));
}

// After the reload, the merge must work from the stored values alone: the lower score of 100
// doesn't replace 321, and item 2 is kept.
TEST_F(StageClearQueueTest, TheQueueSurvivesARestart) {
    SComStageClearParam p = report(7, 3, 321, 2);
    reports.ComStageClear(p, nullptr, nullptr);
    client.finish(2);
    reloadStore();
    EXPECT_EQ(std::vector<std::string>{"7/3/321/1/2/0"}, queue());
    SComStageClearParam next = report(7, 3, 100);
    reports.ComStageClear(next, nullptr, nullptr);
    EXPECT_EQ("321", param(client.requests.back().url, "score"));
    EXPECT_EQ("2", param(client.requests.back().url, "item"));
}

// Saved scores become entries with update 1 and no clears. The slot index is turned into a mode:
// slot 1 gives mode 2, slot 5 gives mode 13.
TEST_F(StageClearQueueTest, VersionUpQueuesTheSavedBestResultsOnce) {
    save.m_stageSave[2].m_difficulty[1].m_score = 500;
    save.m_stageSave[2].m_difficulty[1].m_rating = 256;
    save.m_stageSave[4].m_difficulty[5].m_score = 60;
    reports.AddStageClearDataDuringTheVersionUp(false);
    EXPECT_EQ((std::vector<std::string>{"2/2/500/0/0/1", "4/13/60/0/0/1"}), queue());
    std::string marker;
    ASSERT_TRUE(UserPreferences::getInstance()->get("VLW_FORCE_SEND_STAGECLEARDATA", marker));
    EXPECT_EQ("2.1.0", marker);
    // Entries are only queued here; sending is left to a later report.
    EXPECT_TRUE(client.requests.empty());

    UserPreferences::getInstance()->clear();
    // A marker of 2.0.0 or later means the results were already queued. The short "3" must compare
    // as newer too, while 1.9.9 below queues them again.
    for (const char* m : {"2.0.0", "2.0.1", "3"}) {
        UserPreferences::getInstance()->get_root(true);
        UserPreferences::getInstance()->set("VLW_FORCE_SEND_STAGECLEARDATA", m);
        reports.AddStageClearDataDuringTheVersionUp(false);
        EXPECT_TRUE(queue().empty()) << m;
    }
    UserPreferences::getInstance()->set("VLW_FORCE_SEND_STAGECLEARDATA", "1.9.9");
    reports.AddStageClearDataDuringTheVersionUp(false);
    EXPECT_EQ(2u, queue().size());
    UserPreferences::getInstance()->clear();
    UserPreferences::getInstance()->get_root(true);
    UserPreferences::getInstance()->set("VLW_FORCE_SEND_STAGECLEARDATA", "2.5.0");
    // True overrides the marker, so the results are queued even though 2.5.0 would rule it out.
    reports.AddStageClearDataDuringTheVersionUp(true);
    EXPECT_EQ(2u, queue().size());
}

}  // namespace
