#pragma once
// The session with the game server: the terminal id, the start request and the
// application of its reply (session id, coins, download paths, log-in bonus,
// owned stages, pack dates), the common query of every request, the data
// synchronisation and push registration. The application object owns one and
// forwards the names its scenes call.
//
// Threads: rendering thread only (completions are handed to it).
#include <string>

#include "app/SmartPtr.h"
#include "engine/host/zuXmlTreeManager.h"
#include "online/VeskOnlinePorts.h"

class VeskMasterData;
class VeskSaveData;
class zuIniFileParser;

struct VeskLoginBonus {
    static constexpr int kRewardMax = 30;
    static constexpr int kMessageSize = 512;

    int status = 0;
    int lastCount = 0;
    int nowCount = 0;
    int countUpdate = 0;
    char message[kMessageSize] = {};
    int count[kRewardMax] = {};
    int cntType[kRewardMax] = {};
    int cntId[kRewardMax] = {};
    int num[kRewardMax] = {};

    void Reset();
};

// Reply texts: an element without text reads as "", numbers are the leading
// decimal digits (none give 0).
const char* vesk_xmlText(const tinyxml2::XMLElement* e);
int vesk_xmlInt(const tinyxml2::XMLElement* e, int missing);

// The page commands a server page sends from the web view; user data is the session (null: the view just
// closes). The second serves the information page opened at the end of boot.
void WebCallBackFunc(void* session, const char* command);
void WebCallBackFunc_WakeupInfomation(void* session, const char* command);

class VeskSession {
  public:
    static constexpr int kPathSize = 256;
    static constexpr int kTerminalIdSize = 32;
    static constexpr int kAddStageMax = 608;
    static constexpr int kMessageSize = 512;

    VeskSession(VeskSessionHost& host, const zuIniFileParser& settings,
                const zuIniFileParser& versionSettings, VeskSaveData& save, const VeskMasterData& master);
    VeskSession(const VeskSession&) = delete;
    VeskSession& operator=(const VeskSession&) = delete;

    // The client every request goes through (not owned).
    void SetClient(VeskOnlineClient* client) { m_client = client; }
    VeskOnlineClient* GetClient() const { return m_client; }
    // Called when a start reply asks for the packs to be checked again.
    void SetPackRestart(void (*restart)(void*), void* userData) {
        m_packRestart = restart;
        m_packRestartData = userData;
    }

    // A fresh start: nothing kept from a previous object but the stored ids.
    void Reset();

    void WakeupConnection();
    void ComWakeup(bool async, void* userData, VeskComCallback callback);
    bool AnalyzeStartXML(const SmartPtr<zuXmlTreeManager>& tree, bool checkPacks);

    std::string makeURLCommonParam(bool lang, bool noah, int stts);
    // The URL of a request: false (and nothing to send) when a settings key is missing.
    bool makeRequestURL(const char* key, bool lang, bool noah, int stts, std::string& out);

    // The reply helpers read the children of node; null means the root element.
    void applyXml_my_stage(zuXmlTreeManager& tree, bool fromSync, tinyxml2::XMLElement* node = nullptr);
    bool RegistAddStageEffect(int stage);
    bool applyXml_app_data_sync(zuXmlTreeManager& tree, tinyxml2::XMLElement* node = nullptr);
    bool applyXml_xxx_pak_dateCheck(zuXmlTreeManager& tree, tinyxml2::XMLElement* node = nullptr);
    bool applyXml_info(zuXmlTreeManager& tree, tinyxml2::XMLElement* node = nullptr);
    void ComRegister();
    void setKelmoID(const char* id);

    void ComDataSynchronize(void* userData, VeskComCallback callback);
    // The data-sync body before encryption.
    std::string makeDataSyncJson() const;
    // out = the encrypted body (lowercase hex); returns out's text.
    const char* makePostDataForComDataSync(std::string& out);

    VeskSessionHost& GetHost() const { return m_host; }
    bool IsOnline() const { return m_online; }
    void SetOnline(bool on) { m_online = on; }
    const SmartPtr<zuXmlTreeManager>& GetStartReply() const { return m_startReply; }
    bool HasStartReply() const { return !m_startReply.IsNull(); }
    int GetStartReplyCode() const { return m_startReplyCode; }
    bool IsServerStop() const { return m_serverStop; }
    const char* GetTerminalId() const { return m_terminalId; }
    const std::string& GetSessionId() const { return m_sessionId; }
    // Kept and stored for the next run (preference "SID").
    void SetSessionId(const char* sid);
    const std::string& GetKelmoID() const { return m_kelmoId; }
    const char* GetMessage() const { return m_message; }
    bool setM4aPath(const char* path);
    bool setStagePath(const char* path);
    const char* getM4aPath() const { return m_m4aPath; }
    const char* getStagePath() const { return m_stagePath; }
    bool GetDataSyncRequest() const { return m_dataSyncRequest; }
    void SetDataSyncRequest(bool on) { m_dataSyncRequest = on; }
    const VeskLoginBonus& GetLoginBonus() const { return m_loginBonus; }
    int GetAddStageCount() const { return m_addStageCount; }
    const int* GetAddStageList() const { return m_addStage; }
    void ClearAddStages() { m_addStageCount = 0; }
    // The data-sync reply the start hub keeps; dropped by a failed pack download.
    SmartPtr<zuXmlTreeManager>& DataSyncReply() { return m_dataSyncReply; }
    // One page command (WebCallBackFunc; wakeup: WebCallBackFunc_WakeupInfomation).
    void OnPageCommand(const char* command, bool wakeup);

    // Pending shop request: 0 none, 1 avatar, 2 item, 10000 music.
    int m_shopKind = 0;
    int m_shopContentId = 0;

  private:
    void failStart();

    VeskSessionHost& m_host;
    const zuIniFileParser& m_settings;
    const zuIniFileParser& m_versionSettings;
    VeskSaveData& m_save;
    const VeskMasterData& m_master;
    VeskOnlineClient* m_client = nullptr;
    void (*m_packRestart)(void*) = nullptr;
    void* m_packRestartData = nullptr;

    bool m_online = false;
    SmartPtr<zuXmlTreeManager> m_startReply;
    SmartPtr<zuXmlTreeManager> m_dataSyncReply;
    int m_startReplyCode = -1;
    bool m_serverStop = false;
    bool m_dataSyncRequest = false;
    char m_terminalId[kTerminalIdSize] = {};
    std::string m_sessionId;
    std::string m_kelmoId;
    char m_message[kMessageSize] = {};
    char m_m4aPath[kPathSize] = {};
    char m_stagePath[kPathSize] = {};
    VeskLoginBonus m_loginBonus;
    int m_addStage[kAddStageMax] = {};
    int m_addStageCount = 0;
};
