// Posing and drawing a 2,000-vertex skinned model: a strip of 1,000 point
// pairs along a chain of 20 bones, each pair weighted to its two nearest
// bones, every bone bending under its own motion. CPU time per frame.
#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/framework/QelModelControl.h"
#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelScene.h"
#include "qelc/QelcDevice.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/formats/model_writers.h"

namespace {

using namespace vesk::content;

constexpr int kPairs = 1000;
constexpr int kBones = 20;

struct Scene {
    QelModelData model;
    QelModelScene motion;
    Scene() {
        ModelMeshDesc m;
        const float length = 0.1f;  // of one bone
        // One step is 0.002, so 50 pairs cover each bone and pair 50 sits at 0.1, where bone 1
        // begins.
        const float step = length * kBones / kPairs;
        ModelLayerDesc strip;
        for (int i = 0; i < kPairs; ++i) {
            m.points.push_back({i * step, -0.02f, 0.0f});
            m.points.push_back({i * step, 0.02f, 0.0f});
            if (i + 1 < kPairs) strip.polygons.push_back({{2 * i}, {2 * i + 2}, {2 * i + 3}, {2 * i + 1}});
        }
        m.layers.push_back(strip);
        m.bones.resize(kBones);
        for (int b = 0; b < kBones; ++b) {
            ModelBoneDesc& bone = m.bones[static_cast<size_t>(b)];
            bone.parent = b - 1;
            if (b + 1 < kBones) bone.children = {b + 1};
            // Each bone after the root gets the same offset, because it is measured from its
            // parent and not from the start of the strip.
            bone.position = {b == 0 ? 0.0f : length, 0.0f, 0.0f};
        }
        for (int i = 0; i < kPairs; ++i) {
            const float at = static_cast<float>(i) / kPairs * kBones;
            const int b = std::min(static_cast<int>(at), kBones - 1);
            // Pair 75 gives at = 1.5, so bones 1 and 2 each take half. Along the last bone next
            // equals b, and its two entries for a point still add up to 1.
            const int next = std::min(b + 1, kBones - 1);
            const float w = at - static_cast<float>(b);
            for (int k = 0; k < 2; ++k) {
                m.bones[static_cast<size_t>(b)].weights.push_back({2 * i + k, 1.0f - w});
                m.bones[static_cast<size_t>(next)].weights.push_back({2 * i + k, w});
            }
        }
        const std::vector<uint8_t> mb = buildModel({m});
        model.LoadModelData(mb.data(), static_cast<int>(mb.size()));

        MotionDesc s;
        s.frameRate = 30;
        s.lastFrame = 60;
        for (int b = 0; b < kBones; ++b) {
            MotionItemDesc item{"bone", b, restEnvelopes()};
            // Channel 0 repeats the x offset the bone has in the model, so the motion keeps the
            // chain at its modelled length.
            item.envelopes[0].keys[0].value = b == 0 ? 0.0f : length;
            // Channel 5 goes from 0 to 0.3 and back over two seconds, which matches the 60 frames
            // at 30 per second set above.
            item.envelopes[5].keys = {{0, 0.0f, 0.0f, {}}, {0, 1.0f, 0.3f, {}}, {0, 2.0f, 0.0f, {}}};
            s.items.push_back(item);
        }
        const std::vector<uint8_t> sb = buildMotion(s);
        motion.LoadSceneData(sb.data(), static_cast<int>(sb.size()));
    }
};

// Built on the first call and shared by the three stages. BM_Frame first calls it before its loop,
// so building and loading are not timed.
Scene& scene() {
    static Scene s;
    return s;
}

// It has no base class, so Draw has to accept it as a template argument. The empty SetTexture
// keeps texture switching out of the drawing time.
struct NoFacade {
    void SetTexture(QelTexture&) {}
};

// BM_Frame compares these with >=, so each value must include the work of the lower ones.
enum Stage { kPoseAndSkin = 0, kBuild = 1, kDraw = 2 };

// Stage 0: pose and skin; 1: and build the triangle arrays; 2: and draw on
// the GL context, finished so that the driver's work on this thread counts.
void BM_Frame(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    // The GL context is needed for drawing alone; stages 0 and 1 also run where there is none.
    if (stage == kDraw) {
        if (!vesk_test::TestGlContext::shared()->valid()) {
            state.SkipWithError("no OpenGL ES 1.1 context");
            return;
        }
        qelc::QelcDevice::initialize();
    }
    QelModelControl control;
    control.SetModelData(scene().model);
    control.SetSceneData(scene().motion);
    NoFacade g;
    float ms = 0.0f;
    for (auto _ : state) {
        control.SetTime(ms);
        if (stage >= kBuild) control.BuildVertexData(false);
        if (stage >= kDraw) {
            glClear(GL_COLOR_BUFFER_BIT);
            control.Draw(g);
            glFinish();
        }
        // Time moves on so that successive iterations pose the bones differently.
        ms += 16.666f;
        benchmark::DoNotOptimize(control.GetMeshWork(0).skinned.data());
    }
    state.counters["vertices"] = static_cast<double>(scene().model.GetMesh(0).GetPointCount());
}
// Subtract neighbouring results to get one step's cost: stage 1 less stage 0 is the building of
// the arrays.
BENCHMARK(BM_Frame)->ArgName("stage")->Arg(kPoseAndSkin)->Arg(kBuild)->Arg(kDraw);

}  // namespace

BENCHMARK_MAIN();
