#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "menu/MenuScene.h"
#include "menu/MenuStandIn.h"
#include "menu/MenuSystem.h"
#include "menu/StartMenu.h"
#include "tests/menu/RouteTestSupport.h"
#include "tests/support/MenuRig.h"

namespace {

using menu_test::prepareStages;
using menu_test::RecordingWindow;
using vesk::test::MenuRig;

// Sends nothing: it counts the sync requests, looks busy when a test says so and never has a kept
// reply to hand over.
class CountingPort : public StartMenuServerPort {
  public:
    bool IsConnectionBusy() override { return busy; }
    void ComDataSynchronize(StartMenu*) override { ++syncs; }
    void ComWakeup(StartMenu*) override {}
    void Detach(StartMenu*) override {}
    bool TakeKeptReply(std::string&) override { return false; }
    bool busy = false;
    int syncs = 0;
};

// The hub in the menu scene of a rig, with a stand-in for mode select.
class Hub {
  public:
    explicit Hub(int aspect) : rig(aspect) {}
    // False means no GL or a current menu that is not a StartMenu, so callers assert on it. Stages
    // are opened before the scene starts because the first hub is built from them.
    bool start(const std::vector<int>& opened) {
        if (rig.gl() == nullptr) return false;
        rig.app().SetMessageWindow(&window);
        prepareStages(rig.app(), opened);
        // The outside data lives longer than one Hub; 0 makes the scene open on the hub whatever
        // an earlier test left there.
        GetMenuOutsideData()->m_startMenu = 0;
        scene.SetSystemSetup([this](MenuSystem& s) {
            // Starts at 1 so that id 0 keeps its real creator, the StartMenu under test. The id is
            // captured by value because the creator runs long after this loop.
            for (int id = 1; id < MenuSystem::kMenuIdCount; ++id)
                s.SetMenuCreator(id, [id] { return new MenuStandIn(id); });
            s.SetStartMenuPort(&port);
        });
        rig.start(&scene);
        rig.frame();
        return menu() != nullptr;
    }
    // Stops the scene while the window and port it uses still exist, then takes the window from
    // the app, which would otherwise keep a pointer to a dead member. Without GL nothing was
    // started, so there is nothing to undo.
    ~Hub() {
        if (rig.gl() == nullptr) return;
        rig.stop();
        rig.app().SetMessageWindow(nullptr);
        GetMenuOutsideData()->ResetRouteData();
    }
    StartMenu* menu() { return dynamic_cast<StartMenu*>(scene.GetMenuSystem()->GetCurrentMenu()); }
    MenuContext& context() { return scene.GetMenuSystem()->GetContext(); }
    int menuId() { return scene.GetMenuSystem()->GetCurrentMenuId(); }
    // Leaves the hub for a moment and comes back: a hub built anew from what is kept.
    void rebuild() {
        // A menu change is requested through nextMenuId and carried out by a later frame. Pointers
        // from menu() taken before a rebuild must be fetched again.
        context().nextMenuId = MenuSystem::kMenuHelp;
        rig.frame();
        context().nextMenuId = MenuSystem::kMenuStart;
        rig.settle(2);
    }
    // Puts stage 1 on the route as the second node, scrolls to it and gives its screen position.
    bool secondNodeOnScreen(float& x, float& y) {
        VeskSaveData& save = rig.app().GetSaveData();
        // The entry and the count belong together: with the count left at 1 the new node would not
        // be part of the route.
        save.m_route[1] = RouteSaveParam{1, 0, 3};
        save.m_routeCount = 2;
        rebuild();
        // Scroll positions count in nodes, so 1.0 brings node 1 into view. The frame after it lets
        // the view settle there before the node is projected.
        menu()->GetRouteView().SetScroll(1.0f);
        rig.frame();
        return menu()->GetRouteView().ProjectNode(1, x, y);
    }
    // Aims at the middle of the widget: one at (100, 40) with size 60 by 20 is tapped at (130,
    // 50).
    void tapWidget(const MenuWidget& w) {
        vector2 p;
        w.CalculatePosition(p, true);
        rig.tap(static_cast<int>(p.x + w.size.x / 2), static_cast<int>(p.y + w.size.y / 2));
        rig.settle(2);
    }

