/*
 * Drives a gauge and a rating calculation through tables of inputs and expected results. Gauge
 * tests set up a gauge, start a pass, feed it judgement ranks and read its public fields directly,
 * so state carries from step to step within a case. The rating tests call stateless functions that
 * turn a score into a band code plus a continuous rate, and that pick the better of two codes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/VeskGliskGauge.h"
#include "game/VeskRating.h"

namespace {

VeskGliskGauge gaugeAt(int difficulty, float value, float gain = 100.0f, int revive = 0) {
    VeskGliskSetup s;
    s.difficulty = difficulty;
    s.baseStart = value;
    s.baseGain = gain;
    s.revivePercent = revive;
    VeskGliskGauge g;
    g.Setup(s);
    // Setup adds a bonus at difficulties 3 to 5, so the start is overwritten to make the gauge
    // begin at exactly the given value. BeginPass must come afterwards, because it loads the gauge
    // from m_start.
    g.m_start = value;  // without the AC start bonus
    g.BeginPass();
    return g;
}

}  // namespace

TEST(GliskGauge, StepsByZoneRankAndGain) {
    struct Row {
        const char* name;
        int difficulty;
        float start;
        float gain;
        std::vector<int> ranks;  // applied in turn with unit 1
        // One expected gauge value per entry in ranks; the loop indexes both by the same i, so
        // their lengths must match.
        std::vector<float> after;
    };
    // The zone is taken from the gauge before each step: at 69.9 rank 4 adds 2.0, then at 71.9 it
    // adds only 1.5. Gain 150 turns the +3 of zone 2 into +4.5, while the following miss still
    // costs 1.
    const Row rows[] = {
        {"zone 1 then zone 0", 1, 69.9f, 100.0f, {4, 4}, {71.9f, 73.4f}},
        {"zone 2", 1, 10.0f, 100.0f, {3, 2, 1}, {12.0f, 12.5f, 11.5f}},
        {"clamped to the maximum", 0, 99.0f, 100.0f, {4}, {100.0f}},
        {"clamped to zero", 2, 0.5f, 100.0f, {1, 1}, {0.0f, 0.0f}},
        {"gain on positive steps only", 1, 10.0f, 150.0f, {4, 1}, {14.5f, 13.5f}},
        {"rank 0 changes nothing", 5, 80.0f, 100.0f, {0}, {80.0f}},
        {"AC hard misses", 5, 80.0f, 100.0f, {1, 1, 1}, {65.0f, 55.0f, 45.0f}},
        {"AC normal zone 1", 4, 60.0f, 100.0f, {2, 3, 4}, {60.2f, 61.2f, 62.7f}},
        {"hold unit", 3, 40.0f, 100.0f, {5, 5}, {40.1f, 40.2f}},
    };
    for (const Row& r : rows) {
        VeskGliskGauge g = gaugeAt(r.difficulty, r.start, r.gain);
        for (size_t i = 0; i < r.ranks.size(); ++i) {
            g.AddGlisk(1.0f, r.ranks[i], 1);
            EXPECT_NEAR(g.m_gauge, r.after[i], 1e-4f) << r.name << " step " << i;
        }
    }
    VeskGliskGauge g = gaugeAt(1, 10.0f);
    g.AddGlisk(0.5f, 4, 3);  // zone 2: 3 x 1.5
    EXPECT_NEAR(g.m_gauge, 14.5f, 1e-4f);
    g.AddGlisk(1.0f, 9, 1);  // outside the table: nothing
    EXPECT_NEAR(g.m_gauge, 14.5f, 1e-4f);
    g.AddGlisk(1.0f, 5, 2000000000);  // stops once at the maximum
    EXPECT_EQ(g.m_gauge, 100.0f);
}

TEST(GliskGauge, ReviveOncePerPass) {
    VeskGliskGauge g = gaugeAt(2, 0.5f, 100.0f, 30);
    g.AddGlisk(1.0f, 1, 1);
    EXPECT_FLOAT_EQ(g.m_gauge, 30.0f);
    EXPECT_TRUE(g.m_reviveUsed);
    // The revive is already spent, so twenty more misses drain the 30 and leave the gauge at zero.
    g.AddGlisk(1.0f, 1, 20);
    EXPECT_FLOAT_EQ(g.m_gauge, 0.0f);
    g.BeginPass();
    EXPECT_FLOAT_EQ(g.m_gauge, 0.5f);
    g.AddGlisk(1.0f, 1, 1);
    EXPECT_FLOAT_EQ(g.m_gauge, 30.0f);  // available again on the next pass
    VeskGliskGauge none = gaugeAt(2, 0.5f);
    none.AddGlisk(1.0f, 1, 1);
    EXPECT_FLOAT_EQ(none.m_gauge, 0.0f);
}

TEST(GliskGauge, SetupFromTheAvatarItemsAndDifficulty) {
    struct Row {
        int difficulty;
        bool skills;
        float maximum, start, border, gain;
    };
    // Difficulties 3, 4 and 5 add 30, 20 and 10 to the start. A start skill replaces the base 20,
    // but the item's 5 is still added, giving 45.
    const Row rows[] = {{1, false, 100, 20 + 5, 70, 100},
                        {3, false, 100, 20 + 5 + 30, 70, 100},
                        {4, false, 100, 45, 70, 100},
                        {5, false, 100, 35, 70, 100},
                        {1, true, 120, 40 + 5, 56, 150}};
    for (const Row& r : rows) {
        VeskGliskSetup s;
        s.difficulty = r.difficulty;
        s.baseMaximum = 100.0f;
        s.baseStart = 20.0f;
        s.baseBorder = 70;
        s.baseGain = 100.0f;
        s.startItem = 5.0f;
        if (r.skills) {
            s.hasStartSkill = s.hasMaximumSkill = s.hasBorderSkill = s.hasGainSkill = true;
            s.startSkill = 40.0f;
            s.maximumSkill = 120.0f;
            s.borderSkillPercent = 81;  // 70 x 81 / 100 = 56.7, whole units
            s.gainSkill = 150.0f;
        }
        VeskGliskGauge g;
        g.Setup(s);
        EXPECT_EQ(g.m_maximum, r.maximum);
        EXPECT_EQ(g.m_start, r.start) << r.difficulty;
        EXPECT_EQ(g.m_gauge, r.start);
        EXPECT_EQ(g.m_displayed, r.start);
        EXPECT_EQ(g.m_border, r.border);
        EXPECT_EQ(g.m_gain, r.gain);
    }
    VeskGliskGauge g = gaugeAt(1, 70.0f);
    EXPECT_TRUE(g.IsCleared());
    g.m_gauge = 69.99f;
    EXPECT_FALSE(g.IsCleared());
}

TEST(GliskGauge, DisplayedGaugeEasesAndSnaps) {
    VeskGliskGauge g = gaugeAt(1, 0.0f);
    g.m_gauge = 30.0f;
    g.ExecGlisk();
    // Each call moves a fifteenth of the remaining distance: 30 / 15 = 2, then 28 / 15.
    EXPECT_FLOAT_EQ(g.m_displayed, 2.0f);
    g.ExecGlisk();
    EXPECT_FLOAT_EQ(g.m_displayed, 2.0f + 28.0f / 15.0f);
    int frames = 2;
    // The frame limit ends the loop even if the displayed value never reaches the target.
    while (g.m_displayed != g.m_gauge && frames < 1000) {
        const float before = g.m_displayed;
        g.ExecGlisk();
        ++frames;
        if (g.m_displayed != g.m_gauge) {
            // A frame that did not snap must have had a step above 0.01, which means more than
            // 0.15 still to go.
            EXPECT_GT((g.m_gauge - before) / 15.0f, 0.01f);
        }
    }
    EXPECT_EQ(g.m_displayed, 30.0f);
    EXPECT_LT(frames, 200);
    g.m_gauge = 29.9f;  // a step of 0.0067: snaps at once
    g.ExecGlisk();
    EXPECT_EQ(g.m_displayed, 29.9f);
}

TEST(Rating, BandsReferenceAndHighWithTheContinuousRate) {
    struct Row {
        int score, reference, maximum;
        bool ac;
        int code;
        float rate;  // < 0: unchecked
    };
    // With reference 500000 and maximum 520000, the bands start at 350000 (70% of the reference),
    // 500000 and 516000 (80% of the way to the maximum). The rate is linear between them: 508000
    // is halfway from 600 to 700, so 650. AC rows use fixed scores and pass zeros for both limits.
    const Row rows[] = {
        {349999, 500000, 520000, false, 1, -1.0f},
        {350000, 500000, 520000, false, 0, 500.0f},
        {500000, 500000, 520000, false, 256, 600.0f},
        {516000, 500000, 520000, false, 512, 700.0f},
        {520000, 500000, 520000, false, 512, 800.0f},
        {508000, 500000, 520000, false, 256, 650.0f},
        {0, 500000, 520000, false, 5, 0.0f},
        {175000, 500000, 520000, false, 1, 400.0f},
        {500000, 500000, 500000, false, 512, 800.0f},  // reference = maximum
        {949999, 0, 0, true, 0, -1.0f},
        {950000, 0, 0, true, 256, 600.0f},
        {990000, 0, 0, true, 512, 700.0f},
        {1000000, 0, 0, true, 512, 800.0f},
        {899999, 0, 0, true, 1, -1.0f},
        {200000, 0, 0, true, 5, -1.0f},
    };
    for (const Row& r : rows) {
        // Starts out of range, so the bounds checks below fail if CalcRating leaves the rate
        // unwritten.
        float rate = -99.0f;
        EXPECT_EQ(VeskRating::CalcRating(r.score, r.reference, r.maximum, r.ac, &rate), r.code) << r.score;
        if (r.rate >= 0.0f) {
            EXPECT_NEAR(rate, r.rate, 1e-2f) << r.score;
        }
        EXPECT_GE(rate, 0.0f);
        EXPECT_LE(rate, 800.0f);
    }
    EXPECT_EQ(VeskRating::CalcRating(500000, 500000, 520000, false, nullptr), 256);
}

TEST(Rating, TheHigherOfTwoRatings) {
    // Codes do not sort numerically: 512 beats 256, which beats the small codes, yet among those
    // the lower one wins, as 0 does over 5. A plain maximum or minimum would fail some rows.
    const int rows[][3] = {{6, 3, 3}, {3, 256, 256}, {256, 512, 512}, {512, 256, 512},
                           {2, 2, 2}, {0, 5, 0},     {5, 6, 5},       {512, 512, 512}};
    for (const auto& r : rows)
        EXPECT_EQ(VeskRating::ChooseTheHigherRate(r[0], r[1]), r[2]) << r[0] << "," << r[1];
}
