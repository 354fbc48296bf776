#pragma once
// The resource-pack updater: at boot, for "model.pak", "veskFile.pak" and
// "skin.pak" in turn, compares the start reply's date with the version file's,
// downloads a changed pack under a temporary name, checks it and only then
// moves it into the resource directory; finally rewrites the version file from
// the start reply. Also the stage-pack dates of the data-sync reply.
//
// Threads: rendering thread only.
#include <string>

#include "app/SmartPtr.h"
#include "engine/host/zuXmlTreeManager.h"
#include "online/VeskOnlinePorts.h"

class VeskSession;
class VeskSaveData;
class VeskMasterData;
class zuIniFileParser;

class VeskPackUpdater {
  public:
    enum State { kStateCompare = 0, kStateStart = 1, kStateDownloading = 2, kStateNext = 3, kStateDone = 99 };
    static constexpr int kPackCount = 3;
    static constexpr int kStatusPending = -1;
    // Frames a busy client may delay a download, and a finished transfer may wait for its completion.
    static constexpr int kWaitFrames = 600;
    static constexpr const char* kPrefStoredAppVersion = "VLW_LAST_STARTPHP_CONNECT_APP_VER";

    VeskPackUpdater(VeskSession& session, const zuIniFileParser& settings, zuIniFileParser& versionSettings,
                    VeskSaveData& save, const VeskMasterData& master);

    // Called with the application version once the version file is rewritten.
    void SetVersionWritten(void (*written)(void*, const char*), void* userData) {
        m_written = written;
        m_writtenData = userData;
    }

    void Restart();
    // One step per frame, while online with a start reply.
    void Step();
    static void Callback_ComDownloadPack(void* updater, COM_STATUS status);
    void OnDownload(int status);

    bool UpdateVersionFile();
    std::string getPathVersionFile(bool inResource) const;
    // Stage-pack dates of a data-sync reply: the children of node (null: the root).
    void applyXml_stage_pak(zuXmlTreeManager& tree, tinyxml2::XMLElement* node = nullptr);
    bool removeStageZip(const char* pack);

    int GetState() const { return m_state; }
    int GetIndex() const { return m_index; }
    int GetDownloadStatus() const { return m_status; }
    float GetProgress() const;

    static const char* PackFile(int index);
    static const char* PackSection(int index);
    // A stage-pack name that may become "<name>.zip" and a preference element name.
    static bool IsStagePackName(const char* name);
    // A downloaded pack's table parses and every entry lies inside the file.
    static bool CheckPackFile(const char* path);

  private:
    void fail();
    bool installPack();

    VeskSession& m_session;
    const zuIniFileParser& m_settings;
    zuIniFileParser& m_versionSettings;
    VeskSaveData& m_save;
    const VeskMasterData& m_master;
    void (*m_written)(void*, const char*) = nullptr;
    void* m_writtenData = nullptr;
    int m_state = kStateCompare;
    int m_index = 0;
    int m_status = kStatusPending;
    int m_waited = 0;
};
