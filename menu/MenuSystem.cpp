/*
 * Drives the current menu through a shared MenuContext: menus and dialogs set request bytes and
 * ids there, and Run picks them up after both have run. UpdateRequest turns a request into a
 * state, a countdown or an event, UpdateEvent delivers touches, and UpdateState steps the state
 * and polls the store atomics. Initialize builds no menu; the first Run does, because the current
 * id starts at 255. Creators and ports therefore have to be set before that Run to affect the
 * first menu.
 */
#include "menu/MenuSystem.h"

#include "app/MenuOutsideData.h"
#include "app/VeskAccessors.h"
#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTouchPanel.h"
#include "menu/MenuBase.h"
#include "menu/MenuDialog.h"
#include "menu/MenuStandIn.h"
#include "menu/ModeSelectMenu.h"
#include "menu/StartMenu.h"
#include "menu/MenuStore.h"
#include "qelc/QelcLibUtil.h"

void* g_MenuAlertViewDelegate = nullptr;

MenuSystem::MenuSystem() {
    // The port is read when the creator runs, not here, so a port set after construction still
    // reaches the next start menu built.
    m_creators[kMenuStart] = [this] { return new StartMenu(m_startMenuPort); };
    m_creators[kMenuModeSelect] = [] { return new ModeSelectMenu(); };
}

MenuSystem::~MenuSystem() {
    g_MenuAlertViewDelegate = nullptr;
    // The dialog belongs to the menu, so the pointer is dropped before the menu is destroyed.
    m_context.dialog = nullptr;
    if (m_currentMenu != nullptr) m_currentMenu->Finalize();
    m_currentMenu.reset();
}

void MenuSystem::SetMenuCreator(int id, MenuCreator creator) {
    // Ids outside 0..16 are ignored.
    if (id >= 0 && id < kMenuIdCount) m_creators[id] = std::move(creator);
}

bool MenuSystem::HasMenu(int id) const {
    return id >= 0 && id < kMenuIdCount && m_creators[id] != nullptr;
}

QelTouchPanel* MenuSystem::touchPanel() const {
    VeskAppMain* app = VeskAppMain::GetMain();
    return app != nullptr ? app->GetTouchInfo() : nullptr;
}

void MenuSystem::sendEvent(int event) {
    if (m_currentMenu != nullptr) m_currentMenu->OnEvent(event);
}

void MenuSystem::Initialize(int startMenu) {
    // These results are process-wide and outlive a menu system. One left from an earlier run would
    // be sent to the first menu as a fresh event.
    g_PurchaseResult = 0;
    g_ProductInfoResult = 0;
    g_RestoreResult = 0;
    g_ProductInfoDone = 0;
    m_context.nextMenuId = startMenu;
    GetPurchaseNewManager()->SetDelegate(&m_PurchaseNewDelegate);
    if (VeskAppMain* app = VeskAppMain::GetMain()) app->PlayMenuBGM("Begin_MENU_RESULT.m4a", 0.75f, 0.0f);
}

void MenuSystem::Finalize() {
    m_context.dialog = nullptr;
    // IsDialog looks at the state and not at the pointer, so both have to be reset.
    if (IsDialog()) m_state = kStateIdle;
    if (m_currentMenu != nullptr) {
        m_currentMenu->Finalize();
        m_currentMenu.reset();
    }
    if (VeskAppMain* app = VeskAppMain::GetMain()) {
        app->GetSoundManager().Stop(0, false);
        app->GetSoundManager().UnloadSoundData(0);
    }
}

void MenuSystem::Run() {
    // The request that starts the effect sets 20 after this test, so the next 20 calls just count
    // down. Requests and store results stay stored until the call after those.
    if (m_pressCountdown > 0) {
        --m_pressCountdown;
        return;
    }
    if (m_context.nextMenuId != m_currentMenuId) ChangeMenu(m_context.nextMenuId);
    if (m_currentMenu != nullptr) m_currentMenu->Run();
    if (m_context.dialog != nullptr) m_context.dialog->Run();
    UpdateRequest();
    UpdateEvent();
    UpdateState();
}

