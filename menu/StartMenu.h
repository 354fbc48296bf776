#pragma once
// The hub of the menu scene (menu id 0): under the title bar and the tab bar
// it shows the play tab (the stage route view with its sort caption and
// buttons and the route toggle) or the others tab (help, option, backup and
// history buttons). Entering the play tab starts the data synchronisation
// through the port it is given; picking an opened stage hands it to mode
// select.
//
// Threads: rendering thread only.
#include <memory>
#include <string>

#include "menu/MenuBase.h"
#include "menu/MenuIcon.h"
#include "menu/MenuIconKinds.h"
#include "menu/MenuMainBar.h"
#include "menu/MenuRouteView.h"
#include "menu/MenuScrollText.h"
#include "menu/MenuTitleBar.h"

class StartMenu;

// The server requests the hub starts and the handlers of their replies;
// without a port (offline) none is sent. A reply reaches the hub only while
// it is attached: the hub detaches itself when it goes.
class StartMenuServerPort {
  public:
    virtual ~StartMenuServerPort() = default;
    virtual bool IsConnectionBusy() = 0;
    // The data synchronisation of the play tab; hub becomes the attached hub.
    virtual void ComDataSynchronize(StartMenu* hub) = 0;
    // The start request of the return to the foreground; its reply leads to a data synchronisation.
    virtual void ComWakeup(StartMenu* hub) = 0;
    virtual void Detach(StartMenu* hub) = 0;
    // A data-sync reply the handler kept (a code other than 0) is released here; notice becomes its
    // "next_cm" text. False when none is kept.
    virtual bool TakeKeptReply(std::string& notice) = 0;
};

class StartMenu : public MenuBase {
  public:
    enum State { kStatePlay = 0, kStateProducts = 4, kStateOthers = 5, kStateNone = 255 };
    static constexpr int kSortButtons = 3;
    static constexpr int kOthersButtons = 8;

    explicit StartMenu(StartMenuServerPort* port = nullptr) : m_port(port) {}
    ~StartMenu() override;

    void Initialize() override;
    void Finalize() override;
    void Run() override;
    void Paint(QelGraphics3D& g) override;
    void OnMove(int id, int x, int y, int dx, int dy) override;
    void OnTouch(int id, int x, int y, bool down) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void OnEvent(int e) override;
    void EnterForeground() override;
    void LostGLContext() override;
    bool onBackKeyAction(MenuSystem* system) override;

    void ChangeState(int s);
    void SetupPlayMenu();
    void SetupHelpMenu();
    // Closes the tab bar and hands the kind to the route view.
    void SetSortKind(int kind);

    int GetState() const { return m_state; }
    bool IsBusy() const { return m_busy; }
    MenuRouteView& GetRouteView() { return m_routeView; }
    MenuButton* GetSortButton(int i) const {
        return i >= 0 && i < kSortButtons ? m_sortButtons[i].get() : nullptr;
    }
    MenuButton* GetOthersButton(int i) const {
        return i >= 0 && i < kOthersButtons ? m_othersButtons[i].get() : nullptr;
    }
    MenuSelectIcon& GetRouteToggle() { return m_routeToggle; }
    MenuMainBar& GetTabBar() { return m_tabBar; }
    MenuTitleBar& GetTitleBar() { return m_titleBar; }

  private:
    bool touchBlocked() const;
    void friendReward();
    void runPlay();
    void showKeptReplyNotice();
    void runTutorial();
    void pressEffect(const MenuWidget& w);
    void paintSortCaption(QelGraphics3D& g);

    StartMenuServerPort* m_port = nullptr;
    bool m_busy = false;
    bool m_purchaseWait = false;
    bool m_productWait = false;
    int m_state = kStateNone;
    int m_frame = 0;
    MenuTitleBar m_titleBar;
    MenuMainBar m_tabBar;
    float m_tabBarY = 0.0f;
    MenuSelectIcon m_routeToggle;
    MenuSelectIcon m_othersIcon;
    MenuScrollText m_scrollText;
    std::unique_ptr<MenuButton> m_sortButtons[kSortButtons];
    std::unique_ptr<MenuButton> m_othersButtons[kOthersButtons];
    MenuRouteView m_routeView;
    int m_tutorialCounter = 0;
};
