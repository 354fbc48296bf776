// The staff-roll stage's layers on the real GL context: the 2,000-mark chart
// played as a staff-roll stage along a hand-over route of twelve stages, half
// way through. Each iteration draws the character layer (route discs before
// the route and the marks, which post their names) and the stage-effect layer
// (the names). Counters: names posted, discs drawn, draw calls per frame.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "bench/gfx/GlCallCounter.h"
#include "bench/play/PlayBenchStage.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "qelc/QelcDevice.h"
#include "tests/play/PlayHarness.h"

using namespace play_test;
using qelc::QelcDevice;

namespace {

void BM_StaffRollLayers2000Marks(benchmark::State& state) {
    PlayHarness h;
    if (!h.booted()) {
        state.SkipWithError("the harness did not boot");
        return;
    }
    h.app().GetMasterData().m_stages[0].m_optionFlags |= 0x03;
    VeskSaveData& save = h.app().GetSaveData();
    const int stages = 12;
    const int perStage = 32;
    for (int i = 0; i < stages; ++i)
        save.m_route[i] = RouteSaveParam{static_cast<int16_t>(i % h.app().GetMasterData().m_stageCount), 0, 0};
    save.m_routeCount = stages;
    std::vector<vector3> points;
    for (int i = 0; i < (stages - 1) * perStage; ++i)
        points.push_back(vector3(static_cast<float>(i % 64) * 0.5f, -static_cast<float>(i), 0.0f));
    GetMenuOutsideData()->SetRouteData(static_cast<int>(points.size()), points.data(), perStage, stages);
    const bool started = play_bench::startDenseStageMidway(state, h);
    GetMenuOutsideData()->ResetRouteData();
    if (!started) return;
    QelcDevice::setScreenSize(1080, 1920);
    QelGraphics3D g;
    GameScene& scene = h.scene();
    // Every mark names one of the staff.
    std::vector<VeskMarkData>& marks = scene.chart().m_main.marks;
    for (size_t i = 0; i < marks.size(); ++i) marks[i].trailing = 1 + static_cast<int>(i % 93);
    QelEffectManager& effects = h.app().GetEffectManager();
    scene.DrawGameStage(g);
    scene.DrawGameStageBGModel(g);
    unsigned draws = 0;
    int names = 0;
    for (auto _ : state) {
        vesk_bench::resetGlCalls();
        scene.DrawGameStageCharacter(g);
        names = scene.staffRoll().postedCount();
        scene.DrawGameStageEffect(g);
        draws = vesk_bench::glDrawCalls();
        glFinish();
        effects.ResetWork();
    }
    state.counters["names"] = names;
    state.counters["discs"] = scene.staffRollDiscsDrawn();
    state.counters["draw_calls"] = draws;
    QelcDevice::setScreenSize(0, 0);
}
BENCHMARK(BM_StaffRollLayers2000Marks)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
