// A motion file read, every envelope evaluated around and past its keys, then
// played on a two-bone arm.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/framework/QelModelControl.h"
#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelScene.h"
#include "tools/content/formats/model_writers.h"

// The loaded motion is used in two ways: its envelopes are queried directly, then the whole motion
// drives a control over a fixed arm model that is built once and kept for later runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static QelModelData* arm = [] {
        const std::vector<uint8_t> bytes = vesk::content::buildModel({vesk::content::armMesh()});
        auto* m = new QelModelData();
        m->LoadModelData(bytes.data(), static_cast<int>(bytes.size()));
        return m;
    }();
    QelModelScene motion;
    if (!motion.LoadSceneData(data, static_cast<int>(size))) return 0;
    // The extremes lie far outside any ordinary key range, while the fractions fall between whole
    // numbers on both sides of zero.
    static const float kTimes[] = {-1e30f, -2.5f, -0.25f, 0.0f, 0.3f, 1.0f, 7.75f, 1e30f};
    size_t evaluated = 0;
    for (const QelModelSceneItem& item : motion.m_items) {
        for (const QelModelEnvelopeInfo& e : item.m_envelopes) {
            // The count runs across all items, so at most 4096 envelopes are evaluated, each at
            // eight times. The break leaves only the inner loop: later items stop at their first
            // envelope but still reach GetMotion.
            if (++evaluated > 4096) break;
            for (float t : kTimes) {
                e.GetValue(t);
                e.CalcKeyIndex(t);
            }
        }
        item.GetMotion(0.5f);
    }
    QelModelControl control;
    control.SetModelData(*arm);
    control.SetSceneData(motion);
    for (float ms : {-100.0f, 0.0f, 16.0f, 1e9f}) control.SetTime(ms);
    return 0;
}
