#pragma once
// Stage-clear reports and the queue of unsent results in the preference store
// ("VLW_SCORE_LIST" with one "dict" per stage and difficulty). A report is
// merged into the queue before it is sent and leaves it only when a reply
// confirms it; after each confirmation the newest remaining entry is sent.
//
// Threads: rendering thread only.
#include <string>

#include "online/SComStageClearParam.h"
#include "online/VeskOnlinePorts.h"

class VeskSession;
class VeskSaveData;
class VeskMasterData;

class VeskStageClearQueue {
  public:
    static constexpr const char* kQueueElement = "VLW_SCORE_LIST";
    static constexpr const char* kVersionMarker = "VLW_FORCE_SEND_STAGECLEARDATA";

    VeskStageClearQueue(VeskSession& session, const VeskSaveData& save, const VeskMasterData& master);

    // The avatar chosen for play (set by mode select).
    void SetPlayAvatar(int avatar) { m_playAvatar = avatar; }

    void AddComStageClearData(SComStageClearParam& param, std::string& itemText, bool save);
    // A null callback chains with Callback_ComStageClear on this queue.
    void ComStageClear(SComStageClearParam& param, void* userData, VeskComCallback callback);
    // After a reply: drops the entry that was sent, when the reply confirms it, and sends the next one.
    void Callback_ComStageClear(void* userData, int status, VeskComCallback callback);
    void AddStageClearDataDuringTheVersionUp(bool force);

    // The URL ComStageClear sends for a merged report (false when a settings key is missing).
    bool makeURL(const SComStageClearParam& param, const std::string& itemText, std::string& out);

  private:
    static void chain(void* queue, COM_STATUS status);

    VeskSession& m_session;
    const VeskSaveData& m_save;
    const VeskMasterData& m_master;
    int m_playAvatar = 0;
    // The entry in flight, as it was stored when it was sent.
    bool m_inFlight = false;
    SComStageClearParam m_sent;
    std::string m_sentItems;
};
