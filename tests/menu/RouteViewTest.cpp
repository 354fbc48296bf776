/*
 * Drives the route view through save data, touches and logic frames, and checks the scroll, picks,
 * saved route and animation states that result. The view and the tests work on the same save data,
 * so a test fills the save before Setup, which reads the route and appends opened stages to it.
 * Picks come back through the view's result and play info, and the start node also fills the
 * global outside data. Timings are checked by counting frames, and the last test reads the draw
 * log to see what was painted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "engine/framework/QelDrawLog.h"
#include "engine/framework/QelView.h"
#include "menu/MenuRouteView.h"
#include "tests/menu/RouteTestSupport.h"
#include "tests/support/MenuRig.h"

namespace {

using menu_test::prepareStages;
using menu_test::RecordingWindow;
using vesk::test::MenuRig;

class RouteView : public ::testing::Test {
  protected:
    void SetUp() override {
        VESK_REQUIRE_GL(m_rig.gl());
        m_rig.app().SetMessageWindow(&m_window);
        prepareStages(m_rig.app(), {0, 1, 2, 3});
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp stopped early, hence the check for GL. The
        // window is declared after the rig and so is destroyed before it; the app must let go of
        // the pointer first.
        if (m_rig.gl() != nullptr) m_rig.app().SetMessageWindow(nullptr);
        // The outside data is reached through a global getter and outlives the fixture, so a route
        // handed over here would otherwise leak into the next test.
        GetMenuOutsideData()->ResetRouteData();
    }
    VeskSaveData& save() { return m_rig.app().GetSaveData(); }
    std::vector<int> routeStages() {
        std::vector<int> out;
        for (int i = 0; i < save().m_routeCount; ++i) out.push_back(save().m_route[i].m_stageId);
        return out;
    }
    // n logic frames of the view, each painted.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            m_view.Run(0);
            m_view.Paint(m_rig.g());
        }
    }
    void tapAtNode(int k) {
        float x = 0.0f;
        float y = 0.0f;
        // A failed assertion leaves only this helper, not the test that called it. Press and
        // release follow with no frame between them, so the view sees no movement during the tap.
        ASSERT_TRUE(m_view.ProjectNode(k, x, y)) << k;
        m_view.OnTouch(0, static_cast<int>(x), static_cast<int>(y), true, 0);
        m_view.OnTouch(0, static_cast<int>(x), static_cast<int>(y), false, 0);
    }

    // The route of the first n stages, so that Setup appends and announces none of them.
    void seedRoute(int n) {
        for (int i = 0; i < n; ++i) save().m_route[i] = RouteSaveParam{static_cast<int16_t>(i), 0, 3};
        save().m_routeCount = n;
    }

    MenuRig m_rig;
    RecordingWindow m_window;
    MenuRouteView m_view;
};

TEST_F(RouteView, SetupAppendsOpenedAvailableStagesInIndexOrderAndAnnouncesOnePerFrame) {
    // Stage 2 is opened but not available and stage 1 available but not opened. Each lacks one of
    // the two conditions, which leaves 0 and 3.
    m_rig.app().GetMasterData().m_stages[2].m_availability = 0;
    save().m_stageSave[1].m_flags = 0;
    m_view.Setup();
    EXPECT_EQ(routeStages(), (std::vector<int>{0, 3}));
    for (int i = 0; i < save().m_routeCount; ++i) {
        EXPECT_LT(save().m_route[i].m_shape, 10);
        EXPECT_LT(save().m_route[i].m_direction, 10);
    }
    EXPECT_EQ(m_view.GetAnnounceCount(), 2);
    m_view.Run(0);
    EXPECT_EQ(m_window.texts.size(), 1u);
    m_view.Run(0);
    // Two more frames bring only one more text, so the view stops announcing once both stages have
    // been shown.
    m_view.Run(0);
    EXPECT_EQ(m_window.texts.size(), 2u);

    // A second visit appends only what was opened since.
    save().m_stageSave[1].m_flags |= kFlagUnlocked;
    m_view.Setup();
    // Stage 1 goes to the end although its index is lower than 3: index order holds among the
    // stages added by one Setup, and nodes already in the route keep their places.
    EXPECT_EQ(routeStages(), (std::vector<int>{0, 3, 1}));
    EXPECT_EQ(m_view.GetAnnounceCount(), 1);
}

TEST_F(RouteView, ARouteFromALargerDataSetStaysInsideItsPointsAndSkipsUnknownStages) {
    // 600 saved nodes against a table of 4 stages; stage ids and shapes out of range.
    for (int i = 0; i < 600; ++i) {
        save().m_route[i].m_stageId = static_cast<int16_t>(i < 4 ? i : 5000 + i);
        // The cast wraps at 256, so the shapes run through the whole byte range: entry 5 gets 185,
        // and entry 7 gets 259 - 256 = 3.
        save().m_route[i].m_shape = static_cast<uint8_t>(i * 37);
        save().m_route[i].m_direction = static_cast<uint8_t>(i * 11);
    }
    save().m_route[5].m_stageId = -7;
    save().m_routeCount = 600;
    m_view.Setup();
    EXPECT_EQ(save().m_routeCount, 600);
    EXPECT_GE(m_view.GetPointCount(), 32 * 600 + 1);
    // Covers the start, a place between two nodes, the last node and a scroll past the end.
    for (float s : {0.0f, 300.5f, 599.0f, 650.0f}) {
        m_view.SetScroll(s);
        frames(2);
    }
    // Unknown stages are never picked: a tap at node 599 picks nothing.
    m_view.SetScroll(599.0f);
    m_view.result = -1;
    float x = 0.0f;
    float y = 0.0f;
    // The node may not project to the screen, and then no tap is made; result was set to -1 above,
    // so an earlier pick cannot hide behind the check.
    if (m_view.ProjectNode(599, x, y)) {
        m_view.OnTouch(0, static_cast<int>(x), static_cast<int>(y), true, 0);
        m_view.OnTouch(0, static_cast<int>(x), static_cast<int>(y), false, 0);
    }
    EXPECT_EQ(m_view.result, -1);
}

TEST_F(RouteView, AOneNodeRouteHasAFiniteCameraAndSpringsBackToTheStart) {
    // Repeats the preparation of SetUp with one opened stage, which clears the flags of the other
    // three.
    prepareStages(m_rig.app(), {0});
    m_view.Setup();
    ASSERT_EQ(save().m_routeCount, 1);
    matrix44 proj;
    matrix44 view;
    vector3 target;
    m_view.CalcMatrix(proj, view, target);
    // One node has no neighbour to measure a distance or direction from, so this looks for a NaN
    // or infinity in the view matrix.
    for (float v : view.m) EXPECT_TRUE(std::isfinite(v));
    // A drag down and away, released: the spring brings the scroll back to 0.
    m_view.OnTouch(0, 160, 240, true, 0);
    for (int i = 0; i < 6; ++i) {
        m_view.OnMove(0, 160, 240, 0, 40);
        frames(1);
    }
    EXPECT_GT(m_view.GetScroll(), 0.3f);
    m_view.OnTouch(0, 160, 240, false, 0);
    EXPECT_EQ(m_view.result, -1) << "a release after a drag picks nothing";
    frames(400);
    EXPECT_NEAR(m_view.GetScroll(), 0.0f, 0.01f);
    // The velocity must be exactly zero, not merely small, so the spring has to come to rest
    // rather than creep on.
    EXPECT_EQ(m_view.GetVelocity(), 0.0f);
}

TEST_F(RouteView, SmallFirstMovesAreIgnoredAndAPressStopsAMovingRoute) {
    seedRoute(4);
    m_view.Setup();
    m_view.OnTouch(0, 160, 240, true, 0);
    // Three moves of 10 add up to 30 but are judged one by one, so the scroll stays at 0.
    for (int i = 0; i < 3; ++i) m_view.OnMove(0, 160, 240, 0, 10);
    frames(1);
    EXPECT_EQ(m_view.GetScroll(), 0.0f);
    m_view.OnMove(0, 160, 240, 0, 32);
    frames(1);
    // 256 pixels of drag make one node, so 32 pixels give 0.125. The 30 pixels ignored before are
    // not added afterwards.
    EXPECT_FLOAT_EQ(m_view.GetScroll(), 32.0f / 256.0f);
    // Once counted, even small moves count.
    m_view.OnMove(0, 160, 240, 0, 4);
    frames(1);
    EXPECT_FLOAT_EQ(m_view.GetScroll(), 36.0f / 256.0f);
    m_view.OnTouch(0, 160, 240, false, 0);
    frames(1);
    // The next check depends on this: with the route at rest, the same tap could pick the node.
    ASSERT_NE(m_view.GetVelocity(), 0.0f);
    // A press on the moving route picks nothing when released.
    tapAtNode(0);
    EXPECT_EQ(m_view.result, -1);
}

TEST_F(RouteView, TheStartNodeHandsOverAtMostTwelveNodesAndOnlyOnceOpened) {
    // The 14 nodes reuse the stages 0 to 3, which makes the route longer than the limit of 12
    // without needing more stages.
    for (int i = 0; i < 14; ++i) save().m_route[i] = RouteSaveParam{static_cast<int16_t>(i % 4), 1, 3};
    save().m_routeCount = 14;
    save().m_stageSave[0].m_flags = 0;
    m_view.Setup();
    m_view.Paint(m_rig.g());
    tapAtNode(0);
    EXPECT_EQ(m_view.result, -1);

    save().m_stageSave[0].m_flags = kFlagUnlocked;
    // No Setup or frame runs between the two taps, so the opened flag has to be read at the time
    // of the tap.
    tapAtNode(0);
    EXPECT_EQ(m_view.result, MenuWidget::kResultActivated);
    EXPECT_EQ(m_view.GetPlayInfo().stageId, 0);
    const MenuOutsideData* out = GetMenuOutsideData();
    EXPECT_EQ(out->m_routeStageCount, 12);
    // Twelve nodes have eleven segments between them: 11 * 32 = 352 points.
    EXPECT_EQ(out->m_routePointCount, 11 * 32);

    // A stage node picks its stage and hands nothing over.
    m_view.result = -1;
    m_view.SetScroll(1.0f);
    tapAtNode(1);
    EXPECT_EQ(m_view.result, MenuWidget::kResultActivated);
    EXPECT_EQ(m_view.GetPlayInfo().stageId, 1);
    // The same outside data held 352 points after the tap on the start node; picking a stage node
    // must clear them.
    EXPECT_EQ(out->m_routePointCount, 0);
}

TEST_F(RouteView, InTheListTheTopAndBottomBandsCannotBePicked) {
    prepareStages(m_rig.app(), {0, 1, 2, 3});
    save().m_sortKind = kSortRouteOrder;
    m_view.Setup();
    m_view.Paint(m_rig.g());
    int inside = 0;
    int outside = 0;
    for (int k = 0; k < save().m_routeCount; ++k) {
        float x = 0.0f;
        float y = 0.0f;
        if (!m_view.ProjectNode(k, x, y)) continue;
        m_view.result = -1;
        // The touch is at x = 5, away from the node's own x, because a row of the list is picked
        // by its height on the screen.
        m_view.OnTouch(0, 5, static_cast<int>(y), true, 0);
        m_view.OnTouch(0, 5, static_cast<int>(y), false, 0);
        const bool band = y > 80.0f && y < m_rig.height() - 80.0f;
        EXPECT_EQ(m_view.result == MenuWidget::kResultActivated, band) << k << " at " << y;
        (band ? inside : outside) += 1;
    }
    // Without a node inside the band, the loop could pass without ever showing that a row can be
    // picked.
    EXPECT_GT(inside, 0);
}

TEST_F(RouteView, QueuedStagesRunHoldMoveAndFadeInTurnAndJoinTheRoute) {
    prepareStages(m_rig.app(), {0, 1});
    save().m_route[0] = RouteSaveParam{0, 0, 0};
    save().m_route[1] = RouteSaveParam{1, 1, 1};
    save().m_routeCount = 2;
    save().m_sortKind = kSortTitleAsc;
    m_view.Setup();
    ASSERT_EQ(save().m_routeCount, 2);
    // The stages are queued after Setup, so they join the route through the animation and not
    // through Setup's own appending.
    m_rig.app().RegistAddStageEffect(2);
    m_rig.app().RegistAddStageEffect(3);
    std::vector<std::pair<int, int>> runs;  // state, frames spent in it
    for (int i = 0; i < 600; ++i) {
        frames(1);
        // Records the state after each frame as runs of equal values, so the order and the length
        // of the states are checked together.
        const int s = m_view.GetState();
        if (runs.empty() || runs.back().first != s)
            runs.push_back({s, 1});
        else
            ++runs.back().second;
    }
    // One stage takes 60 frames of hold, 60 of move and 120 of fade, 240 in all. Two stages take
    // 480 of the 600 frames, and the last 120 are idle.
    const std::vector<std::pair<int, int>> want = {{1, 60}, {2, 60},  {3, 120}, {1, 60},
                                                   {2, 60}, {3, 120}, {0, 120}};
    EXPECT_EQ(runs, want);
    EXPECT_EQ(routeStages(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(save().m_stageSave[2].m_flags & kFlagUnlocked);
    EXPECT_TRUE(save().m_stageSave[3].m_flags & kFlagUnlocked);
    EXPECT_EQ(save().m_sortKind, kSortRouteOrder) << "a list comes back in route order";
    EXPECT_EQ(m_rig.app().GetAddStageCount(), 0);
    // The saved view position ends at the last node added, index 3 of four.
    EXPECT_FLOAT_EQ(save().m_routeView, 3.0f);
}

TEST_F(RouteView, ATapShortensEachNewStageStep) {
    prepareStages(m_rig.app(), {0, 1});
    save().m_route[0] = RouteSaveParam{0, 0, 0};
    save().m_route[1] = RouteSaveParam{1, 1, 1};
    save().m_routeCount = 2;
    m_view.Setup();
    m_rig.app().RegistAddStageEffect(3);
    frames(1);
    ASSERT_EQ(m_view.GetState(), MenuRouteView::kStateHold);
    // The finger goes down once and is never lifted, and this one press has to shorten all three
    // states.
    m_view.OnTouch(0, 10, 10, true, 0);
    int n = 0;
    while (m_view.GetState() != MenuRouteView::kStateIdle && n < 10) {
        frames(1);
        ++n;
    }
    // Three frames take the place of 60 + 60 + 120 = 240. The limit of 10 in the loop keeps a
    // failure from running on.
    EXPECT_EQ(n, 3) << "hold, move and fade each end on their next frame";
    EXPECT_EQ(routeStages(), (std::vector<int>{0, 1, 3}));
}

TEST_F(RouteView, SortKindsSwitchAtOnceBetweenListsAndAnimateBetweenRouteAndList) {
    m_view.Setup();
    struct Row {
        int from;
        int request;
        int lastDifficulty;
        bool animates;
        int saved;  // the saved kind right after the call
    } rows[] = {
        {kSortRouteOrder, kSortTitleAsc, 0, false, kSortTitleAsc},
        {kSortTitleAsc, kSortRouteReversed, 0, false, kSortRouteReversed},
        {kSortRoute3D, kSortRoute3D, 0, false, kSortRoute3D},
        {kSortRoute3D, kSortRouteOrder, 0, true, kSortRoute3D},
        {kSortRouteOrder, kSortRoute3D, 0, true, kSortRouteOrder},
        // A difficulty request brings back the last difficulty sort.
        {kSortRouteOrder, kSortEasyAsc, kSortHardDesc, false, kSortHardDesc},
        // From a difficulty sort the request stands and the old one is remembered.
        {kSortNormalAsc, kSortNormalDesc, kSortHardDesc, false, kSortNormalDesc},
    };
    for (const Row& r : rows) {
        // A fresh view for each row, so that an animation started by one request cannot carry over
        // into the next.
        MenuRouteView view;
        save().m_sortKind = r.from;
        view.Setup();
        // Set after Setup and just before the request, so that SetSortKind finds exactly this
        // value.
        m_rig.app().GetMenuKeep().lastDifficultySort = r.lastDifficulty;
        view.SetSortKind(r.request);
        EXPECT_EQ(view.IsAnimating(), r.animates) << r.from << " -> " << r.request;
        // Where the change animates, the save still holds the old kind at this point; the new one
        // is written by the time the animation ends.
        EXPECT_EQ(save().m_sortKind, r.saved) << r.from << " -> " << r.request;
    }
    // Left by the last row: it went from kSortNormalAsc to another difficulty sort, which replaced
    // the kSortHardDesc set before the call.
    EXPECT_EQ(m_rig.app().GetMenuKeep().lastDifficultySort, kSortNormalAsc);
}

TEST_F(RouteView, TheChangeAnimationRunsItsPhasesAndEndsInTheNewKind) {
    struct Row {
        int nodes;
        int from;
        int to;
        std::vector<int> phases;
    } rows[] = {
        {4, kSortRoute3D, kSortRouteOrder, {0, 4, 1, 2, 3, 5, 6}},
        {4, kSortRouteOrder, kSortRoute3D, {0, 4, 3, 1, 2, 5, 6}},
        {1, kSortRoute3D, kSortRouteOrder, {0, 4, 1, 2, 3, 5, 6}},
        {2, kSortRouteOrder, kSortRoute3D, {0, 4, 3, 1, 2, 5, 6}},
        {3, kSortRoute3D, kSortRouteOrder, {0, 4, 1, 2, 3, 5, 6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.nodes << " nodes, " << r.from << " -> " << r.to);
        std::vector<int> opened;
        for (int i = 0; i < r.nodes; ++i) opened.push_back(i);
        prepareStages(m_rig.app(), opened);
        save().m_sortKind = r.from;
        MenuRouteView view;
        view.Setup();
        view.SetSortKind(r.to);
        ASSERT_TRUE(view.IsAnimating());
        std::vector<int> phases;
        std::vector<float> fades;
        int frame = 0;
        for (; frame < 2000 && view.IsAnimating(); ++frame) {
            // The phase is read before Run, so the starting phase 0 is caught too, and a phase
            // that lasts many frames is listed once.
            if (phases.empty() || phases.back() != view.GetPhase()) phases.push_back(view.GetPhase());
            view.Run(0);
            view.Paint(m_rig.g());
            fades.push_back(view.GetFadeFactor());
            matrix44 proj;
            matrix44 cam;
            vector3 target;
            view.CalcMatrix(proj, cam, target);
            // Checked in every frame, since with one to three nodes a bad division could spoil the
            // target for a moment and leave the end state correct.
            ASSERT_TRUE(std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z))
                << frame;
            ASSERT_TRUE(std::isfinite(view.GetScroll())) << frame;
        }
        EXPECT_FALSE(view.IsAnimating());
        EXPECT_EQ(phases, r.phases);
        EXPECT_EQ(save().m_sortKind, r.to);
        EXPECT_FLOAT_EQ(view.GetFadeFactor(), 1.0f);
        EXPECT_FLOAT_EQ(*std::min_element(fades.begin(), fades.end()), 0.0f)
            << "the texts fade out on the way";
        const float full = SwitchAspectValue(1.05f, 0.9f, 0.9f) * m_rig.width() * 0.3125f;
        // The list offset is 0 in the 3D route and at its full width in the list, so the animation
        // must land exactly on one of the two.
        EXPECT_FLOAT_EQ(view.GetListOffset(), r.to == kSortRoute3D ? 0.0f : full);
        EXPECT_GE(view.GetScroll(), 0.0f);
        EXPECT_LE(view.GetScroll(), view.GetMaxScroll());
    }
}

TEST_F(RouteView, HoldingDuringTheAnimationSkipsToItsEnd) {
    seedRoute(4);
    m_view.Setup();
    m_view.SetSortKind(kSortRouteOrder);
    m_view.OnTouch(0, 160, 240, true, 0);
    int frame = 0;
    for (; frame < 200 && m_view.IsAnimating(); ++frame) {
        // Touches in the first 30 frames of a phase do not count.
        m_view.OnTouch(0, 160, 240, true, 0);
        frames(1);
    }
    // Text out (10 frames), then 30 frames held in the collapse; unskipped it runs past 150.
    EXPECT_LE(frame, 45);
    EXPECT_FALSE(m_view.IsAnimating());
    EXPECT_EQ(save().m_sortKind, kSortRouteOrder);
    // A skipped animation has to leave the values of a finished one, here the list colour at full
    // white.
    EXPECT_EQ(m_view.GetListColour(), 0xFFFFFFFFu);
}

TEST_F(RouteView, TheDifficultyLineShowsCappedLevelsAndTheRatingsItMay) {
    seedRoute(3);
    VeskMasterData& m = m_rig.app().GetMasterData();
    // The two stages must differ in this flag: it decides whether the line has six columns or
    // three.
    ASSERT_TRUE(m.m_stages[1].isEnableAC());
    ASSERT_FALSE(m.m_stages[2].isEnableAC());
    const int levels[6] = {5, 150, 7, 8, 9, 10};
    for (int d = 0; d < 6; ++d) m.m_stages[1].m_level[d] = m.m_stages[2].m_level[d] = levels[d];
    StageSaveParam& s1 = save().m_stageSave[1];
    s1.m_difficulty[0].m_rating = 2;
    s1.m_difficulty[0].m_flags = kFlagCleared;
    // Low byte 3 is sprite 104 and high byte 1 is badge 209, so this one rating gives two marks.
    s1.m_difficulty[1].m_rating = 0x103;  // rated, never cleared: grey
    s1.m_difficulty[3].m_rating = 1;      // an AC chart of a set not bought: no mark
    m_view.Setup();
    m_view.SetScroll(1.5f);  // both lines in full
    // Empties the log so that it holds the events of the single Paint below.
    m_rig.log().clear();
    m_view.Paint(m_rig.g());

    std::vector<std::string> levelTexts;
    int dashes = 0;
    for (const auto& e : m_rig.log().of(QelDrawEvent::kUVString)) {
        // Text size tells the two kinds apart: levels are drawn in size 1 and the dashes for a
        // missing rating in size 0.
        if (e.event.size == 1) levelTexts.push_back(e.text);
        if (e.event.size == 0 && e.text == "-") ++dashes;
    }
    // Stage 1 with its AC set: six columns; stage 2: three. Nothing above 99.
    EXPECT_EQ(levelTexts, (std::vector<std::string>{"5", "99", "7", "8", "9", "10", "5", "99", "7"}));
    // Stage 1: difficulty 2 unrated and the three AC ones; stage 2: all three unrated.
    EXPECT_EQ(dashes, 4 + 3);

    // Rating sprites of list 0 by their atlas cell, with the colour they were drawn in.
    std::vector<std::pair<int, uint32_t>> marks;
    for (const auto& e : m_rig.log().of(QelDrawEvent::kImage)) {
        // Turns the source position back into a cell number, with 16 cells of 16 pixels to a row:
        // sx 16 and sy 208 give 13 * 16 + 1 = 209. The mask drops the low byte of the colour, so
        // only the upper three are compared.
        const int cell = static_cast<int>(e.event.sy) / 16 * 16 + static_cast<int>(e.event.sx) / 16;
        if (cell == 103 || cell == 104 || cell == 209) marks.push_back({cell, e.event.colour & 0xFFFFFF00u});
    }
    EXPECT_EQ(marks, (std::vector<std::pair<int, uint32_t>>{
                         {103, 0xFFFFFF00u}, {209, 0x80808000u}, {104, 0x80808000u}}));
}

}  // namespace
