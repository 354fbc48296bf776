/*
 * Plays tiny charts through the judge by direct calls and compares ranks, scores, chains and
 * events with numbers worked out by hand. The fixture's build loads a chart description, then sets
 * up the judge with pointers to that chart and to the event recorder. A test writes judgements
 * into the MarkInfo entries, and CalcScore recounts score, chain and achievements from them up to
 * a time limit in ms. The AC difficulties scale the score to 850000 against m_maxScore, so that
 * maximum has to be in place before CalcScore. Chart, judge and recorder stay the same objects for
 * a whole test, however often it builds.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/VeskGameData.h"
#include "game/VeskPlayJudge.h"
#include "game/VeskPlayTime.h"
#include "tests/game/ChartFixture.h"

using game_test::entry;
using game_test::minimalChart;
using game_test::rawMark;
using vesk::content::ChartDesc;

namespace {

// Stands in for the receiver of the judge's events and only counts them, by mark kind where a kind
// is passed, so a test can tell both that an event came and how often.
class Events : public VeskJudgeEvents {
  public:
    std::map<int, int> taps;
    std::map<int, int> greats;
    int fevers = 0;
    std::vector<int> sounds;
    int flashes = 0;
    int milestones = 0;
    // Source of GetRand: a test sets it to steer a random angle. It stays the same between draws,
    // so repeated draws over one range give one result.
    int rand = 0;

    void AddMarkTapCount(int kind) override { ++taps[kind]; }
    void AddMarkTapGreatCount(int kind) override { ++greats[kind]; }
    void AddFeverAppearCount() override { ++fevers; }
    void PlaySE(int id) override { sounds.push_back(id); }
    void SetFlash(int, int, int, int, int) override { ++flashes; }
    void PlayChainMilestone() override { ++milestones; }
    // The remainder keeps the result inside the range asked for, as a real random draw would; n
    // must not be 0.
    int GetRand(int n) override { return rand % n; }
};

// Windows of 100 ms each side (120 BPM: a beat is 500 ms).
ChartDesc windowsChart(const std::vector<VeskMarkData>& marks) {
    ChartDesc s = minimalChart();
    // List 1 is the early width and list 2 the late width; the shot rank test replaces only list 1
    // to make the two sides differ.
    s.lists[1] = {entry(0, 1, 100.0f)};
    s.lists[2] = {entry(0, 1, 100.0f)};
    s.marks = marks;
    return s;
}

// Gives marks in time order: taps(3) lies at 1000, 1250 and 1500 ms. The spacing exceeds the 200
// ms that an early and a late window take together, so neighbouring marks do not overlap.
std::vector<VeskMarkData> taps(int n, int kind = 1, int start = 1000, int spacing = 250) {
    std::vector<VeskMarkData> m;
    for (int i = 0; i < n; ++i) m.push_back(rawMark(start + spacing * i, kind));
    return m;
}

VeskMarkData longMark(int time, int kind, float beats) {
    VeskMarkData m = rawMark(time, kind);
    // The length counts in beats, so it depends on the tempo: 2 beats at 120 BPM make a mark at
    // 1000 end at 2000 ms.
    m.longLength = beats;
    return m;
}

VeskMarkData merryGoRound(int time, int subTicks) {
    VeskMarkData m = rawMark(time, 6);
    m.subTickCount = subTicks;
    // A quarter of a beat is 125 ms at 120 BPM, so 4 sub-ticks from 1000 fall on 1000, 1125, 1250
    // and 1375.
    m.subTickInterval = 0.25f;
    return m;
}

class Judge : public ::testing::Test {
  protected:
    // May be called again within a test to start over with another chart or setup. Pointers from
    // info() belong to the build before, so fetch them again afterwards.
    void build(const ChartDesc& desc, const VeskJudgeSetup& setup = VeskJudgeSetup()) {
        ASSERT_TRUE(game_test::loadAndBuild(chart_, desc));
        // The judge gets the address of events_. Tests clear the counts by assigning a fresh
        // Events to the same object, which keeps that address valid.
        judge_.Setup(&chart_, setup, &events_);
    }
    MarkInfo* info(int i) { return &judge_.infos()[i]; }
    // Ranks mark i at its own time with rank r (no effect).
    void rank(int i, unsigned r) { judge_.setMarkRank(info(i), info(i)->mark->time, r, -1, false); }
    // Has the judge work out the best reachable score and chain of the loaded chart. It needs a
    // finished build, and on AC difficulties it goes before CalcScore, which divides by the
    // result.
    int maxScore() {
        // The reference time is in seconds while the judge's limits are in ms, hence the factor
        // 1000.
        judge_.CalcMaximumScores(static_cast<int>(chart_.m_scoreReferenceTime * 1000.0f));
        return judge_.m_maxScore;
    }

    VeskGameData chart_;
    VeskPlayJudge judge_;
    Events events_;
};

}  // namespace

// With 100 ms windows, rank 4 needs a distance below 50 ms, rank 3 below 80 and rank 2 below 100.
// Each limit itself already belongs to the lower rank: 1049 gives 4, 1050 gives 3.
TEST_F(Judge, ShotRankByTheDistanceToTheMark) {
    struct Row {
        // A percentage on the width for rank 4 alone: 120 moves its limit from 50 to 60 ms, so
        // 1059 still gives 4 and 1060 gives 3.
        float p4;
        int early;  // ms
        int t;
        int rank;
    };
    const Row rows[] = {{100, 100, 1000, 4},
                        {100, 100, 1049, 4},
                        {100, 100, 1050, 3},
                        {100, 100, 1079, 3},
                        {100, 100, 1080, 2},
                        {100, 100, 1099, 2},
                        {100, 100, 1100, 1},
                        {100, 100, 951, 4},
                        {100, 100, 950, 3},
                        {100, 100, 901, 2},
                        {100, 100, 900, 1},
                        {120, 100, 1059, 4},
                        {120, 100, 1060, 3},
                        {120, 100, 941, 4},
                        // The early side uses the early width only.
                        {100, 200, 901, 4},
                        {100, 200, 1050, 3}};
    for (const Row& r : rows) {
        ChartDesc s = windowsChart({rawMark(1000, 1)});
        // With 200 ms on the early side, 901 is 99 ms early and below half the width, so it ranks
        // 4, while 1050 is judged by the unchanged late width and stays at 3.
        s.lists[1] = {entry(0, 1, static_cast<float>(r.early))};
        VeskJudgeSetup setup;
        setup.p4 = r.p4;
        build(s, setup);
        EXPECT_EQ(judge_.CalcMarkShotRank(0, r.t), r.rank) << "P4 " << r.p4 << " t " << r.t;
    }
}

// The share is the time held inside the mark over its length: 80 % gives rank 4, 70 % rank 3, 50 %
// rank 2, less gives 1. Here the limits belong to the better rank. Time held before the start or
// after the end does not count, and -1 stands for no press or no release.
TEST_F(Judge, LongShotRankByTheHeldShare) {
    struct Row {
        // These percentages ease the shares needed for ranks 2, 3 and 4. With p4 at 120 rank 4
        // needs 80 / 1.2 = 66.7 %, so 667 ms is enough; 666 ms misses that and also the 70 % of
        // rank 3, so it drops straight to 2.
        float p2, p3, p4;
        int press, release, rank;
    };
    // A Hold from 1000 to 2000 ms.
    const Row rows[] = {{100, 100, 100, 1000, 1800, 4},
                        {100, 100, 100, 1000, 1799, 3},
                        {100, 100, 100, 1000, 1700, 3},
                        {100, 100, 100, 1000, 1699, 2},
                        {100, 100, 100, 1000, 1500, 2},
                        {100, 100, 100, 1000, 1499, 1},
                        {100, 100, 100, 500, 1800, 4},
                        {100, 100, 100, 1000, 5000, 4},
                        {100, 100, 100, 1200, 2000, 4},
                        {100, 100, 100, -1, 1800, 1},
                        {100, 100, 100, 1000, -1, 1},
                        {100, 100, 120, 1000, 1667, 4},
                        {100, 100, 120, 1000, 1666, 2},
                        // P2 = P3 = 0: only the best share counts.
                        {0, 0, 100, 1000, 1999, 4},
                        {0, 0, 100, 1000, 1600, 1}};
    for (const Row& r : rows) {
        VeskJudgeSetup setup;
        setup.p2 = r.p2;
        setup.p3 = r.p3;
        setup.p4 = r.p4;
        build(windowsChart({longMark(1000, 3, 2.0f)}), setup);
        EXPECT_EQ(judge_.CalcMarkLongShotRank(0, r.press, r.release), r.rank) << r.press << "-" << r.release;
    }
    // A long mark of no length is never held.
    build(windowsChart({longMark(1000, 3, 0.0f)}));
    // Press and release span the whole mark, but with a length of 0 there is no share to compute,
    // so the result has to be the miss rank and not a division by zero.
    EXPECT_EQ(judge_.CalcMarkLongShotRank(0, 1000, 1000), 1);
    EXPECT_EQ(judge_.CalcMarkLongShotRank(0, 900, 3000), 1);
}

// A follow is spent on a miss of a main mark, one per miss, until the count reaches 0. The flag
// kRankFollowed is stored with the rank, and flags passed in, such as kRankTouched, are kept
// beside it.
TEST_F(Judge, AFollowTurnsOneMissIntoRankTwo) {
    // The third argument of rawMark is the arrange value; 1 makes the mark an ad-lib one. It goes
    // first so that its miss meets an unspent follow.
    VeskMarkData adlib = rawMark(900, 2, 1);
    std::vector<VeskMarkData> marks = {adlib};
    for (const VeskMarkData& m : taps(3)) marks.push_back(m);
    VeskJudgeSetup setup;
    setup.itemType = 1;
    setup.followCount = 1;
    build(windowsChart(marks), setup);
    EXPECT_EQ(judge_.setMarkRank(info(0), 900, 1, -1, false), 1u);  // ad-lib: no follow spent
    EXPECT_EQ(judge_.m_followCount, 1);
    EXPECT_EQ(judge_.setMarkRank(info(1), 1000, 1 | kRankTouched, -1, false),
              2u | kRankFollowed | kRankTouched);
    EXPECT_EQ(judge_.m_followCount, 0);
    EXPECT_EQ(judge_.setMarkRank(info(2), 1250, 1, -1, false), 1u);
    // Already judged: the stored rank stays.
    EXPECT_EQ(judge_.setMarkRank(info(1), 1300, 4, -1, false), 2u | kRankFollowed | kRankTouched);
    EXPECT_TRUE(events_.taps.empty());  // a followed mark counts in no statistics

    // Item 8 also spends the follow and sets the flag, but leaves the rank at 1. The count is 1
    // again because build starts from setup, which the first half did not change.
    setup.itemType = 8;
    build(windowsChart(taps(2)), setup);
    EXPECT_EQ(judge_.setMarkRank(info(0), 1000, 1, -1, false), 1u | kRankFollowed);
    EXPECT_EQ(judge_.m_followCount, 0);
}

// All sub-ticks best gives 4, all missed gives 1, and every mixed row here gives 3. It is no
// average: 2, 1, 1, 1 still gives 3. Flags on a sub-tick are left out of the comparison and of the
// mark's rank.
TEST_F(Judge, MerryGoRoundRankFromItsSubTicks) {
    struct Row {
        std::vector<unsigned> subTicks;
        unsigned rank;
    };
    const Row rows[] = {{{4, 4, 3, 1}, 3},
                        {{4, 4, 4, 4}, 4},
                        {{1, 1, 1, 1}, 1},
                        {{2, 1, 1, 1}, 3},
                        {{4 | kRankTouched, 4, 4, 4}, 4},
                        {{1 | kRankTouched, 1, 1, 1}, 1}};
    for (const Row& r : rows) {
        build(windowsChart({merryGoRound(1000, 4)}));
        for (int j = 0; j < 4; ++j) {
            judge_.setMarkRank(info(0), 1000 + 125 * j, r.subTicks[j], j, false);
            // The mark stays open until its last sub-tick is ranked, and it then takes that
            // sub-tick's time, 1000 + 3 x 125 = 1375.
            EXPECT_EQ(info(0)->isEvaluated(), j == 3);
        }
        EXPECT_EQ(info(0)->rank, r.rank);
        EXPECT_EQ(info(0)->judgeTime, 1375);
        EXPECT_EQ(events_.taps[6], r.rank >= 2 ? 1 : 0);  // once for the whole mark
        // Without this the tap count of kind 6 would add up over the rows and the check for
        // exactly one would fail.
        events_ = Events();
    }
    // A sub-tick judged once keeps its rank.
    build(windowsChart({merryGoRound(1000, 2)}));
    // With one of two sub-ticks ranked, a second call for the same index returns the stored 4 and
    // does not finish the mark.
    EXPECT_EQ(judge_.setMarkRank(info(0), 1000, 4, 0, false), 4u);
    EXPECT_EQ(judge_.setMarkRank(info(0), 1001, 1, 0, false), 4u);
    EXPECT_FALSE(info(0)->isEvaluated());
}

// A hit counts once as a tap and, at rank 4, also as a great. Misses, replays, microphone play and
// kinds without a statistic count nowhere.
TEST_F(Judge, LifetimeStatisticsOnlyForOwnHitsOfKnownKinds) {
    struct Row {
        const char* name;
        int kind;
        int arrange;
        bool replay;
        bool mic;
        unsigned rank;
        // The kind the tap is counted under, which need not be the mark's own: an ad-lib Tap of
        // kind 1 counts under 7.
        int tapKind;  // -1 none
        bool great;
    };
    const Row rows[] = {
        {"best tap", 1, 0, false, false, 4, 1, true},
        {"good flick", 2, 0, false, false, 2, 2, false},
        {"ad-lib", 1, 1, false, false, 4, 7, true},
        {"miss", 1, 0, false, false, 1, -1, false},
        {"replay", 1, 0, true, false, 4, -1, false},
        {"microphone", 6, 0, false, true, 4, -1, false},
        {"unknown kind", 200, 0, false, false, 4, -1, false},
        {"touched flag", 9, 0, false, false, 3 | kRankTouched, 9, false},
    };
    for (const Row& r : rows) {
        VeskJudgeSetup setup;
        setup.replay = r.replay;
        setup.mic = r.mic;
        events_ = Events();
        build(windowsChart({rawMark(1000, r.kind, r.arrange)}), setup);
        rank(0, r.rank);
        // The sum over all kinds also catches a count that went to a wrong kind, which a look at
        // the expected kind alone would miss.
        int total = 0;
        for (const auto& t : events_.taps) total += t.second;
        EXPECT_EQ(total, r.tapKind < 0 ? 0 : 1) << r.name;
        if (r.tapKind >= 0) {
            EXPECT_EQ(events_.taps[r.tapKind], 1) << r.name;
        }
        EXPECT_EQ(events_.greats.size(), r.great ? 1u : 0u) << r.name;
    }
}

TEST_F(Judge, RankedEffectsSoundsFlashesAndTheTouchedRank) {
    VeskMarkData adlib = rawMark(1000, 1, 1);
    adlib.flash = true;
    build(windowsChart({adlib, rawMark(1500, 1), rawMark(2000, 1, 1)}));
    // 725 is 2 x 360 + 5, and the angle stored below is 5, as a draw below 360 gives.
    events_.rand = 725;
    // Judged 10 ms late on purpose: m_lastTouchedTime has to hold the time of the judgement, 1010,
    // and not that of the mark. The last argument turns the effects on.
    judge_.setMarkRank(info(0), 1010, 3 | kRankTouched, -1, true);
    EXPECT_EQ(events_.sounds, std::vector<int>{13});
    EXPECT_EQ(events_.flashes, 1);
    EXPECT_EQ(judge_.m_lastTouchedRank, 3);
    EXPECT_EQ(judge_.m_lastTouchedTime, 1010);
    EXPECT_EQ(judge_.m_lastTouchedAngle, 5);
    judge_.setMarkRank(info(1), 1500, 1, -1, true);  // a miss: nothing
    EXPECT_EQ(events_.sounds.size(), 1u);
    EXPECT_EQ(judge_.m_lastTouchedRank, 3);

    VeskJudgeSetup quiet;
    // Silences only the sounds; the flash of the mark still has to come.
    quiet.omitSoundEffects = true;
    build(windowsChart({adlib}), quiet);
    events_ = Events();
    judge_.setMarkRank(info(0), 1000, 4, -1, true);
    EXPECT_TRUE(events_.sounds.empty());
    EXPECT_EQ(events_.flashes, 1);
}

// A mark nobody hit is closed at the moment its chance ended: a plain mark at its time plus the
// late width, 1000 + 100, a long one at its end, 2000 + 1000.
TEST_F(Judge, PastMarksAreJudgedAtTheirEnd) {
    std::vector<VeskMarkData> marks = {rawMark(1000, 1), longMark(2000, 3, 2.0f), merryGoRound(4000, 3),
                                       longMark(6000, 3, 2.0f)};
    build(windowsChart(marks));
    EXPECT_EQ(judge_.evaluatePastMark(info(0)), 1u);
    EXPECT_EQ(info(0)->rank, 1u);
    EXPECT_EQ(info(0)->judgeTime, 1100);
    info(1)->pressTime = 2000;  // held until its end
    judge_.evaluatePastMark(info(1));
    EXPECT_EQ(info(1)->rank, 4u);
    EXPECT_EQ(info(1)->judgeTime, 3000);
    // Only the first sub-tick is hit. The other two, due at 4125 and 4250, are missed one by one,
    // each 100 ms after its own time, and the mix of 4, 1 and 1 makes the mark a 3.
    judge_.setMarkRank(info(2), 4000, 4, 0, false);
    judge_.evaluatePastMark(info(2));
    EXPECT_EQ(info(2)->subTickRanks[0], 4u);
    EXPECT_EQ(info(2)->subTickTimes[1], 4100 + 125);
    EXPECT_EQ(info(2)->subTickTimes[2], 4100 + 250);
    EXPECT_EQ(info(2)->rank, 3u);
    judge_.evaluatePastMark(info(3));  // never pressed
    EXPECT_EQ(info(3)->rank, 1u);
    // A mark already judged returns its stored rank, so calling this again on every pass changes
    // nothing; a null mark gives 0.
    EXPECT_EQ(judge_.evaluatePastMark(info(0)), 1u);
    EXPECT_EQ(judge_.evaluatePastMark(nullptr), 0u);

    // A MerryGoRound without sub-ticks has nothing to judge: no follow is spent on it.
    VeskJudgeSetup setup;
    setup.itemType = 1;
    setup.followCount = 1;
    build(windowsChart({merryGoRound(1000, 0)}), setup);
    // The miss rank is returned but not stored, so the mark stays open and the follow count stays
    // at 1.
    EXPECT_EQ(judge_.evaluatePastMark(info(0)), 1u);
    EXPECT_FALSE(info(0)->isEvaluated());
    EXPECT_EQ(judge_.m_followCount, 1);
}

// 0 is a valid time for a press and for a judgement, so "not yet" must be told by some other
// value. If 0 meant unset, the hit would be judged again as a miss.
TEST_F(Judge, AJudgementAtTimeZeroCounts) {
    build(windowsChart({rawMark(0, 1)}));
    judge_.evaluateMark(info(0), 0, kRankTouched, false);
    EXPECT_TRUE(info(0)->isEvaluated());
    EXPECT_EQ(info(0)->rank, 4u | kRankTouched);
    EXPECT_EQ(judge_.evaluatePastMark(info(0)), 4u | kRankTouched);
    EXPECT_EQ(info(0)->evaluateStat(), 3);
    // evaluateStat runs from 1 for an untouched mark through 2 once pressed to 3 once judged; a
    // press at time 0 already counts as pressed.
    MarkInfo fresh;
    EXPECT_EQ(fresh.evaluateStat(), 1);
    fresh.pressTime = 0;
    EXPECT_EQ(fresh.evaluateStat(), 2);
}

// Difficulties 0 to 2 and 3 to 5 follow different scales: a best Tap gives 600 on 1 but 40 on 3.
// Ad-lib triples the hit on the lower ones (600 to 1800) and halves it on 3 (40 to 20). A miss and
// kinds without a score give 0.
TEST_F(Judge, HitScoresPerKindRankAndDifficulty) {
    struct Row {
        int kind;
        int arrange;
        int difficulty;
        int rank;
        // The score of the hit alone, before the chain adds to it.
        int hit;
        int press;
    };
    const Row rows[] = {
        {1, 0, 1, 4, 600, 0},  {1, 0, 0, 2, 50, 0},    {2, 0, 2, 3, 600, 0}, {3, 0, 1, 4, 1200, 60},
        {4, 0, 0, 4, 600, 70}, {5, 0, 2, 2, 300, 150}, {6, 0, 1, 3, 200, 0}, {9, 0, 1, 4, 0, 0},
        {1, 1, 1, 4, 1800, 0}, {1, 1, 0, 2, 150, 0},   {1, 0, 1, 1, 0, 0},   {1, 0, 3, 4, 40, 0},
        {2, 0, 4, 3, 60, 0},   {3, 0, 5, 2, 10, 4},    {4, 0, 3, 4, 40, 8},  {5, 0, 3, 3, 30, 8},
        {6, 0, 3, 4, 40, 0},   {9, 0, 3, 4, 80, 0},    {10, 0, 3, 3, 30, 8}, {15, 0, 3, 4, 80, 8},
        {16, 0, 3, 4, 160, 0}, {1, 1, 3, 4, 20, 0},    {200, 0, 1, 4, 0, 0}, {0, 0, 3, 4, 0, 0},
    };
    for (const Row& r : rows) {
        VeskJudgeSetup setup;
        setup.difficulty = r.difficulty;
        build(windowsChart({rawMark(1000, r.kind, r.arrange)}), setup);
        const VeskMarkData* m = info(0)->mark;
        EXPECT_EQ(judge_.getHitScore(m, r.rank, false), r.hit) << r.kind << "/" << r.difficulty;
        EXPECT_EQ(judge_.getPressScore(m), r.press) << r.kind << "/" << r.difficulty;
    }
}

// A hit of 600 gains a tenth of itself for each chain count before its last one, so ten taps give
// 10 x 600 + (0 + 1 + ... + 9) x 60 = 8700.
TEST_F(Judge, TenBestTapsInARowOnNormal) {
    VeskJudgeSetup setup;
    setup.difficulty = 1;
    build(windowsChart(taps(11)), setup);
    for (int i = 0; i < 10; ++i) rank(i, 4);
    EXPECT_EQ(judge_.CalcScore(100000, false, false, false), 8700);
    EXPECT_EQ(judge_.m_chain, 10);
    rank(10, 4);
    judge_.CalcScore(100000, false, false, false);
    EXPECT_EQ(judge_.m_chain, 12);  // the eleventh adds 2
    // The chain went from 10 to 12, so the bonus takes 12 - 1 = 11 tenths: 600 + 660 for the
    // eleventh tap.
    EXPECT_EQ(judge_.m_score, 8700 + 600 + 11 * 600 / 10);
    EXPECT_EQ(judge_.m_rankCounts[4], 11);
    // Slot 0 holds the newest hit and slot 1 the one before it. Its fever level is 1, since the
    // chain had reached 10.
    EXPECT_EQ(judge_.m_hitRecords[0].rank, 4);
    EXPECT_EQ(judge_.m_hitRecords[0].judgeTime, 1000 + 250 * 10);
    EXPECT_EQ(judge_.m_hitRecords[0].fever, 1);
    // Another pass over the same judgements writes the records to the same places.
    judge_.CalcScore(100000, false, false, false);
    EXPECT_EQ(judge_.m_nextHitRecord, 1);
    EXPECT_EQ(judge_.m_hitRecords[0].judgeTime, 1000 + 250 * 10);
    EXPECT_EQ(judge_.m_hitRecords[1].judgeTime, 1000 + 250 * 9);
}

// The step is 1 below a chain of 10 on the lower difficulties and 2 from there on; AC charts go
// from 1 to 2 at 10 and to 4 at 100. Kinds 9, 15 and 16 double it: chain 100 with kind 16 on
// difficulty 3 gives 4 x 2 = 8.
TEST_F(Judge, ChainStepsGrowWithTheChainAndDoubleForTwoFingerKinds) {
    struct Row {
        int difficulty;
        int chain;
        int kind;
        int step;
    };
    const Row rows[] = {{1, 0, 1, 1},    {1, 9, 1, 1},  {1, 10, 1, 2},  {1, 150, 1, 2},
                        {1, 10, 9, 4},   {1, 3, 15, 2}, {3, 99, 1, 2},  {3, 100, 1, 4},
                        {3, 100, 16, 8}, {4, 5, 16, 2}, {5, 100, 9, 8}, {1, 100, 16, 4}};
    for (const Row& r : rows) {
        VeskJudgeSetup setup;
        setup.difficulty = r.difficulty;
        build(windowsChart({rawMark(1000, r.kind)}), setup);
        // addChainCount returns the amount to add for the chain passed in, not the new chain.
        EXPECT_EQ(judge_.addChainCount(r.chain, info(0)->mark), r.step) << r.difficulty << "/" << r.chain;
    }
}

TEST_F(Judge, FeverLevelAndChainBonus) {
    VeskJudgeSetup setup;
    setup.difficulty = 4;
    build(windowsChart(taps(1)), setup);
    // The second level at 100 exists on AC difficulties only; on difficulty 2 a chain of 100 stays
    // at level 1.
    const std::pair<int, int> ac[] = {{0, 0}, {9, 0}, {10, 1}, {99, 1}, {100, 2}};
    for (const auto& r : ac) EXPECT_EQ(judge_.getFeverLevel(r.first), r.second) << r.first;
    setup.difficulty = 2;
    build(windowsChart(taps(1)), setup);
    EXPECT_EQ(judge_.getFeverLevel(100), 1);
    // With no perfect chain known the bonus is 0 instead of a division by zero. Otherwise it is
    // the reached share of 100000: 150 of 300 gives 50000, and a chain above the perfect one is
    // capped at 100000.
    judge_.m_perfectChain = 0;
    EXPECT_EQ(judge_.calcChainBonusAC(10), 0);
    judge_.m_perfectChain = 300;
    EXPECT_EQ(judge_.calcChainBonusAC(150), 50000);
    EXPECT_EQ(judge_.calcChainBonusAC(999), 100000);
    EXPECT_EQ(judge_.calcClearBonusAC(true), 50000);
    EXPECT_EQ(judge_.calcClearBonusAC(false), 0);
}

TEST_F(Judge, HoldCreditAddsPressScoreAndChain) {
    // A Hold of 2 beats (1000 ms) at 1000, pressed on time, let go after 250 ms and
    // ranked 2: two hold units, then the hit.
    for (int difficulty : {1, 4}) {
        VeskJudgeSetup setup;
        setup.difficulty = difficulty;
        build(windowsChart({longMark(1000, 3, 2.0f)}), setup);
        // Ranking a mark does not press it. Without a press time there would be no hold credit,
        // and the chain would end at 1 instead of 3.
        info(0)->pressTime = 1000;
        judge_.setMarkRank(info(0), 1250, 2, -1, false);
        // Takes the place of a call to maxScore(), so the AC result can be worked out: 18 x 850000
        // / 1024 = 14941, rounded down. Difficulty 1 ignores it and gives 60 + 200 + 40 = 300.
        judge_.m_maxScore = 1024;
        const int score = judge_.CalcScore(100000, false, false, false);
        EXPECT_EQ(judge_.m_chain, 3) << difficulty;
        if (difficulty == 1) {
            EXPECT_EQ(score, 60 + 200 + 2 * 200 / 10);  // press score once, then the hit
        } else {
            EXPECT_EQ(score, (2 * 4 + 10) * 850000 / 1024);  // two units of press 1 x 4, hit 10, scaled
        }
    }
    // A miss after the credit resets the chain.
    build(windowsChart({longMark(1000, 3, 2.0f)}));
    info(0)->pressTime = 1000;
    judge_.setMarkRank(info(0), 1250, 1, -1, false);
    judge_.CalcScore(100000, false, false, false);
    EXPECT_EQ(judge_.m_chain, 0);
    // The press score earned before the miss is kept; only the chain is lost.
    EXPECT_EQ(judge_.m_score, 30);
    // Still held: credit up to the limit; pressed outside the window: none.
    build(windowsChart({longMark(1000, 3, 2.0f)}));
    info(0)->pressTime = 1050;
    // The mark is not judged yet, so credit runs to the limit of 1600 and gives 5 units. A press
    // at 850 is 150 ms early, outside the 100 ms window, and gives none.
    judge_.CalcScore(1600, false, false, false);
    EXPECT_EQ(judge_.m_chain, 5);
    info(0)->pressTime = 850;
    judge_.CalcScore(1600, false, false, false);
    EXPECT_EQ(judge_.m_chain, 0);
}

TEST_F(Judge, APerfectACPlayScoresAMillion) {
    std::vector<VeskMarkData> marks = {
        rawMark(1000, 1),      rawMark(1500, 2),  longMark(2000, 3, 2.0f), rawMark(3500, 9),
        merryGoRound(4000, 3), rawMark(5000, 16), longMark(5500, 4, 1.0f), rawMark(6500, 1, 1)};
    VeskJudgeSetup setup;
    setup.difficulty = 5;
    build(windowsChart(marks), setup);
    // Has to precede CalcScore, which scales by this maximum. It must also leave no score behind,
    // as the check for 0 shows.
    maxScore();
    EXPECT_GT(judge_.m_maxScore, 0);
    EXPECT_GT(judge_.m_perfectChain, 0);
    EXPECT_EQ(judge_.m_score, 0);
    for (int i = 0; i < static_cast<int>(marks.size()); ++i) {
        MarkInfo* m = info(i);
        if (m->mark->kind == 6) {
            for (int j = 0; j < 3; ++j) judge_.setMarkRank(m, 4000 + j * 125, 4, j, false);
        } else {
            m->pressTime = m->mark->time;
            // A long mark is ranked at its late bound and not at its start, so the whole hold
            // counts towards the chain as in the perfect run.
            const int t =
                VeskPlayJudge::IsMarkLongShot(m->mark) ? qelc_truncToInt(m->mark->lateBound) : m->mark->time;
            judge_.setMarkRank(m, t, 4, -1, false);
        }
    }
    // The same limit as in maxScore(), so the play and the maximum cover the same marks and hold
    // units and the quotient is exactly 1.
    const int limit = static_cast<int>(chart_.m_scoreReferenceTime * 1000.0f);
    const int score = judge_.CalcScore(limit, false, false, false);
    EXPECT_EQ(score, 850000);
    EXPECT_TRUE(judge_.m_allBest);
    EXPECT_TRUE(judge_.m_noMiss);
    EXPECT_TRUE(judge_.m_adlibAll);
    EXPECT_EQ(judge_.m_adlibPercent, 100);
    EXPECT_EQ(judge_.m_chain, judge_.m_perfectChain);
    // 850000 for the marks, 100000 for the full chain and 50000 for the clear.
    EXPECT_EQ(score + judge_.calcChainBonusAC(judge_.m_maxChain) + judge_.calcClearBonusAC(true), 1000000);
}

// Kinds 0 and 200 score nothing, so the maximum is 0 and the scaling must not divide by it. An
// empty chart likewise gives a gauge unit of 0 rather than 100 / 0.
TEST_F(Judge, AnACChartWithNothingToScoreScoresZero) {
    VeskJudgeSetup setup;
    setup.difficulty = 3;
    build(windowsChart({rawMark(1000, 0), rawMark(1500, 200)}), setup);
    maxScore();
    EXPECT_EQ(judge_.m_maxScore, 0);
    rank(0, 4);
    EXPECT_EQ(judge_.CalcScore(100000, false, false, false), 0);
    build(windowsChart({}), setup);
    maxScore();
    EXPECT_EQ(judge_.CalcScore(100000, false, false, false), 0);
    EXPECT_EQ(judge_.m_gaugeUnit, 0.0f);
}

TEST_F(Judge, MaximumScoresWithAndWithoutAdlibMarks) {
    VeskJudgeSetup setup;
    setup.difficulty = 1;
    std::vector<VeskMarkData> marks = taps(3);
    // The ad-lib mark comes before the sub-ticks, so missing it lowers the chain under both of
    // them: 840 and 900 become 780 and 840.
    marks.push_back(rawMark(2000, 1, 1));
    marks.push_back(merryGoRound(2500, 2));
    build(windowsChart(marks), setup);
    maxScore();
    // Taps 600, 660, 720; ad-lib 300 x 3 x 2 = 1800 + 3 x 180; sub-ticks 600 + 4 x 60, 600 + 5 x 60.
    EXPECT_EQ(judge_.m_maxScore, 600 + 660 + 720 + 2340 + 840 + 900);
    // Ad-lib missed: the chain stays, the two sub-ticks continue it.
    EXPECT_EQ(judge_.m_maxScoreNoAdlib, 600 + 660 + 720 + 780 + 840);
    EXPECT_EQ(judge_.m_perfectChain, 6);
    // 4 marks and 2 sub-ticks, minus the ad-lib mark.
    EXPECT_FLOAT_EQ(judge_.m_gaugeUnit, 100.0f / 5.0f);
    EXPECT_EQ(judge_.m_score, 0);
    EXPECT_FALSE(judge_.m_allBest);  // the empty start has nothing judged
}

// Ad-lib marks do not affect allBest or mainNoMiss, but one missed ad-lib ends noMiss and
// adlibAll. The percentage is the share of ad-lib marks hit, 1 of 2 giving 50, and 0 when the
// chart has none.
TEST_F(Judge, AchievementsAndTheAdlibShare) {
    struct Row {
        const char* name;
        std::vector<unsigned> ranks;  // taps, then the two ad-lib marks
        bool allBest, adlibAll, noMiss, mainNoMiss;
        int adlibPercent;
    };
    const Row rows[] = {
        {"perfect", {4, 4, 4, 4}, true, true, true, true, 100},
        {"one good", {4, 3, 4, 4}, false, true, true, true, 100},
        {"ad-lib missed", {4, 4, 4, 1}, true, false, false, true, 50},
        {"main missed", {1, 4, 4, 4}, false, true, false, false, 100},
    };
    for (const Row& r : rows) {
        build(windowsChart({rawMark(1000, 1), rawMark(1500, 1), rawMark(2000, 1, 1), rawMark(2500, 2, 1)}));
        for (int i = 0; i < 4; ++i) rank(i, r.ranks[i]);
        judge_.CalcScore(100000, false, false, false);
        EXPECT_EQ(judge_.m_allBest, r.allBest) << r.name;
        EXPECT_EQ(judge_.m_adlibAll, r.adlibAll) << r.name;
        EXPECT_EQ(judge_.m_noMiss, r.noMiss) << r.name;
        EXPECT_EQ(judge_.m_mainNoMiss, r.mainNoMiss) << r.name;
        EXPECT_EQ(judge_.m_adlibPercent, r.adlibPercent) << r.name;
    }
    build(windowsChart(taps(2)));
    judge_.CalcScore(100000, false, false, false);
    EXPECT_FALSE(judge_.m_adlibAll);  // no ad-lib marks at all
    EXPECT_EQ(judge_.m_adlibPercent, 0);
}

// Item 4 treats kind 2 as 1, 10 as 3 and 16 as 9, for scoring and drawing only: getMarkerType
// still reports the real kind. With the microphone on, the item has no effect here.
TEST_F(Judge, TheSimplifiedControlsItemScoresAndDrawsEasierKinds) {
    struct Row {
        int kind;
        int hitType;
        int anim;
    };
    const Row rows[] = {{2, 1, 1}, {10, 3, 9}, {16, 9, 32}, {3, 3, 7}, {9, 9, 32}};
    for (bool mic : {false, true}) {
        for (const Row& r : rows) {
            VeskJudgeSetup setup;
            setup.itemType = 4;
            setup.mic = mic;
            VeskMarkData m = rawMark(1000, r.kind);
            // A value unlike the replacements, so the row for kind 3 shows that a kind without an
            // easier form keeps its own index.
            m.animIndex = 7;
            build(windowsChart({m}), setup);
            VeskMarkData* mark = info(0)->mark;
            mark->kind = r.kind;  // as paired or as loaded, whatever the microphone rules did
            const int ownAnim = mark->animIndex;
            EXPECT_EQ(judge_.getMarkerType(mark), r.kind);
            EXPECT_EQ(judge_.getMarkerHitType(mark), mic ? r.kind : r.hitType) << r.kind;
            EXPECT_EQ(judge_.getMarkerAnimeIndex(mark), mic ? ownAnim : r.anim) << r.kind;
        }
    }
    VeskJudgeSetup setup;
    setup.itemType = 4;
    setup.difficulty = 1;
    build(windowsChart({rawMark(1000, 2)}), setup);
    EXPECT_EQ(judge_.getHitScore(info(0)->mark, 4, false), 600);  // scored as a Tap
    EXPECT_EQ(judge_.getHitScore(info(0)->mark, 4, true), 1200);  // plain: as the Flick it is
    EXPECT_EQ(judge_.getMarkerType(nullptr), 0);
    EXPECT_EQ(judge_.getMarkerHitType(nullptr), 0);
    EXPECT_FALSE(VeskPlayJudge::IsMarkLongShot(nullptr));
}

TEST_F(Judge, ScoreIsTheSameOnEveryPassAndAfterARewind) {
    std::vector<VeskMarkData> marks = {rawMark(1000, 1),  longMark(1500, 3, 1.0f), merryGoRound(2500, 3),
                                       rawMark(3500, 16), rawMark(4000, 1, 1),     rawMark(4500, 2)};
    // One difficulty with plain scores and one scaled against the maximum, since both paths have
    // to repeat exactly.
    for (int difficulty : {2, 5}) {
        VeskJudgeSetup setup;
        setup.difficulty = difficulty;
        setup.gauge.revivePercent = 20;
        build(windowsChart(marks), setup);
        maxScore();
        // Mixes early and late hits, a hold let go 100 ms before its end, uneven sub-ticks and a
        // missed ad-lib mark, so that chain and gauge both go through changes.
        auto play = [&]() {
            judge_.evaluateMark(info(0), 1030, 0, false);
            info(1)->pressTime = 1490;
            judge_.evaluateMark(info(1), 1900, 0, false);
            judge_.setMarkRank(info(2), 2500, 4, 0, false);
            judge_.setMarkRank(info(2), 2625, 1, 1, false);
            judge_.setMarkRank(info(2), 2750, 3, 2, false);
            judge_.evaluateMark(info(3), 3420, 0, false);
            judge_.evaluatePastMark(info(4));
            judge_.evaluateMark(info(5), 4500, 0, false);
        };
        play();
        const int first = judge_.CalcScore(5000, false, false, false);
        const float gauge = judge_.m_gauge.m_gauge;
        const int chain = judge_.m_chain;
        const int maxChain = judge_.m_maxChain;
        EXPECT_EQ(judge_.CalcScore(5000, false, false, false), first);
        // Compared without tolerance: a pass has to start from the same state and add in the same
        // order, or float rounding would drift from pass to pass.
        EXPECT_EQ(judge_.m_gauge.m_gauge, gauge);
        EXPECT_EQ(judge_.m_maxChain, maxChain);
        // Only the judgements are wiped, as a rewind does. Score, chain and gauge are not touched
        // here, so CalcScore must rebuild them from the marks alone.
        for (MarkInfo& m : judge_.infos()) m.Reset();
        play();
        EXPECT_EQ(judge_.CalcScore(5000, false, false, false), first);
        EXPECT_EQ(judge_.m_gauge.m_gauge, gauge);
        EXPECT_EQ(judge_.m_chain, chain);
        EXPECT_EQ(judge_.m_maxChain, maxChain);
        EXPECT_GT(first, 0);
    }
}

TEST_F(Judge, ChainMilestonesAndTheFeverStart) {
    VeskJudgeSetup setup;
    setup.difficulty = 3;
    build(windowsChart(taps(1)), setup);
    struct Step {
        int chain;
        int time;
        int milestones;
        int fevers;
        int feverStart;
    };
    // The rows run in order, each compared with the chain of the call before. Steps can jump over
    // a round number, so crossing it is what counts: 5 to 11 passes 10. A leap from 21 to 101
    // gives one milestone but starts the next fever level, and a chain of 0 clears the fever
    // start.
    const Step steps[] = {{1, 100, 0, 0, -1},   {5, 200, 0, 0, -1},   {11, 300, 1, 1, 300},
                          {15, 400, 1, 1, 300}, {21, 500, 2, 1, 300}, {101, 600, 3, 2, 600},
                          {0, 700, 3, 2, -1},   {12, 800, 4, 3, 800}};
    for (const Step& s : steps) {
        judge_.m_chain = s.chain;
        judge_.UpdateChain(s.time);
        EXPECT_EQ(events_.milestones, s.milestones) << s.chain;
        EXPECT_EQ(events_.fevers, s.fevers) << s.chain;
        EXPECT_EQ(judge_.m_feverStart, s.feverStart) << s.chain;
    }
    // 50 ms after the start at 800 is 3 frames at 60 per second.
    EXPECT_EQ(judge_.FeverFrame(850), 3);
    EXPECT_EQ(judge_.m_shownChain, 0);
    EXPECT_EQ(judge_.m_shownChainTime, 800);

    setup.replay = true;
    build(windowsChart(taps(1)), setup);
    events_ = Events();
    judge_.m_chain = 11;
    judge_.UpdateChain(100);
    EXPECT_EQ(judge_.m_feverStart, 100);
    EXPECT_EQ(events_.fevers, 0);  // a replay counts in no statistics
}

TEST_F(Judge, HitDirectionsAcrossOrAroundTheRoute) {
    VeskMarkData across = rawMark(1000, 1);
    across.hitDirectionType = 2;
    VeskMarkData turned = rawMark(1500, 1);
    turned.hitDirectionType = 1;
    build(windowsChart({across, turned, rawMark(2000, 1)}));
    // Must come before the ranking, because the hit direction is worked out from the view and the
    // route when a mark is ranked.
    judge_.SetViewFrame(1000.0f, vector3(0.0f, 1.0f, 0.0f));  // route along +z, viewed from above
    rank(0, 4);
    EXPECT_NEAR(info(0)->hitDirection.x, 1.0f, 1e-4f);  // (-z) x (+y)
    events_.rand = 45;                                  // 90 degrees
    rank(1, 3);
    EXPECT_NEAR(info(1)->hitDirection.x, 1.0f, 1e-4f);
    EXPECT_NEAR(info(1)->hitDirection.z, 0.0f, 1e-4f);
    rank(2, 4);
    // The third mark was given no direction type, so its direction stays the zero vector.
    EXPECT_EQ(info(2)->hitDirection.Length(), 0.0f);
}
