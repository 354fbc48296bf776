// The geometry of the play loop's effects, as values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/MarkInfo.h"
#include "game/VeskPlayEffects.h"

namespace {

using namespace VeskPlayEffects;

bool finite(const vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Point i gets the time 1000 + 100 * i, so four points run from 1000 to 1300 ms and interval i
// covers 1000 + 100 * i up to the next hundred.
VeskMarkData splitMark(std::vector<vector3> points) {
    VeskMarkData m;
    for (size_t i = 0; i < points.size(); ++i) {
        VeskRouteSplit s;
        s.x = points[i].x;
        s.y = points[i].y;
        s.z = points[i].z;
        s.time = 1000.0f + 100.0f * static_cast<float>(i);
        m.split.push_back(s);
    }
    return m;
}

TEST(PlayEffects, TheSplitIntervalStaysInsideTheSplitAndNeedsTwoPoints) {
    // Four points make three intervals, 0 to 2. Times outside the split clamp to the nearest
    // interval: 500 gives 0 and 9000 gives 2, so i + 1 stays a valid point index.
    const VeskMarkData m = splitMark({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}});
    struct Row {
        float t;
        int i;
    } rows[] = {{500.0f, 0}, {1000.0f, 0}, {1050.0f, 0}, {1150.0f, 1}, {1250.0f, 2}, {9000.0f, 2}};
    for (const Row& r : rows) EXPECT_EQ(splitInterval(m, r.t), r.i) << r.t;
    // A lone point has no interval, and -1 tells a caller not to index the split.
    EXPECT_EQ(splitInterval(splitMark({{0, 0, 0}}), 1000.0f), -1);
    EXPECT_EQ(splitInterval(splitMark({}), 1000.0f), -1);
}

// Each direction for a set of route directions, degenerate ones among them:
// finite everywhere and of the length the effect asks for.
TEST(PlayEffects, DirectionsHaveTheirLengthsAndNoNaNOnDegenerateRoutes) {
    const vector3 routes[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0.6f, 0, -0.8f}, {0, 0, 0}};
    for (const vector3& r : routes) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << "," << r.z);
        // The last route is the zero vector, which has no direction to normalize. The lengths that
        // depend on the route are then expected to be 0 or are not checked.
        const bool zero = r.Length() == 0.0f;
        const vector3 hold = holdDirection(r);
        EXPECT_NEAR(hold.Length(), zero ? 0.0f : 4.0f, 1e-4f);
        // A length of 4 with a dot product of -4 against a unit route means the hold effect points
        // straight back along the route.
        EXPECT_NEAR(hold.Dot(r), zero ? 0.0f : -4.0f, 1e-4f);
        for (int i = 0; i < 8; ++i) {
            const vector3 s = scratchDirection(r, i);
            ASSERT_TRUE(finite(s));
            if (!zero) {
                // A sideways 4 at right angles to the route, less 4 along it.
                EXPECT_NEAR(s.Dot(r), -4.0f, 1e-3f);
                EXPECT_NEAR(s.Length(), 4.0f * std::sqrt(2.0f), 1e-3f);
            }
        }
        // Unlike the hold direction, the offset and its direction keep their lengths of 0.5 and 1
        // even on the zero route, so a fallback axis has to be used there.
        for (float side : {1.0f, -1.0f}) {
            const vector3 o = beatOffset(r, side, 300, 400);
            EXPECT_NEAR(o.Length(), 0.5f, 1e-4f);
            const vector3 d = beatDirection(o, r);
            ASSERT_TRUE(finite(d));
            EXPECT_NEAR(d.Length(), 1.0f, 1e-4f);
        }
        vector3 now(1.0f, 2.0f, 3.0f);
        // The difference before - now equals r, so the zero route makes both points coincide, and
        // the particle must still get a direction of length 2.5.
        vector3 before(now.x + r.x, now.y + r.y, now.z + r.z);
        for (int r100 : {0, 50, 99}) {
            const vector3 p = routeParticleDirection(before, now, r100, 137.0f, 2.5f);
            ASSERT_TRUE(finite(p));
            EXPECT_NEAR(p.Length(), 2.5f, 1e-4f);
        }
    }
    // The Scratch's sideways part turns 45 degrees per interval about the route.
    const vector3 z(0, 0, 1);
    const vector3 a = scratchDirection(z, 0);
    // Two intervals on is a turn of 90 degrees, so the sideways parts are perpendicular. The dot
    // product leaves z out because both vectors hold the same -4 along the route there.
    const vector3 b = scratchDirection(z, 2);
    EXPECT_NEAR(a.x * b.x + a.y * b.y, 0.0f, 1e-3f);
    // Coincident split points give a zero route direction, not NaN.
    const VeskMarkData still = splitMark({{1, 1, 1}, {1, 1, 1}});
    EXPECT_TRUE(finite(splitDirection(still, 0)));
    EXPECT_EQ(splitDirection(still, 0).Length(), 0.0f);
}

