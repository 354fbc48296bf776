#pragma once
// The start hub's side of the server: the data synchronisation its play tab
// asks for and the start request of its return to the foreground, sent
// through the session of the application object, and the handlers of their
// replies. A data-sync reply changes the game whether or not the hub is still
// there; the tab bar's badges only reach the attached hub.
//
// Every call reads the published application object, and completions carry
// this object, not a menu, so a reply never reaches a hub that has gone.
//
// Threads: rendering thread only (completions are handed to it).
#include <string>

#include "app/VeskDataSyncReply.h"
#include "menu/StartMenu.h"

class VeskAppMain;

class VeskStartMenuServer : public StartMenuServerPort {
  public:
    // A success without a reply document is asked again at most this often in a row.
    static constexpr int kEmptyReplyRetries = 3;

    bool IsConnectionBusy() override;
    void ComDataSynchronize(StartMenu* hub) override;
    void ComWakeup(StartMenu* hub) override;
    void Detach(StartMenu* hub) override;
    bool TakeKeptReply(std::string& notice) override;

    StartMenu* GetHub() const { return m_hub; }

    static void Callback_ComDataSync(void* server, COM_STATUS status);
    static void Callback_Wakeup(void* server, COM_STATUS status);

  private:
    void sendDataSync();

    StartMenu* m_hub = nullptr;
    int m_emptyReplies = 0;
};
