// The application object: one logic and one drawn frame of the director in the
// menu slot with the message window open, and the whole 31-step boot on a small
// set of loose files, on the shared GL context.
#include <benchmark/benchmark.h>

#include "engine/framework/QelGraphics3D.h"
#include "tests/app/AppHarness.h"
#include "tests/support/TestGlContext.h"

namespace {

// The application on the small content set, its screen shown; false (the benchmark skipped) without GL.
struct Rig {
    app_test::Screen screen;
    QelGraphics3D g;
    app_test::AppFixture fixture;
    app_test::RecordingHost host;
    bool ready(benchmark::State& state) {
        if (!vesk_test::TestGlContext::shared()->valid()) {
            state.SkipWithError("no GL context");
            return false;
        }
        screen.show(g);
        return true;
    }
};

void BM_DirectorFrameWithTheWindowOpen(benchmark::State& state) {
    Rig rig;
    if (!rig.ready(state)) return;
    app_test::RecordingWindow window;
    app_test::RecordingTutorial tutorial;
    tutorial.m_flags[5] = true;
    VeskAppMain app(&rig.host);
    app.SetMessageWindow(&window);
    app.SetTutorial(&tutorial);
    app.Initialize();
    app_test::Frames frames(app);
    app.Paint(rig.g);
    for (int i = 0; i < 200 && (app.GetCurrentScene() != 2 || app.IsFading()); ++i) {
        if (app.GetCurrentScene() == 1 && !app.IsFading()) app.ChangeScene(2);
        frames.run();
    }
    window.StartMsgFatal("busy");
    for (auto _ : state) {
        frames.run();
        benchmark::DoNotOptimize(app.Paint(rig.g));
    }
}
BENCHMARK(BM_DirectorFrameWithTheWindowOpen);

void BM_WholeBoot(benchmark::State& state) {
    Rig rig;
    if (!rig.ready(state)) return;
    for (auto _ : state) {
        VeskAppMain app(&rig.host);
        app.Initialize();
        while (!app.LoadBootData()) {
        }
        app.Finalize();
    }
}
BENCHMARK(BM_WholeBoot)->Unit(benchmark::kMillisecond);

}  // namespace
