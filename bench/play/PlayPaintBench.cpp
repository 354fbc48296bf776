// One play frame's drawing on the harness of the play tests: GameScene::Paint
// (route, marks as one-shot effects painted with the billboard, HUD) and the
// application's paint of the HUD's effect group, on a 2,000-mark chart at the
// moment with the most marks in view, on the real GL context. Counters: GL calls
// reaching the driver, draw calls and calls through the device layer. Logic
// (Run) is measured by bench_play.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include "bench/gfx/GlCallCounter.h"
#include "bench/play/PlayBenchStage.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "qelc/QelcDevice.h"
#include "tests/play/PlayHarness.h"
#include "tests/support/TestGlContext.h"

using namespace play_test;
using qelc::QelcDevice;

namespace {

void BM_PlayPaint2000Marks(benchmark::State& state) {
    PlayHarness h;
    if (!play_bench::startDenseStageMidway(state, h)) return;
    QelcDevice::setScreenSize(1080, 1920);
    QelGraphics3D g;
    QelEffectManager& effects = h.app().GetEffectManager();
    unsigned calls = 0, draws = 0, layer = 0;
    for (auto _ : state) {
        vesk_bench::resetGlCalls();
        QelcDevice::GL::resetDriverCallCount();
        h.scene().Paint(g);
        effects.Paint(g, 0, nullptr);
        calls = vesk_bench::glCalls();
        draws = vesk_bench::glDrawCalls();
        layer = QelcDevice::GL::getDriverCallCount();
        glFinish();
    }
    state.counters["gl_calls"] = calls;
    state.counters["draw_calls"] = draws;
    state.counters["via_device_layer"] = layer;
    QelcDevice::setScreenSize(0, 0);
}
BENCHMARK(BM_PlayPaint2000Marks)->Unit(benchmark::kMicrosecond);

}  // namespace
