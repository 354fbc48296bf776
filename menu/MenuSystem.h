#pragma once
// Owns the current menu screen (built by menu id from a table of creators)
// and the context through which it asks for everything: each frame it
// switches menus, runs the menu and the open dialog, serves one request byte,
// routes pointer-0 touches (to the dialog alone while one is up), steps the
// dialog, purchase, alert and restore states and polls the store results,
// reporting progress through MenuBase::OnEvent. A press effect freezes all of
// it for 20 frames.
//
// An id without a menu object opens the start menu instead, so the scene is
// never left without a menu. A dialog belongs to its menu: switching menus
// closes it first.
//
// Threads: rendering thread only; the store results arrive through the
// atomics of MenuStore.h.
#include <functional>
#include <memory>

#include "engine/framework/QelMath.h"
#include "menu/MenuContext.h"

class MenuBase;
class QelGraphics3D;
class QelTouchPanel;
class StartMenuServerPort;

// The server side of the return to the foreground, given by the application
// when it is online: the wake-up request and what its reply changes.
class MenuWakeupPort {
  public:
    virtual ~MenuWakeupPort() = default;
    // Sends the request; the completion calls done(ud, status) on the rendering thread.
    virtual void ComWakeup(void* ud, void (*done)(void*, int)) = 0;
    // Reads the reply as a start reply; false when it is refused.
    virtual bool AnalyzeStartXML() = 0;
    // Whether the reply names resource packs newer than those installed.
    virtual bool PacksChanged() = 0;
};

class MenuSystem {
  public:
    enum MenuId {
        kMenuStart = 0,
        kMenuModeSelect = 1,
        kMenuHelp = 2,
        kMenuBuy = 3,
        kMenuEventStart = 4,
        kMenuDataBackup = 7,
        kMenuOption = 8,
        kMenuMicSetting = 10,
        kMenuEventEnd = 11,
        kMenuLevelUp = 12,
        kMenuLogInBonus = 13,
        kMenuSpecialEventStart = 15,
        kMenuSpecialEventEnd = 16,
        kMenuIdCount = 17,
    };
    enum MenuSystemState {
        kStateIdle = 0,
        kStateDialogRequested = 1,
        kStateDialogOpen = 2,
        kStateDialogClosing = 3,
        kStatePurchaseRequested = 4,
        kStatePurchaseWait = 5,
        kStateAlertRequested = 7,
        kStateAlertWait = 8,
        kStateAlertAnswered = 9,
        kStateRestoreRequested = 10,
        kStateRestoreConfirm = 11,
        kStateRestoreWait = 12,
        kStateNone = 255,
    };
    static constexpr int kPressFrames = 20;
    static constexpr int kMessagePacksChanged = 417;

    using MenuCreator = std::function<MenuBase*()>;

    MenuSystem();
    virtual ~MenuSystem();
    MenuSystem(const MenuSystem&) = delete;
    MenuSystem& operator=(const MenuSystem&) = delete;

    void Initialize(int startMenu);
    void Finalize();
    void Run();
    void Paint(QelGraphics3D& g);
    void ChangeMenu(int id);
    void UpdateRequest();
    void UpdateEvent();
    void UpdateState();
    void EnterForeground();
    virtual void LostGLContext();
    bool IsDialog() const { return m_state >= kStateDialogRequested && m_state <= kStateDialogClosing; }
    void ForceCloseDialog();

    // The menu made for an id (an empty creator: the id has no menu object).
    void SetMenuCreator(int id, MenuCreator creator);
    bool HasMenu(int id) const;
    // Run before the mode-select menu is built: cancels the running server request.
    void SetCancelConnection(std::function<void()> cancel) { m_cancelConnection = std::move(cancel); }
    // Without a port (offline) the return to the foreground sends nothing. Not owned.
    void SetWakeupPort(MenuWakeupPort* port) { m_wakeup = port; }
    void SendWakeup();
    // The start menu's data synchronisation; none without a port (offline). Not owned.
    void SetStartMenuPort(StartMenuServerPort* port) { m_startMenuPort = port; }
    // Completion of the wake-up request; ud is the port that sent it.
    static void Callback_Wakeup(void* ud, int status);

    MenuBase* GetCurrentMenu() const { return m_currentMenu.get(); }
    int GetCurrentMenuId() const { return m_currentMenuId; }
    int GetState() const { return m_state; }
    MenuContext& GetContext() { return m_context; }
    int GetPressCountdown() const { return m_pressCountdown; }
    const vector2& GetLastTouchPos() const { return m_lastTouchPos; }
    bool IsProductInfoPending() const { return m_productInfoPending != 0; }

  private:
    QelTouchPanel* touchPanel() const;
    void sendEvent(int event);

    std::unique_ptr<MenuBase> m_currentMenu;
    int m_currentMenuId = kStateNone;
    int m_state = kStateNone;
    unsigned char m_productInfoPending = 0;
    MenuContext m_context;
    vector2 m_lastTouchPos;
    int m_pressCountdown = 0;
    unsigned char m_pressFill = 0;
    vector2 m_pressRectPos;
    vector2 m_pressRectSize;
    MenuCreator m_creators[kMenuIdCount];
    std::function<void()> m_cancelConnection;
    MenuWakeupPort* m_wakeup = nullptr;
    StartMenuServerPort* m_startMenuPort = nullptr;
};

// Process-wide alert delegate of the platform alert; cleared by the menu system's destructor.
extern void* g_MenuAlertViewDelegate;
