// The staff-roll stage in play: the hand-over route given to the chart, the
// staff names beside their marks (UV-font text in the stage-effect layer) and
// the discs of the visited stages, against an ordinary stage that shows none.
#include <GLES/gl.h>

#include <string>
#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "tests/play/PlayTest.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/TestGlContext.h"

using namespace play_test;
using vesk::content::ChartDesc;

namespace {

constexpr int kPerStage = 4;
constexpr int kRouteStages = 3;

// Taps every 500 ms from 1 s, shown two seconds early, with staff-name indices 1, 0, 94 and 93,
// under a perspective camera 8 units behind the player.
ChartDesc namedChart() {
    ChartDesc c = tapChart(4, 8.0f);
    c.cameraKeys[0].perspective = true;
    c.cameraKeys[0].heading = 180.0f;
    c.cameraKeys[0].distance = 8.0f;
    const int names[4] = {1, 0, 94, 93};
    for (size_t i = 0; i < c.marks.size(); ++i) {
        c.marks[i].appearLead = 4.0f;
        c.marks[i].trailing = names[i];
    }
    return c;
}

class StaffRollPlay : public PlayTest {
  protected:
    // Stage 0 as a staff-roll stage (or not) with a route change, the saved route 0, 1, 0
    // and a hand-over of (stages - 1) x 4 points, all at one place when degenerate.
    void start(bool staffRoll, bool degenerate = false) {
        h().app().GetMasterData().m_stages[0].m_optionFlags |= staffRoll ? 0x03 : 0x01;
        VeskSaveData& save = h().app().GetSaveData();
        const int route[3] = {0, 1, 0};
        for (int i = 0; i < 3; ++i) save.m_route[i] = RouteSaveParam{static_cast<int16_t>(route[i]), 0, 0};
        save.m_routeCount = 3;
        h().writeStage(namedChart());
        h().select(0, 1);
        std::vector<vector3> points;
        for (int i = 0; i < (kRouteStages - 1) * kPerStage; ++i)
            points.push_back(degenerate ? vector3(1.0f, 2.0f, 3.0f)
                                        : vector3(0.0f, -3.0f * static_cast<float>(i), 0.0f));
        m_points = points;
        GetMenuOutsideData()->ResetRouteData();
        GetMenuOutsideData()->SetRouteData(static_cast<int>(points.size()), points.data(), kPerStage,
                                           kRouteStages);
        ASSERT_TRUE(h().startPlay());
    }
    void TearDown() override {
        GetMenuOutsideData()->ResetRouteData();
        h().app().GetEffectManager().ResetWork();
    }
    // One frame's 3D layers on a black screen, with the names the stage-effect layer wrote.
    std::vector<std::string> drawFrame() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vesk_test::DrawLogRecorder log;
        m_g.SetDrawLog(&log);
        scene().DrawGameStage(m_g);
        scene().DrawGameStageBGModel(m_g);
        scene().DrawGameStageCharacter(m_g);
        scene().DrawGameStageEffect(m_g);
        m_g.SetDrawLog(nullptr);
        std::vector<std::string> names;
        for (const vesk_test::DrawLogRecorder::Entry& e : log.of(QelDrawEvent::kUVString)) {
            EXPECT_EQ(e.event.size, 2);  // UV font kind 2
            EXPECT_EQ(e.event.anchor, 18);
            names.push_back(e.text);
        }
        return names;
    }
    // The red of a pixel beside the route, a quarter in from the left edge.
    static unsigned besideTheRoute() {
        vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
        return gl->pixel(gl->width() / 4, gl->height() / 2) >> 24;
    }
    std::string message(int id) {
        const char* t = h().app().GetSystemMessage(id);
        return t != nullptr ? t : "";
    }

    QelGraphics3D m_g;
    std::vector<vector3> m_points;
};

}  // namespace

