/*
 * Lets online code run without a network, a device or a real store. The session under test sends
 * through FakeClient, which records each request and answers from scripted replies: blocking
 * requests take the next queued text, asynchronous ones stay open until the test calls finish().
 * What the session asks of the application goes to FakeSessionHost, whose fields a test sets
 * beforehand or reads afterwards. OnlineRig builds both, together with the directories, master
 * data, save and settings, and its SetUp must run before that of a derived fixture.
 */
#pragma once
// What the online tests share: a recording client whose replies the test
// scripts, a recording application host, the preference store in memory, a
// master table of available stages, the save and the settings file.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/zuIniFileParser.h"
#include "online/VeskOnlinePorts.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/support/MemoryPreferences.h"
#include "tests/support/TempDir.h"

namespace online_test {

// The result of Parse isn't checked, so a malformed text yields a tree without any error here.
inline SmartPtr<zuXmlTreeManager> parseReply(const std::string& xml) {
    SmartPtr<zuXmlTreeManager> tree(new zuXmlTreeManager());
    tree->Parse(xml.data(), xml.size());
    return tree;
}

// One recorded call to the client. GET_SYNC entries have no callback, because their result is
// returned directly.
struct Request {
    std::string kind;  // "GET", "GET_SYNC", "POST", "DOWNLOAD"
    std::string url;
    std::string body;
    std::string file;
    void* userData = nullptr;
    VeskComCallback callback = nullptr;
};

// Nothing completes by itself: a test inspects the last entry of requests and then ends it with
// finish(), which fixes the moment of each completion.
class FakeClient : public VeskOnlineClient {
  public:
    int ParseXMLFileAtURL(const char* url) override {
        requests.push_back({"GET_SYNC", url, "", "", nullptr, nullptr});
        // The old reply is dropped before anything can fail, so a failed request leaves no earlier
        // answer to be read by mistake.
        reply.Release();
        if (syncReplies.empty()) return -1;
        const std::string xml = syncReplies.front();
        syncReplies.pop_front();
        // The text "<fail>" uses up one place in the queue, which lets a test put a failure
        // between two good replies.
        if (xml == "<fail>") return -1;
        reply = parseReply(xml);
        return 0;
    }
    void ParseXMLFileAtURL_asynchronous(const char* url, void* ud, VeskComCallback cb) override {
        reply.Release();
        requests.push_back({"GET", url, "", "", ud, cb});
    }
    void ParseXMLFileAtURL_POST_asynchronous(const char* url, const char* body, void* ud,
                                             VeskComCallback cb) override {
        reply.Release();
        requests.push_back({"POST", url, body, "", ud, cb});
    }
    bool DownloadContent(const char* url, const char* file, void* ud, VeskComCallback cb) override {
        // A refused download isn't recorded, so a count of DOWNLOAD entries covers accepted ones.
        if (busy) return false;
        requests.push_back({"DOWNLOAD", url, "", file, ud, cb});
        complete = false;
        return true;
    }
    bool IsComplete() override { return complete; }
    float GetProgress() override { return 0.5f; }
    // Both parts count: with fileException set, a download fails even though its status says
    // success.
    bool DownloadOk(COM_STATUS status) override { return status == COM_STATUS_SUCCESS && !fileException; }
    SmartPtr<zuXmlTreeManager> GetXMLTree() override { return reply; }
    void SetTimeOutSec(float) override {}
    void SetCoin(int c) override { coin = c; }
    void GetMacAddress(char* buffer, size_t size) override { std::snprintf(buffer, size, "%s", mac.c_str()); }
    std::string EncryptBody(const std::string& text) override { return "enc(" + text + ")"; }

    // Ends the last request: the reply (empty: none) and the status its callback gets.
    void finish(int status, const std::string& xml = std::string()) {
        ASSERT_FALSE(requests.empty());
        // A copy, not a reference: the callback may send another request, and growing the vector
        // would leave a reference dangling.
        const Request r = requests.back();
        reply.Release();
        if (!xml.empty()) reply = parseReply(xml);
        // Reply and completion are set before the callback runs, since the callback may read both.
        complete = true;
        if (r.callback != nullptr) r.callback(r.userData, static_cast<COM_STATUS>(status));
    }

