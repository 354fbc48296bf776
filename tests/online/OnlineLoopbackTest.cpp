// The online services for real: the production client through the JNI adapter, the reference host's
// connection object in a JVM and the loopback game server, which decrypts every query and body and logs
// what it received. The start request with its parameters, the report queue under every fault the server
// can inject, the data sync both ways, and the updater fetching three packs that the boot then opens.
#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "engine/framework/QelFileManager.h"
#include "engine/host/JNILib.h"
#include "engine/host/UIDevice.h"
#include "engine/host/VeskRenderThread.h"
#include "online/VeskPackUpdater.h"
#include "online/VeskServerClient.h"
#include "online/VeskSession.h"
#include "online/VeskStageClearQueue.h"
#include "online/kpServerManager.h"
#include "tests/online/OnlineTestRig.h"
#include "tests/support/HostPathSlots.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/LoopbackTransport.h"
#include "tests/support/TestJvm.h"
#include "tools/content/PackWriter.h"

namespace {

// One request as the server logged it: the text of a field of its line ("" when missing).
struct LoggedRequest {
    std::string line;
    // Looks for "name": in the log line. A bare value such as a number runs to the next comma or
    // closing brace, a quoted one to the next quote. Escapes aren't decoded: a value containing \"
    // is cut at that quote, so a JSON body must be searched in the whole line instead.
    std::string field(const std::string& name) const {
        const std::string key = "\"" + name + "\":";
        const size_t at = line.find(key);
        if (at == std::string::npos) return std::string();
        size_t start = at + key.size();
        if (line[start] != '"') return line.substr(start, line.find_first_of(",}", start) - start);
        ++start;
        return line.substr(start, line.find('"', start) - start);
    }
    std::string param(const std::string& name) const {
        // The leading & lets the first parameter match like the others, and makes the name match
        // from its start: "id" must not be found inside "sid=" or "vid=".
        const std::string q = "&" + field("query");
        const size_t at = q.find("&" + name + "=");
        if (at == std::string::npos) return "<none>";
        // The 2 counts the & and the = around the name.
        const size_t start = at + name.size() + 2;
        return q.substr(start, q.find('&', start) - start);
    }
};

// Picks the requests for one exact path out of the log, one per line, and keeps their order. The
// tests read that order as the order of arrival.
std::vector<LoggedRequest> requestsOf(const std::string& log, const std::string& path) {
    std::vector<LoggedRequest> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        LoggedRequest r{line};
        if (r.field("path") == path) out.push_back(r);
    }
    return out;
}

// A pack with one entry whose bytes derive from its own name, so packs made for different sections
// can be told apart once opened. A failed build is recorded as a test failure, but the function
// still returns.
std::string packOf(const std::string& entry) {
    vesk::content::PackWriter w;
    w.add(entry, entry + " bytes");
    std::vector<unsigned char> out;
    std::string error;
    EXPECT_TRUE(w.build(out, error)) << error;
    return std::string(out.begin(), out.end());
}

// The callbacks are plain function pointers and can't capture a test's locals, so they count here.
// SetUp sets it back to 0 for each test.
int gCompletions = 0;

// Runs the session against the real client instead of the rig's recording one. The server lives
// for the whole suite, while the settings, save data and session are new for each test; faults,
// the session id and host state outlive a test and are reset in SetUp.
class OnlineLoopback : public online_test::OnlineRig {
  protected:
    static void SetUpTestSuite() {
        s_loop.start(kHangMs);
        // Borrowed from s_loop, which owns the server; it is cleared before the loop stops so that
        // it never points at a stopped server.
        s_server = s_loop.server.get();
    }
    static void TearDownTestSuite() {
        s_server = nullptr;
        s_loop.stop();
    }

