#pragma once
// The application object: runs the scene director (scene table, 30-frame fade,
// pause, flash, back key), the 31-step boot loader and the common services the
// scenes reach through the accessors of VeskAccessors.h. It owns the master
// data, the save data and the progress rules by composition and forwards their
// members under the names the scenes and menus call.
//
// Threads: rendering thread, except registBackButtonAction and
// onHeadsetUnplugged (host threads): they only touch the atomics m_pendingBackKey,
// m_fading, m_currentScene and m_headsetUnplugged.
#include <atomic>
#include <memory>
#include <string>

#include "app/MenuEffect.h"
#include "app/MenuOutsideData.h"
#include "app/QelGameCenterManager.h"
#include "app/QelPurchaseNewManager.h"
#include "app/VeskAppSession.h"
#include "app/VeskAppPorts.h"
#include "app/VeskMasterData.h"
#include "app/VeskMenuKeep.h"
#include "app/VeskOptionSetting.h"
#include "app/VeskProgress.h"
#include "app/VeskSaveData.h"
#include "app/VeskSoundGlue.h"
#include "app/VeskPlayChoices.h"
#include "app/VeskTexturePrefetch.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelMessageManager.h"
#include "engine/framework/QelModelDataManager.h"
#include "engine/framework/QelSoundManager.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "engine/host/VeskHostApplication.h"
#include "engine/host/zuIniFileParser.h"
#include "online/VeskPackUpdater.h"
#include "online/VeskSession.h"
#include "online/VeskStageClearQueue.h"

// The hardware back key of the host bridge: the published object's registBackButtonAction (1 without one).
int vesk_registBackButtonAction();

// The process-wide manager of "veskFile.pak".
QelFileManager& VeskCommonFileManager();

class VeskAppWindows;

class VeskAppMain : public VeskHostApplication, public QelGameCenterDelegate {
  public:
    enum SceneIndex { kSceneBoot = 0, kSceneTitle = 1, kSceneMenu = 2, kSceneGame = 3, kSceneCount = 4 };
    static constexpr int kSceneNone = 255;
    static constexpr int kFadeSwitchFrame = 15;
    static constexpr int kFadeEndFrame = 30;
    static constexpr int kPauseTouchFrames = 15;
    static constexpr int kBootLastStep = 30;
    static constexpr int kBootHoldFrames = 600;
    // Frames the boot waits for "uvdata.dat" before it gives up with a fatal window.
    static constexpr int kUvDataWaitFrames = 120;
    static constexpr int kCommonTextureCount = 128;
    static constexpr int kUVListCount = 128;
    static constexpr int kPathSize = 256;
    static constexpr int kMessageConnectionFailed = 437;

    // Without a host the browser, the preferences and the version come from the bridge's JNI calls.
    explicit VeskAppMain(VeskAppHost* host = nullptr);
    VeskAppMain(const VeskAppMain&) = delete;
    VeskAppMain& operator=(const VeskAppMain&) = delete;
    ~VeskAppMain() override;

    // The published object (set at the start of Initialize, cleared when it goes).
    static VeskAppMain* GetMain();

    // Lifecycle (QelSceneBase).
    void Initialize() override;
    void Finalize() override;
    void Run() override;
    void LostGLContext() override;
    bool Paint(QelGraphics3D& g) override;
    bool onBackKeyAction() override;

    // Bridge (VeskHostApplication).
    void SetTouchPanel(QelTouchPanel* panel) override { m_touchPanel = panel; }
    void SetBigTextureFlag(bool big) override { m_bigTexture = big; }
    void SetLanguageType(int language) override { m_language = language; }
    bool IsRestartRequested() const override { return m_restartRequest; }
    void ClearRestartRequest() override { m_restartRequest = false; }
    bool IsMsgWindowOpen() const override { return m_window->IsMsgWindowOpen(); }
    void StartMsgWindow(const char* text) { m_window->StartMsgWindow(text); }
    // The view controller rebuilds the object after the next drawn frame (window closed).
    void RequestRestart() { m_restartRequest = true; }
    void Suspend() override;
    void Resume() override;
    void SuspendSound() override { m_soundManager.Suspend(); }
    void ResumeSound() override { m_soundManager.Resume(); }
    void EnterForeground() override {}
    // The harness path's route copy for the play scene, as the stage route view would hand it
    // over; nothing here, as the route's geometry belongs to the menus.
    virtual void HandOverHarnessRoute(MenuOutsideData&) {}
    int registBackButtonAction() override;
    void onHeadsetUnplugged() override { m_headsetUnplugged.store(true); }

