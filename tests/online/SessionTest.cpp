// The server session: the common query, request URLs, the start request and
// the application of its reply, owned stages, pack dates, the data sync.
#include <gtest/gtest.h>

#include "engine/host/UIDevice.h"
#include "online/VeskServerQuery.h"
#include "online/VeskSession.h"
#include "tests/online/OnlineTestRig.h"

using online_test::parseReply;

namespace {

// Drives a real VeskSession against the fake host, client, save and master data of OnlineRig. Test
// results show up in three places: the session's getters, the fake objects' public fields, and
// packRestarts.
class SessionTest : public online_test::OnlineRig {
  protected:
    // The SID string is cleared through a static call on UIDevice, so it doesn't belong to the
    // fixture. Without the reset, a sid stored by one test would appear in the request URLs of the
    // next, which expect an empty "&sid=".
    void SetUp() override {
        OnlineRig::SetUp();
        UIDevice::SetSIDString("");
        session.SetClient(&client);
        // The callback has no captures, so the counter travels through the user pointer and each
        // restart adds one to packRestarts.
        session.SetPackRestart([](void* n) { ++*static_cast<int*>(n); }, &packRestarts);
    }
    // Takes the same route as a real reply, from text to tree to AnalyzeStartXML. Text that
    // doesn't parse is passed on too, so the tests can check how the session treats a broken
    // reply.
    bool analyze(const std::string& xml, bool checkPacks = false) {
        return session.AnalyzeStartXML(parseReply(xml), checkPacks);
    }