    void SetUp() override {
        // Must come first: it creates the directories, the store and the default settings that the
        // lines below build on or replace.
        OnlineRig::SetUp();
        ASSERT_TRUE(s_server->running());
        vesk::test::resetHost();
        VeskRenderThread::forget();
        JNIEnv* env = vesk::test::jniEnv();
        ASSERT_NE(env, nullptr);
        JNILib::setActivityObject(env, vesk::test::activity());
        ASSERT_TRUE(vesk::test::setHostAnswer("cacheDir", dir.path() + "/cache"));
        ASSERT_TRUE(vesk::test::setHostAnswer("resourceDir", dir.path()));
        s_server->setFaults("");
        // The session id is static and would carry over from an earlier test, but the first start
        // request is expected to send an empty sid.
        UIDevice::SetSIDString("");
        const std::string cfg = "[server]\nserverUrl = " + s_server->base() +
                                "\nstartPhp = start.php\nresultPhp = result.php\ndataSync = sync.php\n"
                                "[application]\nversionFile = version.cfg\n";
        // Takes the place of the rig's settings, whose server address is a dummy, and points the
        // same script names at the loopback server.
        ASSERT_TRUE(settings.LoadFromMemory(cfg.data(), static_cast<int>(cfg.size())));
        session.SetClient(&real);
        gCompletions = 0;
    }
    void TearDown() override {
        // The connection is cancelled before the pending host work runs, and both happen while the
        // session and the queues' store still exist, since a late completion would call into them.
        kpServerManager::GetInstance()->GetClient().CancelConnection();
        vesk::test::runHostWork();
        VeskRenderThread::forget();
        EXPECT_FALSE(vesk::test::takeJavaException());
        OnlineRig::TearDown();
    }

    static bool runFrames(const std::function<bool()>& done) {
        return vesk::test::runHostFramesUntil(done, 15);
    }

    // A hung request outlasts the host's time-out of the report test.
    static constexpr int kHangMs = 6000;
    static vesk::test::LoopbackTransport s_loop;
    static vesk::test::LoopbackServer* s_server;
    // Declared before the session that points to it, so it is built earlier and destroyed later.
    VeskServerClient real{*kpServerManager::GetInstance()};
    VeskSession session{host, settings, versionSettings, save, master};
};

vesk::test::LoopbackTransport OnlineLoopback::s_loop;
vesk::test::LoopbackServer* OnlineLoopback::s_server = nullptr;

TEST_F(OnlineLoopback, TheStartRequestCarriesEveryParameterAndItsReplyIsApplied) {
    s_server->writeReply("start.php",
                         "<response><code>0</code><sid>S&amp;1</sid><my_coin>42</my_coin>"
                         "<app_data_sync>1</app_data_sync></response>");
    // The blank and the & must reach the server as %20 and %26; a raw & would end the os_ver
    // parameter and begin another.
    host.osVersion = "13 &beta";
    // This call blocks until the reply is in, so the checks follow at once without running frames.
    session.WakeupConnection();
    ASSERT_TRUE(session.IsOnline());
    ASSERT_TRUE(session.HasStartReply());
    EXPECT_EQ(42, kpServerManager::GetInstance()->GetCoin());
    EXPECT_TRUE(session.GetDataSyncRequest());
    const auto starts = requestsOf(s_server->logText(), "/start.php");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("os=android&os_ver=13%20%26beta&tid=020000000000&vid=dev&sid=&ver=2.1.0&lang=en",
              starts[0].field("query"));
    // The next request carries the session id the reply gave, encoded.
    session.ComWakeup(false, nullptr, nullptr);
    const auto again = requestsOf(s_server->logText(), "/start.php");
    ASSERT_EQ(2u, again.size());
    // The id passes through two encodings: S&amp;1 in the XML is read as S&1, and the next query
    // sends that as S%261.
    EXPECT_EQ("S%261", again[1].param("sid"));
}

// Counts a completion and hands it on to the queue with itself as the next callback, so reports
// the queue sends by itself end up here too. The user data must be the VeskStageClearQueue, which
// is why the tests pass &reports.
void countAndChain(void* queue, COM_STATUS status) {
    ++gCompletions;
    static_cast<VeskStageClearQueue*>(queue)->Callback_ComStageClear(queue, status, countAndChain);
}

