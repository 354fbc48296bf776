/*
 * Answers the questions and requests of the online services by passing them on to the application
 * object: its host, save data, progress, window and session. It keeps no state but the reference
 * to that object, so answers are read at the time of the call. RequestReplyCode does more: it
 * sends a saved request through the session's client and reads one number from the reply.
 */
#include "app/VeskAppSession.h"

#include "app/VeskAppMain.h"
#include "engine/host/UIDevice.h"
#include "engine/host/VeskSafeName.h"
#include "qelc/QelcLibUtil.h"

int VeskAppSessionHost::Language() const {
    return m_app.GetLanguageNumber();
}

std::string VeskAppSessionHost::OsVersion() {
    return m_app.m_host->osVersion();
}

std::string VeskAppSessionHost::AppVersion() {
    return m_app.m_host->appVersion();
}

std::string VeskAppSessionHost::DeviceId() {
    std::string id;
    // A failed lookup always yields an empty id, even if the call left something in the string.
    if (!UIDevice::UUIDString(id)) id.clear();
    return id;
}

int VeskAppSessionHost::PlayerLevel() const {
    return m_app.m_saveData.m_level;
}

const int* VeskAppSessionHost::ClearStatistics() const {
    return m_app.m_progress.getStageClearInformation();
}

bool VeskAppSessionHost::GetTutorialFlag(int flag) const {
    return m_app.GetTutorialFlag(flag);
}

bool VeskAppSessionHost::IsBootScene() const {
    return m_app.GetCurrentScene() == VeskAppMain::kSceneBoot;
}

void VeskAppSessionHost::StartMsgWindow(const char* text) {
    m_app.m_window->StartMsgWindow(text);
}

bool VeskAppSessionHost::SetPendingBrowserURL(const char* url) {
    return m_app.SetPendingBrowserURL(url);
}

void VeskAppSessionHost::StartMsgComErr() {
    m_app.m_window->StartMsgComErr();
}

void VeskAppSessionHost::RequestRestart() {
    // Only raises a flag and returns, so the caller goes on running after the request.
    m_app.m_restartRequest = true;
}

void VeskAppSessionHost::RegisterPush(const char* url, const char* version, const char* deviceId,
                                      const char* terminalId) {
    m_app.m_host->registerPush(url, version, deviceId, terminalId);
}

bool VeskAppSessionHost::ShowWebView(const char*) {
    qelc_logPrint("web views are not built: the information page stays closed");
    return false;
}

void VeskAppSessionHost::SwitchToMenu() {
    m_app.ChangeScene(VeskAppMain::kSceneMenu);
}

bool VeskAppSessionHost::RequestReplyCode(const char* url, int& code) {
    // Null when the session has no client; that counts as a failed request, as does a nonzero
    // result from ParseXMLFileAtURL.
    VeskOnlineClient* client = m_app.m_session.GetClient();
    // The URL comes back from the save file: only an http(s) URL is sent.
    if (client == nullptr || !vesk_isHttpUrl(url) || client->ParseXMLFileAtURL(url) != 0) return false;
    // The local SmartPtr keeps the tree referenced while root and codeElement, plain pointers into
    // it, are in use.
    const SmartPtr<zuXmlTreeManager> reply = client->GetXMLTree();
    const tinyxml2::XMLElement* root = reply.IsNull() ? nullptr : reply->FirstChildElement();
    const tinyxml2::XMLElement* codeElement = root != nullptr ? root->FirstChildElement("code") : nullptr;
    // code is written only once the element is found, so on false the caller's value is unchanged.
    if (codeElement == nullptr) return false;
    code = vesk_xmlInt(codeElement, 0);
    return true;
}

void VeskAppSessionHost::RegistAddStageEffect(int stage) {
    m_app.m_session.RegistAddStageEffect(stage);
}
