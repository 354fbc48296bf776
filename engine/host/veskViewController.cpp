/*
 * Drives the application object through the frames and owns it together with the graphics facade
 * and the system font. awakeFromNib builds the facade and the font, the first drawFrame at most
 * draws the connecting text, the second creates the application, and later calls run or paint it
 * until dealloc tears everything down. The objects are globals, which the screen getters read too;
 * a mutex guards changes of m_GameMain against the back key from the host's UI thread.
 */
#include "engine/host/veskViewController.h"

#include <GLES/gl.h>

#include <cstdio>
#include <mutex>

#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelSceneBase.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/QelView.h"
#include "engine/host/JNILib.h"
#include "engine/host/SystemClass.h"
#include "engine/host/VeskHostApplication.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcGlyphAndroid.h"

veskViewController* gpRootViewController = nullptr;
VeskHostApplication* m_GameMain = nullptr;
double g_NowFrameStartDate = 0.0;
QelGraphics3D* m_Graphics3D = nullptr;
QelFont* m_SystemFont = nullptr;

namespace {

double clockNow() {
    return SystemClass::currentTimeMillisDouble();
}

QelView* destinationView() {
    // The bridge hands the facade its own view, so the target is a QelView.
    return m_Graphics3D != nullptr ? static_cast<QelView*>(m_Graphics3D->GetDestinationView()) : nullptr;
}

constexpr int kSystemFontSize = 19;
constexpr int kConnectingFontSize = 16;

VeskApplicationFactory g_applicationFactory = nullptr;
// Held while m_GameMain changes and while the host's UI thread hands it the back key, so that the key
// never reaches an object the rendering thread is deleting.
std::mutex g_applicationLock;

// The lock covers the pointer change alone; Initialize, Finalize and delete run outside it.
void publishApplication(VeskHostApplication* app) {
    std::lock_guard<std::mutex> lock(g_applicationLock);
    m_GameMain = app;
}

// Takes the object away from the back key, then finalises and deletes it.
void destroyApplication() {
    VeskHostApplication* app = m_GameMain;
    if (app == nullptr) return;
    // Waits for a back key call in progress to return; a later one finds null and answers 1, so
    // the delete below cannot hit an object still in use there.
    publishApplication(nullptr);
    app->Finalize();
    delete app;
}

qelc::QelcGlyph* hostGlyphSource() {
    return new qelc::QelcGlyphAndroid(&JNILib::getJNIEnv);
}

}  // namespace

void vesk_setApplicationFactory(VeskApplicationFactory factory) {
    g_applicationFactory = factory;
}

VeskApplicationFactory vesk_getApplicationFactory() {
    return g_applicationFactory;
}

veskViewController* UIApplication_sharedApplication_keyWindow_rootViewController() {
    return gpRootViewController;
}

// Both pointers are borrowed; neither the destructor nor dealloc deletes them.
veskViewController::veskViewController(QelView* view, veskAppDelegate* delegate)
    : m_view(view), m_delegate(delegate) {}

// Leaves the application, the facade and the font alone: dealloc has to run first to release them.
veskViewController::~veskViewController() {
    if (gpRootViewController == this) gpRootViewController = nullptr;
}

void veskViewController::awakeFromNib() {
    gpRootViewController = this;
    m_frameStage = kStageFirst;
    // Every glyph cache made from now on asks the host for its characters.
    qelc::qelc_glyphSetFactory(&hostGlyphSource);
    // The old objects are deleted first, so a repeated call rebuilds them without a leak.
    delete m_Graphics3D;
    m_Graphics3D = new QelGraphics3D();
    m_Graphics3D->SetDefaultDestination(m_view);
    delete m_SystemFont;
    m_SystemFont = new QelFont();
    m_Graphics3D->SetSystemFont(m_SystemFont);
    m_SystemFont->SetOwner(m_Graphics3D);
    m_SystemFont->Create(kSystemFontSize, 0);
    m_Graphics3D->SetFont(m_SystemFont);
}

