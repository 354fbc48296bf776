// The top of the library: hands the bridge the maker of the application object
// when the library is loaded. The object it makes holds the scenes of the
// menu and play layers in their slots of the scene table.
#include <algorithm>
#include <vector>

#include "app/VeskAppMain.h"
#include "app/VeskStartMenuServer.h"
#include "game/GameScene.h"
#include "game/VeskStageDownloader.h"
#include "menu/MenuRouteGeometry.h"
#include "menu/MenuRouteView.h"
#include "menu/MenuScene.h"
#include "menu/MenuSystem.h"
#include "menu/TitleScene.h"
#include "online/VeskServerClient.h"
#include "online/kpServerManager.h"

namespace {

class VeskSceneApp final : public VeskAppMain {
  public:
    VeskSceneApp() {
        ConnectWindows();
        SetScene(kSceneTitle, &m_title);
        SetScene(kSceneMenu, &m_menu);
        SetScene(kSceneGame, &m_game);
        m_menu.SetSystemSetup([this](MenuSystem& s) { s.SetStartMenuPort(&m_hubServer); });
    }
    ~VeskSceneApp() override { Finalize(); }

    void Finalize() override {
        // The scenes give their effects, textures and music back while the services still exist.
        m_game.Finalize();
        m_title.Finalize();
        m_menu.Finalize();
        VeskAppMain::Finalize();
    }
    void EnterForeground() override {
        if (GetCurrentScene() == kSceneMenu) m_menu.EnterForeground();
    }
    // The saved route's first nodes, laid out as the stage route view lays them out.
    void HandOverHarnessRoute(MenuOutsideData& hand) override {
        const VeskSaveData& save = GetSaveData();
        const int nodes = std::min(save.m_routeCount, MenuRouteView::kHandOverNodes);
        hand.ResetRouteData();
        if (nodes < 2) return;
        std::vector<vector3> points(
            static_cast<size_t>(MenuRoutePointCount(GetMasterData().m_stageCount, save.m_routeCount)));
        MenuBuildRoutePoints(save.m_route, kStageMax, false, points.data(), static_cast<int>(points.size()));
        hand.SetRouteData((nodes - 1) * kRoutePointsPerStage, points.data(), kRoutePointsPerStage, nodes);
    }

  private:
    // Before the menu scene: the hub detaches from it when the scene goes.
    VeskStartMenuServer m_hubServer;
    TitleScene m_title;
    MenuScene m_menu;
    // Before the play scene, which may still wait on a download when it goes.
    VeskStageDownloader m_downloads{*kpServerManager::GetInstance()};
    GameScene m_game{*this, nullptr, &m_downloads};
};

VeskHostApplication* makeApplication() {
    static VeskServerClient client(*kpServerManager::GetInstance());
    VeskSceneApp* app = new VeskSceneApp();
    app->SetOnlineClient(&client);
    return app;
}

const bool g_registered = [] {
    vesk_setApplicationFactory(&makeApplication);
    return true;
}();

}  // namespace
