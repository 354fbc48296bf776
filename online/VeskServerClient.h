#pragma once
// The production client of the online services: the server manager's one
// web-request client, and the query cipher for request bodies.
//
// Threads: rendering thread only.
#include "online/VeskOnlinePorts.h"

class kpServerManager;

class VeskServerClient : public VeskOnlineClient {
  public:
    explicit VeskServerClient(kpServerManager& manager);

    int ParseXMLFileAtURL(const char* url) override;
    void ParseXMLFileAtURL_asynchronous(const char* url, void* userData, VeskComCallback callback) override;
    void ParseXMLFileAtURL_POST_asynchronous(const char* url, const char* body, void* userData,
                                             VeskComCallback callback) override;
    bool DownloadContent(const char* url, const char* fileName, void* userData,
                         VeskComCallback callback) override;
    bool IsComplete() override;
    float GetProgress() override;
    bool DownloadOk(COM_STATUS status) override;
    SmartPtr<zuXmlTreeManager> GetXMLTree() override;
    void SetTimeOutSec(float seconds) override;
    void SetCoin(int coin) override;
    void GetMacAddress(char* buffer, size_t size) override;
    std::string EncryptBody(const std::string& text) override;

  private:
    kpServerManager& m_manager;
};