    // versionSettings may be loaded after the session is built. The pack date test does this and
    // expects the session to see the new dates.
    VeskSession session{host, settings, versionSettings, save, master};
    int packRestarts = 0;
};

// Compares whole strings, so parameter order counts as much as the values. The fixed part comes
// first, then lang, noah and stts, each present only when asked for.
TEST(CommonQueryTest, BuildsTheExactQueryForEachOption) {
    // The values differ from each other and from the level 7, which makes the order in stts
    // traceable. In "7,2,3,4,5,6,10" the level leads, slots 2 to 6 follow and slot 0 comes last;
    // the 9 and 8 of slots 1 and 7 are not sent.
    const int stats[8] = {10, 9, 2, 3, 4, 5, 6, 8};
    VeskCommonQueryValues v;
    v.osVersion = "13";
    v.terminalId = "020000000000";
    v.deviceId = "dev";
    v.sessionId = "s1";
    v.appVersion = "2.1.0";
    v.playerLevel = 7;
    v.clearStatistics = stats;
    const std::string base = "os=android&os_ver=13&tid=020000000000&vid=dev&sid=s1&ver=2.1.0";
    // With lang set, 0, 2 and 3 give ja, fr and it, and 7 gives en. An stts of 2 puts a -1 between
    // slots 3 and 4 of the statistics, while 3 adds no stts at all.
    struct Row {
        int language;
        bool lang, noah;
        int stts;
        std::string tail;
    } rows[] = {
        {1, false, false, 0, ""},
        {0, true, false, 0, "&lang=ja"},
        {2, true, true, 0, "&lang=fr&noah=0"},
        {3, true, false, 0, "&lang=it"},
        {7, true, false, 0, "&lang=en"},
        {1, false, false, 1, "&stts=7,2,3,4,5,6,10"},
        {1, false, false, 2, "&stts=7,2,3,-1,4,5,6,10"},
        {1, false, false, 3, ""},
    };
    for (const Row& r : rows) {
        v.language = r.language;
        EXPECT_EQ(base + r.tail, vesk_makeCommonQuery(v, r.lang, r.noah, r.stts)) << r.tail;
    }
}

// A value must not be able to end its own parameter. Here "a=b&vid=evil" has to stay inside sid as
// "a%3Db%26vid%3Devil", and a space becomes %20 rather than a plus sign. Letters, digits and ". _
// ~ -" pass unchanged, and unset values still send their key with nothing after it.
TEST(CommonQueryTest, EncodesValuesThatCouldAddParameters) {
    VeskCommonQueryValues v;
    v.osVersion = "13 beta&x=1";
    v.sessionId = "a=b&vid=evil";
    v.terminalId = "AZaz09._~-";
    const std::string q = vesk_makeCommonQuery(v, false, false, 0);
    EXPECT_EQ("os=android&os_ver=13%20beta%26x%3D1&tid=AZaz09._~-&vid=&sid=a%3Db%26vid%3Devil&ver=", q);
}

// The URL is serverUrl, the script name and the query joined by "?". When a key is missing, the
// function returns false and also empties the output, so a caller that ignores the result can't
// send the URL left from an earlier call.
TEST(CommonQueryTest, AMissingSettingsKeyFailsTheUrl) {
    zuIniFileParser s;
    const char* text = "[server]\nserverUrl = http://s/\nstartPhp = start.php\n";
    ASSERT_TRUE(s.LoadFromMemory(text, static_cast<int>(std::strlen(text))));
    // The old text shows that success replaces the output instead of appending to it.
    std::string url = "old";
    EXPECT_TRUE(vesk_makeServerUrl(s, "startPhp", "a=1", url));
    EXPECT_EQ("http://s/start.php?a=1", url);
    EXPECT_FALSE(vesk_makeServerUrl(s, "resultPhp", "a=1", url));
    EXPECT_EQ("", url);
    zuIniFileParser empty;
    EXPECT_FALSE(vesk_makeServerUrl(empty, "startPhp", "a=1", url));
}

// The sid moves from the reply into both UIDevice and the session. The start request itself goes
// out with "&sid=" empty, and a query built afterwards carries S9.
TEST_F(SessionTest, WakeupSendsTheStartRequestWithTheTerminalIdAndAppliesTheReply) {
    // The reply is queued first because the start request is synchronous: when WakeupConnection
    // returns, the reply has already been applied.
    client.syncReplies.push_back("<r><code>0</code><sid>S9</sid><app_data_sync>1</app_data_sync></r>");
    session.WakeupConnection();
    EXPECT_STREQ("020000000000", session.GetTerminalId());
    ASSERT_EQ(1u, client.requests.size());
    EXPECT_EQ("GET_SYNC", client.requests[0].kind);
    EXPECT_EQ("http://s/start.php?os=android&os_ver=13&tid=020000000000&vid=dev&sid=&ver=2.1.0&lang=en",
              client.requests[0].url);
    EXPECT_TRUE(session.IsOnline());
    EXPECT_TRUE(session.HasStartReply());
    EXPECT_TRUE(session.GetDataSyncRequest());
    std::string sid;
    UIDevice::SIDString(sid);
    EXPECT_EQ("S9", sid);
    EXPECT_NE(std::string::npos, session.makeURLCommonParam(false, false, 0).find("&sid=S9&"));
}

// Both attempts fail, but only the second raises comErrors, because bootScene has been switched
// off by then. During the boot the failure shows only in IsOnline.
TEST_F(SessionTest, AFailedStartRequestIsOfflineAndOutsideTheBootShowsTheErrorWindow) {
    client.syncReplies.push_back("<fail>");
    session.WakeupConnection();
    EXPECT_FALSE(session.IsOnline());
    EXPECT_EQ(0, host.comErrors);
    host.bootScene = false;
    session.ComWakeup(false, nullptr, nullptr);
    EXPECT_EQ(1, host.comErrors);
    EXPECT_FALSE(session.HasStartReply());
}

// Without settings no URL can be built, so nothing may reach the client. The caller of
// ComDataSynchronize must still be told: the callback gets status 2 before the call returns, which
// is why a local variable can receive it.
TEST_F(SessionTest, MissingSettingsFailTheRequestWithoutSendingIt) {
    zuIniFileParser none;
    VeskSession bare{host, none, versionSettings, save, master};
    bare.SetClient(&client);
    bare.WakeupConnection();
    EXPECT_FALSE(bare.IsOnline());
    int status = -1;
    bare.ComDataSynchronize(&status, [](void* ud, COM_STATUS s) { *static_cast<int*>(ud) = s; });
    EXPECT_EQ(2, status);
    EXPECT_TRUE(client.requests.empty());
}

// Only code 0 gives a true result and a stored start reply. Codes 2 and 3 also set the stop flag,
// code 5 just shows its message. An empty code element counts as 0, whereas a missing one or a
// truncated document gives -1 and a message. A next_url that isn't http opens no browser, but the
// stop flag and the message remain.
TEST_F(SessionTest, StartReplyCodesDecideSlotStopFlagBrowserAndMessage) {
    struct Row {
        const char* xml;
        bool result;
        int code;
        bool stop;
        const char* browser;
        bool message;
    } rows[] = {
        {"<r><code>0</code></r>", true, 0, false, "", false},
        {"<r><code>2</code><next_url>http://shop/up</next_url><message><en>Update</en></message></r>", false,
         2, true, "http://shop/up", true},
        {"<r><code>3</code><next_url>javascript:x</next_url><message><en>Down</en></message></r>", false, 3,
         true, "", true},
        {"<r><code>5</code><message><ja>J</ja><en>Five</en></message></r>", false, 5, false, "", true},
        {"<r><code/></r>", true, 0, false, "", false},
        {"<r><sid>x</sid></r>", false, -1, false, "", true},
        {"", false, -1, false, "", true},
        {"<r><code>0</code", false, -1, false, "", true},
    };
    for (const Row& r : rows) {
        // A good reply before each row puts the session back into the accepted state, so a row
        // can't pass on the flag or code left by the row before it.
        analyze("<r><code>0</code></r>");
        host.messages.clear();
        EXPECT_EQ(r.result, analyze(r.xml)) << r.xml;
        EXPECT_EQ(r.code, session.GetStartReplyCode()) << r.xml;
        EXPECT_EQ(r.result, session.HasStartReply()) << r.xml;
        EXPECT_EQ(r.stop, session.IsServerStop()) << r.xml;
        EXPECT_EQ(r.browser, host.browserUrl) << r.xml;
        EXPECT_EQ(r.message, !host.messages.empty()) << r.xml;
    }
    // With both languages in the reply, the English text is chosen, matching the lang=en that this
    // session sends.
    analyze("<r><code>5</code><message><ja>J</ja><en>Five</en></message></r>");
    EXPECT_EQ("Five", host.messages.back());
    // A null tree is a valid argument and counts as a failed reply.
    EXPECT_FALSE(session.AnalyzeStartXML(SmartPtr<zuXmlTreeManager>(), false));
}

// The user ID goes to two places, the session and the stored preferences under VLW_KELMO_ID.
TEST_F(SessionTest, ACodeZeroReplyAppliesEveryElement) {
    ASSERT_TRUE(
        analyze("<r><code>0</code><my_coin>120</my_coin><kelmo_id>K1</kelmo_id><sid>S1</sid>"
                "<m4a_path>https://cdn/m/</m4a_path><stage_path>http://cdn/s/</stage_path></r>"));
    EXPECT_EQ(120, client.coin);
    EXPECT_EQ("K1", session.GetKelmoID());
    std::string pref;
    ASSERT_TRUE(UserPreferences::getInstance()->get("VLW_KELMO_ID", pref));
    EXPECT_EQ("K1", pref);
    EXPECT_EQ("S1", session.GetSessionId());
    EXPECT_STREQ("https://cdn/m/", session.getM4aPath());
    EXPECT_STREQ("http://cdn/s/", session.getStagePath());

    // Paths that are no http(s) URL, or too long for their buffer, are refused whole.
    const std::string longPath = "http://cdn/" + std::string(300, 'a');
    ASSERT_TRUE(analyze("<r><code>0</code><m4a_path>file:///etc/</m4a_path><stage_path>" + longPath +
                        "</stage_path><kelmo_id/></r>"));
    // A refused path also clears the earlier one, so the session doesn't go on using an address
    // the server has replaced. The empty kelmo_id is handled the other way round: K1 stays.
    // Neither makes the reply fail.
    EXPECT_STREQ("", session.getM4aPath());
    EXPECT_STREQ("", session.getStagePath());
    EXPECT_EQ("K1", session.GetKelmoID());
}

// The reward arrays have room for thirty entries, so a longer list from the server must be cut and
// not written past the end.
TEST_F(SessionTest, LoginBonusKeepsThirtyRewardsAndResetsWithoutStatusOne) {
    std::string xml =
        "<r><code>0</code><login_bonus><status>1</status><last_count>3</last_count>"
        "<now_count>4</now_count><count_update>1</count_update><message>Hi</message>";
    // Sends 35 rewards numbered from 0. Slot 29 must then hold count 29 and ID 129, which shows
    // that the first thirty are kept; had the last thirty been kept, it would hold 34.
    for (int i = 0; i < 35; ++i) {
        xml += "<reward><count>" + std::to_string(i) + "</count><cnt_type>2</cnt_type><cnt_id>" +
               std::to_string(100 + i) + "</cnt_id><num>1</num></reward>";
    }
    xml += "</login_bonus></r>";
    ASSERT_TRUE(analyze(xml));
    const VeskLoginBonus& b = session.GetLoginBonus();
    EXPECT_EQ(1, b.status);
    EXPECT_EQ(4, b.nowCount);
    EXPECT_STREQ("Hi", b.message);
    EXPECT_EQ(29, b.count[29]);
    EXPECT_EQ(129, b.cntId[29]);

    // Any status but 1 is meant to leave no bonus behind. The 9 and the reward in this reply are
    // ignored, nowCount goes back to 0 and the unused count slot to -1.
    ASSERT_TRUE(
        analyze("<r><code>0</code><login_bonus><status>0</status><now_count>9</now_count>"
                "<reward><count>1</count></reward></login_bonus></r>"));
    EXPECT_EQ(0, session.GetLoginBonus().nowCount);
    EXPECT_EQ(-1, session.GetLoginBonus().count[0]);
}

// A restart needs both a changed date and a caller that asked for the check.
TEST_F(SessionTest, PackDatesRestartTheUpdaterOnlyWhenTheyChanged) {
    // With no stored dates to compare, the check reports a change even though this reply names no
    // pack.
    analyze("<r><code>0</code></r>", true);
    EXPECT_EQ(1, packRestarts);  // no version file loaded
    const char* version = "[model_pak]\ndate = 1\n[veskFile_pak]\ndate = 2\n[skin_pak]\ndate = 3\n";
    ASSERT_TRUE(versionSettings.LoadFromMemory(version, static_cast<int>(std::strlen(version))));
    // A pack that is absent from the reply, or has an empty date, doesn't count as changed. The
    // date 22 against the stored 2 does, so the whole text has to be compared and not just its
    // beginning.
    struct Row {
        const char* packs;
        bool changed;
    } rows[] = {
        {"<model_pak><date>1</date></model_pak><veskFile_pak><date>2</date></veskFile_pak>"
         "<skin_pak><date>3</date></skin_pak>",
         false},
        {"<skin_pak><date>4</date></skin_pak>", true},
        {"<model_pak><date/></model_pak>", false},
        {"", false},
        {"<veskFile_pak><date>22</date></veskFile_pak>", true},
    };
    for (const Row& r : rows) {
        auto tree = parseReply(std::string("<r><code>0</code>") + r.packs + "</r>");
        EXPECT_EQ(r.changed, session.applyXml_xxx_pak_dateCheck(*tree)) << r.packs;
    }
    // Zeroed so that the two calls below are counted on their own. The same changed date restarts
    // nothing with checkPacks false and once with true.
    packRestarts = 0;
    analyze("<r><code>0</code><skin_pak><date>4</date></skin_pak></r>", false);
    EXPECT_EQ(0, packRestarts);
    analyze("<r><code>0</code><skin_pak><date>4</date></skin_pak></r>", true);
    EXPECT_EQ(1, packRestarts);
}

// The same tree is applied twice to show the difference the second argument makes. The entry with
// ID 100000 and the one without an ID must be skipped both times, since the ID is used as an index
// into the stage saves.
TEST_F(SessionTest, OwnedStagesFromTheStartAndTheSyncReply) {
    auto tree = parseReply(
        "<r><my_stage><stage_id>3</stage_id><ac_mode>3</ac_mode></my_stage>"
        "<my_stage><stage_id>4</stage_id></my_stage>"
        "<my_stage><stage_id>100000</stage_id><ac_mode>1</ac_mode></my_stage>"
        "<my_stage><ac_mode>1</ac_mode></my_stage></r>");
    // With false the flags are written at once: stage 4 gets 0x22, and stage 3 gets 0x62 because
    // its ac_mode adds 0x40. The list of added stages stays empty.
    session.applyXml_my_stage(*tree, false);
    EXPECT_EQ(0x62u, save.m_stageSave[3].m_flags & 0x62u);
    EXPECT_EQ(0x22u, save.m_stageSave[4].m_flags & 0x62u);
    EXPECT_EQ(0, session.GetAddStageCount());

    // Resets the flags set by the first pass, which would otherwise hide what the second one
    // writes.
    save.InitGameData();
    // With true the stages go into the add list instead, and of the three bits only the 0x40 from
    // ac_mode is written directly.
    session.applyXml_my_stage(*tree, true);
    EXPECT_EQ(0x40u, save.m_stageSave[3].m_flags & 0x62u);
    EXPECT_EQ(0u, save.m_stageSave[4].m_flags & 0x62u);
    ASSERT_EQ(2, session.GetAddStageCount());
    EXPECT_EQ(3, session.GetAddStageList()[0]);
    EXPECT_EQ(4, session.GetAddStageList()[1]);
}

// Stage 0, an index equal to the stage count, a stage with availability 0 and a stage already in
// the list are each refused with false.
TEST_F(SessionTest, AddStageEffectsHoldNoDuplicatesAndNoRouteStages) {
    EXPECT_TRUE(session.RegistAddStageEffect(2));
    EXPECT_FALSE(session.RegistAddStageEffect(2));
    EXPECT_FALSE(session.RegistAddStageEffect(0));
    EXPECT_FALSE(session.RegistAddStageEffect(kStages));
    master.m_stages[5].m_availability = 0;
    EXPECT_FALSE(session.RegistAddStageEffect(5));
    save.m_route[0].m_stageId = 6;
    save.m_routeCount = 1;
    // The expectation is taken from the save data itself: whatever it answers for stage 6,
    // registration must give the opposite.
    EXPECT_EQ(save.isExistRouteSaveParam(6), !session.RegistAddStageEffect(6));
}

// Breaks one condition at a time and restores it before the next, so each refusal has a single
// cause. The count of one web view at the end also proves that the refused calls opened nothing.
TEST_F(SessionTest, InformationPageOpensOnlyWhenEveryConditionHolds) {
    auto yes = parseReply("<r><info>1</info></r>");
    auto no = parseReply("<r><info>0</info></r>");
    EXPECT_FALSE(session.applyXml_info(*no));
    host.tutorialDone = false;
    EXPECT_FALSE(session.applyXml_info(*yes));
    host.tutorialDone = true;
    host.stats[7] = 0;
    EXPECT_FALSE(session.applyXml_info(*yes));
    host.stats[7] = 1;
    host.webViewOpen = true;
    EXPECT_FALSE(session.applyXml_info(*yes));
    host.webViewOpen = false;
    EXPECT_TRUE(session.applyXml_info(*yes));
    ASSERT_EQ(1u, host.webViews.size());
    // A find result of 0 means that the URL starts with this text.
    EXPECT_EQ(0u, host.webViews[0].find("http://s/info.php?os=android&"));
    EXPECT_NE(std::string::npos, host.webViews[0].find("&lang=en"));
}

// An empty group is left out entirely, so a save without unlocked entries gives "{}". Avatar 0 is
// listed but stage 0 is not. A stage appears only if it is unlocked, with "1" when kFlagAcBought
// is also set and "0" otherwise; stage 6 is bought but not unlocked and stays out.
TEST_F(SessionTest, DataSyncBodyListsOwnedAvatarsAndStages) {
    EXPECT_EQ("{}", session.makeDataSyncJson());
    save.m_playerSave[0].m_flags |= kFlagUnlocked;
    save.m_playerSave[3].m_flags |= kFlagUnlocked;
    save.m_stageSave[0].m_flags |= kFlagUnlocked;
    save.m_stageSave[2].m_flags |= kFlagUnlocked | kFlagAcBought;
    save.m_stageSave[5].m_flags |= kFlagUnlocked;
    save.m_stageSave[6].m_flags |= kFlagAcBought;
    EXPECT_EQ(R"({"avatar":["0","3"],"stage":{"2":"1","5":"0"}})", session.makeDataSyncJson());
    save.m_playerSave[0].m_flags = save.m_playerSave[3].m_flags = 0;
    EXPECT_EQ(R"({"stage":{"2":"1","5":"0"}})", session.makeDataSyncJson());

    // A larger stage table shows that 214 is skipped even when unlocked, while its neighbour 215
    // is sent.
    VeskMasterData big;
    big.m_stageCount = 300;
    big.m_stages = new StageParam[300];
    VeskSaveData other;
    other.SetMasterData(&big);
    other.InitGameData();
    other.m_stageSave[214].m_flags |= kFlagUnlocked;
    other.m_stageSave[215].m_flags |= kFlagUnlocked;
    VeskSession s2{host, settings, versionSettings, other, big};
    EXPECT_EQ(R"({"stage":{"215":"0"}})", s2.makeDataSyncJson());
}

// The request flag is used up by the first call. That call posts the encoded body, and the second
// falls back to a plain GET of the same URL. Null callbacks are allowed, and tid is empty because
// no wakeup has run.
TEST_F(SessionTest, DataSyncPostsOnceAfterTheStartReplyAsksThenGets) {
    session.SetDataSyncRequest(true);
    session.ComDataSynchronize(nullptr, nullptr);
    session.ComDataSynchronize(nullptr, nullptr);
    ASSERT_EQ(2u, client.requests.size());
    EXPECT_EQ("POST", client.requests[0].kind);
    EXPECT_EQ("enc({})", client.requests[0].body);
    EXPECT_EQ(
        "http://s/sync.php?os=android&os_ver=13&tid=&vid=dev&sid=&ver=2.1.0&lang=en&stts=7,2,3,4,5,6,10",
        client.requests[0].url);
    EXPECT_EQ("GET", client.requests[1].kind);
    EXPECT_EQ(client.requests[0].url, client.requests[1].url);
}

// The start request is made to fail on purpose. The terminal ID is set regardless of the reply,
// and registration goes out although the session is offline.
TEST_F(SessionTest, PushRegistrationSendsTheIdsInClear) {
    client.syncReplies.push_back("<fail>");
    session.WakeupConnection();
    session.ComRegister();
    EXPECT_EQ("http://s/gcm/php/register.php|2.1.0|dev|020000000000", host.push);
}

}  // namespace

