#pragma once
// Scene 2: the menu system over the common menu textures, fading in over its
// first 30 frames. A scene change that a menu asks for waits for the press
// effect to end.
//
// Threads: rendering thread only.
#include <functional>
#include <memory>

#include "engine/framework/QelSceneBase.h"
#include "menu/MenuSystem.h"

class MenuScene : public QelSceneBase {
  public:
    static constexpr int kFadeFrames = 30;
    static constexpr int kTextures[8] = {1, 2, 3, 4, 5, 17, 20, 22};

    MenuScene() = default;
    ~MenuScene() override { Finalize(); }
    MenuScene(const MenuScene&) = delete;
    MenuScene& operator=(const MenuScene&) = delete;

    void Initialize() override;
    void Finalize() override;
    void Run() override;
    bool Paint(QelGraphics3D& g) override;
    void LostGLContext() override;
    bool onBackKeyAction() override;
    void EnterForeground();

    // Called on each new menu system before it starts (the menu table, the ports).
    void SetSystemSetup(std::function<void(MenuSystem&)> setup) { m_setup = std::move(setup); }
    MenuSystem* GetMenuSystem() const { return m_system.get(); }
    int GetFadeCounter() const { return m_fadeCounter; }

  private:
    void loadTextures();
    void releaseTextures();

    std::unique_ptr<MenuSystem> m_system;
    int m_fadeCounter = 0;
    std::function<void(MenuSystem&)> m_setup;
};