    std::vector<Request> requests;
    std::deque<std::string> syncReplies;
    SmartPtr<zuXmlTreeManager> reply;
    std::string mac = "02:00:00:00:00:00";
    bool busy = false;
    bool complete = true;
    bool fileException = false;
    int coin = -1;
};

class FakeSessionHost : public VeskSessionHost {
  public:
    int Language() const override { return language; }
    std::string OsVersion() override { return osVersion; }
    std::string AppVersion() override { return appVersion; }
    std::string DeviceId() override { return "dev"; }
    int PlayerLevel() const override { return 7; }
    const int* ClearStatistics() const override { return stats; }
    // Only flag 5 follows tutorialDone; any other flag reads as not set.
    bool GetTutorialFlag(int flag) const override { return flag == 5 && tutorialDone; }
    bool IsBootScene() const override { return bootScene; }
    void StartMsgWindow(const char* text) override { messages.push_back(text); }
    bool SetPendingBrowserURL(const char* url) override {
        // rfind with position 0 tests for a prefix. A null address, or one that doesn't begin with
        // http, clears browserUrl and makes the call return false.
        browserUrl = url != nullptr && std::string(url).rfind("http", 0) == 0 ? url : "";
        return !browserUrl.empty();
    }
    void StartMsgComErr() override { ++comErrors; }
    void RequestRestart() override { ++restarts; }
    void RegisterPush(const char* url, const char* version, const char* device, const char* tid) override {
        push = std::string(url) + "|" + version + "|" + device + "|" + tid;
    }
    bool IsWebViewOpen() const override { return webViewOpen; }
    bool ShowWebView(const char* url) override {
        webViews.push_back(url);
        return true;
    }
    // The page calls append to one string, so a test can check their order as well as their
    // number.
    void CloseWebView() override { pageActions += "close;"; }
    void OpenBriefingPage() override { pageActions += "briefing;"; }
    void UsePageCallback() override { pageActions += "callback;"; }
    void SwitchToMenu() override { pageActions += "menu;"; }

    int language = 1;
    std::string osVersion = "13";
    std::string appVersion = "2.1.0";
    // The values are distinct and none equals the player level of 7, so a request shows which
    // entries it was built from.
    int stats[8] = {10, 9, 2, 3, 4, 5, 6, 8};
    bool tutorialDone = true;
    bool bootScene = true;
    bool webViewOpen = false;
    std::vector<std::string> messages;
    std::vector<std::string> webViews;
    std::string browserUrl;
    std::string push;
    std::string pageActions;
    int comErrors = 0;
    int restarts = 0;
};

constexpr const char* kSettings =
    "[server]\nserverUrl = http://s/\nstartPhp = start.php\nresultPhp = result.php\ndataSync = sync.php\n"
    "infoPhp = info.php\n[application]\nversionFile = data/version.cfg\n";

// The preference store in memory, the directories in a temporary folder, master data of stageCount
// available stages and players, a fresh save.
class OnlineRig : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes first, so that paths resolve into the temporary folder before the store and the
        // save data are set up.
        files_test::pointSlots(dir, dir.path(), dir.path(), dir.subdir("cache"));
        prefs = std::make_unique<vesk::test::MemoryPreferences>();
        master.m_stageCount = kStages;
        master.m_stages = new StageParam[kStages];
        for (int i = 0; i < kStages; ++i) master.m_stages[i].m_availability = 0x02;
        master.m_playerCount = 4;
        master.m_players = new PlayerParam[4];
        // The save needs the filled master tables before InitGameData() runs.
        save.SetMasterData(&master);
        save.InitGameData();
        ASSERT_TRUE(settings.LoadFromMemory(kSettings, static_cast<int>(std::strlen(kSettings))));
    }
    void TearDown() override { prefs.reset(); }

    // The store as the host would load it at the next start.
    void reloadStore() {
        // Clearing first drops what was never saved, as a real restart would. Call save(true)
        // before this to keep changes.
        UserPreferences::getInstance()->clear();
        ASSERT_TRUE(UserPreferences::getInstance()->load());
    }

    // Valid stage ids run from 0 to 9; 10 is the first one out of range.
    static constexpr int kStages = 10;
    // Declared before the other members, so the folder is removed after they are destroyed.
    vesk::test::TempDir dir;
    std::unique_ptr<vesk::test::MemoryPreferences> prefs;
    VeskMasterData master;
    VeskSaveData save;
    zuIniFileParser settings;
    zuIniFileParser versionSettings;
    FakeClient client;
    FakeSessionHost host;
};

}  // namespace online_test