void veskViewController::DrawConnectingStr() {
    QelGraphics3D* g = m_Graphics3D;
    if (g == nullptr) return;
    g->SetDestinationView(m_view);
    g->SetBlendMode(1);
    g->SetAlphaTest(false);
    // Set explicitly because a soft restart calls this right after the application's Paint, which
    // may have left other GL state.
    glEnable(GL_COLOR_MATERIAL);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    if (m_SystemFont != nullptr) m_SystemFont->SetSize(m_SystemFont->GetSize());
    const int w = g->GetDestinationDrawWidth();
    const int h = g->GetDestinationDrawHeight();
    g->SetMatrixMode(1);
    g->LoadIdentiry();
    g->Ortho(0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 0.0f, 1000.0f);
    g->SetMatrixMode(0);
    g->LoadIdentiry();
    g->ResetTexture();
    g->m_color = 0xFFFFFFFFu;
    if (m_SystemFont != nullptr) m_SystemFont->SetSize(kConnectingFontSize);
    g->DrawString("Connecting...", w / 2, h / 2, 0x12);
}

int vesk_dispatchBackKey() {
    // Held through the callback, so the object lives until it returns. The callback must not lead
    // back here or into publishApplication, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(g_applicationLock);
    return m_GameMain != nullptr ? m_GameMain->registBackButtonAction() : 1;
}

void veskViewController::createApplication() {
    if (g_applicationFactory == nullptr) return;
    VeskHostApplication* app = g_applicationFactory();
    if (app == nullptr) return;
    const int language = GetLanguageType();
    app->SetLanguageType(language);
    if (m_SystemFont != nullptr) m_SystemFont->SetLanguageType(language);
    app->Initialize();
    app->SetBigTextureFlag(IsRetina());
    // Published last: until Initialize is done, a back key finds null and goes to the host.
    publishApplication(app);
}

void veskViewController::drawFrame(bool paint) {
    // Either kind of frame ends this stage, a logic frame without drawing. The call does nothing
    // else, so the text is drawn before the application's setup occupies the thread.
    if (m_frameStage == kStageFirst) {
        if (paint) DrawConnectingStr();
        m_frameStage = kStageConnecting;
        return;
    }
    if (m_frameStage == kStageConnecting) {
        if (m_GameMain == nullptr) createApplication();
        // Reached even when no application could be made; creation is then not tried again by
        // later frames.
        m_frameStage = kStageRunning;
    }
    g_NowFrameStartDate = clockNow();
    if (paint) {
        if (m_Graphics3D != nullptr) m_Graphics3D->SetDestinationView(m_view);
        if (m_GameMain == nullptr || m_Graphics3D == nullptr) return;
        if (m_view != nullptr) m_GameMain->SetTouchPanel(&m_view->GetTouchPanel());
        m_GameMain->Paint(*m_Graphics3D);
        // The soft restart: a new application object once the window that asked for it is closed.
        if (m_GameMain->IsRestartRequested() && !m_GameMain->IsMsgWindowOpen()) {
            destroyApplication();
            createApplication();
            // Called on the new object, as the old one is already deleted; m_GameMain is null here
            // if the factory gave none.
            if (m_GameMain != nullptr) m_GameMain->ClearRestartRequest();
            DrawConnectingStr();
        }
        return;
    }
    // Touch state advances on logic frames only, before Run, and also while there is no
    // application.
    if (m_view != nullptr) m_view->GetTouchPanel().Update();
    if (m_GameMain == nullptr) return;
    if (m_view != nullptr) m_GameMain->SetTouchPanel(&m_view->GetTouchPanel());
    m_GameMain->Run();
}

void veskViewController::dealloc() {
    // Comes first, while the facade still exists: the screen getters return 0 once m_Graphics3D is
    // null.
    destroyApplication();
    delete m_Graphics3D;
    m_Graphics3D = nullptr;
    delete m_SystemFont;
    m_SystemFont = nullptr;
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
    // Left margin that centres a 320-wide area: a draw width of 480 gives 80, and one of 300 gives
    // -10.
    return v != nullptr ? (v->GetDrawScreenWidth() - 320) / 2 : 0;
}

int GetBaseOffsetY() {
    const QelView* v = destinationView();
    // The same for a height of 480: a draw height of 568 gives 44.
    return v != nullptr ? (v->GetDrawScreenHeight() - 480) / 2 : 0;
}

double GetProgressFrameTime() {
    return (clockNow() - g_NowFrameStartDate) * 1000.0;
}

void PrintFrameTime(const char* label) {
    std::printf("%s:%f\n", label != nullptr ? label : "", GetProgressFrameTime());
}
