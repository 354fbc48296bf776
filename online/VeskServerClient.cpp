/*
 * Adapts the server manager to the client interface used by the session and the pack updater.
 * Requests and their results go to the manager's web-request client, while downloads, coins and
 * the MAC address go to the manager itself. It keeps no state besides the manager reference.
 */
#include "online/VeskServerClient.h"

#include "net/aesManager.h"
#include "online/kpServerManager.h"

// Only a reference is kept, so the manager must outlive this object.
VeskServerClient::VeskServerClient(kpServerManager& manager) : m_manager(manager) {}

int VeskServerClient::ParseXMLFileAtURL(const char* url) {
    return m_manager.GetClient().ParseXMLFileAtURL(url);
}

void VeskServerClient::ParseXMLFileAtURL_asynchronous(const char* url, void* userData,
                                                      VeskComCallback callback) {
    m_manager.GetClient().ParseXMLFileAtURL_asynchronous(url, userData, callback);
}

void VeskServerClient::ParseXMLFileAtURL_POST_asynchronous(const char* url, const char* body, void* userData,
                                                           VeskComCallback callback) {
    m_manager.GetClient().ParseXMLFileAtURL_POST_asynchronous(url, body, userData, callback);
}

// The pack updater takes false to mean busy and asks again on later frames.
bool VeskServerClient::DownloadContent(const char* url, const char* fileName, void* userData,
                                       VeskComCallback callback) {
    return m_manager.DownloadContent(url, fileName, userData, callback);
}

bool VeskServerClient::IsComplete() {
    return m_manager.GetClient().IsComplete();
}

float VeskServerClient::GetProgress() {
    return m_manager.GetClient().GetProgress();
}

bool VeskServerClient::DownloadOk(COM_STATUS status) {
    return m_manager.GetClient().DownloadOk(status);
}

SmartPtr<zuXmlTreeManager> VeskServerClient::GetXMLTree() {
    return m_manager.GetClient().GetXMLTree();
}

void VeskServerClient::SetTimeOutSec(float seconds) {
    m_manager.GetClient().SetTimeOutSec(seconds);
}

void VeskServerClient::SetCoin(int coin) {
    m_manager.SetCoin(coin);
}

void VeskServerClient::GetMacAddress(char* buffer, size_t size) {
    m_manager.GetMacAddress(buffer, size);
}

// The text is handed over as a C string, so it ends at the first zero byte; the session's JSON
// contains none.
std::string VeskServerClient::EncryptBody(const std::string& text) {
    std::string out;
    aesManager::encryptCBC(text.c_str(), out);
    return out;
}
