#include "engine/host/veskViewController.h"

#include <cstdio>

#include "engine/framework/QelSceneBase.h"
#include "engine/framework/QelView.h"
#include "engine/host/SystemClass.h"

veskViewController* gpRootViewController = nullptr;
QelSceneBase* m_GameMain = nullptr;
double g_NowFrameStartDate = 0.0;

namespace {

double clockNow() {
    return SystemClass::currentTimeMillisDouble();
}

QelView* destinationView() {
    return gpRootViewController != nullptr ? gpRootViewController->getView() : nullptr;
}

}  // namespace

veskViewController* UIApplication_sharedApplication_keyWindow_rootViewController() {
    return gpRootViewController;
}

veskViewController::veskViewController(QelView* view, veskAppDelegate* delegate)
    : m_view(view), m_delegate(delegate) {}

veskViewController::~veskViewController() {
    if (gpRootViewController == this) gpRootViewController = nullptr;
}

// The graphics facade and the system font (size 19) are made here once they
// exist in the build.
void veskViewController::awakeFromNib() {
    gpRootViewController = this;
    m_frameStage = kStageFirst;
}

void veskViewController::drawFrame(bool paint) {
    if (m_frameStage == kStageFirst) {
        // The first drawn frame shows "Connecting..." (graphics facade).
        m_frameStage = kStageConnecting;
        return;
    }
    if (m_frameStage == kStageConnecting) {
        // VeskAppMain is created and initialised here.
        m_frameStage = kStageRunning;
    }
    g_NowFrameStartDate = clockNow();
    if (paint) {
        // VeskAppMain::Paint through the graphics facade, then the restart check.
        return;
    }
    if (m_view != nullptr) m_view->GetTouchPanel().Update();
    // VeskAppMain::Run with the view's touch panel.
}

void veskViewController::dealloc() {
    if (m_GameMain != nullptr) {
        m_GameMain->Finalize();
        delete m_GameMain;
        m_GameMain = nullptr;
    }
    m_view = nullptr;
    if (gpRootViewController == this) gpRootViewController = nullptr;
}

int GetDrawScreenWidth() {
    const QelView* v = destinationView();
    return v != nullptr ? v->GetDrawScreenWidth() : 0;
}

int GetDrawScreenHeight() {
    const QelView* v = destinationView();
    return v != nullptr ? v->GetDrawScreenHeight() : 0;
}

int GetScreenWidth() {
    const QelView* v = destinationView();
    return v != nullptr ? v->GetWidth() : 0;
}

int GetScreenHeight() {
    const QelView* v = destinationView();
    return v != nullptr ? v->GetHeight() : 0;
}

float GetViewScaleX() {
    QelView* v = destinationView();
    return v != nullptr ? v->GetTouchPanel().GetScaleX() : 0.0f;
}

float GetViewScaleY() {
    QelView* v = destinationView();
    return v != nullptr ? v->GetTouchPanel().GetScaleY() : 0.0f;
}

int GetBaseOffsetX() {
    const QelView* v = destinationView();
    return v != nullptr ? (v->GetDrawScreenWidth() - 320) / 2 : 0;
}

int GetBaseOffsetY() {
    const QelView* v = destinationView();
    return v != nullptr ? (v->GetDrawScreenHeight() - 480) / 2 : 0;
}

double GetProgressFrameTime() {
    return (clockNow() - g_NowFrameStartDate) * 1000.0;
}

void PrintFrameTime(const char* label) {
    std::printf("%s:%f\n", label != nullptr ? label : "", GetProgressFrameTime());
}
