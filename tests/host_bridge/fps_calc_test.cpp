/*
 * Checks the arithmetic that turns elapsed host milliseconds into due frames. Setting a rate
 * builds a table of whole-millisecond intervals. Each update adds its time to an accumulator and
 * takes intervals from the table in turn, so whatever is left over or owed carries into the next
 * call. A calculator that was never given a rate runs at 60 frames per second, which is why many
 * tests skip setFps. The per-second statistics count updates that made a frame due, not the frames
 * themselves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "engine/host/FpsCalc.h"

namespace {

std::vector<long> tableOf(const qelc::FpsCalc& calc) {
    std::vector<long> t;
    for (int i = 0; i < calc.getTableLength(); ++i) t.push_back(static_cast<long>(calc.getTableEntry(i)));
    return t;
}

// 60 and 1000 share the divisor 20, so 60 / 20 = 3 intervals fill 1000 / 20 = 50 ms. The listed
// values are the differences between frame times rounded down: 16, 33, 50 give 16, 17, 17.
TEST(FpsCalcTable, IntervalsAddUpToTheCycle) {
    struct Case {
        int fps;
        std::vector<long> table;
    };
    const Case cases[] = {
        {60, {16, 17, 17}}, {30, {33, 33, 34}}, {50, {20}},
        {1000, {1}},        {1, {1000}},        {7, {142, 143, 143, 143, 143, 143, 143}},
    };
    for (const Case& c : cases) {
        qelc::FpsCalc calc;
        calc.setFps(c.fps);
        EXPECT_EQ(tableOf(calc), c.table) << "fps " << c.fps;
    }
}

TEST(FpsCalcTable, EveryRateSumsToWholeCycles) {
    for (int fps : {24, 25, 48, 90, 120, 144, 240, 999}) {
        qelc::FpsCalc calc;
        calc.setFps(fps);
        const int g = qelc::FpsCalc::calcGCD(fps, 1000);
        ASSERT_EQ(calc.getTableLength(), fps / g) << fps;
        long sum = 0;
        long lo = 1000000, hi = 0;
        for (long v : tableOf(calc)) {
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(sum, 1000 / g) << fps;
        // Rounding may spread the intervals by one millisecond at most: at 144 fps, 18 intervals
        // must fill 125 ms, so they can only be sixes and sevens.
        EXPECT_LE(hi - lo, 1) << fps;
    }
}

TEST(FpsCalcTable, SubtractionGcd) {
    EXPECT_EQ(qelc::FpsCalc::calcGCD(60, 1000), 20);
    EXPECT_EQ(qelc::FpsCalc::calcGCD(30, 1000), 10);
    EXPECT_EQ(qelc::FpsCalc::calcGCD(144, 1000), 8);
    EXPECT_EQ(qelc::FpsCalc::calcGCD(7, 1000), 1);
    EXPECT_EQ(qelc::FpsCalc::calcGCD(500, 1000), 500);
}

TEST(FpsCalcUpdate, SequencesOfElapsedTimes) {
    struct Case {
        const char* name;
        std::vector<long> elapsed;
        std::vector<int> frames;  // due frames after each update
        long accumulator;         // after the last update
    };
    // A frame falls due once the accumulator reaches half the next interval, and the whole
    // interval is then subtracted, so the accumulator may go negative: 8 ms against 16 leaves -8,
    // and the next 8 ms only bring it back to 0. The ten millisecond run passes through -6, 4, -3,
    // 7 and 0. An hour is 216000 frames, a whole number of table cycles, so the table position
    // does not shift either.
    const Case cases[] = {
        {"half an interval is enough for the first frame", {8, 8}, {1, 0}, 0},
        {"just under half is not", {7}, {0}, 7},
        {"a long stall takes whole intervals", {100}, {6}, 0},
        {"zero elapsed never makes a frame due", {0, 0, 0}, {0, 0, 0}, 0},
        {"zero elapsed with enough stored", {7, 0, 1}, {0, 0, 1}, -8},
        {"steady ten millisecond steps", {10, 10, 10, 10, 10}, {1, 0, 1, 0, 1}, 0},
        {"a clock that steps back counts as zero", {-500, 8}, {0, 1}, -8},
        {"a stall beyond an hour counts as an hour", {LONG_MAX}, {216000}, 0},
        {"and leaves the pacer in step", {7200000, 8}, {216000, 1}, -8},
    };
    for (const Case& c : cases) {
        qelc::FpsCalc calc;
        std::vector<int> frames;
        for (long e : c.elapsed) {
            calc.update(e);
            frames.push_back(calc.getFramesDue());
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(calc.getAccumulator(), c.accumulator) << c.name;
    }
}

TEST(FpsCalcUpdate, ConsumedIsTheSumOfTheIntervalsTaken) {
    qelc::FpsCalc calc;
    calc.update(100);
    EXPECT_EQ(calc.getConsumedMs(), 16 + 17 + 17 + 16 + 17 + 17);
    calc.update(8);
    EXPECT_EQ(calc.getFramesDue(), 1);
    EXPECT_EQ(calc.getConsumedMs(), 16);  // the table wrapped back to its first interval
}

TEST(FpsCalcUpdate, RandomHostFramesStayInStepWithSixtyHertz) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> dist(0, 40);
    qelc::FpsCalc calc;
    long total = 0;
    long frames = 0;
    long consumed = 0;
    for (int i = 0; i < 20000; ++i) {
        const int e = dist(rng);
        total += e;
        calc.update(e);
        frames += calc.getFramesDue();
        consumed += calc.getConsumedMs();
        // Time given must equal time consumed plus time still stored. Checking on each pass
        // catches errors that would cancel out by the end.
        ASSERT_EQ(consumed, total - calc.getAccumulator());
    }
    const long expected = total * 60 / 1000;
    EXPECT_LE(std::labs(frames - expected), 1);
}

TEST(FpsCalcStatistics, AnUpdateWithSeveralFramesCountsOnce) {
    qelc::FpsCalc calc;
    calc.update(50);
    EXPECT_EQ(calc.getFramesDue(), 3);
    EXPECT_EQ(calc.getUpdateCountInSpan(), 1);
    calc.update(3);  // no frame
    EXPECT_EQ(calc.getUpdateCountInSpan(), 1);
}

TEST(FpsCalcStatistics, OneSecondPointEntersTheHistory) {
    qelc::FpsCalc calc;
    // One second of 60 host frames at 16/17/17 ms.
    const long steps[3] = {16, 17, 17};
    // Twenty cycles of 50 ms make exactly 1000 ms, so the last update closes the second and leaves
    // the new span empty.
    for (int i = 0; i < 60; ++i) calc.update(steps[i % 3]);
    EXPECT_EQ(calc.getLastSecondCount(), 60);
    EXPECT_EQ(calc.getMaxCount(), 60);
    EXPECT_EQ(calc.getMinCount(), 60);
    EXPECT_EQ(calc.getUpdateCountInSpan(), 0);
    // A second of 100 ms stalls: 10 updates, 6 frames each.
    for (int i = 0; i < 10; ++i) calc.update(100);
    EXPECT_EQ(calc.getLastSecondCount(), 10);
    EXPECT_EQ(calc.getMinCount(), 10);
    EXPECT_EQ(calc.getMaxCount(), 60);
}

TEST(FpsCalcStatistics, SetFpsResetsEverything) {
    qelc::FpsCalc calc;
    // 70 x 17 = 1190 ms closes one second and starts another, so both the history and the open
    // span hold something to clear.
    for (int i = 0; i < 70; ++i) calc.update(17);
    calc.setFps(30);
    EXPECT_EQ(calc.getAccumulator(), 0);
    EXPECT_EQ(calc.getLastSecondCount(), 0);
    EXPECT_EQ(calc.getUpdateCountInSpan(), 0);
    calc.update(15);  // under half of 33
    EXPECT_EQ(calc.getFramesDue(), 0);
    // Half of 33 rounds down to 16, so a stored total of 16 is enough.
    calc.update(1);
    EXPECT_EQ(calc.getFramesDue(), 1);
    EXPECT_EQ(calc.getAccumulator(), 16 - 33);
}

TEST(FpsCounting, TakesAPointEachSecond) {
    qelc::FpsCounting counting;
    int points = 0;
    for (int i = 0; i < 62; ++i) points += counting.update(16, 1);
    EXPECT_EQ(points, 0);
    EXPECT_EQ(counting.update(16, 1), 1);  // 63 x 16 = 1008 ms
    EXPECT_EQ(counting.getLastSecondCount(), 63);
    // Calls passing 0 add time but no count, which leaves the five odd ones. The call that
    // completes the second still belongs to it.
    for (int i = 0; i < 10; ++i) counting.update(100, i % 2);
    EXPECT_EQ(counting.getLastSecondCount(), 5);
    EXPECT_EQ(counting.getMinCount(), 5);
    EXPECT_EQ(counting.getMaxCount(), 63);
}

TEST(FpsCounting, HugeOrNegativeElapsedTimesAreBounded) {
    qelc::FpsCounting counting;
    EXPECT_EQ(counting.update(999, 1), 0);
    // One huge step closes a single second and leaves no backlog, since the next call returns 0.
    EXPECT_EQ(counting.update(INT_MAX, 1), 1);
    EXPECT_EQ(counting.getLastSecondCount(), 2);
    EXPECT_EQ(counting.update(INT_MIN, 1), 0);  // a clock step back adds nothing
    EXPECT_EQ(counting.update(1000, 1), 1);
    EXPECT_EQ(counting.getLastSecondCount(), 2);
}

}  // namespace
