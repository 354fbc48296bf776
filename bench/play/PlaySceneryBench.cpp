// The whole play frame with its scenery on the real GL context: one logic
// frame (Run, flow-item emission included) and Paint (background gradient,
// picture and visualizer, fog, route, marks, avatar reactions, fever burst,
// stage effects, HUD) on the 2,000-mark chart, whose tracks carry colour,
// image, visualizer, fog and flow-item keys. Counters: GL calls reaching the
// driver and draw calls per frame.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include "bench/gfx/GlCallCounter.h"
#include "bench/play/PlayBenchStage.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "qelc/QelcDevice.h"
#include "tests/play/PlayHarness.h"

using namespace play_test;
using qelc::QelcDevice;

namespace {

void BM_PlayFrameWithScenery2000Marks(benchmark::State& state) {
    PlayHarness h;
    if (!play_bench::startDenseStageMidway(state, h)) return;
    QelcDevice::setScreenSize(1080, 1920);
    QelGraphics3D g;
    QelEffectManager& effects = h.app().GetEffectManager();
    unsigned calls = 0, draws = 0;
    for (auto _ : state) {
        vesk_bench::resetGlCalls();
        h.frame();
        h.scene().Paint(g);
        effects.Paint(g, 0, nullptr);
        calls = vesk_bench::glCalls();
        draws = vesk_bench::glDrawCalls();
        glFinish();
        if (h.scene().state() != kGameStage) state.SkipWithError("the play ended before the measurement did");
    }
    state.counters["gl_calls"] = calls;
    state.counters["draw_calls"] = draws;
    state.counters["flow_items"] = h.scene().flowItems().activeCount();
    QelcDevice::setScreenSize(0, 0);
}
BENCHMARK(BM_PlayFrameWithScenery2000Marks)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
