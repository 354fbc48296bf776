#pragma once
// The reply of the data synchronisation applied to the game: new and bought
// stages, stage-pack dates, owned avatars, added items, the account and
// session ids, the information page, coins, friends and download paths, and
// the badges of the start hub's tab bar through the host. A reply with a code
// other than 0 shows the server's message and stays kept (the hub shows its
// notice later); newer resource packs ask for a restart and apply nothing.
//
// Threads: rendering thread only.
#include "app/SmartPtr.h"
#include "engine/host/zuXmlTreeManager.h"
#include "online/VeskOnlinePorts.h"

class VeskMasterData;
class VeskPackUpdater;
class VeskSaveData;
class VeskSession;
class zuIniFileParser;

// What applying a reply needs of the application and of the hub.
class VeskDataSyncHost {
  public:
    virtual ~VeskDataSyncHost() = default;
    // 0 ja, 1 en, 2 fr, 3 it (any other index reads as en).
    virtual int Language() const = 0;
    virtual void StartMsgWindow(const char* text) = 0;
    // New resource packs: the window that says so, and the restart that fetches them.
    virtual void RequestPackRestart() = 0;
    // The page the next touch opens in the browser (null empties it).
    virtual void SetPendingBrowserURL(const char* url) = 0;
    virtual bool GetTutorialFlag(int flag) const = 0;
    virtual void SetTutorialFlag(int flag, bool on) = 0;
    virtual void SaveGameData() = 0;
    // The hub's tab bar; nothing while there is no hub.
    virtual void SetIconBadge(int tab, int badgeId, int iconNo) = 0;
    virtual void ClearInformationBadge() = 0;
    virtual void AddInformationBadge(int tab, int bit) = 0;
};

class VeskDataSyncReply {
  public:
    enum Result {
        kFailed,      // the request failed: nothing applied
        kNoDocument,  // a success without a reply document: worth asking again
        kApplied,     // applied (or only the common part, without a version file); nothing kept
        kKept,        // kept in the session's slot for a later look (server message, level-up, new packs)
    };
    static constexpr int kMessageSize = 512;
    static constexpr int kItemCountMax = 99;

    VeskDataSyncReply(VeskSession& session, VeskPackUpdater& updater, VeskSaveData& save,
                      const VeskMasterData& master, const zuIniFileParser& versionSettings)
        : m_session(session),
          m_updater(updater),
          m_save(save),
          m_master(master),
          m_versionSettings(versionSettings) {}

    Result Apply(COM_STATUS status, const SmartPtr<zuXmlTreeManager>& reply, VeskDataSyncHost& host);

  private:
    int avatarOf(const tinyxml2::XMLElement* e) const;
    void applyCodeZero(zuXmlTreeManager& reply, tinyxml2::XMLElement* root, VeskDataSyncHost& host);
    void applyBadges(tinyxml2::XMLElement* root, VeskDataSyncHost& host);
    void applyTail(tinyxml2::XMLElement* root, bool save, VeskDataSyncHost& host);

    VeskSession& m_session;
    VeskPackUpdater& m_updater;
    VeskSaveData& m_save;
    const VeskMasterData& m_master;
    const zuIniFileParser& m_versionSettings;
};
