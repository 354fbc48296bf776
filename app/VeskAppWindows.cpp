/*
 * Connects the message window box and the tutorial to the application in both directions. The
 * constructor does the wiring, the application's frame calls go down to the box, and requests for
 * touches, textures and sounds come back through the host methods.
 */
#include "app/VeskAppWindows.h"

#include "app/VeskAppMain.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/host/veskViewController.h"

// m_box is declared before m_tutorial and so already exists when it is passed on here; keep that
// order. The application's save data must exist by then too.
VeskAppWindows::VeskAppWindows(VeskAppMain& app)
    : m_app(app), m_tutorial(app.GetSaveData().m_tutorialFlags, m_box) {
    m_box.SetHost(this);
    m_box.SetBonusSources(&app.GetMasterData(), &app.GetProgress());
    m_tutorial.SetHost(this);
    app.GetProgress().SetMessageWindow(&m_box);
}

void VeskAppWindows::StartMsgFatal(const char* text) {
    m_box.StartMsgWindow(text);
    m_box.SetMessageLock(true);
}

void VeskAppWindows::ExecMsgWindow(const QelTouchPanel* panel) {
    // Stored before the box runs, so an IsTouched call made meanwhile sees this frame's panel. The
    // pointer stays after the call, so the panel must outlive later IsTouched calls.
    m_panel = panel;
    // The logical view of this frame: the window centres and dims within it.
    if (GetDrawScreenWidth() > 0 && GetDrawScreenHeight() > 0)
        m_box.SetScreenSize(GetDrawScreenWidth(), GetDrawScreenHeight());
    m_box.ExecMsgWindow();
}

const char* VeskAppWindows::GetSystemMessage(int id) {
    return m_app.GetSystemMessage(id);
}

bool VeskAppWindows::IsTouched() {
    // Until ExecMsgWindow has received a panel, the application's own is read.
    const QelTouchPanel* panel = m_panel != nullptr ? m_panel : m_app.GetTouchInfo();
    return panel != nullptr && panel->IsTrigger();
}

UVList* VeskAppWindows::GetUVList(int i) {
    if (i < 0 || i >= VeskAppMain::kUVListCount) return nullptr;
    return &m_app.GetUVList(i);
}

bool VeskAppWindows::IsTextureLoaded(int i) {
    return i >= 0 && i < VeskAppMain::kCommonTextureCount && m_app.GetTexture(i).IsEnable();
}

void VeskAppWindows::LoadCommonTexture(int i) {
    if (i >= 0 && i < VeskAppMain::kCommonTextureCount) m_app.LoadCommonTexture(i);
}

void VeskAppWindows::ReleaseTexture(int i) {
    if (i >= 0 && i < VeskAppMain::kCommonTextureCount) m_app.ReleaseTexture(i);
}

void VeskAppWindows::PlaySE(int slot) {
    m_app.PlaySE(slot);
}

bool VeskAppWindows::SaveGameData() {
    return m_app.SaveGameData();
}
