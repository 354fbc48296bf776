/*
 * Checks how the menu scene and its menu system behave frame by frame. The tests drive the scene
 * through a MenuRig, which feeds touches, runs frames and records drawing, while the menus from
 * RecordingMenus write their calls to a log. Requests go in through context fields or the global
 * store and alert results; answers come back as event numbers, state changes or a new menu id. A
 * started scene has no current menu until its first frame has run, so the order is start, one
 * frame, then the steps under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskAccessors.h"
#include "engine/framework/QelDrawLog.h"
#include "menu/MenuDialog.h"
#include "menu/MenuStandIn.h"
#include "menu/MenuStore.h"
#include "menu/StartMenu.h"
#include "tests/menu/RecordingMenu.h"
#include "tests/support/MenuRig.h"

namespace {

using menu_test::RecordingMenu;
using menu_test::RecordingMenus;
using vesk::test::MenuRig;
using Log = std::vector<std::string>;

bool contains(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

class MenuSystemFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        VESK_REQUIRE_GL(m_rig.gl());
        // The start menu id is global data read when a scene starts, so a value left by another
        // test would open a different first menu.
        GetMenuOutsideData()->m_startMenu = 0;
    }
    // The store and alert results are globals that outlive the fixture, and a value left set would
    // reach the next test's menu as an event. The rig stops first, so no frame of this scene runs
    // on the cleared values.
    void TearDown() override {
        m_rig.stop();
        g_PurchaseResult = 0;
        g_ProductInfoResult = 0;
        g_RestoreResult = 0;
        g_ProductResponseArrived = 0;
        g_ProductInfoDone = 0;
        g_AlertResult = 0;
    }
    // Starts the scene and runs its first frame, which builds the start menu.
    void start() {
        m_rig.start(&m_menus.scene);
        m_rig.frame();
        // Drops the log of the first frame, so a test's first take() holds its own frames. The run
        // itself still counts: a hook that waits for runs == 2 acts in the first frame after
        // start().
        m_menus.take();
    }
    // The id is a request in the context, and the one frame run here carries out the whole switch,
    // up to the new menu's first run and the registration of its rectangles.
    void switchTo(int id) {
        m_menus.context().nextMenuId = id;
        m_rig.frame();
    }

    // Declared before m_menus, so it is destroyed after it: the scene goes while the rig still
    // exists, and TearDown has stopped the rig by then.
    MenuRig m_rig;
    RecordingMenus m_menus;
};

// Starting consumes the requested id 8 at once and sets it back to 0, but the menu is built in the
// first frame. Rectangles come after the run, so they match the positions that run has set. A
// previous id of 255 means there is none.
TEST_F(MenuSystemFrames, FirstFrameBuildsTheStartMenuAndRegistersItsRectanglesAfterItsRun) {
    GetMenuOutsideData()->m_startMenu = 8;
    m_rig.start(&m_menus.scene);
    EXPECT_EQ(GetMenuOutsideData()->m_startMenu, 0);
    EXPECT_EQ(m_menus.system().GetCurrentMenu(), nullptr);
    m_rig.frame();
    EXPECT_EQ(m_menus.take(), (Log{"8 init", "8 run", "8 rects"}));
    EXPECT_EQ(m_menus.system().GetCurrentMenuId(), 8);
    EXPECT_EQ(m_menus.context().currentMenuId, 8);
    EXPECT_EQ(m_menus.context().GetPrevMenu(), 255);
    EXPECT_EQ(m_rig.panel().GetTouchRectCount(), 1);
}

TEST_F(MenuSystemFrames, SwitchingFinalisesAndDeletesTheOldMenuBeforeTheNewOneStarts) {
    start();
    switchTo(2);
    EXPECT_EQ(m_menus.take(), (Log{"0 fin", "0 delete", "2 init", "2 run", "2 rects"}));
}

// Going back to the previous menu takes a step back instead of adding one. After 2, 8 and 10 the
// previous menu is 8; the switch to 8 then answers 2, not 10, and the switch to 2 answers 0.
// Opening the current id again does add a step, so 3 after 3 answers 3.
TEST_F(MenuSystemFrames, TheRingOfPreviousMenusAnswersGetPrevMenu) {
    struct Row {
        const char* name;
        std::vector<int> switches;  // after the start menu
        std::vector<int> prev;      // GetPrevMenu after each
    } rows[] = {
        {"there and back", {8, 0}, {0, 255}},
        {"three deep and back", {2, 8, 10, 8, 2, 0}, {0, 2, 8, 2, 0, 8}},
        {"the same id twice", {3, 3}, {0, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row needs a fresh history. Without the restart the entries of the row before would
        // still answer GetPrevMenu, and the check for 255 below would stop the test.
        m_rig.stop();
        start();
        ASSERT_EQ(m_menus.context().GetPrevMenu(), 255);
        std::vector<int> prev;
        for (int id : r.switches) {
            // Calls the switch directly, without a frame, so the history is tested apart from the
            // request handling.
            m_menus.system().ChangeMenu(id);
            prev.push_back(m_menus.context().GetPrevMenu());
        }
        EXPECT_EQ(prev, r.prev);
    }
}

TEST_F(MenuSystemFrames, IdsWithoutAMenuOpenTheStartMenuAndTheBackKeyStillWorks) {
    RecordingMenus sparse({0, 8});
    m_rig.start(&sparse.scene);
    m_rig.frame();
    // Covers ids inside the range that have no creator here as well as values outside it, -1 and
    // 200. Each round goes to menu 8 first, so that arriving at 0 proves a real switch and not a
    // request that was ignored.
    for (int id : {5, 6, 9, 14, 17, -1, 200}) {
        sparse.context().nextMenuId = 8;
        m_rig.frame();
        ASSERT_EQ(sparse.system().GetCurrentMenuId(), 8);
        sparse.context().nextMenuId = id;
        m_rig.frame();
        EXPECT_EQ(sparse.system().GetCurrentMenuId(), 0) << id;
        EXPECT_EQ(sparse.current().id(), 0) << id;
        // The request is corrected along with the current id. If it kept the bad value, the two
        // would differ and the next frame would see another switch to make.
        EXPECT_EQ(sparse.context().nextMenuId, 0) << id;
    }
    EXPECT_TRUE(sparse.scene.onBackKeyAction());
    EXPECT_EQ(m_rig.app().GetNextScene(), VeskAppMain::kSceneTitle);
    // The scene is local to this test and is gone before TearDown runs, so the rig has to let go
    // of it here.
    m_rig.stop();
}

TEST_F(MenuSystemFrames, AnIdWithoutAMenuOpensTheStartHub) {
    // A plain scene without the recording creators, so the fallback is checked with the real
    // StartMenu class. Id 3 ends as id 0 with a StartMenu as the current menu.
    MenuScene scene;
    m_rig.start(&scene);
    m_rig.frame();
    ASSERT_NE(dynamic_cast<StartMenu*>(scene.GetMenuSystem()->GetCurrentMenu()), nullptr);
    scene.GetMenuSystem()->GetContext().nextMenuId = 3;
    m_rig.frame();
    EXPECT_NE(dynamic_cast<StartMenu*>(scene.GetMenuSystem()->GetCurrentMenu()), nullptr);
    EXPECT_EQ(scene.GetMenuSystem()->GetCurrentMenuId(), 0);
    m_rig.stop();
}

TEST_F(MenuSystemFrames, RequestsAreServedOnePerFrameInTheirOrder) {
    m_menus.hooks[0] = [](RecordingMenu& m) {
        // Run 1 took place in start(), so the requests are raised once, in the first frame the
        // test itself runs. They are set in the reverse of the order in which they are served:
        // rectangles, product info, press effect.
        if (m.runs != 2) return;
        m.context->reqPressEffect = 1;
        m.context->reqProductInfo = 1;
        m.context->reqTouchRect = 1;
        m.context->pressPos = vector2(10, 20);
        m.context->pressSize = vector2(30, 40);
    };
    start();
    m_rig.frame();  // the menu raises three requests: the rectangles are served
    EXPECT_EQ(m_menus.take(), (Log{"0 run", "0 rects"}));
    m_rig.frame();
    EXPECT_EQ(m_menus.take(), (Log{"0 run", "0 event 8"}));
    EXPECT_TRUE(m_menus.system().IsProductInfoPending());
    m_rig.frame();
    EXPECT_EQ(m_menus.take(), (Log{"0 run"}));
    // The press effect was raised two frames earlier and waited its turn; its countdown starts at
    // 20 in the frame that serves it.
    EXPECT_EQ(m_menus.system().GetPressCountdown(), 20);
}

// Raises an effect, a scene change and a menu switch in one run. The effect goes first, and the
// other two have to survive the twenty frozen frames: the scene change goes out in the last of
// them and the menu switch follows in the next frame.
TEST_F(MenuSystemFrames, ThePressEffectFreezesTheMenuLayerForTwentyFramesAndDelaysASceneChange) {
    m_menus.hooks[0] = [](RecordingMenu& m) {
        if (m.runs != 2) return;
        m.button.RequestChainEffect(m.context, 3);
        m.context->nextScene = 3;
        m.context->reqSceneChange = 1;
        m.context->nextMenuId = 2;
    };
    start();
    m_rig.frame();
    ASSERT_EQ(m_menus.system().GetPressCountdown(), 20);
    EXPECT_EQ(m_rig.app().GetNextScene(), 0);
    // The outline grows from k = 0 on the frame of the request to k = 19.
    auto outline = m_rig.log().of(QelDrawEvent::kDrawRect);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].event.x, 100.0f);
    EXPECT_EQ(outline[0].event.w, 50.0f);
    m_menus.take();
    // A tap takes two frames, one down and one up, so nine taps and one more frame make 19. The
    // countdown falls from 20 to 1, and the empty log shows that neither runs nor touches got
    // through.
    for (int i = 0; i < 9; ++i) m_rig.tap(120, 120);  // 18 frames; touches are frozen too
    m_rig.frame();
    EXPECT_TRUE(m_menus.take().empty());
    EXPECT_EQ(m_menus.system().GetPressCountdown(), 1);
    outline = m_rig.log().of(QelDrawEvent::kDrawRect);
    ASSERT_EQ(outline.size(), 1u);
    // The outline moves out by 32 a frame on the left and widens by 64 in all. At k = 19 that
    // gives x = 100 - 608 = -508 and w = 50 + 1216 = 1266.
    EXPECT_EQ(outline[0].event.x, 100.0f - 32 * 19);
    EXPECT_EQ(outline[0].event.w, 50.0f + 64 * 19);
    int pressFills =
        0;  // the fade fills the whole screen; the press fill covers the button, on odd countdowns
    for (const auto& f : m_rig.log().of(QelDrawEvent::kFillRect)) pressFills += f.event.w == 50.0f;
    EXPECT_EQ(pressFills, 1);
    EXPECT_EQ(m_rig.app().GetNextScene(), 0);
    m_rig.frame();  // the last frozen frame: the scene change goes out
    EXPECT_TRUE(m_menus.take().empty());
    EXPECT_EQ(m_rig.app().GetNextScene(), 3);
    EXPECT_TRUE(m_rig.log().of(QelDrawEvent::kDrawRect).empty());
    m_rig.frame();
    EXPECT_EQ(m_menus.take(), (Log{"0 fin", "0 delete", "2 init", "2 run", "2 rects"}));
}

// Within a frame the menu runs first and then gets its touches. A touch inside a registered
// rectangle gives a touchid call before the plain touch call; a touch outside gives the plain call
// alone.
TEST_F(MenuSystemFrames, TouchesReachTheMenuByRectangleAndMovesAsDeltas) {
    start();
    m_rig.tap(120, 130);
    EXPECT_EQ(m_menus.take(),
              (Log{"0 run", "0 touchid 0 down", "0 touch down", "0 run", "0 touchid 0 up", "0 touch up"}));
    EXPECT_EQ(m_menus.current().button.result, 3);  // the button fired on the down frame

    m_rig.tap(10, 10);  // no rectangle
    EXPECT_EQ(m_menus.take(), (Log{"0 run", "0 touch down", "0 run", "0 touch up"}));

    m_rig.hold(50, 60, 3);
    EXPECT_EQ(m_menus.take(), (Log{"0 run", "0 touch down", "0 run", "0 run", "0 run"}));
    m_rig.move(53, 58);
    // The same position again: a movement is reported when the point has changed, so this frame
    // adds just a run.
    m_rig.move(53, 58);
    m_rig.up(53, 58);
    EXPECT_EQ(m_menus.take(), (Log{"0 run", "0 move 53,58 by 3,-2", "0 run", "0 run", "0 touch up"}));

    // Held at x < 1: no movement reported on the next frame.
    m_rig.down(0, 60);
    // The step from 0 to 20 is swallowed because the touch was at x = 0 before it. The next one is
    // measured from 20, not from the first touch, and gives 10.
    m_rig.move(20, 60);
    m_rig.move(30, 60);
    m_rig.up(30, 60);
    EXPECT_EQ(m_menus.take(), (Log{"0 run", "0 touch down", "0 run", "0 run", "0 move 30,60 by 10,0", "0 run",
                                   "0 touch up"}));
}

// Each row sets the store globals as a store callback would and runs one frame. A reply with a
// result moves menus 1, 11, 12 and 16 to the start menu, and the event goes to the new menu, not
// to the one that was open. In menu 3 the same reply gives event 13 without a switch.
TEST_F(MenuSystemFrames, StoreResultsReachTheMenuAndAStoreReplySwitchesSomeMenusToTheStart) {
    struct Row {
        const char* name;
        int menu;
        int purchase, restore, info;
        unsigned char arrived;
        bool pending;
        int endMenu;
        std::vector<int> events;  // received by the menu current at the end
    } rows[] = {
        {"purchase result", 3, 2, 0, 0, 0, false, 3, {5}},
        {"restore result", 3, 0, 3, 0, 0, false, 3, {11}},
        {"product info for a request", 3, 0, 0, 2, 0, true, 3, {9, 12}},
        {"product info without a request", 3, 0, 0, 2, 0, false, 3, {}},
        {"reply in mode select", 1, 0, 0, 2, 1, false, 0, {13}},
        {"reply in event end", 11, 0, 0, 2, 1, false, 0, {14}},
        {"reply in level up", 12, 0, 0, 3, 1, false, 0, {15}},
        {"reply in special-event end", 16, 0, 0, 2, 1, false, 0, {16}},
        {"reply elsewhere", 3, 0, 0, 2, 1, false, 3, {13}},
        {"reply without a result", 1, 0, 0, 0, 1, false, 1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_rig.stop();
        start();
        switchTo(r.menu);
        // Product info is passed on to the menu when a request is pending, so this frame serves
        // one first. Its own event is cleared below and does not count for the row.
        if (r.pending) {
            m_menus.context().reqProductInfo = 1;
            m_rig.frame();
        }
        m_menus.current().events.clear();
        m_rig.app().SetLevelUpDone(false);
        // A marker value: it stays 7 when the menu stays and becomes 0 when the reply switches to
        // the start menu.
        GetMenuOutsideData()->m_startMenu = 7;
        g_PurchaseResult = r.purchase;
        g_RestoreResult = r.restore;
        g_ProductInfoResult = r.info;
        g_ProductResponseArrived = r.arrived;
        m_rig.frame();
        EXPECT_EQ(m_menus.system().GetCurrentMenuId(), r.endMenu);
        EXPECT_EQ(m_menus.current().events, r.events);
        EXPECT_EQ(g_PurchaseResult.load(), 0);
        EXPECT_EQ(g_RestoreResult.load(), 0);
        EXPECT_EQ(g_ProductInfoDone.load(), 0);
        // The arrival flag is used up together with a result. With no result yet it stays set, as
        // in the last row, and waits for one.
        EXPECT_EQ(g_ProductResponseArrived.load(), r.info != 0 ? 0 : r.arrived);
        EXPECT_EQ(GetMenuOutsideData()->m_startMenu, r.endMenu != r.menu ? 0 : 7);
        EXPECT_EQ(m_rig.app().IsLevelUpDone(), r.menu == 12);
        // Resets what a row can leave behind, such as the arrival flag of a reply without a
        // result, before the next row starts its scene.
        g_ProductInfoResult = 0;
        g_ProductResponseArrived = 0;
    }
}

TEST_F(MenuSystemFrames, PurchaseAndRestoreInterruptedByTheBackgroundEndWithResultFour) {
    start();
    switchTo(3);
    m_menus.context().reqPurchase = 1;
    m_rig.frame();
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStatePurchaseWait);
    // Coming to the foreground during the wait writes result 4 itself, since no store callback has
    // answered. The next frame treats it like any other result: event 5 goes out and the state
    // returns to idle.
    m_menus.scene.EnterForeground();
    EXPECT_EQ(g_PurchaseResult.load(), 4);
    m_rig.frame();
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateIdle);
    EXPECT_EQ(m_menus.current().events, (std::vector<int>{4, 5}));

    m_menus.current().events.clear();
    m_menus.context().reqRestore = 1;
    m_rig.frame();
    // Restore has an extra step: event 10 comes with a confirmation alert, and the wait for the
    // store begins once the alert is answered with 3.
    EXPECT_EQ(m_menus.current().events, (std::vector<int>{10}));
    g_AlertResult = 3;  // the confirmation: continue
    m_rig.frame();
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateRestoreWait);
    m_menus.scene.EnterForeground();
    m_rig.frame();
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateIdle);
    EXPECT_EQ(m_menus.current().events, (std::vector<int>{10, 11}));
}

TEST_F(MenuSystemFrames, AlertsCarryTheirIdAndAnswer) {
    start();
    m_menus.context().ReqAlertView(2, "t", "m", "yes", nullptr);
    m_rig.frame();
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateAlertWait);
    EXPECT_EQ(m_menus.context().alertActiveId, 2);
    // Several frames pass without an answer, and event 6 must still be there just once. The answer
    // is then copied to the context and the global cleared, so that the next alert does not start
    // with an old answer.
    m_rig.settle(3);
    EXPECT_EQ(m_menus.current().events, (std::vector<int>{6}));
    g_AlertResult = 1;
    m_rig.settle(2);
    EXPECT_EQ(m_menus.current().events, (std::vector<int>{6, 7}));
    EXPECT_EQ(m_menus.context().alertResult, 1);
    EXPECT_EQ(g_AlertResult.load(), 0);
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateIdle);
}

TEST_F(MenuSystemFrames, StoreDelegateIsInstalledAndWritesTheResults) {
    start();
    QelPurchaseDelegate* d = GetPurchaseNewManager()->GetDelegate();
    ASSERT_EQ(d, &m_PurchaseNewDelegate);
    int error = 1;
    // The delegates are called directly and no frame runs between call and check; a frame would
    // consume the results. A response with an error gives 3 and one without gives 2, and the
    // second delegate leaves the arrival flag alone.
    d->DidReceiveProductResponse(nullptr, &error);
    EXPECT_EQ(g_ProductInfoResult.load(), 3);
    EXPECT_EQ(g_ProductResponseArrived.load(), 1);
    d->DidCancelPurchase(nullptr, nullptr);
    EXPECT_EQ(g_PurchaseResult.load(), 4);
    d->DidCancelRestore();
    EXPECT_EQ(g_RestoreResult.load(), 3);
    g_ProductResponseArrived = 0;
    m_PurchaseDelegate.DidReceiveProductResponse(nullptr, nullptr);
    EXPECT_EQ(g_ProductInfoResult.load(), 2);
    EXPECT_EQ(g_ProductResponseArrived.load(), 0);
}

TEST_F(MenuSystemFrames, BackKeyLeadsToTheStartMenuAndFromThereToTheTitle) {
    start();
    switchTo(8);
    // The dialog lives on this function's stack while the context holds a plain pointer to it. The
    // back key has to clear that pointer, because TearDown stops the scene after the dialog is
    // gone.
    MenuDialogYesNo dialog;
    m_menus.context().dialog = &dialog;
    m_menus.context().reqDialog = 1;
    m_rig.settle(2);
    ASSERT_TRUE(m_menus.system().IsDialog());
    // One key press does two things: it closes the dialog and requests menu 0. The title scene is
    // asked for by the second press, made when menu 0 is already current.
    EXPECT_TRUE(m_menus.scene.onBackKeyAction());
    EXPECT_FALSE(m_menus.system().IsDialog());
    EXPECT_EQ(m_menus.context().dialog, nullptr);
    EXPECT_EQ(m_menus.context().nextMenuId, 0);
    m_rig.frame();
    EXPECT_EQ(m_menus.system().GetCurrentMenuId(), 0);
    EXPECT_EQ(m_rig.app().GetNextScene(), 0);
    EXPECT_TRUE(m_menus.scene.onBackKeyAction());
    EXPECT_EQ(m_rig.app().GetNextScene(), VeskAppMain::kSceneTitle);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), 5);
}

TEST_F(MenuSystemFrames, ADialogLeftOpenGoesWithItsMenu) {
    struct DialogMenu : public RecordingMenu {
        using RecordingMenu::RecordingMenu;
        MenuDialogYesNo dialog;
    };
    // Has to be set before start(), as the scene has no system until then. Every id gets a
    // DialogMenu, which makes the static_cast below valid.
    m_menus.scene.SetSystemSetup([this](MenuSystem& s) {
        for (int id = 0; id < MenuSystem::kMenuIdCount; ++id)
            s.SetMenuCreator(id, [this, id] { return new DialogMenu(m_menus.log, id, nullptr); });
    });
    start();
    auto& menu = static_cast<DialogMenu&>(m_menus.current());
    m_menus.context().dialog = &menu.dialog;
    m_menus.context().reqDialog = 1;
    m_rig.settle(3);
    ASSERT_TRUE(m_menus.system().IsDialog());
    switchTo(2);  // the menu goes, and its dialog with it
    EXPECT_EQ(m_menus.context().dialog, nullptr);
    EXPECT_FALSE(m_menus.system().IsDialog());
    m_rig.tap(160, 240);  // reaches the new menu, not the deleted dialog
    EXPECT_TRUE(contains(m_menus.take(), "2 touch down"));
}

// The fade is black over a white menu, so the grey is 255 less the fade's alpha. At counter 29 the
// alpha is 29 * 255 / 30 = 246 and the grey 9; at 15 they are 127 and 128. Integer division is
// intended, and the tolerance of 3 takes up the rounding of the blend.
TEST_F(MenuSystemFrames, SceneFadesInOverThirtyFrames) {
    m_menus.paintWhite = true;
    start();  // one frame run: counter 29
    struct Row {
        int counter;
        int grey;  // white under black at alpha counter * 255 / 30
    } rows[] = {{29, 255 - 29 * 255 / 30}, {15, 255 - 15 * 255 / 30}, {1, 255 - 255 / 30}, {0, 255}};
    for (const Row& r : rows) {
        while (m_menus.scene.GetFadeCounter() > r.counter) m_rig.frame();
        ASSERT_EQ(m_menus.scene.GetFadeCounter(), r.counter);
        const uint32_t want = (static_cast<uint32_t>(r.grey) * 0x01010100u) | 0xFFu;
        // The colour channels only: blending writes the alpha channel too.
        EXPECT_TRUE(vesk_test::TestGlContext::colorsNear(m_rig.pixel(5, 5) | 0xFFu, want, 3))
            << r.counter << ": " << std::hex << m_rig.pixel(5, 5);
    }
}

TEST_F(MenuSystemFrames, FadeStartsOpaqueAtThirty) {
    m_menus.paintWhite = true;
    m_rig.start(&m_menus.scene);
    EXPECT_EQ(m_menus.scene.GetFadeCounter(), 30);
    // Paints without running a frame, as a frame would lower the counter to 29. At 30 the alpha is
    // 30 * 255 / 30 = 255, a fully opaque black.
    m_rig.paint();
    const auto fills = m_rig.log().of(QelDrawEvent::kFillRect);
    ASSERT_EQ(fills.size(), 1u);  // no menu yet: only the fade
    EXPECT_EQ(fills[0].event.colour, 0x000000FFu);
    EXPECT_EQ(fills[0].event.w, static_cast<float>(m_rig.width()));
}

// Stands in for the server: it keeps the callback and its user pointer until complete() plays a
// reply with a chosen status. The callback is kept afterwards, so one request can be answered
// several times.
class FakeWakeup : public MenuWakeupPort {
  public:
    void ComWakeup(void* ud, void (*done)(void*, int)) override {
        m_ud = ud;
        m_done = done;
    }
    bool AnalyzeStartXML() override { return m_analyzes; }
    bool PacksChanged() override { return m_changed; }
    void complete(int status) {
        if (m_done != nullptr) m_done(m_ud, status);
    }
    void* m_ud = nullptr;
    void (*m_done)(void*, int) = nullptr;
    bool m_analyzes = true;
    bool m_changed = true;
};

TEST_F(MenuSystemFrames, WakeUpReplyWithChangedPacksAsksForARestart) {
    FakeWakeup port;
    m_menus.scene.EnterForeground();  // no system yet: nothing
    start();
    m_menus.scene.EnterForeground();  // offline: no request
    EXPECT_EQ(port.m_done, nullptr);
    m_menus.system().SetWakeupPort(&port);
    m_menus.scene.EnterForeground();
    ASSERT_NE(port.m_done, nullptr);
    // A restart needs status 1, a start file that analyses and changed packs together; each of the
    // first four rows misses one of them. The row that succeeds comes last, because its request
    // stays set until it is cleared after the loop.
    struct Row {
        int status;
        bool analyzes, changed, restart;
    } rows[] = {{2, true, true, false},
                {4, true, true, false},
                {1, false, true, false},
                {1, true, false, false},
                {1, true, true, true}};
    for (const Row& r : rows) {
        port.m_analyzes = r.analyzes;
        port.m_changed = r.changed;
        port.complete(r.status);
        EXPECT_EQ(m_rig.app().IsRestartRequested(), r.restart) << r.status;
        EXPECT_EQ(m_rig.app().IsMsgWindowOpen(), r.restart) << r.status;
    }
    m_rig.app().ClearRestartRequest();
}

}  // namespace
