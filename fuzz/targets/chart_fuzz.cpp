// Charts: the reader of sections 0-9 and the extension table, then the timing
// windows, Build, the track queries, the 3D objects as drawing poses them and
// a score pass over the loaded marks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "android_log_capture.h"
#include "game/VeskGameData.h"
#include "game/VeskObjectPose.h"
#include "game/VeskPlayJudge.h"
#include "game/VeskPlayTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    android_log::setEcho(false);
    // An exact-size copy: any read past the end leaves the allocation.
    const std::vector<uint8_t> bytes(data, data + size);
    const int n = static_cast<int>(size);
    for (bool mic : {false, true}) {
        VeskGameData chart;
        if (!chart.LoadGameData(bytes.data(), n, mic) || !chart.LoadBGData(bytes.data(), n)) continue;
        chart.BuildTimingData(mic, false);
        if (!chart.Build(nullptr)) continue;
        const float end = chart.m_endTime * 1000.0f;
        // Seventeen times across the chart, whatever its end time (also negative or huge).
        for (int i = 0; i <= 16; ++i) {
            const float t = -100.0f + (end + 200.0f) * static_cast<float>(i) / 16.0f;
            chart.GetWayPosition(t);
            chart.GetCameraData(t, true);
            for (const VeskObject3DData& o : chart.m_objects) {
                float f = 0.0f;
                VeskGameData::CalcObjTimeSetDataIndex(t, static_cast<int>(o.positionKeys.size()),
                                                      o.positionKeys.data(), &f);
                // What drawing would be handed: never a non-finite value.
                VeskObjectPose::Pose p;
                if (!VeskObjectPose::pose(o, t, VeskObjectPose::finaleFade(t, chart.m_fogEndTime), p))
                    continue;
                const color4f c = VeskObjectPose::beatColour(p.colour, 0.5f);
                const float values[] = {c.r, c.g, c.b, c.a, p.colour.r, p.colour.g, p.colour.b, p.colour.a};
                for (float v : values)
                    if (!std::isfinite(v)) __builtin_trap();
                for (float v : p.matrix.m)
                    if (!std::isfinite(v)) __builtin_trap();
            }
        }
        VeskPlayJudge judge;
        VeskJudgeSetup setup;
        setup.difficulty = mic ? 1 : 4;
        setup.mic = mic;
        judge.Setup(&chart, setup, nullptr);
        judge.CalcMaximumScores(qelc_truncToInt(chart.m_scoreReferenceTime * 1000.0f));
        for (MarkInfo& info : judge.infos()) judge.evaluatePastMark(&info);
        judge.CalcScore(qelc_truncToInt(end), false, false, false);
        const vector3 route[] = {vector3(0, 0, 0), vector3(1, 2, 3), vector3(4, 0, 1)};
        chart.SetRootChange(route, 3);
        judge.Release();
    }
    return 0;
}
