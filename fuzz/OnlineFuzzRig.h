/*
 * Builds the surroundings an online session needs without network, screen or device. OnlineWorld
 * points the resource and cache paths at the scratch directory, fills small master data, attaches
 * the save data to it and parses a fixed settings text. SessionWorld then puts a session and a
 * pack updater on top, both working on the same settings, save and master objects, and connects
 * the quiet client. Each world is meant to live for one input, and its destructor resets the
 * paths.
 */
#pragma once
// For the online fuzz targets: a client that answers from a fixed reply, an
// application that records nothing, the preference store in memory, the
// resource directory in the scratch folder, master data of a few stages.
// Everything process-wide is put back by Reset.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "engine/host/JNILib.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/zuIniFileParser.h"
#include "online/VeskOnlinePorts.h"
#include "online/VeskPackUpdater.h"
#include "online/VeskSession.h"
#include "tests/support/MemoryPreferences.h"

namespace vesk_fuzz {

// The asynchronous requests drop their callback without calling it, so a target has to hand a
// reply to the code under test itself, through the reply member or directly.
class QuietClient : public VeskOnlineClient {
  public:
    int ParseXMLFileAtURL(const char*) override { return -1; }
    void ParseXMLFileAtURL_asynchronous(const char*, void*, VeskComCallback) override {}
    void ParseXMLFileAtURL_POST_asynchronous(const char*, const char*, void*, VeskComCallback) override {}
    bool DownloadContent(const char*, const char*, void*, VeskComCallback) override { return true; }
    bool IsComplete() override { return true; }
    float GetProgress() override { return 0.0f; }
    bool DownloadOk(COM_STATUS status) override { return status == COM_STATUS_SUCCESS; }
    SmartPtr<zuXmlTreeManager> GetXMLTree() override { return reply; }
    void SetTimeOutSec(float) override {}
    void SetCoin(int) override {}
    void GetMacAddress(char* buffer, size_t size) override {
        std::snprintf(buffer, size, "02:00:00:00:00:00");
    }
    // The body passes through unchanged, so request text stays readable.
    std::string EncryptBody(const std::string& text) override { return text; }

    SmartPtr<zuXmlTreeManager> reply;
};

class QuietHost : public VeskSessionHost {
  public:
    int Language() const override { return 1; }
    std::string OsVersion() override { return "13"; }
    std::string AppVersion() override { return "2.1.0"; }
    std::string DeviceId() override { return "dev"; }
    int PlayerLevel() const override { return 1; }
    const int* ClearStatistics() const override { return stats; }
    bool GetTutorialFlag(int) const override { return true; }
    bool IsBootScene() const override { return true; }
    void StartMsgWindow(const char*) override {}
    bool SetPendingBrowserURL(const char*) override { return false; }
    void StartMsgComErr() override {}
    void RequestRestart() override {}
    void RegisterPush(const char*, const char*, const char*, const char*) override {}
    bool IsWebViewOpen() const override { return false; }
    bool ShowWebView(const char*) override { return true; }
    void CloseWebView() override {}
    void OpenBriefingPage() override {}
    void UsePageCallback() override {}
    void SwitchToMenu() override {}

    int stats[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

class OnlineWorld {
  public:
    static constexpr int kStages = 8;

    // The members, the in-memory preferences among them, are already constructed when this body
    // runs. The master tables are filled before SetMasterData and InitGameData, so the save data
    // starts from complete tables.
    OnlineWorld() {
        JNILib::setResourcePath(ScratchDir::get().path().c_str());
        JNILib::setCachePath(ScratchDir::get().path().c_str());
        master.m_stageCount = kStages;
        master.m_stages = new StageParam[kStages];
        for (int i = 0; i < kStages; ++i) master.m_stages[i].m_availability = 0x02;
        master.m_playerCount = 2;
        master.m_players = new PlayerParam[2];
        saveData.SetMasterData(&master);
        saveData.InitGameData();
        const char* cfg =
            "[server]\nserverUrl = http://s/\nstartPhp = a\nresultPhp = b\ndataSync = c\ninfoPhp = d\n"
            "[application]\nversionFile = version.cfg\n";
        settings.LoadFromMemory(cfg, static_cast<int>(std::strlen(cfg)));
    }
    ~OnlineWorld() {
        // The scratch directory outlives this world, so a version.cfg left there, the name the
        // settings give as versionFile, would be seen by the next input.
        std::remove((ScratchDir::get().path() + "/version.cfg").c_str());
        JNILib::setResourcePath("");
        JNILib::setCachePath("");
    }

    static std::string& text() { return vesk::test::MemoryPreferences::text(); }

    VeskMasterData master;
    VeskSaveData saveData;
    zuIniFileParser settings;
    zuIniFileParser versionSettings;
    QuietClient client;
    QuietHost host;

  private:
    vesk::test::MemoryPreferences m_prefs;
};

// The world with a session over its client and a pack updater; the version file is given as text.
class SessionWorld : public OnlineWorld {
  public:
    explicit SessionWorld(const char* version) {
        // The session and updater already exist here and were given versionSettings while it was
        // empty; the text reaches them through that shared object.
        versionSettings.LoadFromMemory(version, static_cast<int>(std::strlen(version)));
        session.SetClient(&client);
    }

    // Declared before the updater, which takes a reference to it: the session is built first and
    // destroyed last, and the base class members outlive both.
    VeskSession session{host, settings, versionSettings, saveData, master};
    VeskPackUpdater updater{session, settings, versionSettings, saveData, master};
};

}  // namespace vesk_fuzz
