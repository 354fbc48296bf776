#pragma once
// What the bridge needs of the application object. The application sits above
// the bridge, so the bridge never links it: the top of the library installs a
// factory (vesk_setApplicationFactory) and the view controller makes the object
// through it.
//
// Threads: rendering thread, except registBackButtonAction (the host's UI
// thread), which the application keeps safe for that.
#include "engine/framework/QelSceneBase.h"

class QelTouchPanel;

class VeskHostApplication : public QelSceneBase {
  public:
    virtual void SetTouchPanel(QelTouchPanel* panel) = 0;
    virtual void SetBigTextureFlag(bool big) = 0;
    virtual void SetLanguageType(int language) = 0;
    virtual bool IsRestartRequested() const = 0;
    virtual void ClearRestartRequest() = 0;
    virtual bool IsMsgWindowOpen() const = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void SuspendSound() = 0;
    virtual void ResumeSound() = 0;
    virtual void EnterForeground() = 0;
    // 1: the host handles the back key itself; 0: the game took it.
    virtual int registBackButtonAction() = 0;
    // The headset was unplugged: in play, the application pauses.
    virtual void onHeadsetUnplugged() {}
};

using VeskApplicationFactory = VeskHostApplication* (*)();

// Installed once at load time by the top of the library (or by a test).
void vesk_setApplicationFactory(VeskApplicationFactory factory);
VeskApplicationFactory vesk_getApplicationFactory();
// The host's back key (any thread): the application's answer, 1 (the host handles it) without one.
int vesk_dispatchBackKey();