void MenuSystem::Paint(QelGraphics3D& g) {
    if (m_currentMenu != nullptr) m_currentMenu->Paint(g);
    if (m_context.dialog != nullptr) m_context.dialog->Paint(g);
    if (m_pressCountdown == 0) return;
    // The outline grows by 32 on each side per frame: k is 0 at countdown 20 and 10 at countdown
    // 10, where it lies 320 outside the pressed area. The fill blinks on odd counts.
    const int k = kPressFrames - m_pressCountdown;
    const int x = static_cast<int>(m_pressRectPos.x);
    const int y = static_cast<int>(m_pressRectPos.y);
    const int w = static_cast<int>(m_pressRectSize.x);
    const int h = static_cast<int>(m_pressRectSize.y);
    g.DrawRect(x - 32 * k, y - 32 * k, w + 64 * k, h + 64 * k);
    if (m_pressFill && (m_pressCountdown & 1)) g.FillRect(x, y, w, h);
}

// Destroys the current menu object, so a menu that wants to leave from one of its own methods
// should set nextMenuId and let the next Run switch.
void MenuSystem::ChangeMenu(int id) {
    // An id without a menu object would leave the scene with nothing to run
    // and the back key refused; it opens the start menu instead.
    if (!HasMenu(id)) id = kMenuStart;
    // Writing the replaced id back keeps Run from switching again each frame: a request for id 5
    // without a creator becomes 0, which then equals the current id.
    m_context.nextMenuId = id;
    // The dialog is the leaving menu's; it goes with it.
    ForceCloseDialog();
    // ForceCloseDialog clears the pointer just in the dialog states. A dialog set by the menu but
    // not yet requested has to be dropped here.
    m_context.dialog = nullptr;
    if (m_currentMenu != nullptr) {
        m_currentMenu->Finalize();
        m_currentMenu.reset();
    }
    // This needs the id of the menu being left, so it comes before m_currentMenuId is overwritten.
    m_context.SetPrevMenu(m_currentMenuId, id);
    if (id == kMenuModeSelect && m_cancelConnection) m_cancelConnection();
    MenuBase* menu = HasMenu(id) ? m_creators[id]() : nullptr;
    // Stored before the null test, so a creator that returns null is not called again on every
    // frame.
    m_currentMenuId = id;
    m_context.currentMenuId = id;
    qelc::CLibUtil::debugPrint(qelc_debugPrintEnabled(), "menu %d", id);
    if (menu == nullptr) return;
    m_currentMenu.reset(menu);
    // Both pointers are set before Initialize so that the menu can use them there.
    menu->context = &m_context;
    menu->system = this;
    menu->Initialize();
    m_context.reqTouchRect = 1;
}

void MenuSystem::UpdateRequest() {
    if (m_currentMenu == nullptr) return;
    MenuContext& c = m_context;
    // The order of the tests is the priority, and bytes not reached stay set. If a touch-rectangle
    // and a dialog request arrive together, the dialog waits for the next call.
    if (c.reqTouchRect) {
        c.reqTouchRect = 0;
        if (QelTouchPanel* panel = touchPanel()) {
            panel->StartTouchRectCheck();
            m_currentMenu->RegistTouchRect(*panel);
        }
    } else if (c.reqDialog) {
        c.reqDialog = 0;
        m_state = kStateDialogRequested;
    } else if (c.reqPurchase) {
        c.reqPurchase = 0;
        m_state = kStatePurchaseRequested;
    } else if (c.reqProductInfo) {
        c.reqProductInfo = 0;
        // A repeated request must not erase a result that may already have arrived for the pending
        // one. Event 8 is sent either way.
        if (!m_productInfoPending) {
            m_productInfoPending = 1;
            g_ProductInfoResult = 0;
        }
        sendEvent(8);
    } else if (c.reqRestore) {
        c.reqRestore = 0;
        m_state = kStateRestoreRequested;
    } else if (c.reqAlert) {
        c.reqAlert = 0;
        m_state = kStateAlertRequested;
    } else if (c.reqPressEffect) {
        c.reqPressEffect = 0;
        m_pressCountdown = kPressFrames;
        m_pressRectPos = c.pressPos;
        m_pressRectSize = c.pressSize;
        m_pressFill = c.pressFill;
    }
}