TEST_F(StaffRollPlay, NamesFloatBesideTheirMarksAndTheVisitedStagesShowDiscs) {
    start(true);
    ASSERT_TRUE(scene().isStaffRollStage());
    ASSERT_FALSE(message(446).empty());
    frameTo(100);
    std::vector<std::string> names = drawFrame();
    EXPECT_EQ(names, (std::vector<std::string>{message(446)}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The start node's sun and the disc of stage 1 far ahead; none for the last visited stage.
    EXPECT_EQ(scene().staffRollDiscsDrawn(), 2);
    EXPECT_GT(besideTheRoute(), 0x40u) << "the sun lights the view around the player";
    frameTo(900);
    names = drawFrame();
    // Indices 1 and 93 name messages 446 and 538; 0 and 94 name nothing. The demo's 538 is the
    // player, "YOU", drawn as it stands as this platform reports no player name.
    ASSERT_EQ(message(538), "YOU");
    EXPECT_EQ(names, (std::vector<std::string>{message(446), "YOU"}));

    // A name is shown only while its mark posts it: the next effect layer alone shows none.
    vesk_test::DrawLogRecorder log;
    m_g.SetDrawLog(&log);
    scene().DrawGameStageEffect(m_g);
    m_g.SetDrawLog(nullptr);
    EXPECT_TRUE(log.of(QelDrawEvent::kUVString).empty());

    // The first mark hit: its name goes with it.
    h().queue(gesturesFor(scene().chart(), 0, 0, 0));
    frameTo(1100);
    ASSERT_GE(rankOf(scene().infos()[0].rank), 2u);
    names = drawFrame();
    EXPECT_EQ(names, (std::vector<std::string>{"YOU"}));
}

TEST_F(StaffRollPlay, AnOrdinaryStageShowsNoNamesAndNoDiscs) {
    start(false);
    ASSERT_FALSE(scene().isStaffRollStage());
    frameTo(100);
    EXPECT_TRUE(drawFrame().empty());
    EXPECT_EQ(scene().staffRollDiscsDrawn(), 0);
    EXPECT_LT(besideTheRoute(), 0x10u);
    EXPECT_EQ(scene().staffRoll().postedCount(), 0);
}

TEST_F(StaffRollPlay, TheHandOverRouteBecomesTheChartsRouteAndThePlayRunsToItsEnd) {
    start(true);
    const std::vector<VeskWayPointData>& way = scene().chart().m_wayPoints;
    ASSERT_EQ(way.size(), m_points.size());
    // Axes turned (x, y, z) -> (x, z, -y) and scaled: the second point lies straight ahead.
    EXPECT_FLOAT_EQ(way[0].position.z, 0.0f);
    EXPECT_FLOAT_EQ(way[1].position.y, 0.0f);
    EXPECT_GT(way[1].position.z, 0.0f);
    EXPECT_LT(way[0].time, way[1].time);
    EXPECT_EQ(scene().SetRootChange(), 1);
    h().playToEnd();
    EXPECT_NE(scene().state(), kGameStage);
}

TEST_F(StaffRollPlay, ARouteThatCannotBeAppliedKeepsTheChartsWayPointsAndSkipsDiscsPastThem) {
    // A route of no length is refused: the chart keeps its two way points, so the
    // disc of the second stage (way point 4) has no point and is skipped.
    start(true, true);
    EXPECT_EQ(scene().SetRootChange(), 0);
    EXPECT_EQ(scene().chart().m_wayPoints.size(), 2u);
    frameTo(100);
    drawFrame();
    EXPECT_EQ(scene().staffRollDiscsDrawn(), 1);
    h().playToEnd();
    EXPECT_NE(scene().state(), kGameStage);
}

TEST_F(StaffRollPlay, TheDemoStaffRollStageTakesItsSceneryFromItsBeginnerFile) {
    // Demo stage 2 as the pack holds it: its chart's scenery replaced by "begin_ver<n>.dat" (the sun).
    h().select(2, 1);
    ASSERT_TRUE(h().startPlay());
    EXPECT_TRUE(scene().isStaffRollStage());
    ASSERT_EQ(scene().chart().m_visualizerKeys.size(), 1u);
    EXPECT_EQ(scene().chart().m_visualizerKeys[0].kind, 6);
    int named = 0;
    for (const VeskMarkData& m : scene().chart().m_main.marks) named += m.trailing >= 1 && m.trailing <= 93;
    EXPECT_GT(named, 0);
}