namespace {

// Runs each page command through both callbacks. pageActions records the host calls in order, so
// "callback;menu;close;" also fixes their sequence. The wakeup variant puts its callback first for
// the shop pages and FailLoad, but not for ShopCoin.
TEST_F(SessionTest, PageCommandsOfBothCallbacks) {
    // ShopMusic sets kind 10000 only together with a cnt_id; without one, kind and ID stay 0. An
    // unknown command does nothing and leaves the page open.
    struct Row {
        const char* command;
        bool wakeup;
        const char* actions;
        int kind, id, comErrors;
    } rows[] = {
        {"Back", false, "close;", 0, 0, 0},
        {"Back", true, "briefing;", 0, 0, 0},
        {"ShopCoin", false, "close;", 0, 0, 0},
        {"ShopCoin", true, "close;", 0, 0, 0},
        {"ShopMusic?cnt_id=77&x=1", false, "menu;close;", 10000, 77, 0},
        {"ShopMusic", true, "callback;menu;close;", 0, 0, 0},
        {"ShopAvatar", false, "menu;close;", 1, 0, 0},
        {"ShopItem", true, "callback;menu;close;", 2, 0, 0},
        {"FailLoad", false, "close;", 0, 0, 1},
        {"FailLoad", true, "callback;close;", 0, 0, 1},
        {"Unknown", false, "", 0, 0, 0},
        {"Unknown", true, "", 0, 0, 0},
    };
    for (const Row& r : rows) {
        host.pageActions.clear();
        host.comErrors = 0;
        // The callbacks write these fields only for some commands, so values from the previous row
        // would otherwise be taken for results of this one.
        session.m_shopKind = 0;
        session.m_shopContentId = 0;
        session.SetOnline(true);
        (r.wakeup ? WebCallBackFunc_WakeupInfomation : WebCallBackFunc)(&session, r.command);
        const std::string what = std::string(r.command) + (r.wakeup ? " (wakeup)" : "");
        EXPECT_EQ(r.actions, host.pageActions) << what;
        EXPECT_EQ(r.kind, session.m_shopKind) << what;
        EXPECT_EQ(r.id, session.m_shopContentId) << what;
        EXPECT_EQ(r.comErrors, host.comErrors) << what;
        // FailLoad is the one command here that takes the session offline, hence the link to the
        // error count.
        EXPECT_EQ(r.comErrors == 0, session.IsOnline()) << what;
    }
}

}  // namespace