void MenuSystem::UpdateEvent() {
    QelTouchPanel* panel = touchPanel();
    if (panel == nullptr) return;
    const bool began = panel->IsTrigger();
    const bool released = panel->IsRelease();
    const QelTouchPanel::Point p = panel->GetPosition(0);
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    if (IsDialog()) {
        MenuDialog* dialog = m_context.dialog;
        // While a dialog state is active the menu gets no touches, even if the dialog pointer is
        // null.
        if (dialog == nullptr || !(began || released)) return;
        const int hit = panel->GetHitTouchRectID(0);
        if (hit >= 0) {
            dialog->OnTouchID(0, x, y, !released, hit);
        } else {
            dialog->OnTouch(0, x, y, !released);
        }
        return;
    }
    if (m_currentMenu == nullptr) return;
    if (began || released) {
        const int hit = panel->GetHitTouchRectID(0);
        // A touch that begins and ends within one frame is reported as a release. Unlike a dialog,
        // a menu gets OnTouch as well after a hit.
        if (hit >= 0) m_currentMenu->OnTouchID(0, x, y, !released, hit);
        // Tested again because the handler above can reach this system and change the menu.
        if (m_currentMenu != nullptr) m_currentMenu->OnTouch(0, x, y, !released);
        m_lastTouchPos = vector2(p.x, p.y);
    } else if (panel->IsPress()) {
        int dx = static_cast<int>(p.x - m_lastTouchPos.x);
        int dy = static_cast<int>(p.y - m_lastTouchPos.y);
        // A last x or y that truncates to 0 suppresses the move for this frame. Otherwise going
        // from (100, 50) to (104, 47) gives dx 4 and dy -3.
        if (static_cast<int>(m_lastTouchPos.x) == 0 || static_cast<int>(m_lastTouchPos.y) == 0) dx = dy = 0;
        if (dx != 0 || dy != 0) m_currentMenu->OnMove(0, x, y, dx, dy);
        m_lastTouchPos = vector2(p.x, p.y);
    }
}