TEST_F(OnlineLoopback, NoReportIsLostUnderAnyFaultAndNoneIsSentTwiceAfterItsConfirmation) {
    s_server->writeReply("result.php",
                         "<response><code>0</code><ranking><before>3</before><after>1</after>"
                         "</ranking></response>");
    // Below the 6000 ms that the server holds a hung request, so the "hang" row ends by the
    // client's time-out and not by a late reply.
    ASSERT_TRUE(vesk::test::setHostAnswer("connectionTimeoutMs", "2500"));
    VeskStageClearQueue reports{session, save, master};
    const char* faults[] = {"refuse", "hang", "http500", "garbage", "empty", "truncate"};
    int stage = 1;
    for (const char* fault : faults) {
        s_server->setFaults(std::string("result.php ") + fault + " 1\n");
        SComStageClearParam p;
        p.m_stageId = stage++;
        p.m_mode = 1;
        p.m_score = 100 * p.m_stageId;
        p.m_clear = 1;
        // Waits for one completion more than before, whatever its status: a failed report has to
        // call back too, or the loop would stop here.
        const int before = gCompletions;
        reports.ComStageClear(p, &reports, countAndChain);
        ASSERT_TRUE(runFrames([&] { return gCompletions > before; })) << fault;
    }
    // A restart of the game in between: the queue comes back from the store.
    UserPreferences::getInstance()->save(true);
    // The save has to come before the reload, which clears the memory first; reports not yet
    // written would be lost and the test would prove nothing about a restart.
    reloadStore();
    s_server->setFaults("");
    SComStageClearParam last;
    last.m_stageId = 7;
    last.m_mode = 1;
    last.m_score = 700;
    reports.ComStageClear(last, &reports, countAndChain);
    UserPreferences* prefs = UserPreferences::getInstance();
    // A missing list and a list without a dict entry both count as an empty queue.
    auto queued = [prefs] {
        tinyxml2::XMLElement* q = prefs->get_element("VLW_SCORE_LIST", prefs->get_root(true), false);
        return q != nullptr && q->FirstChildElement("dict") != nullptr;
    };
    // Waits for the connection to end as well as for the empty list, so no request is still under
    // way when the log is read.
    ASSERT_TRUE(runFrames([&] {
        return !queued() && !kpServerManager::GetInstance()->GetClient().isConnecting();
    })) << s_server->logText();

    // Every stage reached the server with a reply exactly once (a refused connection may be retried by the
    // host's HTTP stack, which then counts as the delivery); the chain after the last report runs newest
    // first.
    std::map<std::string, int> confirmed;
    std::vector<std::string> order;
    for (const LoggedRequest& r : requestsOf(s_server->logText(), "/result.php")) {
        // A request the server answered with a fault is no delivery, so it is left out of the
        // counts and the order.
        if (r.field("fault") != "none") continue;
        ++confirmed[r.param("id")];
        order.push_back(r.param("id"));
        // Scores were set to 100 times the stage, so stage 3 must arrive with 300. This shows that
        // a report read back from the store kept its own values.
        EXPECT_EQ(std::to_string(100 * std::stoi(r.param("id"))), r.param("score")) << r.line;
    }
    EXPECT_EQ(7u, confirmed.size());
    for (const auto& c : confirmed) EXPECT_EQ(1, c.second) << "stage " << c.first;
    const auto seven = std::find(order.begin(), order.end(), "7");
    ASSERT_NE(order.end(), seven);
    // From stage 7 onward the ids must fall, as in 7, 6, 5. Stages delivered before it, by a retry
    // of the host, stand earlier in the list and aren't compared. The assertion above keeps the
    // iterator from starting at the end.
    for (auto it = seven; it + 1 != order.end(); ++it) EXPECT_GT(std::stoi(*it), std::stoi(*(it + 1)));
}