    // Seams; the object keeps its own defaults until they are replaced (not owned).
    void SetMessageWindow(VeskMessageWindowPort* window);
    VeskMessageWindowPort& GetMessageWindow() { return *m_window; }
    void SetTutorial(VeskTutorialPort* tutorial);
    // The real message window and tutorial interpreter in place of the plain stand-ins (the factory
    // of the library does this; tests keep the stand-ins or set their own).
    void ConnectWindows();
    // A scene in slot 1-3 (not owned); replaces the stand-in scene made by Initialize.
    void SetScene(int index, QelSceneBase* scene);
    QelSceneBase* GetScene(int index) const;
    // Every server request goes through this client (not owned); without one the game stays offline.
    void SetOnlineClient(VeskOnlineClient* client) { m_session.SetClient(client); }
    // The sound glue plays through this output (tests record); default: the sound manager.
    void SetSoundOutput(VeskSoundOutput* out);

    // Director.
    void ChangeScene(int n);
    void SetFlash(int r, int g, int b, int a, int frames);
    void StartPause();
    int GetCurrentScene() const { return m_currentScene.load(); }
    int GetNextScene() const { return m_nextScene; }
    int GetPreviousScene() const { return m_previousScene; }
    bool IsFading() const { return m_fading.load(); }
    int GetFadeCounter() const { return m_fadeCounter; }
    bool IsPause() const { return m_pause; }
    int GetPauseCounter() const { return m_pauseCounter; }
    bool IsFlash() const { return m_flash; }
    uint32_t GetFlashColor() const { return m_flashColor; }
    int GetFrameCounter() const { return m_frameCounter; }
    bool IsResumed() const { return m_resumed; }
    bool IsOnline() const { return m_session.IsOnline(); }
    bool IsTutorialPending() const { return m_tutorialPending; }
    void SetBusyOverlay(bool on) { m_busyOverlay = on; }
    // Set by the menu system when a store reply arrives in the level-up menu.
    void SetLevelUpDone(bool on) { m_levelUpDone = on; }
    bool IsLevelUpDone() const { return m_levelUpDone; }
    bool GetBusyOverlay() const { return m_busyOverlay; }
    int GetBootHold() const { return m_bootHold; }
    const std::string& GetStoredAppVersion() const { return m_storedAppVersion; }
    // Only http and https URLs without control characters that fit the buffer; anything else empties it.
    bool SetPendingBrowserURL(const char* url);
    const char* GetPendingBrowserURL() const { return m_browserUrl; }

    // Boot loader: one step per call; true after step 30 and on every later call.
    bool LoadBootData();
    int GetBootStep() const { return m_bootStep; }

    // Services.
    QelTexture* GetTextureDataList() { return m_textures; }
    UVList* GetUVDataList() { return m_uvLists; }
    QelTexture& GetTexture(int i);
    UVList& GetUVList(int i);
    QelTouchPanel* GetTouchInfo() const { return m_touchPanel; }
    QelSoundManager& GetSoundManager() { return m_soundManager; }
    QelEffectManager& GetEffectManager() { return m_effectManager; }
    MenuEffect& GetBusyEffect() { return m_busyEffect; }
    QelMessageManager& GetMessageManager() { return m_messageManager; }
    const char* GetSystemMessage(int id) const { return m_messageManager.GetMessage(id, 0); }
    QelModelDataManager& GetModelDataManager() { return m_modelDataManager; }
    QelFileManager& GetModelFileManager() { return m_modelFiles; }
    QelFileManager& GetStageFileManager() { return m_stageFiles; }
    QelFileManager& GetSkinFileManager() { return m_skinFiles; }
    QelGameCenterManager& GetGameCenterManager() { return m_gameCenterManager; }
    // The signed-in player's name; this platform has no such service and reports none.
    const char* GetGameCenterPlayerName() const { return nullptr; }
    QelPurchaseNewManager& GetPurchaseNewManager() { return m_purchaseNewManager; }
    VeskOptionSetting& GetOptionSetting() { return m_options; }
    zuIniFileParser& GetSettings() { return m_settings; }
    zuIniFileParser& GetVersionSettings() { return m_versionSettings; }

    // Common textures.
    bool LoadCommonTexture(int i);
    bool LoadCommonTexture(int i, const char* name);
    bool LoadCommonTexture(int i, bytearray& data);
    void ReleaseTexture(int i);