// Takes at most one step of the switch per call, then polls the store results in whatever state
// that leaves.
void MenuSystem::UpdateState() {
    MenuContext& c = m_context;
    switch (m_state) {
        case kStateDialogRequested:
            if (c.dialog == nullptr) {
                m_state = kStateIdle;
                break;
            }
            if (QelTouchPanel* panel = touchPanel()) {
                panel->StartTouchRectCheck();
                c.dialog->RegistTouchRect(*panel);
            }
            c.dialog->Open();
            sendEvent(2);
            m_state = kStateDialogOpen;
            break;
        case kStateDialogOpen:
            if (c.dialog == nullptr) {
                m_state = kStateIdle;
                break;
            }
            if (c.dialog->result == MenuWidget::kResultActivated) {
                c.dialog->Close();
                m_state = kStateDialogClosing;
            }
            // Cleared on each frame so that one activation is acted on once.
            c.dialog->result = MenuWidget::kResultNone;
            break;
        case kStateDialogClosing:
            if (c.dialog == nullptr || !c.dialog->IsOpen()) {
                // The dialog registered its own touch rectangles, so the menu's must be registered
                // again. Pointer and state are reset before event 3, so a new dialog set by its
                // handler is kept.
                c.reqTouchRect = 1;
                c.dialog = nullptr;
                m_state = kStateIdle;
                sendEvent(3);
            }
            break;
        case kStatePurchaseRequested:
            // Cleared before event 4, so a result that arrives while the handler runs is kept and
            // picked up by the poll below.
            g_PurchaseResult = 0;
            sendEvent(4);
            m_state = kStatePurchaseWait;
            break;
        case kStateAlertRequested:
            g_AlertResult = 0;
            c.alertActiveId = c.alertId;
            c.alertResult = 0;
            sendEvent(6);
            m_state = kStateAlertWait;
            break;
        case kStateAlertWait:
            if (g_AlertResult.load() != 0) m_state = kStateAlertAnswered;
            break;
        case kStateAlertAnswered:
            c.alertResult = g_AlertResult.exchange(0);
            m_state = kStateIdle;
            sendEvent(7);
            break;
        case kStateRestoreRequested:
            g_RestoreResult = 0;
            g_AlertResult = 0;
            sendEvent(10);
            m_state = kStateRestoreConfirm;
            break;
        case kStateRestoreConfirm: {
            const int answer = g_AlertResult.load();
            // Answer 3 goes on to wait for the store. Any other nonzero answer ends the restore
            // with event 11, the same event a store result sends.
            if (answer == 3) {
                g_AlertResult = 0;
                m_state = kStateRestoreWait;
            } else if (answer != 0) {
                m_state = kStateIdle;
                sendEvent(11);
            }
            break;
        }
        default:
            break;
    }

    // The exchange reads and clears in one step, so a result written by another thread in between
    // is not lost. Event 5 is sent for completed and cancelled purchases alike, and also outside
    // the wait state.
    if (g_PurchaseResult.exchange(0) != 0) {
        if (m_state == kStatePurchaseWait) m_state = kStateIdle;
        sendEvent(5);
    }
    if (g_RestoreResult.exchange(0) != 0) {
        if (m_state == kStateRestoreWait) m_state = kStateIdle;
        sendEvent(11);
    }
    if (m_productInfoPending && g_ProductInfoResult.load() != 0) {
        sendEvent(9);
        m_productInfoPending = 0;
        g_ProductInfoDone = 1;
    }
    if (g_ProductResponseArrived.load() == 1 && g_ProductInfoResult.load() != 0) {
        static const struct {
            int menu;
            int event;
        } kSwitches[] = {
            {kMenuModeSelect, 13}, {kMenuEventEnd, 14}, {kMenuLevelUp, 15}, {kMenuSpecialEventEnd, 16}};
        int event = 13;
        bool toStart = false;
        for (const auto& s : kSwitches) {
            // The four listed menus give way to the start menu, and the event tells it which one
            // was left: 12 gives 15. Other menus stay open and get 13 themselves.
            if (s.menu == m_currentMenuId) {
                event = s.event;
                toStart = true;
            }
        }
        if (toStart) {
            VeskAppMain* app = VeskAppMain::GetMain();
            if (m_currentMenuId == kMenuLevelUp && app != nullptr) app->SetLevelUpDone(true);
            GetMenuOutsideData()->m_startMenu = 0;
            ChangeMenu(kMenuStart);
        }
        // Sent after the switch, so the new start menu receives it and not the menu that was left.
        sendEvent(event);
        g_ProductResponseArrived = 0;
    }
    // The flag is set above in the same call, so event 12 follows event 9 at once, and goes to the
    // start menu if a switch came between.
    if (g_ProductInfoDone.exchange(0) == 1) sendEvent(12);
}

void MenuSystem::EnterForeground() {
    // Stores an interrupted result for a purchase or restore still waiting, so that the next
    // UpdateState ends the wait and informs the menu.
    if (m_state == kStateRestoreWait) {
        g_RestoreResult = 4;
    } else if (m_state == kStatePurchaseWait) {
        g_PurchaseResult = 4;
    }
    if (m_currentMenu != nullptr) m_currentMenu->EnterForeground();
}

void MenuSystem::LostGLContext() {
    if (m_currentMenu != nullptr) m_currentMenu->LostGLContext();
}

void MenuSystem::ForceCloseDialog() {
    // Drops the dialog at once, without its Close step and without event 3.
    if (IsDialog()) {
        m_context.dialog = nullptr;
        m_state = kStateIdle;
    }
}

void MenuSystem::SendWakeup() {
    // The port is passed as its own user data, so the completion does not depend on this menu
    // system still existing. The port has to live until then.
    if (m_wakeup != nullptr) m_wakeup->ComWakeup(m_wakeup, &MenuSystem::Callback_Wakeup);
}

void MenuSystem::Callback_Wakeup(void* ud, int status) {
    auto* port = static_cast<MenuWakeupPort*>(ud);
    if (status != 1 || port == nullptr) return;
    // The reply must be read before PacksChanged can judge it. A refused reply or unchanged packs
    // end here, with no message and no restart.
    if (!port->AnalyzeStartXML() || !port->PacksChanged()) return;
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    app->StartMsgWindow(app->GetSystemMessage(kMessagePacksChanged));
    app->RequestRestart();
}