    // Members die in reverse order, so the scene goes first, while the port, the window and the
    // rig are still there.
    MenuRig rig;
    RecordingWindow window;
    CountingPort port;
    MenuScene scene;
};

// Where the artwork colour of a stage shows on the last frame: the centre of its pixels.
bool findColour(const MenuRig& rig, uint32_t colour, int& x, int& y) {
    const std::vector<uint8_t> rgba = rig.gl()->readPixels();
    long sx = 0;
    long sy = 0;
    long n = 0;
    for (int py = 0; py < rig.height(); ++py)
        for (int px = 0; px < rig.width(); ++px) {
            const uint8_t* p = &rgba[(static_cast<size_t>(py) * rig.width() + px) * 4];
            // Packed with red in the top byte, the same layout as the colour looked for, so that
            // one shift drops alpha from both sides.
            const uint32_t c = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
            // The alpha left in the frame buffer is the blend's, not the artwork's.
            if ((c >> 8) != (colour >> 8)) continue;
            sx += px;
            // GL hands rows over from the bottom while taps count from the top: in a frame 480
            // high, row 0 becomes y 479.
            sy += rig.height() - 1 - py;
            ++n;
        }
    // A few stray pixels do not count as artwork; the limit also keeps the divisions below away
    // from n = 0.
    if (n < 4) return false;
    x = static_cast<int>(sx / n);
    y = static_cast<int>(sy / n);
    return true;
}

// The parameters are the rig's aspect and whether the nodes are shown as a list instead of the
// route.
class HubPicking : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(HubPicking, ATapOnANodesArtworkPicksThatNode) {
    Hub hub(std::get<0>(GetParam()));
    VESK_REQUIRE_GL(hub.rig.gl());
    // With no effect records, no effect can draw over the colours that findColour() searches for.
    hub.rig.useEmptyEffectBank();
    const bool list = std::get<1>(GetParam());
    ASSERT_TRUE(hub.start({0, 1, 2, 3}));
    // A saved route of a straight segment, a wave, a loop and a side swing.
    const RouteSaveParam route[4] = {{0, 0, 0}, {1, 0, 2}, {2, 3, 7}, {3, 2, 6}};
    VeskSaveData& save = hub.rig.app().GetSaveData();
    std::copy(route, route + 4, save.m_route);
    save.m_routeCount = 4;
    hub.rebuild();
    hub.rig.settle(40);  // the scene's fade-in
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(testing::Message() << "node " << k << (list ? " in the list" : " on the route"));
        ASSERT_EQ(hub.menuId(), 0);
        StartMenu* menu = hub.menu();
        // Kind 0 is the route. The kind outlives the visit to mode select, so later rounds may
        // find the list already in place and skip the long wait.
        if (list && menu->GetRouteView().GetSortKind() == 0) {
            menu->GetRouteView().SetSortKind(kSortRouteOrder);
            // The nodes travel to their list places; a tap aimed at a moving node could land
            // beside it, hence the check that the animation has ended.
            hub.rig.settle(400);
            ASSERT_FALSE(menu->GetRouteView().IsAnimating());
        }
        menu->GetRouteView().SetScroll(static_cast<float>(k));
        hub.rig.frame();
        // Position k need not hold stage k, so the view is asked which stage it shows there.
        const int stage = menu->GetRouteView().GetDisplayStage(k);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(findColour(hub.rig, MenuRig::cellColour(stage), x, y)) << "artwork of stage " << stage;
        hub.rig.tap(x, y);
        hub.rig.settle(30);
        EXPECT_EQ(hub.menuId(), MenuSystem::kMenuModeSelect);
        EXPECT_EQ(hub.context().playInfo.stageId, stage);
        // Back to the hub for the next node; the loop fetches the menu again at its top.
        hub.context().nextMenuId = 0;
        hub.rig.settle(2);
    }
}

INSTANTIATE_TEST_SUITE_P(AspectsAndModes, HubPicking,
                         ::testing::Combine(::testing::Values(MenuRig::k3_2, MenuRig::k16_9, MenuRig::kTall),
                                            ::testing::Bool()));