    // Sound glue.
    void PlaySE(int slot) { m_sound.PlaySE(slot); }
    int GetQueuedSE() const { return m_sound.GetQueuedSE(); }
    void PlaySound(int source, int slot) { m_sound.PlaySound(source, slot); }
    void PlayMenuBGM(const char* name, float volume, float start) {
        m_sound.PlayMenuBGM(name, volume, start);
    }
    void PlayStageBGM(int id) { m_sound.PlayStageBGM(id); }
    void StartAudition(int id) { m_sound.StartAudition(id); }
    const char* GetLanguage() const { return VeskLanguageCode(m_language); }
    int GetLanguageNumber() const { return m_language; }
    bool setM4aPath(const char* path) { return m_session.setM4aPath(path); }
    bool setStagePath(const char* path) { return m_session.setStagePath(path); }
    const char* getM4aPath() const { return m_session.getM4aPath(); }
    const char* getStagePath() const { return m_session.getStagePath(); }

    // Server session.
    VeskSession& GetSession() { return m_session; }
    VeskPackUpdater& GetPackUpdater() { return m_packUpdater; }
    VeskStageClearQueue& GetStageClearQueue() { return m_stageClear; }
    void ComWakeup(bool async, void* userData, VeskComCallback callback) {
        m_session.ComWakeup(async, userData, callback);
    }
    bool AnalyzeStartXML(const SmartPtr<zuXmlTreeManager>& tree, bool checkPacks) {
        return m_session.AnalyzeStartXML(tree, checkPacks);
    }
    std::string makeURLCommonParam(bool lang, bool noah, int stts) {
        return m_session.makeURLCommonParam(lang, noah, stts);
    }
    bool RegistAddStageEffect(int stage) { return m_session.RegistAddStageEffect(stage); }
    // The stages waiting for the route view's new-stage animation.
    int GetAddStageCount() const { return m_session.GetAddStageCount(); }
    const int* GetAddStageList() const { return m_session.GetAddStageList(); }
    void ClearAddStages() { m_session.ClearAddStages(); }
    void setKelmoID(const char* id) { m_session.setKelmoID(id); }
    void ComDataSynchronize(void* userData, VeskComCallback callback) {
        m_session.ComDataSynchronize(userData, callback);
    }
    void ComStageClear(SComStageClearParam& param, void* userData, VeskComCallback callback) {
        m_stageClear.ComStageClear(param, userData, callback);
    }
    void AddComStageClearData(SComStageClearParam& param, std::string& itemText, bool save) {
        m_stageClear.AddComStageClearData(param, itemText, save);
    }
    static void Callback_ComStageClear(void* userData, COM_STATUS status, VeskComCallback callback);
    void AddStageClearDataDuringTheVersionUp(bool force) {
        m_stageClear.AddStageClearDataDuringTheVersionUp(force);
    }
    void applyXml_stage_pak(zuXmlTreeManager& tree) { m_packUpdater.applyXml_stage_pak(tree); }

    VeskMasterData& GetMasterData() { return m_masterData; }
    VeskSaveData& GetSaveData() { return m_saveData; }
    VeskProgress& GetProgress() { return m_progress; }

    // Save file.
    static int getSavedataSize() { return VeskSaveData::getSavedataSize(); }
    void InitGameData() { m_saveData.InitGameData(); }
    bool SaveGameData() { return m_saveData.SaveGameData(); }
    bool LoadGameData() {
        if (!m_saveData.LoadGameData()) return false;
        m_progress.updateStageClearInformation();
        return true;
    }
    bool isExistRouteSaveParam(int stageId) const { return m_saveData.isExistRouteSaveParam(stageId); }

    // Master data.
    bool LoadStageData(const char* name) { return m_masterData.LoadStageData(name); }
    bool LoadPlayerData(const char* name) { return m_masterData.LoadPlayerData(name); }
    bool LoadItemData(const char* name) { return m_masterData.LoadItemData(name); }
    bool LoadSkinData(const char* name) { return m_masterData.LoadSkinData(name); }
    bool LoadLevelData(const char* name) { return m_masterData.LoadLevelData(name); }
    bool LoadMyAchievementParam(const char* name) { return m_masterData.LoadMyAchievementParam(name); }
    const StageParam* getStageParamFromTitleImageName(const char* name, int* index) const {
        return m_masterData.getStageParamFromTitleImageName(name, index);
    }

    // Progress.
    void AddMoneyPoint(int n) { m_progress.AddMoneyPoint(n); }
    bool LevelUpPlayer() { return m_progress.LevelUpPlayer(); }
    bool tryUnlockDifficultyOne(int stage, int type, bool show) {
        return m_progress.tryUnlockDifficultyOne(stage, type, show);
    }

    // The start menu's tab bar across menus and scenes: open, the last chosen
    // tab and whether it is shown; the visited tabs are bits of the save's
    // tab-bar state.
    struct TabBarState {
        bool open = true;
        int lastTab = 0;
        bool shown = false;
    };
    TabBarState& GetTabBarState() { return m_tabBar; }
    VeskMenuKeep& GetMenuKeep() { return m_menuKeep; }
    VeskPlayChoices& GetPlayChoices() { return m_playChoices; }

