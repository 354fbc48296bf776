/*
 * Connects the scene callbacks to one MenuSystem that lives from Initialize to Finalize. Run
 * advances that system before it looks at the scene request in its context, and Paint draws it
 * with the fade on top. Without a menu system, Run, Finalize and the forwarded events do nothing.
 */
#include "menu/MenuScene.h"

#include <GLES/gl.h>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuBase.h"

void MenuScene::loadTextures() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    for (int t : kTextures) app->LoadCommonTexture(t);
    app->GetTexture(1).SetMinMagFilter(GL_NEAREST, GL_NEAREST);
}

void MenuScene::releaseTextures() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    for (int t : kTextures) app->ReleaseTexture(t);
}

void MenuScene::Initialize() {
    loadTextures();
    m_system = std::make_unique<MenuSystem>();
    if (m_setup) m_setup(*m_system);
    MenuOutsideData* outside = GetMenuOutsideData();
    m_system->Initialize(outside->m_startMenu);
    // The stored id serves one start; the reset to 0 makes the next Initialize open the start menu
    // unless another id is stored by then.
    outside->m_startMenu = 0;
    m_fadeCounter = kFadeFrames;
}

void MenuScene::Finalize() {
    // The destructor calls this again, so the null test keeps the textures from being released
    // twice.
    if (m_system == nullptr) return;
    releaseTextures();
    m_system->Finalize();
    m_system.reset();
}

void MenuScene::Run() {
    if (m_system == nullptr) return;
    m_system->Run();
    const MenuContext& c = m_system->GetContext();
    if (c.reqSceneChange && m_system->GetPressCountdown() == 0) {
        if (VeskAppMain* app = VeskAppMain::GetMain()) app->ChangeScene(c.nextScene);
    }
    if (m_fadeCounter > 0) --m_fadeCounter;
}

bool MenuScene::Paint(QelGraphics3D& g) {
    g.m_color = 0xFFFFFFFFu;
    if (m_system != nullptr) m_system->Paint(g);
    if (m_fadeCounter > 0) {
        // The counter is scaled to 0..255 in the low byte: 30 gives 255, 15 gives 127 and 1 gives
        // 8.
        g.m_color = static_cast<uint32_t>(m_fadeCounter * 255 / kFadeFrames);
        g.FillRect(0, 0, GetScreenWidth(), GetScreenHeight());
    }
    return true;
}

void MenuScene::EnterForeground() {
    if (m_system != nullptr) m_system->EnterForeground();
}

void MenuScene::LostGLContext() {
    if (m_system == nullptr) return;
    releaseTextures();
    loadTextures();
    m_system->LostGLContext();
}

bool MenuScene::onBackKeyAction() {
    if (m_system == nullptr) return false;
    MenuBase* menu = m_system->GetCurrentMenu();
    if (menu == nullptr || !menu->isEnableBackKey()) return false;
    return menu->onBackKeyAction(m_system.get());
}
