// A model file read, then posed, skinned and built (no GL) by a control under
// a fixed motion that moves bones 0-2.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/framework/QelModelControl.h"
#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelScene.h"
#include "tools/content/formats/model_writers.h"

// Each input is loaded as a model and, if accepted, driven by one shared motion through a control
// that lives for this run only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // Built on the first call and never freed, so later inputs reuse it and the motion cannot vary
    // between runs.
    static QelModelScene* motion = [] {
        vesk::content::MotionDesc desc = vesk::content::armWaveMotion();
        desc.items.push_back({"third", 2, vesk::content::restEnvelopes()});
        // The third item starts from rest envelopes; this extra key goes into its envelope at
        // index 3 alone.
        desc.items.back().envelopes[3].keys.push_back({3, 1.0f, 1.0f, {}});
        const std::vector<uint8_t> bytes = vesk::content::buildMotion(desc);
        auto* m = new QelModelScene();
        m->LoadSceneData(bytes.data(), static_cast<int>(bytes.size()));
        return m;
    }();
    QelModelData model;
    if (!model.LoadModelData(data, static_cast<int>(size))) return 0;
    QelModelControl control;
    control.SetModelData(model);
    control.SetSceneData(*motion);
    // Set once before the loop, so the rotation is in place for all three times.
    control.SetBoneRotation(0, 1, RotateHPB(10.0f, 20.0f, 30.0f));
    for (float ms : {0.0f, 500.0f, 1999.0f}) {
        // The time is set first because the vertex and bounding box calls that follow work on the
        // pose it selects.
        control.SetTime(ms);
        control.BuildVertexData(false);
        control.BuildVertexLineData(false);
        control.SetFrameBoundingBox();
    }
    return 0;
}
