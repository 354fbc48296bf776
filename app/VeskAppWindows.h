#pragma once
// The message window and the tutorial interpreter joined to the application
// object: the ports the application drives (VeskMessageWindowPort,
// VeskTutorialPort) and the hosts through which the window and the scripts
// reach the application's touch panel, textures, UV lists, sound effects,
// system messages and save.
//
// Threads: rendering thread only.
#include "app/VeskAppPorts.h"
#include "app/VeskMessageWindowBox.h"
#include "app/VeskTutorial.h"

class VeskAppMain;

class VeskAppWindows : public VeskMessageWindowPort,
                       public VeskTutorialPort,
                       public VeskMessageWindowHost,
                       public VeskTutorialHost {
  public:
    explicit VeskAppWindows(VeskAppMain& app);
    VeskAppWindows(const VeskAppWindows&) = delete;
    VeskAppWindows& operator=(const VeskAppWindows&) = delete;

    VeskMessageWindowBox& GetMessageWindow() { return m_box; }
    VeskTutorial& GetTutorial() { return m_tutorial; }

    // VeskMessageWindowPort
    bool IsMsgWindowOpen() const override { return m_box.IsMsgWindowOpen(); }
    void StartMsgWindow(const char* text) override { m_box.StartMsgWindow(text); }
    void StartMsgComErr() override { m_box.StartMsgComErr(); }
    void StartMsgFatal(const char* text) override;
    void ExecMsgWindow(const QelTouchPanel* panel) override;
    void DrawMsgWindow(QelGraphics3D& g) override { m_box.DrawMsgWindow(g); }
    void DestroyMsgWindow() override { m_box.DestroyMsgWindow(); }
    bool StartLevelUpBonusWindow(int level, int i) override {
        return m_box.StartLevelUpBonusWindow(level, i);
    }

    // VeskTutorialPort
    void ExecTutorial() override { m_tutorial.ExecTutorial(); }
    bool GetTutorialFlag(int flag) const override { return m_tutorial.GetTutorialFlag(flag); }
    void SetTutorialFlag(int flag, bool on) override { m_tutorial.SetTutorialFlag(flag, on); }
    void EndTutorial() override { m_tutorial.EndTutorial(); }

    // VeskMessageWindowHost and VeskTutorialHost
    const char* GetSystemMessage(int id) override;
    bool IsTouched() override;
    bool GetTutorialFlag(int n) override { return m_tutorial.GetTutorialFlag(n); }
    UVList* GetUVList(int i) override;
    bool IsTextureLoaded(int i) override;
    void LoadCommonTexture(int i) override;
    void ReleaseTexture(int i) override;
    void PlaySE(int slot) override;
    // The tier confirmation is a server request: nothing is sent while the game has no session.
    void ConfirmTier() override {}
    // No server has reported a balance yet.
    int GetCoinBalance() override { return 0; }
    bool SaveGameData() override;

  private:
    VeskAppMain& m_app;
    VeskMessageWindowBox m_box;
    VeskTutorial m_tutorial;
    const QelTouchPanel* m_panel = nullptr;
};
