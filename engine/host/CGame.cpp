#include "engine/host/CGame.h"

#include <GLES/gl.h>

#include "engine/framework/QelView.h"
#include "engine/framework/VeskMicrophone.h"
#include "engine/framework/VeskTouchLine.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/VeskHostApplication.h"
#include "engine/host/veskAppDelegate.h"
#include "engine/host/veskViewController.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcSoundCore.h"

namespace {

constexpr int kMicrophoneRing = 20;

}  // namespace

void CGame::CCore::TouchEventReceiver::onTouchEvent(float x, float y, int type, int id) {
    if (core == nullptr) return;
    if (gpTouchLine != nullptr) gpTouchLine->onTouchEvent(x, y, type, id);
    touchPanel = core->view != nullptr ? &core->view->GetTouchPanel() : nullptr;
}

CGame::CGame() {
    m_core = new CCore();
    if (m_core != nullptr) m_core->fpsCalc.setFps(60);
    gpSoundCore = qelc_soundCreateCore();
    // The sound core starts with divisor 0; the option settings change it from then on.
    if (m_core != nullptr) {
        m_core->optionSettings.setSoundBufferDivisorSink([](int divisor) {
            if (gpSoundCore != nullptr) gpSoundCore->setBufferDivisor(divisor);
        });
    }
}

CGame::~CGame() {
    delete gpSoundCore;
    gpSoundCore = nullptr;
    delete m_core;
    m_core = nullptr;
    // g_MainApp of the application object is cleared here once it exists.
}

bool CGame::onCreateResource() {
    UserPreferences* prefs = UserPreferences::getInstance();
    if (prefs != nullptr) {
        prefs->clear();
        prefs->load();
    }
    // VeskLog (the on-screen debug log) shows nothing and is left out.
    if (gpTouchLine == nullptr) gpTouchLine = new VeskTouchLine();
    VeskMicrophone::createGlobal(kMicrophoneRing);
    if (m_core != nullptr) VeskOptionSetting::setInstance(&m_core->optionSettings);
    return true;
}

void CGame::onDestroyResource() {
    if (m_core != nullptr) {
        if (m_core->delegate != nullptr) {
            m_core->delegate->applicationWillResignActive(nullptr);
            m_core->delegate->applicationDidEnterBackground(nullptr);
        }
        if (m_core->controller != nullptr) {
            m_core->controller->viewWillDisappear(false);
            m_core->controller->viewDidUnload();
        }
        m_core->receiver.touchPanel = nullptr;
        // dealloc finalises the application object, which may still lay out with the screen getters;
        // they reach the view through the controller, so the view goes only after it.
        if (m_core->controller != nullptr) m_core->controller->dealloc();
        delete m_core->view;
        m_core->view = nullptr;
        delete m_core->controller;
        m_core->controller = nullptr;
        delete m_core->delegate;
        m_core->delegate = nullptr;
        if (VeskOptionSetting::getInstance() == &m_core->optionSettings)
            VeskOptionSetting::setInstance(nullptr);
    }
    VeskMicrophone::destroyGlobal();
    delete gpTouchLine;
    gpTouchLine = nullptr;
}

void CGame::onInitialize() {
    m_state = kStateInitialized;
}

void CGame::firstFrameMove() {
    m_core->fpsCalc.setFps(60);
    m_core->touchPad.initialize();
    m_core->receiver.core = m_core;

    m_core->view = new QelView();
    m_core->delegate = new veskAppDelegate();
    m_core->controller = new veskViewController(m_core->view, m_core->delegate);

    veskAppDelegate* delegate = m_core->delegate;
    veskViewController* controller = m_core->controller;
    if (delegate != nullptr) delegate->didFinishLaunchingWithOptions(nullptr);
    if (controller != nullptr) {
        controller->awakeFromNib();
        controller->viewDidLoad();
        controller->viewWillAppear(true);
    }
    if (delegate != nullptr) {
        delegate->applicationWillEnterForeground(nullptr);
        delegate->applicationDidBecomeActive(nullptr);
    }
    m_state = kStateRunning;
}

int CGame::onFrameMove(long elapsedMs) {
    if (m_core == nullptr || m_state == kStateCreated) return 1;
    if (m_state == kStateInitialized) {
        firstFrameMove();
        return 1;
    }

    // The application object's pause mode also holds the sound back once it
    // exists in the build.
    if (m_soundSuspended != 0 && getPauseWord() == 0) {
        if (gpSoundCore != nullptr) gpSoundCore->onResume();
        m_soundSuspended = 0;
    }

    const long elapsed = qelc::clampElapsedMs(elapsedMs);
    m_core->fpsCalc.update(elapsed);
    m_core->fpsCounting.update(static_cast<int>(elapsed), 1);

    const int n = m_core->fpsCalc.getFramesDue();
    if (n > 0) {
        if (gpTouchLine != nullptr) gpTouchLine->onFrameInitialize();
        m_core->touchPad.dispatchEvent(&m_core->receiver);
    }

    // GameScene::isFpsControl() decides the catch-up flag while a game scene
    // runs; without it at most one logic frame runs per host frame.
    const int k = (m_catchUp != 0) ? n : (n > 1 ? 1 : n);
    for (int i = 0; i < k; ++i)
        if (m_core->controller != nullptr) m_core->controller->drawFrame(false);
    return n;
}

bool CGame::onFrameDraw() {
    // Nothing is drawn while a host web view is open (VeskWebViewClient).
    qelc::QelcDevice::GL::enableClientState(GL_VERTEX_ARRAY);
    const RECT_ full = qelc::QelcDevice::calcViewport(qelc::QelcDevice::getScreenWidth(),
                                                      qelc::QelcDevice::getScreenHeight(),
                                                      qelc::QelcDevice::kViewportFullScreen);
    qelc::QelcDevice::GL::setViewport(&full);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (m_state == kStateRunning && m_core != nullptr && m_core->controller != nullptr)
        m_core->controller->drawFrame(true);

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_TEXTURE_2D);
    return true;
}

bool CGame::onTouchEvent(float x, float y, int type, int id) {
    if (m_core != nullptr) m_core->touchPad.onTouchEvent(x, y, type, id);
    return true;
}

void CGame::onLostDevice() {
    if (gpSoundCore != nullptr) gpSoundCore->onSuspend();
    m_soundSuspended = 1;
    if (m_core == nullptr) return;
    m_core->touchPad.dispatchEvent(nullptr);
    // A suspend can come before the first frame move has made the delegate.
    if (m_core->delegate != nullptr) {
        m_core->delegate->applicationWillResignActive(nullptr);
        m_core->delegate->applicationDidEnterBackground(nullptr);
    }
}

void CGame::onRestoreDevice() {
    if (m_core == nullptr) return;
    m_core->touchPad.dispatchEvent(nullptr);
    if (m_core->delegate != nullptr) {
        m_core->delegate->applicationWillEnterForeground(nullptr);
        m_core->delegate->applicationDidBecomeActive(nullptr);
    }
}

// In play the application enters its pause mode; the application object decides.
void CGame::onReceiveActionHeadsetPlug(bool plugged) {
    if (!plugged && m_GameMain != nullptr) m_GameMain->onHeadsetUnplugged();
}
