#pragma once
// What the online services need from the layers around them: the web-request
// client (the host's connection object behind it) and the application (its
// message window, scene, restart request and host texts). The application
// object implements VeskSessionHost; the production client wraps the server
// manager's client, tests record.
//
// Threads: rendering thread only. Completions reach the callbacks on that
// thread (the client hands them over).
#include <cstddef>
#include <string>

#include "app/SmartPtr.h"
#include "engine/host/zuXmlTreeManager.h"
#include "online/kpNetworkCpp.h"

// Completion of a request: user data and a COM_STATUS (1 success, 2 failure, 0 and 4 no reply).
using VeskComCallback = kpNetworkCallback;

class VeskOnlineClient {
  public:
    virtual ~VeskOnlineClient() = default;
    // Synchronous GET: 0 with a reply tree, -1 otherwise.
    virtual int ParseXMLFileAtURL(const char* url) = 0;
    virtual void ParseXMLFileAtURL_asynchronous(const char* url, void* userData,
                                                VeskComCallback callback) = 0;
    virtual void ParseXMLFileAtURL_POST_asynchronous(const char* url, const char* body, void* userData,
                                                     VeskComCallback callback) = 0;
    // False while a transfer runs (nothing started).
    virtual bool DownloadContent(const char* url, const char* fileName, void* userData,
                                 VeskComCallback callback) = 0;
    virtual bool IsComplete() = 0;
    virtual float GetProgress() = 0;
    // Whether a download's completion status means its file was written (no file error).
    virtual bool DownloadOk(COM_STATUS status) = 0;
    // The last reply, shared; empty when there is none.
    virtual SmartPtr<zuXmlTreeManager> GetXMLTree() = 0;
    virtual void SetTimeOutSec(float seconds) = 0;
    virtual void SetCoin(int coin) = 0;
    // The device's MAC address text, at most size - 1 characters and a zero.
    virtual void GetMacAddress(char* buffer, size_t size) = 0;
    // Lowercase hex of the query cipher over text (the data-sync body).
    virtual std::string EncryptBody(const std::string& text) = 0;
};

class VeskSessionHost {
  public:
    virtual ~VeskSessionHost() = default;
    // 0 ja, 1 en, 2 fr, 3 it (any other index reads as en).
    virtual int Language() const = 0;
    virtual std::string OsVersion() = 0;
    virtual std::string AppVersion() = 0;
    // The device id (preference "UUID").
    virtual std::string DeviceId() = 0;
    virtual int PlayerLevel() const = 0;
    // The eight clear statistics of the player's progress.
    virtual const int* ClearStatistics() const = 0;
    virtual bool GetTutorialFlag(int flag) const = 0;
    virtual bool IsBootScene() const = 0;
    virtual void StartMsgWindow(const char* text) = 0;
    // The page the next touch opens (only http(s) URLs that fit; null or anything else empties it).
    virtual bool SetPendingBrowserURL(const char* url) = 0;
    virtual void StartMsgComErr() = 0;
    virtual void RequestRestart() = 0;
    // Push registration through the host (nothing encrypted, no reply read).
    virtual void RegisterPush(const char* url, const char* version, const char* deviceId,
                              const char* terminalId) = 0;
    // Whether a web view is open; opening one with the session's page callback.
    virtual bool IsWebViewOpen() const = 0;
    virtual bool ShowWebView(const char* url) = 0;
    virtual void CloseWebView() = 0;
    // The briefing page in the open view, whose commands then go to WebCallBackFunc.
    virtual void OpenBriefingPage() = 0;
    // The open view's commands go to WebCallBackFunc from now on.
    virtual void UsePageCallback() = 0;
    // Next menu the start hub (when the menus exist), next scene the menu scene, touch panel cleared.
    virtual void SwitchToMenu() = 0;
};
