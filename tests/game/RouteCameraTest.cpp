/*
 * Checks route positions and splits, camera and object tracks, and the split arrays and asset
 * bindings that a chart build produces. Most tests edit a small chart description, load it into a
 * VeskGameData and then query that object, so every change to the description needs another load
 * before it shows. The build tests go one step further and call Build after loading, either with
 * no assets or with a fake that records what it was asked for. Expected values come from short
 * routes with simple speeds, so they can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/VeskGameData.h"
#include "tests/game/ChartFixture.h"

using game_test::loadAndBuild;
using game_test::minimalChart;
using game_test::rawMark;
using vesk::content::ChartDesc;

namespace {

VeskWayPointData point(int time, float x, float y, float z) {
    VeskWayPointData p;
    p.time = time;
    p.position = vector3(x, y, z);
    return p;
}

// Compares component by component, so the tolerance applies to each axis and not to the distance
// between the points.
void expectNear(const vector3& got, const vector3& want, const char* what, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The first operand is a copy, so the call cannot alter the shared vectors of the camera table,
// and calls can be nested.
vector3 add(vector3 a, const vector3& b) {
    return a.Add(b);
}

// A route 0 -> (0, 0, 10) -> (10, 0, 10) over 0, 1000 and 2000 ms.
ChartDesc bentRoute() {
    ChartDesc s = minimalChart();
    s.wayPoints = {point(0, 0, 0, 0), point(1000, 0, 0, 10), point(2000, 10, 0, 10)};
    return s;
}

// The fixed eye and target lie away from the route points the tests use, so a camera that reads
// the wrong source gives a visibly different result. Heading and roll keep their defaults unless a
// test sets them.
VeskCameraKeyData cameraKey(int time, int mode, int interpolation = 0) {
    VeskCameraKeyData k;
    k.time = time;
    k.mode = mode;
    k.interpolation = interpolation;
    k.distance = 2.0f;
    k.targetOffset = vector3(0.0f, 1.0f, 0.0f);
    k.fixedEye = vector3(5.0f, 6.0f, 7.0f);
    k.fixedTarget = vector3(-1.0f, -2.0f, -3.0f);
    return k;
}

// A fake asset loader that keeps a log instead of reading files. A test fills missing before the
// build, then reads the names that loaded in call order, the model and scene index bound to each
// object, and the number of releases.
class Assets : public VeskChartAssets {
  public:
    bool big = false;
    std::vector<std::string> missing;
    std::vector<std::string> loaded;
    std::map<int, std::pair<int, int>> bound;
    int releases = 0;

    bool useBigTextures() const override { return big; }
    // A name listed as missing fails and is not logged, so loaded holds successful requests only.
    bool load(const std::string& name) {
        for (const std::string& m : missing)
            if (m == name) return false;
        loaded.push_back(name);
        return true;
    }
    bool loadBGTexture(int, const std::string& name) override { return load(name); }
    bool loadModel(int, const std::string& name) override { return load(name); }
    bool loadScene(int, const std::string& name) override { return load(name); }
    void bindObject(int index, const VeskObject3DData&, int model, int scene) override {
        // Keyed by object index, so binding the same object again would replace the earlier pair.
        bound[index] = {model, scene};
    }
    void releaseChart(const VeskGameData&) override { ++releases; }
};

}  // namespace

TEST(RouteTrack, WayPositionAtBetweenBeforeAndAfterPoints) {
    VeskGameData chart;
    ASSERT_TRUE(game_test::loadChart(chart, bentRoute()));
    struct Row {
        float t;
        vector3 want;
    };
    // Times before the first point or after the last clamp to the end positions. In between, the
    // position is linear in time: 250 is a quarter of the first leg, so z is 2.5, and 1500 is half
    // of the second, so x is 5.
    const Row rows[] = {{-500.0f, {0, 0, 0}},  {0.0f, {0, 0, 0}},     {250.0f, {0, 0, 2.5f}},
                        {1000.0f, {0, 0, 10}}, {1500.0f, {5, 0, 10}}, {2000.0f, {10, 0, 10}},
                        {9000.0f, {10, 0, 10}}};
    for (const Row& r : rows) expectNear(chart.GetWayPosition(r.t), r.want, std::to_string(r.t).c_str());
    EXPECT_FLOAT_EQ(chart.m_totalRouteLength, 20.0f);
    EXPECT_FLOAT_EQ(chart.m_wayPoints[0].segmentLength, 10.0f);
}

TEST(RouteTrack, SplitPointsEveryStepWithTheCarryAcrossSegments) {
    ChartDesc s = minimalChart();
    // One unit a second, so a distance along the route times 1000 is also its time in ms.
    s.wayPoints = {point(0, 0, 0, 0), point(1100, 0, 0, 1.1f)};
    VeskGameData chart;
    ASSERT_TRUE(game_test::loadChart(chart, s));
    int count = 0;
    std::vector<VeskRouteSplit> list = chart.CreateRootSplitInfoList(0.0f, 1100.0f, 0.2f, &count);
    // Steps of 0.2 give six points from 0 to 1.0, and the end at 1.1 is added although it is only
    // half a step further.
    ASSERT_EQ(count, 7);
    const float want[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.1f};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(list[i].z, want[i], 1e-5f) << i;
        EXPECT_NEAR(list[i].time, want[i] * 1000.0f, 1e-2f) << i;
    }

    // Two segments of 0.5 with step 0.2: the second starts 0.1 in (the carry).
    s.wayPoints = {point(0, 0, 0, 0), point(500, 0, 0, 0.5f), point(1500, 0.5f, 0, 0.5f)};
    ASSERT_TRUE(game_test::loadChart(chart, s));
    list = chart.CreateRootSplitInfoList(0.0f, 1500.0f, 0.2f, &count);
    // The first segment yields 0, 0.2 and 0.4, and its remaining 0.1 counts towards the next step,
    // which therefore falls 0.1 into the second segment. The last step lands on the end at 0.5,
    // which is listed once, making six points and not seven.
    ASSERT_EQ(count, 6);
    EXPECT_NEAR(list[2].z, 0.4f, 1e-5f);
    EXPECT_NEAR(list[3].x, 0.1f, 1e-5f);
    // The second segment covers 0.5 units in 1000 ms, so 0.1 units take 200 ms after its start at
    // 500.
    EXPECT_NEAR(list[3].time, 700.0f, 1e-2f);
    EXPECT_NEAR(list[4].x, 0.3f, 1e-5f);
    EXPECT_NEAR(list[5].x, 0.5f, 1e-5f);  // the end point
    EXPECT_NEAR(list[5].time, 1500.0f, 1e-2f);

    // Clipped to [250, 750]: starts inside the first segment, ends inside the second.
    list = chart.CreateRootSplitInfoList(250.0f, 750.0f, 0.2f, &count);
    // Steps count from the clipped start: 0.25, then 0.45. The next would be 0.15 into the second
    // segment, at 800 ms, which is past the limit, so the end at 750 closes the list with x = 0.5
    // * 250 / 1000 = 0.125.
    ASSERT_EQ(count, 3);
    EXPECT_NEAR(list[0].z, 0.25f, 1e-5f);
    EXPECT_NEAR(list[0].time, 250.0f, 1e-2f);
    EXPECT_NEAR(list[1].z, 0.45f, 1e-5f);
    EXPECT_NEAR(list[2].x, 0.125f, 1e-5f);
    EXPECT_NEAR(list[2].time, 750.0f, 1e-2f);

    // Starting at or after the last point gives nothing; a cap refuses a split.
    EXPECT_TRUE(chart.WaySplitCheck(1500.0f, 3000.0f, 0.2f));
    // An empty range is a success with an empty list, whereas exceeding the cap returns false.
    // Callers have to tell the two apart by the return value.
    EXPECT_TRUE(chart.m_splitList.empty());
    EXPECT_FALSE(chart.WaySplitCheck(0.0f, 1500.0f, 0.2f, 3));
}

TEST(RouteTrack, SplitIndexOfATime) {
    VeskMarkData m;
    m.split = {{0, 0, 0, 100.0f}, {0, 0, 0, 200.0f}, {0, 0, 0, 300.0f}};
    // The result is the last split strictly before the time. At exactly 100 there is none yet, so
    // the answer is -1, and 100.5 gives 0. Times past the end stay on the last index.
    const std::pair<float, int> rows[] = {{50.0f, -1}, {100.0f, -1}, {100.5f, 0}, {250.0f, 1}, {999.0f, 2}};
    for (const auto& r : rows) EXPECT_EQ(m.CalcRootSplitIndex(r.first), r.second) << r.first;
    EXPECT_EQ(VeskMarkData().CalcRootSplitIndex(10.0f), -1);
}

TEST(CameraTrack, EveryModeAimsFromTheRouteOrTheFixedPoints) {
    // Heading 0, pitch 0: the eye lies distance along +z from its base.
    const vector3 off(0.0f, 1.0f, 0.0f);
    const vector3 along(0.0f, 0.0f, 2.0f);
    struct Row {
        int mode;
        vector3 eye;
        vector3 target;
    };
    // Keys at 0 and 500 (mode 4), 1000 and 1500 (the row's mode); asked at 1750.
    const vector3 routeNow(7.5f, 0.0f, 10.0f);
    // The bent route moves 10 units along x between 1000 and 2000, so the asking time of 1750 lies
    // at x = 7.5 and the key time of 1500 at x = 5. The difference shows which of the two times a
    // mode uses.
    const vector3 routeKey(5.0f, 0.0f, 10.0f);
    const Row rows[] = {
        {0, add(add(routeNow, off), along), add(routeNow, off)},
        {1, add(add(routeKey, off), along), add(routeKey, off)},
        // The camera one ms before the key: the key at 1000 of the same mode 2,
        // and one ms before that the key at 500 (mode 4).
        {2, vector3(5, 6, 7), vector3(-1, -2, -3)},
        {3, add(add(routeKey, off), along), add(routeNow, off)},
        {4, vector3(5, 6, 7), vector3(-1, -2, -3)},
        {5, vector3(5, 6, 7), add(routeNow, off)},
        {6, add(routeNow, along), vector3(-1, -2, -3)},
        {9, add(add(routeNow, off), along), add(routeNow, off)},  // unknown: as mode 0
    };
    for (const Row& r : rows) {
        ChartDesc s = bentRoute();
        // The key at 1500 is in force at 1750 and no key follows it, so there is nothing to blend
        // towards although blending is asked for.
        s.cameraKeys = {cameraKey(0, 4), cameraKey(500, 4), cameraKey(1000, r.mode), cameraKey(1500, r.mode)};
        VeskGameData chart;
        ASSERT_TRUE(game_test::loadChart(chart, s));
        const camera3D c = chart.GetCameraData(1750.0f, true);
        const std::string what = "mode " + std::to_string(r.mode);
        expectNear(c.eye, r.eye, (what + " eye").c_str());
        expectNear(c.target, r.target, (what + " target").c_str());
        EXPECT_NEAR(c.up.Length(), 1.0f, 1e-5f);
    }
}

TEST(CameraTrack, ModeTwoOnTheFirstTwoKeysIsModeZero) {
    ChartDesc s = bentRoute();
    s.cameraKeys = {cameraKey(0, 2), cameraKey(500, 2)};
    VeskGameData chart;
    ASSERT_TRUE(game_test::loadChart(chart, s));
    // There is no earlier camera of another mode to take over, so the route is used at the asking
    // time: z is 7.5 at 750. Using the key time of 500 would give 5.
    const camera3D c = chart.GetCameraData(750.0f, false);
    expectNear(c.target, vector3(0.0f, 1.0f, 7.5f), "target");
    expectNear(c.eye, vector3(0.0f, 1.0f, 9.5f), "eye");
}

TEST(CameraTrack, BlendsWholeCamerasOrTheirParameters) {
    ChartDesc s = minimalChart();
    VeskCameraKeyData a = cameraKey(0, 4, 1);
    a.fixedEye = vector3(0, 0, 0);
    a.fixedTarget = vector3(0, 0, 10);
    a.perspective = true;
    VeskCameraKeyData b = cameraKey(1000, 4, 0);
    b.fixedEye = vector3(4, 0, 0);
    b.fixedTarget = vector3(4, 0, 10);
    s.cameraKeys = {a, b};
    VeskGameData chart;
    ASSERT_TRUE(game_test::loadChart(chart, s));
    // A quarter of the way between the keys, the eye and the target each move a quarter of the 4
    // units along x.
    camera3D c = chart.GetCameraData(250.0f, true);
    expectNear(c.eye, vector3(1, 0, 0), "camera blend eye");
    expectNear(c.target, vector3(1, 0, 10), "camera blend target");
    expectNear(c.up, vector3(0, 1, 0), "camera blend up");
    EXPECT_TRUE(c.perspective);
    // The first key has perspective and the second does not, so the factor falls from 1 towards 0
    // and is 0.75 here. The flag stays set while the factor is fading.
    EXPECT_FLOAT_EQ(c.perspectiveFactor, 0.75f);
    // Without blending, or with an unknown interpolation, the key holds.
    expectNear(chart.GetCameraData(250.0f, false).eye, vector3(0, 0, 0), "no blend");
    s.cameraKeys[0].interpolation = 7;
    ASSERT_TRUE(game_test::loadChart(chart, s));
    expectNear(chart.GetCameraData(250.0f, true).eye, vector3(0, 0, 0), "unknown interpolation");

    // Rolls blend too: 0 -> 90 degrees, half way 45.
    s.cameraKeys[0].interpolation = 1;
    s.cameraKeys[1].roll = 90.0f;
    ASSERT_TRUE(game_test::loadChart(chart, s));
    c = chart.GetCameraData(500.0f, true);
    // Only the size of x is checked, as this test does not settle which way a positive roll leans.
    EXPECT_NEAR(std::fabs(c.up.x), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(c.up.y, std::sqrt(0.5f), 1e-4f);

    // Parameter blend: the distance goes 2 -> 6, heading 0 -> 90, mode 0 on the route.
    ChartDesc p = minimalChart();
    // Interpolation 2 blends the keys' parameters and then builds one camera using the mode of the
    // first key. The second key's mode 4 and its fixed points have no effect on the result.
    VeskCameraKeyData k0 = cameraKey(0, 0, 2);
    VeskCameraKeyData k1 = cameraKey(1000, 4, 0);
    k1.distance = 6.0f;
    k1.heading = 90.0f;
    p.cameraKeys = {k0, k1};
    ASSERT_TRUE(game_test::loadChart(chart, p));
    c = chart.GetCameraData(500.0f, true);
    expectNear(c.target, vector3(0, 1, 0.5f), "parameter blend target");
    // Half way, the distance is 4 and the heading 45 degrees, so the eye lies 4 * sqrt(0.5), about
    // 2.83, along both x and z from the target. The target is the route point at 500, z = 0.5,
    // plus the offset of 1 in y.
    const float d = 4.0f * std::sqrt(0.5f);
    expectNear(c.eye, vector3(d, 1, 0.5f + d), "parameter blend eye");
    EXPECT_FALSE(c.perspective);
    EXPECT_EQ(c.perspectiveFactor, 0.0f);
}

TEST(ObjectTrack, KeyIndexLoopRunsAndBlendFraction) {
    // The first flag lets a key blend towards the next one, and the second marks it as part of a
    // loop run.
    const VeskObj3DTimeData keys[] = {{0, true, false}, {1000, false, true}, {2000, true, true}};
    struct Row {
        float t;
        int index;
        float fraction;
    };
    // Time 2000 wraps to the start of the run, so it shows key 1 and not key 2, and 3999 shows as
    // 1999. Key 1 does not blend here, so its fraction stays 0 throughout.
    const Row rows[] = {
        {-1.0f, -1, 0.0f},  {0.0f, 0, 0.0f},    {500.0f, 0, 0.5f},
        {1250.0f, 1, 0.0f}, {2500.0f, 1, 0.0f},  // the loop run 1000-2000: 2500 shows as 1500
        {2000.0f, 1, 0.0f}, {3999.0f, 1, 0.0f},
    };
    for (const Row& r : rows) {
        // Starting from -1 shows that the fraction is written on every row, also when no key
        // applies and the index is -1.
        float f = -1.0f;
        EXPECT_EQ(VeskGameData::CalcObjTimeSetDataIndex(r.t, 3, keys, &f), r.index) << r.t;
        EXPECT_NEAR(f, r.fraction, 1e-5f) << r.t;
    }
    // Blend on the key before the loop run lands on the fraction inside it.
    const VeskObj3DTimeData blended[] = {{0, true, false}, {1000, true, true}, {2000, true, true}};
    float f = 0.0f;
    // 2500 wraps to 1500, which is half way from 1000 to 2000.
    EXPECT_EQ(VeskGameData::CalcObjTimeSetDataIndex(2500.0f, 3, blended, &f), 1);
    EXPECT_NEAR(f, 0.5f, 1e-5f);
    EXPECT_EQ(VeskGameData::CalcObjTimeSetDataIndex(10.0f, 0, keys, &f), -1);
}

TEST(RouteTrack, ARouteChangeKeepsTheDurationAndTurnsTheAxes) {
    ChartDesc s = minimalChart(120);
    s.routeSpeed = 2.0f;
    s.wayPoints = {point(0, 0, 0, 0), point(4000, 0, 0, 1), point(8000, 0, 0, 2)};
    VeskGameData chart;
    ASSERT_TRUE(game_test::loadChart(chart, s));
    // Two legs of 5 units each, since (3, 4) has length 5, give the total of 10.
    const vector3 pts[] = {vector3(0, 0, 0), vector3(3, 4, 0), vector3(3, 4, 5)};
    ASSERT_EQ(chart.SetRootChange(pts, 3), 1);
    ASSERT_EQ(chart.m_wayPoints.size(), 3u);
    // 8000 ms at 500 ms a beat and 2 units a beat: 32 units over a length of 10.
    const float scale = 3.2f;
    // Input (x, y, z) ends up as (x, z, -y) times the scale, so (3, 4, 0) becomes (9.6, 0, -12.8).
    expectNear(chart.m_wayPoints[1].position, vector3(3 * scale, 0, -4 * scale), "turned");
    expectNear(chart.m_wayPoints[2].position, vector3(3 * scale, 5 * scale, -4 * scale), "turned");
    EXPECT_EQ(chart.m_wayPoints[1].time, 4000);
    EXPECT_EQ(chart.m_wayPoints[2].time, 8000);
    EXPECT_NEAR(chart.m_totalRouteLength, 32.0f, 1e-3f);

    // Nothing to scale: the chart's route stays.
    const vector3 same[] = {vector3(1, 1, 1), vector3(1, 1, 1)};
    // Points that coincide have no length to scale by, and one point or a null pointer is no
    // route. Each call returns 0 and leaves the route of the successful change in place.
    EXPECT_EQ(chart.SetRootChange(same, 2), 0);
    EXPECT_EQ(chart.SetRootChange(pts, 1), 0);
    EXPECT_EQ(chart.SetRootChange(nullptr, 3), 0);
    EXPECT_EQ(chart.m_wayPoints[2].time, 8000);
}

TEST(ChartBuild, SplitArraysOfLongMarks) {
    ChartDesc s = minimalChart(60);  // 1000 ms a beat on a route of 1 unit a second
    VeskMarkData hold = rawMark(1000, 3);
    // The length is in beats, so 1.1 means 1100 ms and, at this route speed, 1.1 units.
    hold.longLength = 1.1f;
    VeskMarkData scratch = rawMark(3000, 4);
    scratch.longLength = 0.35f;
    VeskMarkData slide = rawMark(5000, 10);
    slide.longLength = 0.5f;
    VeskMarkData dual = rawMark(6000, 15);
    dual.longLength = 0.5f;
    VeskMarkData beat = rawMark(7000, 5);
    beat.longLength = 0.9f;
    s.marks = {hold, scratch, slide, dual, beat, rawMark(9000, 1)};
    VeskGameData chart;
    ASSERT_TRUE(loadAndBuild(chart, s));
    // Without assets the build still succeeds and fills the split arrays.
    ASSERT_EQ(chart.Build(nullptr), 1);
    const std::vector<VeskMarkData>& m = chart.m_main.marks;
    ASSERT_EQ(m[0].splitCount(), 7);  // 0, 0.2 ... 1.0 and the end 1.1 along the hold
    // The mark starts at 1000 ms, which is z = 1, so the point 1.0 along it lies at z = 2.
    EXPECT_NEAR(m[0].split[5].z, 2.0f, 1e-4f);
    EXPECT_NEAR(m[0].split[6].z, 2.1f, 1e-4f);
    EXPECT_NEAR(m[0].split[6].time, 2100.0f, 1e-2f);
    ASSERT_EQ(m[1].splitCount(), 4);  // 0, 0.15, 0.3, end 0.35
    ASSERT_EQ(m[1].splitExtra[0].size(), 4u);
    // Zig-zag: 0.2 across the route, the axis turned 45 degrees per point.
    for (int i = 0; i < 4; ++i) {
        vector3 d = m[1].splitExtra[0][i];
        // Subtracting the route point leaves only the sideways offset, which can then be measured
        // on its own.
        d.Sub(vector3(m[1].split[i].x, m[1].split[i].y, m[1].split[i].z));
        EXPECT_NEAR(d.Length(), 0.2f, 1e-5f);
        EXPECT_NEAR(d.z, 0.0f, 1e-5f);  // across the route direction (+z)
        vector3 e = m[1].splitExtra[1][i];
        e.Sub(vector3(m[1].split[i].x, m[1].split[i].y, m[1].split[i].z));
        expectNear(e, d.Mul(-1.0f), "opposite side");
    }
    vector3 d0 = m[1].splitExtra[0][0];
    d0.Sub(vector3(m[1].split[0].x, m[1].split[0].y, m[1].split[0].z));
    vector3 d1 = m[1].splitExtra[0][1];
    d1.Sub(vector3(m[1].split[1].x, m[1].split[1].y, m[1].split[1].z));
    // Both offsets are 0.2 long, so dividing by 0.2 * 0.2 = 0.04 turns the dot product into the
    // cosine of 45 degrees.
    EXPECT_NEAR(d0.Dot(d1) / 0.04f, std::sqrt(0.5f), 1e-4f);
    ASSERT_EQ(m[2].splitCount(), 4);
    ASSERT_EQ(m[2].splitExtra[0].size(), 8u);  // every point twice
    // Split point i sits at entries 2 * i and 2 * i + 1, so 4 and 5 both belong to point 2.
    EXPECT_EQ(m[2].splitExtra[0][4].z, m[2].split[2].z);
    EXPECT_EQ(m[2].splitExtra[0][5].z, m[2].split[2].z);
    ASSERT_EQ(m[3].splitExtra[0].size(), 8u);
    ASSERT_EQ(m[3].splitExtra[1].size(), 8u);
    ASSERT_EQ(m[3].splitExtra[2].size(), 4u);
    expectNear(m[3].splitExtra[2][3], vector3(0, 0, 1), "last direction from the previous segment");
    EXPECT_EQ(m[4].splitCount(), 4);  // step 0.4: 0, 0.4, 0.8, end 0.9
    EXPECT_EQ(m[5].splitCount(), 0);
}

TEST(ChartBuild, BindsTexturesModelsAndObjectsThroughTheAssets) {
    ChartDesc s = vesk::content::sampleChart(8);
    s.models = {"tower", "gone"};
    s.objects[1].modelIndex = 1;
    s.objects[1].sceneIndex = 5;
    VeskGameData chart;
    ASSERT_TRUE(loadAndBuild(chart, s));
    Assets assets;
    assets.big = true;
    // The fake matches complete file names, so the extension that the build adds to the model name
    // is needed.
    assets.missing = {"gone.vkmo"};
    // A missing model does not fail the build. It only leaves that model unloaded and the objects
    // using it unbound.
    ASSERT_EQ(chart.Build(&assets), 1);
    const std::vector<std::string> want = {"bg/sky_big.png", "bg/city_big.png", "tower.vkmo",
                                           "tower_spin.vksc"};
    EXPECT_EQ(assets.loaded, want);
    EXPECT_TRUE(chart.m_models[0].loaded);
    EXPECT_FALSE(chart.m_models[1].loaded);
    EXPECT_EQ(assets.bound[0], std::make_pair(0, 0));
    EXPECT_EQ(assets.bound[1], std::make_pair(-1, -1));  // model missing, scene out of range
    EXPECT_EQ(VeskGameData::BGTextureFileName("sky", false), "bg/sky.png");
    chart.Release();
    EXPECT_EQ(assets.releases, 1);
    // A second release does not reach the assets again, so the count stays at 1.
    chart.Release();
    EXPECT_EQ(assets.releases, 1);
}

TEST(ChartBuild, RefusesALongMarkThatWouldNeedTooManyRoutePoints) {
    ChartDesc s = minimalChart(60);
    s.wayPoints[1].position = vector3(0.0f, 0.0f, 1.0e6f);  // 100 units a ms
    VeskMarkData hold = rawMark(0, 3);
    hold.longLength = 1.0f;
    s.marks = {hold};
    VeskGameData chart;
    ASSERT_TRUE(loadAndBuild(chart, s));
    // The hold lasts 1000 ms and so covers 100,000 units, which at a step of 0.2 would be about
    // 500,000 points. Loading accepts the chart; the build refuses it and gives a reason.
    EXPECT_EQ(chart.Build(nullptr), 0);
    EXPECT_NE(chart.refusalReason(), nullptr);
}