// The first visit opens on the play tab and syncs once. The hub rebuilt on the others tab adds no
// sync, while going back to play adds the second. From play the back key leaves for the title.
TEST(StartHub, TheSavedOthersStateOpensFirstAndTheBackKeyReturnsToPlay) {
    Hub hub(MenuRig::k3_2);
    VESK_REQUIRE_GL(hub.rig.gl());
    ASSERT_TRUE(hub.start({0}));
    hub.rig.app().GetMenuKeep().hubState = StartMenu::kStateOthers;
    hub.rebuild();
    StartMenu* menu = hub.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetState(), StartMenu::kStateOthers);
    EXPECT_EQ(hub.port.syncs, 1) << "only the first visit's play tab";

    EXPECT_TRUE(menu->onBackKeyAction(hub.scene.GetMenuSystem()));
    EXPECT_EQ(menu->GetState(), StartMenu::kStatePlay);
    EXPECT_EQ(hub.port.syncs, 2);
    EXPECT_EQ(hub.rig.app().GetMenuKeep().hubState, StartMenu::kStatePlay);
    EXPECT_TRUE(menu->onBackKeyAction(hub.scene.GetMenuSystem()));
    EXPECT_EQ(hub.rig.app().GetNextScene(), VeskAppMain::kSceneTitle);
}

TEST(StartHub, AnOthersButtonOpensItsMenu) {
    Hub hub(MenuRig::k3_2);
    VESK_REQUIRE_GL(hub.rig.gl());
    ASSERT_TRUE(hub.start({0}));
    hub.menu()->ChangeState(StartMenu::kStateOthers);
    hub.rig.settle(2);
    // Button 3 stands for the row: its index arrives as menuParam and its target is the help menu.
    hub.tapWidget(*hub.menu()->GetOthersButton(3));
    hub.rig.settle(25);  // past the press effect
    EXPECT_EQ(hub.context().menuParam, 3);
    EXPECT_EQ(hub.menuId(), MenuSystem::kMenuHelp);
}

TEST(StartHub, ABusyConnectionDefersTheDataSync) {
    Hub hub(MenuRig::k3_2);
    VESK_REQUIRE_GL(hub.rig.gl());
    // Set before start() because the sync would be requested during the first visit.
    hub.port.busy = true;
    ASSERT_TRUE(hub.start({0}));
    EXPECT_EQ(hub.port.syncs, 0);
}

TEST(StartHub, APickedStageThatIsNeitherOpenedNorBoughtOpensNothing) {
    Hub hub(MenuRig::k3_2);
    VESK_REQUIRE_GL(hub.rig.gl());
    // Stage 1 on the route from an older save, its flags since cleared.
    ASSERT_TRUE(hub.start({0}));
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(hub.secondNodeOnScreen(x, y));
    hub.rig.tap(static_cast<int>(x), static_cast<int>(y));
    hub.rig.settle(30);
    EXPECT_EQ(hub.menuId(), 0);
    EXPECT_EQ(hub.context().playInfo.stageId, -1);
    EXPECT_EQ(hub.menu()->GetRouteView().result, -1);

    // No rebuild follows, so the flags are looked up at the moment of the pick. The same tap now
    // succeeds, which shows that the earlier one hit the node and was turned down by its flags.
    hub.rig.app().GetSaveData().m_stageSave[1].m_flags = kFlagObtained;
    hub.rig.tap(static_cast<int>(x), static_cast<int>(y));
    hub.rig.settle(30);
    EXPECT_EQ(hub.menuId(), MenuSystem::kMenuModeSelect);
    EXPECT_EQ(hub.context().playInfo.stageId, 1);
}

