/*
 * Builds chart descriptions and single records for the gameplay tests and takes them through the
 * writer and the chart's own loader, so the tests run on charts that were really read from bytes.
 * loadChart clears the chart, then loads the game sections and the background sections from one
 * buffer; loadAndBuild sets the stage number before that and builds the timing windows after.
 */
#include "tests/game/ChartFixture.h"

using vesk::content::ChartDesc;

namespace game_test {

ChartDesc minimalChart(int bpm) {
    ChartDesc s;
    s.scoreReferenceTime = 10.0f;
    s.endTime = 12.0f;
    s.fogEndTime = 11.0f;
    s.tempo = {{0, bpm}};
    VeskWayPointData a;
    a.time = 0;
    VeskWayPointData b;
    b.time = 10000;
    b.position = vector3(0.0f, 0.0f, 10.0f);
    s.wayPoints = {a, b};
    VeskCameraKeyData k;
    k.distance = 5.0f;
    s.cameraKeys = {k};
    return s;
}

VeskMarkData rawMark(int time, int kind, int arrange) {
    VeskMarkData m;
    m.time = time;
    m.kind = kind;
    m.arrange = arrange;
    m.directionLength = 1.0f;
    return m;
}

VeskTimingData entry(int time, int type, float value) {
    VeskTimingData d;
    d.time = time;
    d.type = type;
    d.value = value;
    return d;
}

bool loadChart(VeskGameData& chart, const ChartDesc& desc, bool mic) {
    const std::vector<unsigned char> bytes = vesk::content::buildChart(desc);
    const int size = static_cast<int>(bytes.size());
    // Clears the chart first, so a test can load into the same one twice.
    chart.Release();
    chart.Initialize();
    // The background load runs only if the first load returned 1.
    return chart.LoadGameData(bytes.data(), size, mic) == 1 && chart.LoadBGData(bytes.data(), size) == 1;
}

bool loadAndBuild(VeskGameData& chart, const ChartDesc& desc, int stageId) {
    chart.m_stageId = stageId;
    if (!loadChart(chart, desc)) return false;
    chart.BuildTimingData(false, false);
    return true;
}

}  // namespace game_test