// The offset grows to 128 over a quarter of the beat and then stays. With a beat of 500 the slide
// takes 125 ms, so 62 ms gives 128 * 62 / 125 = 63.488. A time before the start clamps to 0, and
// 90 degrees points to negative y. A beat of 0 or infinity gives the full 128 at once; for
// infinity a plain division would give 0 instead.
TEST(PlayEffects, FlickSparkOffsetSlidesOutOverAQuarterBeat) {
    struct Row {
        float angle;
        int since;
        float beat;
        float x;
        float y;
    } rows[] = {
        {0.0f, 0, 500.0f, 0.0f, 0.0f},      {0.0f, 62, 500.0f, 63.488f, 0.0f},
        {0.0f, 300, 500.0f, 128.0f, 0.0f},  {90.0f, 125, 500.0f, 0.0f, -128.0f},
        {180.0f, -20, 500.0f, 0.0f, 0.0f},  {0.0f, 10, 0.0f, 128.0f, 0.0f},
        {0.0f, 10, INFINITY, 128.0f, 0.0f},
    };
    for (const Row& r : rows) {
        const vector3 v = flickSparkOffset(r.angle, 1000 + r.since, 1000, r.beat);
        EXPECT_NEAR(v.x, r.x, 1e-2f) << r.angle << " " << r.since << " " << r.beat;
        EXPECT_NEAR(v.y, r.y, 1e-2f) << r.angle << " " << r.since << " " << r.beat;
    }
}

TEST(PlayEffects, WhichMarksQualify) {
    VeskMarkData hold;
    hold.kind = kMarkHold;
    hold.earlyBound = 900.0f;
    hold.lateBound = 2000.0f;
    hold.extendedExtraEnd = 2100.0f;
    MarkInfo held;
    held.mark = &hold;
    held.pressTime = 950;
    // Held since 950 and not yet judged, the mark is active at 1500. The late bound itself is
    // already outside, as the next check at exactly 2000 shows.
    EXPECT_TRUE(holdEffectActive(held, 1500));
    EXPECT_FALSE(holdEffectActive(held, 2000));  // past the late bound
    MarkInfo judged = held;
    judged.judgeTime = 1400;
    judged.rank = 4;
    EXPECT_FALSE(holdEffectActive(judged, 1500));
    MarkInfo unpressed = held;
    unpressed.pressTime = -1;
    EXPECT_FALSE(holdEffectActive(unpressed, 1500));
    VeskMarkData adlib = hold;
    adlib.arrange = 1;
    VeskMarkData noEffect = hold;
    noEffect.display6 = -1;
    VeskMarkData tap = hold;
    tap.kind = kMarkTap;
    // Each variant differs from the active Hold in one field, so a failure points at that field.
    // The copied info still refers to the original mark until its pointer is replaced.
    for (VeskMarkData* m : {&adlib, &noEffect, &tap}) {
        MarkInfo i = held;
        i.mark = m;
        EXPECT_FALSE(holdEffectActive(i, 1500)) << m->kind << " " << m->arrange;
    }

    VeskMarkData flick;
    flick.kind = kMarkFlick;
    flick.appearFrame = 10;
    flick.disappearFrame = 200;
    MarkInfo f;
    f.mark = &flick;
    f.judgeTime = 1000;
    struct Row {
        unsigned rank;
        int frame;
        int displayTime;
        bool sparks;
    } rows[] = {
        {2, 60, 1100, true},     {4 | kRankTouched, 60, 1249, true},
        {4, 60, 1250, false},    {1, 60, 1100, false},
        {0x11, 60, 1100, false}, {3, 201, 1100, false},
        {3, 9, 1100, false},
    };
    // The sparks last half a beat from the judge time of 1000: 1249 is inside and 1250 is not. The
    // slide is over after a quarter beat, so they rest at full distance for the remainder. Frames
    // 9 and 201 fall just outside the visible range of 10 to 200.
    for (const Row& r : rows) {
        f.rank = r.rank;
        EXPECT_EQ(flickSparkActive(f, r.frame, r.displayTime, 500.0f), r.sparks)
            << r.rank << " " << r.frame << " " << r.displayTime;
    }
}

TEST(PlayEffects, TheHoldScanStepsBackOverAdlibAndExpiredMarks) {
    std::vector<VeskMarkData> marks(4);
    std::vector<MarkInfo> infos(4);
    // Both vectors have their final size before the loop, so the mark pointers stay valid.
    for (size_t i = 0; i < marks.size(); ++i) {
        marks[i].extendedExtraEnd = 5000.0f;
        infos[i].mark = &marks[i];
    }
    marks[2].arrange = 1;
    marks[1].extendedExtraEnd = 100.0f;
    EXPECT_EQ(holdScanStart(infos, 3, 1000), 3);
    // Mark 2 is adlib and mark 1 ended at 100, before 1000, so the scan steps back to 0. Mark 3
    // qualifies itself and needs no step.
    EXPECT_EQ(holdScanStart(infos, 2, 1000), 0);
    EXPECT_EQ(holdScanStart(infos, 0, 1000), 0);
    // An index outside the list, below or above, gives -1 instead of being clamped.
    EXPECT_EQ(holdScanStart(infos, -1, 1000), -1);
    EXPECT_EQ(holdScanStart(infos, 4, 1000), -1);
}

}  // namespace
