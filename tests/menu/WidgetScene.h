#pragma once
// The test's widgets (not owned) as the one menu of a menu scene, so that the
// frame rig's touches reach them through the menu system as on a phone. The
// menu registers their rectangles (but those of `noRect`) anew every frame (so moving widgets stay
// touchable), forwards moves and touches to all of them and runs an optional
// hook each frame.
//
//   menu_test::WidgetScene host({&list});
//   rig.start(&host.scene);
//   rig.settle(1);
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "menu/MenuBase.h"
#include "menu/MenuContext.h"
#include "menu/MenuScene.h"
#include "menu/MenuSystem.h"
#include "menu/MenuWidget.h"

namespace menu_test {

class WidgetMenu : public MenuBase {
  public:
    WidgetMenu(const std::vector<MenuWidget*>& list, const std::vector<MenuWidget*>& noRect,
               std::function<void()>& hook)
        : m_list(list), m_noRect(noRect), m_hook(hook) {}
    void Initialize() override {
        for (MenuWidget* w : m_list) RegistWidget(w);
    }
    void Finalize() override {}
    void Run() override {
        RunWidgets();
        if (m_hook) m_hook();
        context->reqTouchRect = 1;
    }
    void Paint(QelGraphics3D& g) override { PaintWidgets(g); }
    void OnMove(int id, int x, int y, int dx, int dy) override {
        for (int i = 0; i < widgetCount; ++i) widgets[i]->OnMove(id, x, y, dx, dy);
    }
    void OnTouch(int id, int x, int y, bool down) override {
        for (int i = 0; i < widgetCount; ++i) widgets[i]->OnTouch(id, x, y, down);
    }
    void RegistTouchRect(QelTouchPanel& panel) override {
        for (int i = 0; i < widgetCount; ++i)
            if (std::find(m_noRect.begin(), m_noRect.end(), widgets[i]) == m_noRect.end())
                widgets[i]->RegistTouchRect(panel);
    }

  private:
    const std::vector<MenuWidget*>& m_list;
    const std::vector<MenuWidget*>& m_noRect;
    std::function<void()>& m_hook;
};

class WidgetScene {
  public:
    explicit WidgetScene(std::vector<MenuWidget*> list = {}) : widgets(std::move(list)) {
        scene.SetSystemSetup([this](MenuSystem& s) {
            for (int id = 0; id < MenuSystem::kMenuIdCount; ++id) s.SetMenuCreator(id, nullptr);
            s.SetMenuCreator(MenuSystem::kMenuStart,
                             [this] { return new WidgetMenu(widgets, noRect, hook); });
        });
    }

    MenuScene scene;
    std::vector<MenuWidget*> widgets;
    // Widgets whose rectangles are not registered (a list, whose own rectangle would take every tap).
    std::vector<MenuWidget*> noRect;
    std::function<void()> hook;
};

}  // namespace menu_test
