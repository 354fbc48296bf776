#pragma once
// The application object: owns the master data, the save data, the
// progress rules, the message window and the tutorial by composition and
// forwards their members under the names the scenes and menus call. Later work adds the scene director, the
// boot loader, the server session and the rest of its services here.
//
// Threads: rendering thread only.
#include "app/MenuOutsideData.h"
#include "app/VeskMasterData.h"
#include "app/VeskMessageWindowBox.h"
#include "app/VeskProgress.h"
#include "app/VeskSaveData.h"
#include "app/VeskTutorial.h"

class VeskAppMain {
  public:
    VeskAppMain() {
        m_saveData.SetStorage(&m_saveDirectory);
        m_saveData.SetMasterData(&m_masterData);
        m_progress.SetMessageWindow(&m_msgWindow);
        m_msgWindow.SetBonusSources(&m_masterData, &m_progress);
    }
    VeskAppMain(const VeskAppMain&) = delete;
    VeskAppMain& operator=(const VeskAppMain&) = delete;
    virtual ~VeskAppMain() = default;

    VeskMasterData& GetMasterData() { return m_masterData; }
    VeskSaveData& GetSaveData() { return m_saveData; }
    VeskProgress& GetProgress() { return m_progress; }
    VeskMessageWindowBox& GetMessageWindow() { return m_msgWindow; }
    VeskTutorial& GetTutorial() { return m_tutorial; }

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

    // Message window.
    void StartMsgWindow(const char* text) { m_msgWindow.StartMsgWindow(text); }
    void StartMsgWindow(const char* text, int x, int y) { m_msgWindow.StartMsgWindow(text, x, y); }
    void SetMsgWindowSubMessage(const char* text) { m_msgWindow.SetMsgWindowSubMessage(text); }
    void SetMsgWindowIcon(int texture, int index, bool onTop) {
        m_msgWindow.SetMsgWindowIcon(texture, index, onTop);
    }
    void SetMsgWindowFormat(int format) { m_msgWindow.SetMsgWindowFormat(format); }
    void DestroyMsgWindow() { m_msgWindow.DestroyMsgWindow(); }
    void StartMsgComErr() { m_msgWindow.StartMsgComErr(); }
    void StartMsgVersionNG() { m_msgWindow.StartMsgVersionNG(); }
    void StartMsgMaintenance() { m_msgWindow.StartMsgMaintenance(); }
    bool StartLevelUpBonusWindow(int level, int i) { return m_msgWindow.StartLevelUpBonusWindow(level, i); }
    void ExecMsgWindow() { m_msgWindow.ExecMsgWindow(); }
    void DrawMsgWindow(QelGraphics3D& g) { m_msgWindow.DrawMsgWindow(g); }

    // Tutorial.
    bool GetTutorialFlag(int n) const { return m_tutorial.GetTutorialFlag(n); }
    void SetTutorialFlag(int n, bool on) { m_tutorial.SetTutorialFlag(n, on); }
    void ExecTutorial() { m_tutorial.ExecTutorial(); }
    void EndTutorial() { m_tutorial.EndTutorial(); }

  private:
    VeskMasterData m_masterData;
    VeskSaveDirectory m_saveDirectory;
    VeskSaveData m_saveData;
    VeskProgress m_progress{m_saveData, m_masterData, *GetMenuOutsideData()};
    VeskMessageWindowBox m_msgWindow;
    VeskTutorial m_tutorial{m_saveData.m_tutorialFlags, m_msgWindow};
};