TEST_F(OnlineLoopback, DataSyncPostsTheEncryptedOwnershipOnceThenGets) {
    s_server->writeReply("sync.php", "<response><code>0</code></response>");
    save.m_playerSave[1].m_flags |= kFlagUnlocked;
    save.m_stageSave[3].m_flags |= kFlagUnlocked | kFlagAcBought;
    // Set once for two synchronisations: the first posts the ownership, and after its successful
    // reply the second must fall back to a GET.
    session.SetDataSyncRequest(true);
    for (int i = 0; i < 2; ++i) {
        session.ComDataSynchronize(nullptr, [](void*, COM_STATUS) { ++gCompletions; });
        // Each round waits for its own completion, more than 0 and then more than 1, so the two
        // requests never overlap.
        ASSERT_TRUE(runFrames([&] { return gCompletions > i; }));
    }
    const auto syncs = requestsOf(s_server->logText(), "/sync.php");
    ASSERT_EQ(2u, syncs.size());
    EXPECT_EQ("POST", syncs[0].field("method"));
    EXPECT_EQ("true", syncs[0].field("bodyEncrypted"));
    // Searched in the whole line because field() would stop at the first escaped quote. Player 1
    // is unlocked and gives "avatar":["1"]; stage 3 is unlocked and bought and gives "3":"1".
    EXPECT_NE(std::string::npos,
              syncs[0].line.find(R"("body":"{\"avatar\":[\"1\"],\"stage\":{\"3\":\"1\"}}")"))
        << syncs[0].line;
    // The leading 7 is the host's PlayerLevel(), and 2 to 6 are entries 2 to 6 of its statistics;
    // the 9 and 8 in that array don't appear.
    EXPECT_EQ("7,2,3,4,5,6,10", syncs[0].param("stts"));
    EXPECT_EQ("GET", syncs[1].field("method"));
}

TEST_F(OnlineLoopback, TheUpdaterFetchesThreePacksThatTheBootThenOpens) {
    std::string reply = "<response><code>0</code>";
    for (int i = 0; i < 3; ++i) {
        const std::string section = VeskPackUpdater::PackSection(i);
        const std::string file = VeskPackUpdater::PackFile(i);
        // Each pack's entry is named after its section, so opening it below also proves that no
        // two packs were swapped.
        s_server->writeFile(file, packOf(section + ".txt"));
        reply += "<" + section + "><date>2027010" + std::to_string(i) + "</date><url>" + s_server->base() +
                 "files/" + file + "</url></" + section + ">";
    }
    s_server->writeReply("start.php", reply + "</response>");
    // No version settings were loaded in this fixture, so none of the packs has a stored date and
    // all three must be fetched.
    VeskPackUpdater updater{session, settings, versionSettings, save, master};
    // Lets the session restart the updater through a plain function pointer; the updater itself
    // travels as the user data.
    session.SetPackRestart([](void* u) { static_cast<VeskPackUpdater*>(u)->Restart(); }, &updater);
    session.WakeupConnection();
    ASSERT_TRUE(session.HasStartReply());
    // The condition also does the work: each evaluation advances the updater by one step while the
    // host's frames deliver the downloads.
    ASSERT_TRUE(runFrames([&] {
        updater.Step();
        return updater.GetState() == VeskPackUpdater::kStateDone;
    }));
    EXPECT_EQ(0, host.restarts);
    // The sum alone could hide one pack fetched twice and another not at all; the loop below,
    // which opens each of them, rules that out.
    EXPECT_EQ(3u, requestsOf(s_server->logText(), "/files/skin.pak").size() +
                      requestsOf(s_server->logText(), "/files/model.pak").size() +
                      requestsOf(s_server->logText(), "/files/veskFile.pak").size());
    for (int i = 0; i < 3; ++i) {
        QelFileManager pack;
        pack.Initialize();
        ASSERT_TRUE(pack.SetFileData(VeskPackUpdater::PackFile(i), 0)) << VeskPackUpdater::PackFile(i);
        EXPECT_TRUE(pack.isExistFile((std::string(VeskPackUpdater::PackSection(i)) + ".txt").c_str()));
        EXPECT_EQ("2027010" + std::to_string(i),
                  std::string(versionSettings.GetValuePtr(VeskPackUpdater::PackSection(i), "date")));
        // The copy in the cache directory must be gone once the pack is in place.
        EXPECT_FALSE(files_test::exists(dir.file("cache/" + std::string(VeskPackUpdater::PackFile(i)))));
    }
}

}  // namespace
