/*
 * Sends the start hub's two requests through the application object and acts on their replies. A
 * wakeup reply that passes AnalyzeStartXML updates the session and then leads to a data sync. A
 * data-sync reply is handed to VeskDataSyncReply, with HubSyncHost as its way back into the
 * application and the tab bar. Both callbacks get this object as their context pointer and look
 * the application up again. m_hub links the two sides: requests set it, Detach clears it, and a
 * null hub drops the badges and the sync that would follow a wakeup.
 */
#include "app/VeskStartMenuServer.h"

#include "app/VeskAppMain.h"
#include "online/VeskSession.h"

namespace {

constexpr int kMessagePacksChanged = 417;

// The application and, while it is attached, the hub's tab bar.
class HubSyncHost : public VeskDataSyncHost {
  public:
    HubSyncHost(VeskAppMain& app, StartMenu* hub) : m_app(app), m_hub(hub) {}

    int Language() const override { return m_app.GetLanguageNumber(); }
    void StartMsgWindow(const char* text) override { m_app.StartMsgWindow(text); }
    void RequestPackRestart() override {
        m_app.StartMsgWindow(m_app.GetSystemMessage(kMessagePacksChanged));
        m_app.RequestRestart();
    }
    void SetPendingBrowserURL(const char* url) override { m_app.SetPendingBrowserURL(url); }
    bool GetTutorialFlag(int flag) const override { return m_app.GetTutorialFlag(flag); }
    void SetTutorialFlag(int flag, bool on) override { m_app.SetTutorialFlag(flag, on); }
    void SaveGameData() override { m_app.SaveGameData(); }
    void SetIconBadge(int tab, int badgeId, int iconNo) override {
        if (m_hub != nullptr) m_hub->GetTabBar().SetIconBadge(tab, badgeId, iconNo);
    }
    void ClearInformationBadge() override {
        if (m_hub != nullptr) m_hub->GetTabBar().ClearInformationBadge();
    }
    void AddInformationBadge(int tab, int bit) override {
        if (m_hub != nullptr) m_hub->GetTabBar().AddInformationBadge(tab, bit);
    }

  private:
    VeskAppMain& m_app;
    StartMenu* m_hub;
};

// Null when there is no application or its session has no client, so callers test one pointer for
// both cases.
VeskOnlineClient* clientOf(VeskAppMain* app) {
    return app != nullptr ? app->GetSession().GetClient() : nullptr;
}

}  // namespace

// Without a client there is nothing to wait for, which counts as not busy.
bool VeskStartMenuServer::IsConnectionBusy() {
    VeskOnlineClient* client = clientOf(VeskAppMain::GetMain());
    return client != nullptr && !client->IsComplete();
}

// A request from the hub starts with a fresh retry count; the retry itself goes through
// sendDataSync, which leaves the count alone.
void VeskStartMenuServer::ComDataSynchronize(StartMenu* hub) {
    m_hub = hub;
    m_emptyReplies = 0;
    sendDataSync();
}

void VeskStartMenuServer::sendDataSync() {
    if (VeskAppMain* app = VeskAppMain::GetMain()) app->ComDataSynchronize(this, &Callback_ComDataSync);
}

void VeskStartMenuServer::ComWakeup(StartMenu* hub) {
    m_hub = hub;
    if (VeskAppMain* app = VeskAppMain::GetMain()) app->ComWakeup(true, this, &Callback_Wakeup);
}

// Another hub than the attached one changes nothing, so an old hub detaching late cannot cut off
// its successor.
void VeskStartMenuServer::Detach(StartMenu* hub) {
    if (m_hub == hub) m_hub = nullptr;
}

bool VeskStartMenuServer::TakeKeptReply(std::string& notice) {
    notice.clear();
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return false;
    SmartPtr<zuXmlTreeManager>& kept = app->GetSession().DataSyncReply();
    if (kept.IsNull()) return false;
    if (tinyxml2::XMLElement* root = kept->FirstChildElement())
        notice = vesk_xmlText(root->FirstChildElement("next_cm"));
    // Released once read, so the next call returns false until another reply is kept. A reply
    // without a root element still counts as taken, with an empty notice.
    kept.Release();
    return true;
}

void VeskStartMenuServer::Callback_Wakeup(void* server, COM_STATUS status) {
    auto* self = static_cast<VeskStartMenuServer*>(server);
    VeskAppMain* app = VeskAppMain::GetMain();
    VeskOnlineClient* client = clientOf(app);
    if (self == nullptr || client == nullptr || status != COM_STATUS_SUCCESS) return;
    const SmartPtr<zuXmlTreeManager> reply = client->GetXMLTree();
    if (!app->AnalyzeStartXML(reply, false)) return;
    app->GetSession().applyXml_info(*reply);
    if (self->m_hub != nullptr) self->ComDataSynchronize(self->m_hub);
}

void VeskStartMenuServer::Callback_ComDataSync(void* server, COM_STATUS status) {
    auto* self = static_cast<VeskStartMenuServer*>(server);
    VeskAppMain* app = VeskAppMain::GetMain();
    if (self == nullptr || app == nullptr) return;
    VeskOnlineClient* client = clientOf(app);
    const SmartPtr<zuXmlTreeManager> reply =
        client != nullptr ? client->GetXMLTree() : SmartPtr<zuXmlTreeManager>();
    VeskDataSyncReply sync(app->GetSession(), app->GetPackUpdater(), app->GetSaveData(), app->GetMasterData(),
                           app->GetVersionSettings());
    // The host takes m_hub as it is when the reply arrives, not as it was when the request was
    // sent.
    HubSyncHost host(*app, self->m_hub);
    if (sync.Apply(status, reply, host) != VeskDataSyncReply::kNoDocument) {
        self->m_emptyReplies = 0;
        return;
    }
    // A reply that keeps coming without a document is not asked for without end.
    if (++self->m_emptyReplies <= kEmptyReplyRetries) self->sendDataSync();
}