    // Tutorial flags (through the tutorial seam).
    bool GetTutorialFlag(int flag) const { return m_tutorial->GetTutorialFlag(flag); }
    void SetTutorialFlag(int flag, bool on) { m_tutorial->SetTutorialFlag(flag, on); }
    void EndTutorial() { m_tutorial->EndTutorial(); }

  private:
    friend class VeskAppSessionHost;
    static void restartPacks(void* app);
    static void versionWritten(void* app, const char* version);
    void applyStartReplyAtBoot();
    bool touched() const;
    void loadSystemMessages();
    bool versionGateClosed() const;
    void runSceneWork();
    void standard2D(QelGraphics3D& g) const;
    void paintBoot(QelGraphics3D& g) const;
    void paintDownload(QelGraphics3D& g);
    void paintOverlays(QelGraphics3D& g);
    void paintPause(QelGraphics3D& g) const;
    void bootStep(int step);
    // Texture 0 is decoded from step 0 on, on a worker thread, so that step 5 only uploads it.
    void prefetchCommonTexture0();
    bool loadCommonTexture0();

    VeskAppHost* m_host = nullptr;
    std::unique_ptr<VeskAppHost> m_ownHost;
    QelTouchPanel* m_touchPanel = nullptr;

    QelTexture m_textures[kCommonTextureCount];
    UVList m_uvLists[kUVListCount];
    QelSoundManager m_soundManager;
    QelEffectManager m_effectManager;
    MenuEffect m_busyEffect{&m_effectManager};
    QelMessageManager m_messageManager;
    QelFileManager m_modelFiles;
    QelFileManager m_stageFiles;
    QelFileManager m_skinFiles;
    QelModelDataManager m_modelDataManager;
    QelGameCenterManager m_gameCenterManager;
    QelPurchaseNewManager m_purchaseNewManager;
    VeskOptionSetting m_options;
    zuIniFileParser m_settings;
    zuIniFileParser m_versionSettings;
    bytearray m_effectBanks[2];

    VeskPackDataSource m_masterSource{VeskCommonFileManager()};
    VeskMasterData m_masterData;
    VeskSaveDirectory m_saveDirectory;
    VeskSaveData m_saveData;
    VeskProgress m_progress{m_saveData, m_masterData, *GetMenuOutsideData()};

    VeskAppSessionHost m_sessionHost{*this};
    VeskSession m_session{m_sessionHost, m_settings, m_versionSettings, m_saveData, m_masterData};
    VeskPackUpdater m_packUpdater{m_session, m_settings, m_versionSettings, m_saveData, m_masterData};
    VeskStageClearQueue m_stageClear{m_session, m_saveData, m_masterData};

    VeskSoundManagerOutput m_soundOutput{m_soundManager};
    VeskSoundGlue m_sound{m_soundOutput};

    VeskPlainMessageWindow m_plainWindow;
    VeskMessageWindowPort* m_window = &m_plainWindow;
    VeskSavedTutorialFlags m_savedTutorial{m_saveData.m_tutorialFlags};
    VeskTutorialPort* m_tutorial = &m_savedTutorial;
    std::unique_ptr<VeskAppWindows> m_windows;

    std::unique_ptr<QelSceneBase> m_standInScenes[kSceneCount];
    QelSceneBase* m_scenes[kSceneCount] = {};
    std::atomic<int> m_currentScene{0};
    int m_nextScene = 0;
    int m_previousScene = 0;
    std::atomic<bool> m_fading{false};
    int m_fadeCounter = 0;
    std::atomic<bool> m_pendingBackKey{false};
    std::atomic<bool> m_headsetUnplugged{false};

    int m_bootStep = 0;
    int m_bootHold = kBootHoldFrames;
    int m_uvDataWait = 0;
    bool m_bootBlocked = false;
    int m_frameCounter = 0;
    bool m_resumed = false;
    bool m_pause = false;
    int m_pauseCounter = 0;
    bool m_flash = false;
    uint32_t m_flashColor = 0;
    int m_flashCountdown = 0;
    bool m_tutorialPending = false;
    char m_browserUrl[kPathSize] = {};
    std::string m_storedAppVersion;
    int m_downloadDots = 0;
    bool m_restartRequest = false;
    bool m_messageLock = false;
    bool m_busyOverlay = false;
    bool m_levelUpDone = false;
    bool m_bigTexture = false;
    VeskTexturePrefetch m_texture0Prefetch;
    float m_texture0PrefetchScale = 0.0f;
    int m_language = 1;
    bool m_initialized = false;
    TabBarState m_tabBar;
    VeskMenuKeep m_menuKeep;
    VeskPlayChoices m_playChoices;
};
