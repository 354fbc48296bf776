// The start hub with its stage route on the frame rig: the CPU time of one
// logic frame and paint (Run + Paint) in route and in list mode, with the GL
// calls that reach the driver per frame (all of them, and those the device
// layer's cache let through) and the draw calls among them.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include "app/VeskAppMain.h"
#include "bench/gfx/GlCallCounter.h"
#include "menu/MenuScene.h"
#include "menu/MenuSystem.h"
#include "menu/StartMenu.h"
#include "qelc/QelcDevice.h"
#include "tests/support/MenuRig.h"

namespace {

using vesk::test::MenuRig;

void hubFrame(benchmark::State& state, int sortKind) {
    MenuRig rig(MenuRig::kTall);
    if (rig.gl() == nullptr) {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    VeskAppMain& app = rig.app();
    VeskMasterData& master = app.GetMasterData();
    VeskSaveData& save = app.GetSaveData();
    const int nodes = static_cast<int>(state.range(0));
    for (int i = 0; i < master.m_stageCount; ++i) {
        master.m_stages[i].m_availability = 0x02;
        master.m_stages[i].m_artwork = i;
        save.m_stageSave[i].m_flags = kFlagUnlocked;
    }
    // The route of every stage, repeated up to the node count (a data set of that many stages).
    for (int i = 0; i < nodes; ++i)
        save.m_route[i] = RouteSaveParam{static_cast<int16_t>(i % master.m_stageCount),
                                         static_cast<uint8_t>(i % 10), static_cast<uint8_t>((i * 7) % 10)};
    save.m_routeCount = nodes;
    save.m_sortKind = sortKind;
    save.m_routeView = static_cast<float>(nodes / 2);
    MenuScene scene;
    rig.start(&scene);
    rig.settle(60);
    glFinish();
    unsigned calls = 0;
    unsigned draws = 0;
    unsigned layer = 0;
    for (auto _ : state) {
        vesk_bench::resetGlCalls();
        qelc::QelcDevice::GL::resetDriverCallCount();
        rig.frame();
        calls = vesk_bench::glCalls();
        draws = vesk_bench::glDrawCalls();
        layer = qelc::QelcDevice::GL::getDriverCallCount();
        glFinish();
    }
    rig.stop();
    state.counters["gl_calls"] = calls;
    state.counters["draw_calls"] = draws;
    state.counters["via_device_layer"] = layer;
}

void BM_HubRoute(benchmark::State& state) {
    hubFrame(state, kSortRoute3D);
}
BENCHMARK(BM_HubRoute)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_HubList(benchmark::State& state) {
    hubFrame(state, kSortRouteOrder);
}
BENCHMARK(BM_HubList)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
