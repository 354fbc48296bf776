// The whole play frame with its scenery on the real GL context: one logic
// frame (Run, flow-item emission included) and Paint (background gradient,
// picture and visualizer, fog, route, marks, avatar reactions, fever burst,
// stage effects, HUD) on the 2,000-mark chart, whose tracks carry colour,
// image, visualizer, fog and flow-item keys. Counters: GL calls reaching the
// driver and draw calls per frame. A second run adds twelve 3D background
// objects in view.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cmath>

#include "bench/gfx/GlCallCounter.h"
#include "bench/play/PlayBenchStage.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "qelc/QelcDevice.h"
#include "tests/play/PlayHarness.h"

using namespace play_test;
using qelc::QelcDevice;

namespace {

constexpr int kBenchObjects = 12;

// Frames of play measured: one logic frame and Paint each.
void measureFrames(benchmark::State& state, PlayHarness& h) {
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
    state.counters["objects"] = h.scene().drawnObjectCount();
    state.counters["avatar_kind"] = h.scene().avatar().kind();
    QelcDevice::setScreenSize(0, 0);
}

void BM_PlayFrameWithScenery2000Marks(benchmark::State& state) {
    PlayHarness h;
    if (!play_bench::startDenseStageMidway(state, h)) return;
    measureFrames(state, h);
}
BENCHMARK(BM_PlayFrameWithScenery2000Marks)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Crystals (with their motion), textured cubes and wireframe crystals coloured on the beat.
void addObjects(vesk::content::ChartDesc& c) {
    c.models = {"crystal", "cube"};
    c.scenes = {"crystal_pulse"};
    c.objects.clear();
    for (int i = 0; i < kBenchObjects; ++i) {
        VeskObject3DData o;
        o.modelIndex = i % 3 == 1 ? 1 : 0;
        o.sceneIndex = o.modelIndex == 0 ? 0 : -1;
        o.wireframe = i % 3 == 2;
        o.beatColouring = o.wireframe;
        o.scale = vector3(0.4f, 0.4f, 0.4f);
        o.colour = color4f(1.0f, 0.8f, 0.6f, 1.0f);
        o.rotationKeys = {{0, true, false}, {600000, false, false}};
        o.rotationValues = {RotateHPB(), RotateHPB(36000.0f, 0.0f, 0.0f)};
        c.objects.push_back(o);
    }
    c.parents.assign(c.objects.size(), -1);
}

// Position keys that keep every object on a ring half way between the camera's
// eye and target for the next 20 s.
void followCamera(GameScene& scene) {
    VeskGameData& chart = scene.chart();
    const int from = scene.displayTimeForDraw();
    for (size_t i = 0; i < chart.m_objects.size(); ++i) {
        VeskObject3DData& o = chart.m_objects[i];
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(chart.m_objects.size());
        o.positionKeys.clear();
        o.positionValues.clear();
        for (int t = from - 1000; t < from + 20000; t += 250) {
            const camera3D cam = chart.GetCameraData(static_cast<float>(t), true);
            vector3 d = cam.eye;
            d.Sub(cam.target);
            vector3 side = d;
            side.Cross(cam.up).Normalize();
            vector3 p = d;
            p.Mul(0.5f).Add(cam.target);
            p.Add(side.Mul(1.2f * std::cos(a)));
            vector3 up = cam.up;
            p.Add(up.Mul(0.8f * std::sin(a)));
            o.positionKeys.push_back({t, true, false});
            o.positionValues.push_back(p);
        }
    }
}

void BM_PlayFrameWithModels2000Marks(benchmark::State& state) {
    PlayHarness h;
    if (!play_bench::startDenseStageMidway(state, h, addObjects)) return;
    followCamera(h.scene());
    measureFrames(state, h);
}
BENCHMARK(BM_PlayFrameWithModels2000Marks)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