TEST(StartHub, SortButtonsCycleTheListOrdersAndRestoreTheLastDifficultySort) {
    Hub hub(MenuRig::k3_2);
    VESK_REQUIRE_GL(hub.rig.gl());
    ASSERT_TRUE(hub.start({0, 1, 2, 3}));
    hub.rig.app().GetSaveData().m_sortKind = kSortRouteOrder;
    hub.rebuild();
    hub.rig.settle(8);
    StartMenu* menu = hub.menu();
    ASSERT_EQ(menu->GetRouteView().GetSortKind(), kSortRouteOrder);
    const int route = 0;
    const int title = 1;
    const int difficulty = 2;
    // The steps run in sequence on one menu, so each expected kind depends on the presses before
    // it. A second press of the same button moves to its next order. Coming back from another
    // button, difficulty resumes at normal ascending, where it was left, but title starts again at
    // ascending although it was left descending.
    struct Step {
        int button;
        int kind;
    } steps[] = {{route, kSortRouteReversed},  {route, kSortRouteOrder},   {title, kSortTitleAsc},
                 {title, kSortTitleDesc},      {difficulty, kSortEasyAsc}, {difficulty, kSortEasyDesc},
                 {difficulty, kSortNormalAsc}, {route, kSortRouteOrder},   {difficulty, kSortNormalAsc},
                 {title, kSortTitleAsc}};
    for (const Step& s : steps) {
        hub.tapWidget(*menu->GetSortButton(s.button));
        hub.rig.settle(25);  // past the press effect
        EXPECT_EQ(menu->GetRouteView().GetSortKind(), s.kind) << "button " << s.button;
        EXPECT_FALSE(menu->GetRouteView().IsAnimating());
    }
    // From the route the sort buttons do nothing.
    hub.rig.app().GetSaveData().m_sortKind = kSortRoute3D;
    // The view follows the kind in the save data directly, so writing it there is enough to be
    // back on the route.
    hub.tapWidget(*menu->GetSortButton(title));
    EXPECT_EQ(menu->GetRouteView().GetSortKind(), kSortRoute3D);
}

TEST(StartHub, FriendRewardsAreAnnouncedOncePerStage) {
    struct Row {
        int friends;
        int rewardStage;
        const char* message;  // "" none
        int stageAfter;
    } rows[] = {{0, 0, "M162", 1}, {0, 1, "", 1}, {3, 2, "M162", 4}, {9, 4, "M163", 6}, {5, 6, "", 6}};
    for (const Row& r : rows) {
        Hub hub(MenuRig::k3_2);
        VESK_REQUIRE_GL(hub.rig.gl());
        // The steps of start() are written out because the friend count and the reward stage must
        // be in place before the first hub is built; that is when the announcement is made.
        hub.rig.app().SetMessageWindow(&hub.window);
        prepareStages(hub.rig.app(), {0});
        hub.rig.app().GetSaveData().m_friendCount = r.friends;
        hub.rig.app().GetMenuKeep().friendRewardStage = r.rewardStage;
        hub.rig.start(&hub.scene);
        hub.rig.frame();
        ASSERT_NE(hub.menu(), nullptr);
        std::vector<std::string> rewards;
        // The window records other messages too, so only the two reward texts are compared. An
        // empty message in the row expects no reward text at all.
        for (const std::string& t : hub.window.texts)
            if (t == "M162" || t == "M163") rewards.push_back(t);
        EXPECT_EQ(rewards, r.message[0] ? std::vector<std::string>{r.message} : std::vector<std::string>{})
            << r.friends << " friends, stage " << r.rewardStage;
        EXPECT_EQ(hub.rig.app().GetMenuKeep().friendRewardStage, r.stageAfter);
    }
}

}  // namespace

namespace {

TEST(StartHub, NothingIsPickedWhileBusyAndAClosedWebViewBringsBackThePlayTab) {
    Hub hub(MenuRig::k3_2);
    VESK_REQUIRE_GL(hub.rig.gl());
    ASSERT_TRUE(hub.start({0, 1}));
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(hub.secondNodeOnScreen(x, y));
    StartMenu* menu = hub.menu();

    // Event 2 blocks picking until event 3 lifts it. Repeating the same tap afterwards shows that
    // the node was within reach all along.
    menu->OnEvent(2);  // a dialog is up
    hub.rig.tap(static_cast<int>(x), static_cast<int>(y));
    hub.rig.settle(30);
    EXPECT_EQ(hub.menuId(), 0);
    menu->OnEvent(3);
    hub.rig.tap(static_cast<int>(x), static_cast<int>(y));
    hub.rig.settle(30);
    EXPECT_EQ(hub.menuId(), MenuSystem::kMenuModeSelect);

    hub.context().nextMenuId = MenuSystem::kMenuStart;
    hub.rig.settle(2);
    hub.menu()->ChangeState(StartMenu::kStateOthers);
    // The flag is used up by the hub: one frame later the play tab is back and the flag is
    // cleared, so it cannot switch tabs a second time.
    hub.rig.app().GetMenuKeep().webViewClosed = true;
    hub.rig.settle(1);
    EXPECT_EQ(hub.menu()->GetState(), StartMenu::kStatePlay);
    EXPECT_FALSE(hub.rig.app().GetMenuKeep().webViewClosed);
}

}  // namespace
