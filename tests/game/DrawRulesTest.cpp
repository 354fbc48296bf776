#include <gtest/gtest.h>

#include <cmath>

#include "game/VeskDrawRules.h"

using namespace VeskDrawRules;

TEST(DrawRules, MarkerAlphaRampsOverHalfBeatsAtBothEnds) {
    // Appears at 1000, disappears at 3000, beat 500: ramps over 250 ms.
    struct Row {
        float t, alpha;
    } rows[] = {{900, 0.0f},  {1000, 0.0f}, {1125, 0.5f}, {1250, 1.0f}, {2000, 1.0f},
                {2750, 1.0f}, {2875, 0.5f}, {3000, 0.0f}, {3100, 0.0f}};
    for (const Row& r : rows) EXPECT_FLOAT_EQ(calcMarkerAlpha(r.t, 1000, 3000, 500), r.alpha) << r.t;
    // Without a beat there are no ramps, and never a NaN.
    EXPECT_EQ(calcMarkerAlpha(999, 1000, 3000, 0.0f), 0.0f);
    EXPECT_EQ(calcMarkerAlpha(1000, 1000, 3000, 0.0f), 1.0f);
}

TEST(DrawRules, ItemsDecideWhenAMarkShows) {
    struct Row {
        bool vanish, late;
        float time;
        bool shown;
    } rows[] = {
        {false, false, 5000, true}, {false, false, 100, true},
        {false, true, 1500, true},  {false, true, 1501, false},  // item 10: from 500 ms before
        {true, false, 1200, true},  {true, false, 1199, false},  // item 9: until 200 ms before
        {true, true, 1300, false},                               // item 11: never
    };
    for (const Row& r : rows)
        EXPECT_EQ(checkMarkerDispSpEffect(1000, r.time, r.vanish, r.late), r.shown)
            << r.vanish << r.late << r.time;
}

TEST(DrawRules, GlideRunsFromItsStartFrameToItsLandingFrame) {
    GlideInput in;
    in.fadeIn = true;
    in.appearFrame = 10;
    in.time = 1000;  // frame 100 at 10 ms frames
    in.fadeInStart = 1.0f;
    in.fadeInEnd = 2.0f;
    in.beat = 100.0f;
    in.frameMs = 10.0f;
    // g0 = 10 + 10 = 20, g1 = 100 - 20 = 80.
    struct Row {
        float frame, g;
    } rows[] = {{0, 0.0f}, {20, 0.0f}, {50, 0.5f}, {80, 1.0f}, {200, 1.0f}};
    for (const Row& r : rows) EXPECT_FLOAT_EQ(glideProgress(in, r.frame), r.g) << r.frame;
    in.fadeIn = false;
    EXPECT_FLOAT_EQ(glideProgress(in, 0), 1.0f);
    // A glide whose start and end meet jumps, never divides by zero.
    in.fadeIn = true;
    in.fadeInEnd = 8.0f;
    EXPECT_FLOAT_EQ(glideProgress(in, 25), 1.0f);
}

