// Second-hand files: the reader, pairing with a fixed main set, the windows of
// both sets and Build.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "android_log_capture.h"
#include "game/VeskGameData.h"

namespace {

// A main set of Flicks, Taps and Holds every 250 ms on a straight route.
void mainSet(VeskGameData& chart) {
    chart.m_tempo = {{0, 120}, {3000, 180}};
    VeskWayPointData a;
    VeskWayPointData b;
    b.time = 10000;
    b.position = vector3(0.0f, 0.0f, 20.0f);
    chart.m_wayPoints = {a, b};
    chart.m_cameraKeys.resize(1);
    for (int i = 0; i < 24; ++i) {
        VeskMarkData m;
        m.time = 500 + 250 * i;
        m.kind = i % 3 == 0 ? kMarkFlick : i % 3 == 1 ? kMarkTap : kMarkHold;
        m.longLength = 0.5f;
        m.directionLength = 1.0f;
        chart.m_main.marks.push_back(m);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    android_log::setEcho(false);
    const std::vector<uint8_t> bytes(data, data + size);
    VeskGameData chart;
    mainSet(chart);
    if (chart.LoadExtData(bytes.data(), static_cast<int>(size))) {
        chart.BuildTimingData(false, true);
        chart.Build(nullptr);
    }
    return 0;
}
