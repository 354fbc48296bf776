/*
 * Owns the game's core objects and drives them from the host's callbacks. onTouchEvent hands
 * touches to touchPad; when a frame is due, onFrameMove starts the touch lines' new frame and then
 * dispatches the touches through receiver.
 */
#pragma once
// The application shell: starts and tears down the process-wide services,
// turns host frames into 60 Hz logic frames and feeds the touch lines.
#include "app/VeskOptionSetting.h"
#include "engine/host/FpsCalc.h"
#include "engine/host/IGameBase.h"
#include "qelc/QelcTouchPad.h"

class QelTouchPanel;
class QelView;
class veskAppDelegate;
class veskViewController;

class CGame : public IGameBase {
  public:
    // onInitialize leaves the created state; the first onFrameMove after it builds the view,
    // delegate and controller and enters running.
    enum State { kStateCreated = 0, kStateInitialized = 1, kStateRunning = 2 };

    struct CCore {
        class TouchEventReceiver : public qelc::QelcTouchPad::IEventReceiver {
          public:
            // Nothing until the first frame move has set the core.
            void onTouchEvent(float x, float y, int type, int id) override;
            CCore* core = nullptr;
            // Not owned: it points into the view and is cleared before the view is deleted.
            QelTouchPanel* touchPanel = nullptr;
        };

        qelc::FpsCalc fpsCalc;
        qelc::QelcTouchPad touchPad;
        TouchEventReceiver receiver;
        qelc::FpsCounting fpsCounting;
        veskAppDelegate* delegate = nullptr;
        veskViewController* controller = nullptr;
        QelView* view = nullptr;
        VeskOptionSetting optionSettings;
    };

    CGame();
    ~CGame() override;
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    bool onCreateResource() override;
    void onDestroyResource() override;
    void onSurfaceCreated() override {}
    void onInitialize() override;
    int onFrameMove(long elapsedMs) override;
    bool onFrameDraw() override;
    bool onTouchEvent(float x, float y, int type, int id) override;
    void onLostDevice() override;
    void onRestoreDevice() override;
    void onReceiveActionHeadsetPlug(bool plugged) override;
    void onPauseAction__(bool) override {}

    int getState() const { return m_state; }
    bool isSoundSuspended() const { return m_soundSuspended != 0; }
    CCore* getCore() const { return m_core; }

  private:
    // Uses m_core unchecked; onFrameMove has already ruled out null.
    void firstFrameMove();

    CCore* m_core = nullptr;
    int m_state = kStateCreated;
    // Set when the device is lost and cleared in onFrameMove once the pause word is 0.
    unsigned char m_soundSuspended = 0;
    // While 0, three due frames run one logic step, yet onFrameMove still returns 3.
    unsigned char m_catchUp = 0;
};