TEST(DrawRules, GlideOffsetLandsOnTheRouteWithOrWithoutCurve) {
    EXPECT_FLOAT_EQ(glideOffsetFactor(0.0f, 0, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(glideOffsetFactor(0.25f, 0, 0.0f), 0.75f);
    EXPECT_FLOAT_EQ(glideOffsetFactor(1.0f, 0, 0.0f), 0.0f);
    for (int n : {1, 2, 3}) {
        for (float c : {0.5f, 1.0f, 1.5f}) {
            const float cc = c > 1.0f ? 2.0f - c : c;
            EXPECT_NEAR(glideOffsetFactor(0.0f, n, c), cc, 1e-5f) << n << " " << c;    // starts at c'
            EXPECT_NEAR(glideOffsetFactor(1.0f, n, c), 0.0f, 1e-5f) << n << " " << c;  // lands on the route
        }
    }
    // Factors outside the arcsine's domain are held to it, never NaN.
    for (float c : {3.5f, -1.5f, 100.0f}) {
        for (float g : {0.0f, 0.3f, 1.0f})
            EXPECT_TRUE(std::isfinite(glideOffsetFactor(g, 2, c))) << c << " " << g;
        EXPECT_GE(glideCurveStart(c), -1.0f);
        EXPECT_LE(glideCurveStart(c), 1.0f);
    }
}

TEST(DrawRules, FlickFliesOffOverAQuarterBeat) {
    EXPECT_FLOAT_EQ(flyOffFraction(1000, 1000, 400), 0.0f);
    EXPECT_FLOAT_EQ(flyOffFraction(1050, 1000, 400), 0.5f);
    EXPECT_FLOAT_EQ(flyOffFraction(1100, 1000, 400), 1.0f);
    EXPECT_FLOAT_EQ(flyOffFraction(1900, 1000, 400), 1.0f);
}

TEST(DrawRules, RouteWindowStartsOnWholeBeatsAndStopsAtTheReference) {
    struct Row {
        float t, beat, ahead;
        int reference, start, end;
    } rows[] = {
        {1250, 500, 4, 100000, 0, 3000},  // T0 1000, ahead 2000, back max(500, 2000)
        {5250, 500, 4, 100000, 3000, 7000},
        {5250, 500, 0, 100000, 4500, 5000},  // no look-ahead: still one beat behind
        {5250, 500, 4, 6000, 3000, 6000},    // never past the reference time
    };
    for (const Row& r : rows) {
        const RouteWindow w = routeWindow(r.t, r.beat, r.ahead, r.reference);
        EXPECT_EQ(w.start, r.start) << r.t << " " << r.ahead;
        EXPECT_EQ(w.end, r.end) << r.t << " " << r.ahead;
    }
}

TEST(DrawRules, FigureCount) {
    struct Row {
        int n, digits;
    } rows[] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {999999999, 9}, {2147483647, 10}};
    for (const Row& r : rows) EXPECT_EQ(GetFigureCnt(r.n), r.digits) << r.n;
}

TEST(DrawRules, ChainCounterPopsAndBlinksOutAfterABreak) {
    const float f = 1000.0f / 60.0f;
    struct Row {
        int chain, previous;
        float since;
        bool show;
        int value;
        float scale;
    } rows[] = {
        {1, 0, 0, false, 0, 1.0f},  // a chain of 1 shows nothing
        {2, 1, 0, true, 1, 1.5f},   // a chain of 2 shows 1, popped
        {2, 1, 250, true, 1, 1.25f},     {2, 1, 500, true, 1, 1.0f},
        {40, 39, 900, true, 39, 1.0f},   {0, 15, 0, true, 14, 1.0f},  // broken chain of 15 blinks 14
        {0, 15, 2 * f, false, 14, 1.0f}, {0, 15, 4 * f, true, 14, 1.0f},
        {0, 15, 501, false, 0, 1.0f},  // then nothing
        {0, 1, 0, false, 0, 1.0f},     // broken below 2: nothing
    };
    for (const Row& r : rows) {
        const ChainShown s = chainShown(r.chain, r.previous, r.since, f);
        EXPECT_EQ(s.show, r.show) << r.chain << " " << r.previous << " " << r.since;
        if (s.show) {
            EXPECT_EQ(s.value, r.value) << r.chain << " " << r.since;
            EXPECT_FLOAT_EQ(s.scale, r.scale) << r.chain << " " << r.since;
        }
    }
}

TEST(DrawRules, PlayFadesFromAndToBlack) {
    struct Row {
        float s, alpha;
    } rows[] = {{0.0f, 1.0f},  {0.125f, 0.5f}, {0.25f, -1.0f}, {5.0f, -1.0f},
                {9.7f, 0.25f}, {9.8f, 0.5f},   {11.0f, 1.0f}};
    for (const Row& r : rows) EXPECT_NEAR(playFadeAlpha(r.s, 10.0f), r.alpha, 1e-5f) << r.s;
}

TEST(DrawRules, HintMessageChoosesFirstPlaysThenMicrophoneOrReplayReminders) {
    struct Row {
        int t, plays;
        bool mic, replay;
        int touch, id;
        float alpha;
    } rows[] = {
        {1000, 1, false, false, -1, -1, 0.0f},   // nothing before 1 s
        {1100, 1, false, false, -1, 71, 0.5f},   // odd play count
        {3000, 2, false, false, -1, 668, 1.0f},  // even play count
        {5900, 3, false, false, -1, 71, 0.5f},
        {6000, 3, false, false, -1, -1, 0.0f},    // over after 6 s
        {3000, 4, false, false, -1, -1, 0.0f},    // not for a practised player
        {3000, 4, true, false, 2900, 669, 0.5f},  // microphone play after a touch
        {3000, 4, false, true, 1000, 670, 1.0f},  // replay
        {3000, 4, false, true, 200, 670, 1.0f},
        {3200, 4, false, true, 200, -1, 0.0f},   // 3 s after the touch
        {3000, 4, false, true, -1, -1, 0.0f},    // no touch yet
        {3000, 4, false, true, 3000, -1, 0.0f},  // the touch's own frame
    };
    for (const Row& r : rows) {
        const HintMessage m = hintMessage(r.t, r.plays, r.mic, r.replay, r.touch);
        EXPECT_EQ(m.id, r.id) << r.t << " " << r.plays << " " << r.touch;
        if (r.id >= 0) {
            EXPECT_NEAR(m.alpha, r.alpha, 1e-5f) << r.t << " " << r.touch;
        }
    }
}

TEST(DrawRules, ResultFlashFadesOutOverThirtyFrames) {
    EXPECT_EQ(resultFlashAlpha(0), 255);
    EXPECT_EQ(resultFlashAlpha(15), 127);
    EXPECT_EQ(resultFlashAlpha(29), 8);
    EXPECT_EQ(resultFlashAlpha(30), 0);
    EXPECT_EQ(resultFlashAlpha(-10), 255);
}
