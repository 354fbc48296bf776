/*
 * Test doubles that let a test watch the menu system from outside. The scene's setup callback
 * gives the system one creator per menu id, and a menu built by it writes its calls, prefixed with
 * its id, into the one log that RecordingMenus owns. Hooks and the paint flag are read when a menu
 * is created, so they must be set before the system makes that menu. A test drives the system and
 * then takes the log, which leaves it empty for the next step.
 */
#pragma once
// A menu that logs what the menu system calls on it, with one button whose
// touch rectangle it registers, a hook run in each Run, and an optional
// white full-screen paint.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuBase.h"
#include "menu/MenuIcon.h"
#include "menu/MenuScene.h"
#include "menu/MenuSystem.h"

namespace menu_test {

class RecordingMenu : public MenuBase {
  public:
    using Hook = std::function<void(RecordingMenu&)>;

    RecordingMenu(std::vector<std::string>& log, int id, Hook hook)
        : m_log(log), m_id(id), m_hook(std::move(hook)) {
        button.Setup();
        button.SetPosition(100, 100);
        button.SetSize(50, 50);
    }
    ~RecordingMenu() override { add("delete"); }

    void Initialize() override {
        add("init");
        RegistWidget(&button);
    }
    void Finalize() override { add("fin"); }
    void Run() override {
        add("run");
        ++runs;
        // The count has already gone up here, so a hook sees runs == 1 in the menu's first Run. An
        // empty hook is skipped, since calling an empty std::function throws.
        if (m_hook) m_hook(*this);
    }
    void Paint(QelGraphics3D& g) override {
        if (!paintWhite) return;
        g.m_color = 0xFFFFFFFFu;
        g.FillRect(0, 0, GetScreenWidth(), GetScreenHeight());
    }
    void OnMove(int, int x, int y, int dx, int dy) override {
        add("move " + std::to_string(x) + "," + std::to_string(y) + " by " + std::to_string(dx) + "," +
            std::to_string(dy));
    }
    void OnTouch(int, int, int, bool down) override { add(std::string("touch ") + (down ? "down" : "up")); }
    void OnTouchID(int id, int x, int y, bool down, int rectId) override {
        add("touchid " + std::to_string(rectId) + (down ? " down" : " up"));
        // The entry is logged before the base class handles the touch, so whatever the base call
        // logs in turn follows it.
        MenuBase::OnTouchID(id, x, y, down, rectId);
    }
    void OnEvent(int e) override {
        add("event " + std::to_string(e));
        events.push_back(e);
    }
    void RegistTouchRect(QelTouchPanel& panel) override {
        add("rects");
        MenuBase::RegistTouchRect(panel);
    }
    void EnterForeground() override {
        add("foreground");
        MenuBase::EnterForeground();
    }

    int id() const { return m_id; }

    MenuButton button;
    int runs = 0;
    bool paintWhite = false;
    std::vector<int> events;

  private:
    void add(const std::string& what) { m_log.push_back(std::to_string(m_id) + " " + what); }

    std::vector<std::string>& m_log;
    int m_id;
    Hook m_hook;
};

// A menu scene whose every menu id makes a RecordingMenu (ids listed in `only`, when given).
class RecordingMenus {
  public:
    explicit RecordingMenus(std::vector<int> only = {}) : m_only(std::move(only)) {
        // The callbacks capture this, so the object must stay at one address while the scene can
        // still use them.
        scene.SetSystemSetup([this](MenuSystem& s) {
            for (int id = 0; id < MenuSystem::kMenuIdCount; ++id) {
                // With only = {1, 3} the other ids get a null creator; an empty list filters
                // nothing.
                if (!m_only.empty() && std::find(m_only.begin(), m_only.end(), id) == m_only.end()) {
                    s.SetMenuCreator(id, nullptr);
                    continue;
                }
                s.SetMenuCreator(id, [this, id] {
                    // The hook is copied into the menu, so changing hooks[id] later affects the
                    // next menu of that id, not the live one.
                    auto* m = new RecordingMenu(log, id, hooks[id]);
                    m->paintWhite = paintWhite;
                    return m;
                });
            }
        });
    }
    MenuSystem& system() { return *scene.GetMenuSystem(); }
    MenuContext& context() { return system().GetContext(); }
    // The cast is unchecked: call this only while the current menu exists and came from the
    // creators above.
    RecordingMenu& current() { return *static_cast<RecordingMenu*>(system().GetCurrentMenu()); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    MenuScene scene;
    std::vector<std::string> log;
    RecordingMenu::Hook hooks[MenuSystem::kMenuIdCount];
    bool paintWhite = false;

  private:
    std::vector<int> m_only;
};

}  // namespace menu_test
