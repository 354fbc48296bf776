#pragma once
// The application as the online services see it: its host texts, progress,
// message window, scene and restart request (VeskSessionHost over VeskAppMain).
//
// Threads: rendering thread only.
#include "app/VeskSaveData.h"
#include "online/VeskOnlinePorts.h"

class VeskAppMain;

class VeskAppSessionHost : public VeskSessionHost, public VeskPendingContentHost {
  public:
    explicit VeskAppSessionHost(VeskAppMain& app) : m_app(app) {}

    int Language() const override;
    std::string OsVersion() override;
    std::string AppVersion() override;
    std::string DeviceId() override;
    int PlayerLevel() const override;
    const int* ClearStatistics() const override;
    bool GetTutorialFlag(int flag) const override;
    bool IsBootScene() const override;
    void StartMsgWindow(const char* text) override;
    bool SetPendingBrowserURL(const char* url) override;
    void StartMsgComErr() override;
    void RequestRestart() override;
    void RegisterPush(const char* url, const char* version, const char* deviceId,
                      const char* terminalId) override;
    // No web view is built on this platform yet: none is open and none opens.
    bool IsWebViewOpen() const override { return false; }
    bool ShowWebView(const char* url) override;
    void CloseWebView() override {}
    void OpenBriefingPage() override {}
    void UsePageCallback() override {}
    void SwitchToMenu() override;

    // Completing a content purchase left pending: the saved request sent again through the client.
    bool RequestReplyCode(const char* url, int& code) override;
    void RegistAddStageEffect(int stage) override;
    // The start menu keeps no tab yet.
    void ResetStartMenuTab() override {}

  private:
    VeskAppMain& m_app;
};
