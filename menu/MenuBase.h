#pragma once
// The base of every menu screen: the context it shares with the menu system,
// a table of up to 64 widgets run, painted and touched in registration order,
// and the defaults of the back key (start menu, or the title from the start
// menu) and of the return to the foreground (the wake-up request).
//
// Threads: rendering thread only.
#include "menu/MenuContext.h"

class MenuSystem;
class MenuWidget;
class QelGraphics3D;
class QelTouchPanel;

class MenuBase {
  public:
    static constexpr int kWidgetMax = 64;

    MenuBase() = default;
    virtual ~MenuBase() = default;
    MenuBase(const MenuBase&) = delete;
    MenuBase& operator=(const MenuBase&) = delete;

    virtual void Initialize() = 0;
    virtual void Finalize() = 0;
    virtual void Run() = 0;
    virtual void Paint(QelGraphics3D& g) = 0;
    virtual void OnMove(int, int, int, int, int) {}
    virtual void OnTouch(int, int, int, bool) {}
    virtual void OnTouchID(int id, int x, int y, bool down, int rectId) {
        OnTouchIDWidgets(id, x, y, down, rectId);
    }
    virtual void OnEvent(int) {}
    virtual void RegistTouchRect(QelTouchPanel& panel);
    // Sends the wake-up request through the system's port, when it has one.
    virtual void EnterForeground();
    virtual void LostGLContext() {}
    virtual bool isEnableBackKey() { return true; }
    virtual bool onBackKeyAction(MenuSystem* system);

    // A 65th and later widget is ignored.
    void RegistWidget(MenuWidget* w);
    void ResetWidgetAll() { widgetCount = 0; }
    void RunWidgets();
    void PaintWidgets(QelGraphics3D& g);
    void OnTouchIDWidgets(int id, int x, int y, bool down, int rectId);
    void ResetTouchRectAll();

    MenuContext* context = nullptr;  // not owned; set by the system before Initialize
    MenuSystem* system = nullptr;    // not owned; set with the context
    MenuWidget* widgets[kWidgetMax] = {};
    int widgetCount = 0;
};
