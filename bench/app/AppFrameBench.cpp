// The application object: one logic and one drawn frame of the director in the
// menu slot with the message window open, and the whole 31-step boot on a small
// set of loose files, on the shared GL context.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "qelc/QelcDevice.h"
#include "tests/app/AppHarness.h"
#include "tests/support/TestGlContext.h"

namespace {

struct Screen {
    std::unique_ptr<QelView> view;
    QelGraphics3D g;
    Screen() {
        qelc::QelcDevice::setScreenSize(640, 960);
        view = std::make_unique<QelView>();
        g.SetDestinationView(view.get());
    }
    ~Screen() { qelc::QelcDevice::setScreenSize(0, 0); }
};

void BM_DirectorFrameWithTheWindowOpen(benchmark::State& state) {
    if (!vesk_test::TestGlContext::shared()->valid()) {
        state.SkipWithError("no GL context");
        return;
    }
    Screen screen;
    app_test::AppFixture fixture;
    app_test::RecordingHost host;
    app_test::RecordingWindow window;
    app_test::RecordingTutorial tutorial;
    tutorial.m_flags[5] = true;
    VeskAppMain app(&host);
    app.SetMessageWindow(&window);
    app.SetTutorial(&tutorial);
    app.Initialize();
    app_test::Frames frames(app);
    app.Paint(screen.g);
    for (int i = 0; i < 200 && (app.GetCurrentScene() != 2 || app.IsFading()); ++i) {
        if (app.GetCurrentScene() == 1 && !app.IsFading()) app.ChangeScene(2);
        frames.run();
    }
    window.StartMsgFatal("busy");
    for (auto _ : state) {
        frames.run();
        benchmark::DoNotOptimize(app.Paint(screen.g));
    }
}
BENCHMARK(BM_DirectorFrameWithTheWindowOpen);

void BM_WholeBoot(benchmark::State& state) {
    if (!vesk_test::TestGlContext::shared()->valid()) {
        state.SkipWithError("no GL context");
        return;
    }
    Screen screen;
    app_test::AppFixture fixture;
    app_test::RecordingHost host;
    for (auto _ : state) {
        VeskAppMain app(&host);
        app.Initialize();
        while (!app.LoadBootData()) {
        }
        app.Finalize();
    }
}
BENCHMARK(BM_WholeBoot)->Unit(benchmark::kMillisecond);

}  // namespace
