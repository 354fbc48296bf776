/*
 * Runs the flow item pool frame by frame against a placement with fixed answers, so that emission
 * times, positions and fades can be worked out by hand. ExecFlowItem ties the parts together: it
 * takes the route speed from the placement, emits items for the keys that are due, moves the
 * active ones and returns expired ones to the free list. Time has to advance by one frame per call
 * for the expected positions to hold. The last test covers the real screen-to-world mapping, which
 * the fixed placement bypasses.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/VeskFlowItems.h"

namespace {

constexpr float kFrame = VeskFlowItems::kFrameMs;

// A flat placement: the world point under (x, y) is (x, y, 0); route speed 2 per frame.
class FlatPlacement : public VeskFlowPlacement {
  public:
    // Keeps the requested time so that a test can check which moment the pool asked about.
    float prepare(float t) override {
        prepared = t;
        return 2.0f;
    }
    vector3 worldUnder(float x, float y) const override { return vector3(x, y, 0.0f); }
    // A repeatable sequence in place of chance: 37 % n, then 74 % n, and so on. For n of 0 or less
    // it returns 0 and does not advance.
    int random(int n) override { return n > 0 ? (next++ * 37) % n : 0; }
    float prepared = -1.0f;
    int next = 1;
};

// Interval and life are in beats, not milliseconds; ExecFlowItem is given the beat length to
// convert them.
VeskBGEffectData key(int kind, float interval, float life, int spacing, int time = 0) {
    VeskBGEffectData k;
    k.time = time;
    k.emissionKind = kind;
    k.effectId = 4;
    k.interval = interval;
    k.life = life;
    k.spacing = spacing;
    k.velocity = vector3(0.0f, 0.0f, 1.0f);
    return k;
}

}  // namespace

TEST(FlowItems, EmitOnIntervalCrossingsAndEveryFrameForShortIntervals) {
    // A key emits when a multiple of its interval falls within the last frame, about 16.7 ms: 510
    // is 10 past 500 and emits, 520 is 20 past and does not. Intervals of one frame or less,
    // negative ones included, emit every time.
    struct Case {
        float since;
        float interval;
        bool emits;
    } cases[] = {
        {0.0f, 500.0f, true},   {10.0f, 500.0f, true},   {30.0f, 500.0f, false}, {500.0f, 500.0f, true},
        {510.0f, 500.0f, true}, {520.0f, 500.0f, false}, {-5.0f, 500.0f, false}, {123.0f, kFrame, true},
        {123.0f, 0.0f, true},   {123.0f, -40.0f, true},  {1e6f, 0.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VeskFlowItems::emitsAt(c.since, c.interval), c.emits) << c.since << " / " << c.interval;

    // Over a run of frames: one emission per interval, and zero emits every frame.
    for (float beats : {1.0f, 0.0f}) {
        int n = 0;
        for (int f = 0; f < 60; ++f)
            n += VeskFlowItems::emitsAt(static_cast<float>(f) * kFrame, beats * 500.0f);
        // Sixty frames cover 0 to about 983 ms, so a 500 ms interval is met twice, at 0 and at
        // 500.
        EXPECT_EQ(n, beats > 0.0f ? 2 : 60);
    }
}

TEST(FlowItems, EmissionShapesAndTheirBadSpacings) {
    FlatPlacement place;
    std::vector<vector2> pts;
    // Kind 3 places eight points on a ring about the screen's centre, with the spacing as its
    // radius.
    VeskFlowItems::emissionPoints(3, 50, 320, 480, place, pts);
    ASSERT_EQ(pts.size(), 8u);
    for (const vector2& p : pts) EXPECT_NEAR(std::hypot(p.x - 160.0f, p.y - 240.0f), 50.0f, 1e-3f);
    // pts still holds the ring, so a count of exactly 35 also shows that the list is emptied
    // first.
    VeskFlowItems::emissionPoints(2, 100, 320, 480, place, pts);
    // x from 160 - 200 to 160 + 200 (5 columns), y from 240 - 300 to 240 + 300 (7 rows).
    EXPECT_EQ(pts.size(), 35u);
    EXPECT_FLOAT_EQ(pts.front().x, -40.0f);
    EXPECT_FLOAT_EQ(pts.front().y, -60.0f);
    // A grid step of 0 or less would never cross the screen, so it has to give no points.
    for (int s : {0, -3}) {
        VeskFlowItems::emissionPoints(2, s, 320, 480, place, pts);
        EXPECT_TRUE(pts.empty()) << s;
    }
    // Kind 1 is a single random point and does not need a spacing, so 0 is valid here.
    VeskFlowItems::emissionPoints(1, 0, 320, 480, place, pts);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_LT(pts[0].x, 320.0f);
    VeskFlowItems::emissionPoints(7, 10, 320, 480, place, pts);
    EXPECT_TRUE(pts.empty());
}

TEST(FlowItems, AnItemPassesItsEmissionPointAtHalfLifeFadesAndReturnsToThePool) {
    VeskFlowItems items;
    FlatPlacement place;
    const float beat = 500.0f;
    // Life of 2 beats = 1000 ms = 60 frames; velocity z 1 x route speed 2.
    const std::vector<VeskBGEffectData> keys = {key(1, 100.0f, 2.0f, 0)};
    items.ExecFlowItem(keys, 0.0f, beat, 320, 480, place);
    ASSERT_EQ(items.activeCount(), 1);
    EXPECT_EQ(items.freeCount(), VeskFlowItems::kCount - 1);
    // The placement is asked about the moment of half life, 0 + 1000 / 2 = 500 ms, when the item
    // passes its emission point.
    EXPECT_FLOAT_EQ(place.prepared, 500.0f);
    // Refers to the pool's own item, so later calls show through it. It is not read once the item
    // has expired.
    const FlowItemInfo& e = *items.active().first();
    EXPECT_FLOAT_EQ(e.velocity.z, 2.0f);
    // The item starts 30 frames of travel short of its emission point: 0 - 30 * 2 = -60.
    EXPECT_FLOAT_EQ(e.position.z, -60.0f);
    EXPECT_FLOAT_EQ(VeskFlowItems::fade(e, beat), 0.0f);

    // Starting at -5 puts the first call about 21.7 ms after the key, beyond the one-frame window,
    // so no second item appears.
    const std::vector<VeskBGEffectData> quiet = {key(1, 1e9f, 2.0f, 0, -5)};
    for (int f = 1; f <= 30; ++f)
        items.ExecFlowItem(quiet, static_cast<float>(f) * kFrame, beat, 320, 480, place);
    EXPECT_NEAR(e.position.z, e.emission.z, 1e-3f);
    EXPECT_NEAR(VeskFlowItems::fade(e, beat), 1.0f, 1e-4f);
    for (int f = 31; f <= 45; ++f)
        items.ExecFlowItem(quiet, static_cast<float>(f) * kFrame, beat, 320, 480, place);
    EXPECT_NEAR(VeskFlowItems::fade(e, beat), 0.5f, 0.01f);  // a quarter of a second left of its last beat
    // Runs one frame past the 60 of its life, so rounding in the frame times cannot keep the item
    // alive.
    for (int f = 46; f <= 61; ++f)
        items.ExecFlowItem(quiet, static_cast<float>(f) * kFrame, beat, 320, 480, place);
    EXPECT_EQ(items.activeCount(), 0);
    EXPECT_EQ(items.freeCount(), VeskFlowItems::kCount);
}

TEST(FlowItems, AFullPoolSkipsFurtherEmissions) {
    VeskFlowItems items;
    FlatPlacement place;
    // A grid of 35 points every frame with a long life: the pool runs dry in the fourth frame.
    const std::vector<VeskBGEffectData> keys = {key(2, 0.0f, 100.0f, 100)};
    for (int f = 0; f < 6; ++f)
        items.ExecFlowItem(keys, static_cast<float>(f) * kFrame, 500.0f, 320, 480, place);
    // A life of 100 beats is 50 seconds, so nothing expires during these six frames and the count
    // can only rise to the pool's size.
    EXPECT_EQ(items.activeCount(), VeskFlowItems::kCount);
    EXPECT_EQ(items.freeCount(), 0);
    // No life, no items.
    VeskFlowItems none;
    // This key is due at time 0, so only its life of 0 prevents the emission.
    none.ExecFlowItem({key(3, 1.0f, 0.0f, 20)}, 0.0f, 500.0f, 320, 480, place);
    EXPECT_EQ(none.activeCount(), 0);
    // Resetting returns items that are still active to the free list too.
    items.initFlowItem();
    EXPECT_EQ(items.freeCount(), VeskFlowItems::kCount);
}

TEST(FlowItems, TheWorldPointLiesUnderTheScreenPointAtTheTargetsDepth) {
    matrix44 view, projection;
    view.LookAt(vector3(3.0f, 5.0f, -20.0f), vector3(0.0f, 0.0f, 40.0f), vector3(0.0f, 1.0f, 0.0f));
    projection.Perspective(60.0f, 320.0f / 480.0f, 1.0f, 1000.0f);
    matrix44 viewport;
    viewport.ViewPort(0.0f, 0.0f, 320.0f, 480.0f);
    const vector3 target(0.0f, 0.0f, 40.0f);
    vector4 tc(target.x, target.y, target.z, 1.0f);
    tc.Mul(view);
    tc.Mul(projection);
    // The depth after the perspective divide, which each point found below must share.
    const float depth = tc.z / tc.w;
    for (const vector2& s : {vector2(160.0f, 240.0f), vector2(0.0f, 0.0f), vector2(300.0f, 37.0f)}) {
        const vector3 w =
            VeskFlowItems::worldUnderScreenPoint(s.x, s.y, target, view, projection, 320.0f, 480.0f);
        // Projects the result forward again, so the inverse mapping is checked without repeating
        // its own steps.
        vector4 p(w.x, w.y, w.z, 1.0f);
        p.Mul(view);
        p.Mul(projection);
        // The divide by w has to come before the viewport matrix, which expects normalised
        // coordinates.
        vector4 screen(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f);
        EXPECT_NEAR(screen.z, depth, 1e-4f);
        screen.Mul(viewport);
        EXPECT_NEAR(screen.x, s.x, 0.05f);
        EXPECT_NEAR(screen.y, s.y, 0.05f);
    }
}
