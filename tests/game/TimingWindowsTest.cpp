/*
 * Checks the times derived for each mark: its judging bounds, the start of its candidacy, its ends
 * and its visible span. The first test is a table in which each row edits a fresh chart
 * description, loads it with a stage id and compares only the fields it names. The other two load
 * one chart each, for frames and positions and for the separate second set of marks. The entries
 * used have a start time, a type and a value: list 1 widens the early side, list 2 the late side
 * and list 3 the extra end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/VeskGameData.h"
#include "tests/game/ChartFixture.h"

using game_test::entry;
using game_test::loadAndBuild;
using game_test::minimalChart;
using game_test::rawMark;
using vesk::content::ChartDesc;

namespace {

// Compared with ==, which is reliable because the value is an exact float and is passed on
// unchanged. No row may expect this number, as it would go unchecked.
constexpr float kSkip = -12345.0f;

// Expected fields of one mark; kSkip leaves a field unchecked.
struct Window {
    // Index into the main marks after loading, not a time or a kind.
    int mark;
    float beat = kSkip;
    float early = kSkip;
    float late = kSkip;
    float candidate = kSkip;
    float judgeEnd = kSkip;
    float extraEnd = kSkip;
    float extendedExtraEnd = kSkip;
    float appear = kSkip;
    float disappear = kSkip;
};

struct Row {
    const char* name;
    // Edits the description before it is loaded; the derived times are only computed afterwards.
    std::function<void(ChartDesc&)> setup;
    int stageId;
    std::vector<Window> expect;
};

// Leaves every field but the index at kSkip, so a row sets just what it is about.
Window w(int mark) {
    Window x;
    x.mark = mark;
    return x;
}

void check(const char* field, float expected, float got) {
    if (expected == kSkip) return;
    EXPECT_FLOAT_EQ(got, expected) << field;
}

}  // namespace

TEST(TimingWindows, BoundsFollowTheListsTempoAndKinds) {
    // 120 BPM unless a row says otherwise: one beat is 500 ms.
    std::vector<Row> rows;
    {
        Window a = w(0);
        // Two beats of 500 ms before the mark at 1000 gives 0. The late list is empty, so the late
        // bound is the mark's own time.
        a.early = 0.0f;  // type 3 on the last mark: two beats
        a.late = 1000.0f;
        a.candidate = 775.0f;
        rows.push_back({"type-3 gap of a single mark",
                        [](ChartDesc& s) {
                            s.lists[1] = {entry(0, 3, 0.0f)};
                            s.marks = {rawMark(1000, 1)};
                        },
                        0,
                        {a}});
    }
    {
        Window a = w(0);
        // The gap of 300 ms to the mark at 1300 is the late width. The last mark has no next one
        // and gets two beats: 1300 + 1000 = 2300.
        a.late = 1300.0f;  // type 3: the gap to the next mark
        Window b = w(1);
        b.late = 2300.0f;  // the last mark: two beats
        rows.push_back({"type-3 gap to the next mark",
                        [](ChartDesc& s) {
                            s.lists[2] = {entry(0, 3, 0.0f)};
                            s.marks = {rawMark(1000, 1), rawMark(1300, 1)};
                        },
                        0,
                        {a, b}});
    }
    {
        Window a = w(0);
        // Type 0 counts in beats: 0.1 beat is 50 ms, and the additional 0.2 beat is 100 ms, so
        // each side is 150 ms wide. Both kinds used here, 2 and 16, get the addition.
        a.early = 850.0f;
        a.late = 1150.0f;
        Window b = w(1);
        b.early = 1850.0f;
        b.late = 2150.0f;
        rows.push_back({"flicks get 0.2 beat more on each side",
                        [](ChartDesc& s) {
                            s.lists[1] = {entry(0, 0, 0.1f)};
                            s.lists[2] = {entry(0, 0, 0.1f)};
                            s.marks = {rawMark(1000, 2), rawMark(2000, 16)};
                        },
                        0,
                        {a, b}});
    }
    for (int stage : {23, 5}) {
        Window a = w(1);
        // The tempo drops to 60 BPM at 1500, before the mark at 2000. Its half-beat window is 250
        // ms with the first tempo and 500 ms with the new one.
        a.beat = stage == 23 ? 500.0f : 1000.0f;
        a.early = stage == 23 ? 1750.0f : 1500.0f;
        rows.push_back({stage == 23 ? "stage 23 keeps the first tempo" : "other stages follow the tempo",
                        [](ChartDesc& s) {
                            s.tempo = {{0, 120}, {1500, 60}};
                            s.lists[1] = {entry(0, 0, 0.5f)};
                            s.marks = {rawMark(1000, 1), rawMark(2000, 1)};
                        },
                        stage,
                        {a}});
    }
    {
        Window a = w(1);
        // A tempo applies from its own time onwards: the mark at 1999 still has 500 ms a beat, the
        // one at 2000 already 250.
        a.beat = 500.0f;
        Window b = w(2);
        b.beat = 250.0f;
        rows.push_back({"a tempo change mid-chart",
                        [](ChartDesc& s) {
                            s.tempo = {{0, 120}, {2000, 240}};
                            s.marks = {rawMark(1000, 1), rawMark(1999, 1), rawMark(2000, 1)};
                        },
                        0,
                        {a, b}});
    }
    {
        Window a = w(1);
        // Type 1 is in ms, so 1500 - 50 = 1450. Both later entries are due by 1500, but the list
        // moves on by one entry per mark, and the 30 ms entry only applies to the mark at 2000.
        a.early = 1450.0f;  // the entry at 1200; the one at 1400 waits a mark
        Window b = w(2);
        b.early = 1970.0f;
        rows.push_back({"one list step per mark",
                        [](ChartDesc& s) {
                            s.lists[1] = {entry(0, 1, 100.0f), entry(1200, 1, 50.0f), entry(1400, 1, 30.0f)};
                            s.marks = {rawMark(1000, 1), rawMark(1500, 1), rawMark(2000, 1)};
                        },
                        0,
                        {a, b}});
    }
    {
        Window a = w(1);
        a.early = 1100.0f;
        // The previous mark at 1000 has a late bound of 1050, which is below this mark's early
        // bound of 1100.
        a.candidate = 1050.0f;  // the smaller of its early bound and the previous late bound
        Window b = w(3);
        // The previous late bound is 2050, so the smaller-of-both rule would give 2050 here. The
        // Hold does not reach back that far.
        b.candidate = 2900.0f;  // a Hold starts at its early bound
        rows.push_back(
            {"candidate start clamped to the previous mark",
             [](ChartDesc& s) {
                 s.lists[1] = {entry(0, 1, 100.0f)};
                 s.lists[2] = {entry(0, 1, 50.0f)};
                 s.marks = {rawMark(1000, 1), rawMark(1200, 1), rawMark(2000, 1), rawMark(3000, 3)};
             },
             0,
             {a, b}});
    }
    {
        Window a = w(1);
        // The early bound, 1100 - 100, lies before the previous late bound of 1050, so the windows
        // overlap and the start is not pushed back to 1050.
        a.early = 1000.0f;
        a.candidate = 1000.0f;  // its early bound, the smaller of the two
        rows.push_back({"a Hold starting inside the previous late side",
                        [](ChartDesc& s) {
                            s.lists[1] = {entry(0, 1, 100.0f)};
                            s.lists[2] = {entry(0, 1, 50.0f)};
                            VeskMarkData hold = rawMark(1100, 3);
                            hold.longLength = 1.0f;
                            s.marks = {rawMark(1000, 1), hold};
                        },
                        0,
                        {a}});
    }
    {
        Window a = w(0);
        // Four beats of lead are 2000 ms, which would put the first mark at -2000. The second
        // appears at 3000 - 2000 = 1000.
        a.appear = 0.0f;
        a.disappear = 2000.0f;
        Window b = w(1);
        b.appear = 1000.0f;
        rows.push_back({"appear time held at 0",
                        [](ChartDesc& s) {
                            VeskMarkData m = rawMark(0, 1);
                            m.appearLead = 4.0f;
                            VeskMarkData n = rawMark(3000, 1);
                            n.appearLead = 4.0f;
                            s.marks = {m, n};
                        },
                        0,
                        {a, b}});
    }
    {
        Window a = w(0);
        a.early = 900.0f;
        // Two beats from 1000 end at 2000, and that end is the late bound: the 100 ms of the late
        // list are not added. The extra end adds half a beat, 250 ms, and the mark disappears 2000
        // ms after its judge end.
        a.late = 2000.0f;
        a.candidate = 900.0f;
        a.judgeEnd = 2000.0f;
        a.extraEnd = 2250.0f;
        a.extendedExtraEnd = 2250.0f;
        a.disappear = 4000.0f;
        rows.push_back({"a Hold ends after its length",
                        [](ChartDesc& s) {
                            s.lists[1] = {entry(0, 1, 100.0f)};
                            s.lists[2] = {entry(0, 1, 100.0f)};
                            s.lists[3] = {entry(0, 0, 0.5f)};
                            VeskMarkData m = rawMark(1000, 3);
                            m.longLength = 2.0f;
                            s.marks = {m};
                        },
                        0,
                        {a}});
    }
    {
        Window a = w(0);
        a.late = 1100.0f;
        // The span is 4 ticks * 0.25 beat * 500 ms = 500 ms. It is added to the late bound, 1100,
        // and to the extra end, 1200, for the judge end and the extended extra end. The extra
        // width itself counts from the mark's time, not from the late bound.
        a.judgeEnd = 1600.0f;
        a.extraEnd = 1200.0f;
        a.extendedExtraEnd = 1700.0f;
        a.disappear = 3600.0f;
        rows.push_back({"a MerryGoRound adds its sub-tick span",
                        [](ChartDesc& s) {
                            s.lists[2] = {entry(0, 1, 100.0f)};
                            s.lists[3] = {entry(0, 1, 200.0f)};
                            VeskMarkData m = rawMark(1000, 6);
                            m.subTickCount = 4;
                            m.subTickInterval = 0.25f;
                            s.marks = {m};
                        },
                        0,
                        {a}});
    }
    {
        Window a = w(0);
        a.early = 1000.0f;
        a.late = 1000.0f;
        a.extraEnd = 1000.0f;
        rows.push_back(
            {"empty lists give no width", [](ChartDesc& s) { s.marks = {rawMark(1000, 1)}; }, 0, {a}});
    }

    for (const Row& row : rows) {
        // All rows share the checks below, so a failure needs the row name to be traced back to
        // its setup.
        SCOPED_TRACE(row.name);
        // A new description for each row keeps one row's lists and tempo from leaking into the
        // next.
        ChartDesc desc = minimalChart();
        row.setup(desc);
        VeskGameData chart;
        ASSERT_TRUE(loadAndBuild(chart, desc, row.stageId));
        for (const Window& e : row.expect) {
            const VeskMarkData& m = chart.m_main.marks[e.mark];
            check("beat", e.beat, m.beat);
            check("early", e.early, m.earlyBound);
            check("late", e.late, m.lateBound);
            check("candidate", e.candidate, m.candidateStart);
            check("judge end", e.judgeEnd, m.judgeEnd);
            check("extra end", e.extraEnd, m.extraEnd);
            check("extended extra end", e.extendedExtraEnd, m.extendedExtraEnd);
            check("appear", e.appear, m.appearTime);
            check("disappear", e.disappear, m.disappearTime);
        }
    }
}

TEST(TimingWindows, FramesPositionsAndDirectionsOfAMark) {
    ChartDesc desc = minimalChart();
    desc.lists[1] = {entry(0, 1, 100.0f)};
    VeskMarkData hold = rawMark(1000, 3);
    hold.longLength = 2.0f;
    hold.heading = 90.0f;
    hold.directionLength = 2.0f;
    hold.appearLead = 1.0f;
    desc.marks = {hold};
    VeskGameData chart;
    ASSERT_TRUE(loadAndBuild(chart, desc));
    const VeskMarkData& m = chart.m_main.marks[0];
    EXPECT_EQ(m.timeF, 1000.0f);
    EXPECT_EQ(m.timeFrame, 60);
    EXPECT_EQ(m.middleFrame, 57);  // (1000 + 900) / 2 / 16.67
    // One beat of lead puts the appearance at 500 ms, which is frame 30 at 60 frames a second.
    EXPECT_EQ(m.appearFrame, 30);
    // The end at 2000 plus the 2000 ms until it disappears makes 4000 ms, or frame 240.
    EXPECT_EQ(m.disappearFrame, 240);
    EXPECT_FLOAT_EQ(m.longEndTime, 2000.0f);
    EXPECT_FLOAT_EQ(m.routePosition.z, 1.0f);
    EXPECT_FLOAT_EQ(m.endPosition.z, 2.0f);
    // A heading of 90 degrees turns the direction from +z to +x, and its length of 2 is kept.
    EXPECT_NEAR(m.direction.x, 2.0f, 1e-5f);
    EXPECT_NEAR(m.direction.z, 0.0f, 1e-5f);
}

TEST(TimingWindows, TheSecondHandSetGetsItsOwnWindows) {
    ChartDesc desc = minimalChart();
    desc.lists[1] = {entry(0, 1, 100.0f)};
    desc.marks = {rawMark(1000, 2)};
    VeskGameData chart;
    ASSERT_TRUE(game_test::loadChart(chart, desc));
    vesk::content::ChartExtDesc ext;
    ext.lists[1] = {entry(0, 1, 40.0f)};
    ext.marks = {rawMark(1000, 1), rawMark(1500, 1)};
    const std::vector<unsigned char> b = vesk::content::buildChartExt(ext);
    ASSERT_EQ(chart.LoadExtData(b.data(), static_cast<int>(b.size())), 1);
    // One call computes the windows of both sets, so it has to come after the second set is
    // loaded.
    chart.BuildTimingData(false, true);
    EXPECT_FLOAT_EQ(chart.m_main.marks[0].earlyBound, 800.0f);  // Flick: 100 + 0.2 beat
    // The second set uses its own 40 ms entry: 1000 - 40 = 960. With the main set's 100 ms it
    // would be 900.
    EXPECT_FLOAT_EQ(chart.m_second.marks[0].earlyBound, 960.0f);
    EXPECT_FLOAT_EQ(chart.m_second.marks[1].earlyBound, 1460.0f);
}
