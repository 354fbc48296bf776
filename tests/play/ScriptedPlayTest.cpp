/*
 * Plays small charts from start to finish with queued touches and compares the judge's ranks,
 * chain, score and gauge, the sound volumes and the scene state with what those touches must
 * produce. Each test loads a chart first, because the gestures are built from the marks of the
 * loaded chart. It then steps frames to the end of the play or up to a chosen judge time, and
 * reads the results back from the scene and the app.
 */
#include <vector>

#include "engine/framework/QelSoundManager.h"
#include "tests/play/PlayTest.h"

using namespace play_test;
using vesk::content::ChartDesc;

namespace {

constexpr int kDown = QelcTouchLine::kTouchDown;
constexpr int kUp = QelcTouchLine::kTouchUp;

// One mark a second from 1 s: taps, flicks, holds, merry-go-rounds and dual taps.
ChartDesc mixedChart() {
    ChartDesc c = stageChart(12.0f);
    const int kinds[] = {kMarkTap,     kMarkFlick, kMarkHold, kMarkTap,   kMarkMerryGoRound,
                         kMarkDualTap, kMarkTap,   kMarkHold, kMarkFlick, kMarkTap};
    for (int i = 0; i < 10; ++i) c.marks.push_back(mark(1000 + 1000 * i, kinds[i], 1.0f));
    return c;
}

class ScriptedPlay : public PlayTest {
  protected:
    // Returns false when the play does not start, so callers wrap it in ASSERT_TRUE before
    // touching the chart. The angles are zeroed on the loaded marks, after startPlay, and the
    // stage file keeps its own.
    bool load(const ChartDesc& c) {
        h().writeStage(c);
        h().select(0, 1);
        if (!h().startPlay()) return false;
        for (VeskMarkData& m : scene().chart().m_main.marks) m.screenAngle = 0.0f;
        return true;
    }
    // Each mark's gesture at its time plus offset(i); marks with play(i) false are left alone.
    void script(int (*offset)(int), bool (*play)(int, int)) {
        // The last argument cycles through 0, 2, 4, 6, so four neighbouring marks get different
        // values and mark 4 starts at 0 again.
        const int n = scene().chart().markCount();
        for (int i = 0; i < n; ++i)
            if (play(i, n)) h().queue(gesturesFor(scene().chart(), i, offset(i), (i % 4) * 2));
    }
    int rankCount(int r) { return scene().judge().m_rankCounts[r]; }
};

TEST_F(ScriptedPlay, EveryMarkOnTimeIsPerfectAndClears) {
    ASSERT_TRUE(load(mixedChart()));
    script([](int) { return 0; }, [](int, int) { return true; });
    h().playToEnd();
    const VeskPlayJudge& j = scene().judge();
    // Rank 4 is what an on-time gesture earns here; the mark's time is printed to tell which mark
    // failed.
    for (const MarkInfo& i : scene().infos()) EXPECT_EQ(rankOf(i.rank), 4u) << i.mark->time;
    EXPECT_EQ(j.m_score, j.m_maxScore);
    EXPECT_EQ(j.m_chain, j.m_perfectChain);
    EXPECT_EQ(j.m_maxChain, j.m_perfectChain);
    EXPECT_EQ(j.m_missCount, 0);
    EXPECT_TRUE(j.m_allBest);
    EXPECT_GE(j.m_gauge.m_gauge, j.m_gauge.m_border);
    EXPECT_EQ(scene().state(), kGameStageClear);
}

TEST_F(ScriptedPlay, EveryThirdTapLateCostsItsRankButNotTheChain) {
    ASSERT_TRUE(load(tapChart(12)));
    // Indices 2, 5, 8 and 11 are 60 ms late, so four of the twelve taps drop to rank 3 and eight
    // keep rank 4.
    script([](int i) { return i % 3 == 2 ? 60 : 0; }, [](int, int) { return true; });
    h().playToEnd();
    const VeskPlayJudge& j = scene().judge();
    EXPECT_EQ(rankCount(4), 8);
    EXPECT_EQ(rankCount(3), 4);
    EXPECT_EQ(j.m_missCount, 0);
    EXPECT_EQ(j.m_maxChain, j.m_perfectChain);
    EXPECT_EQ(j.m_chain, j.m_perfectChain);
    EXPECT_LT(j.m_score, j.m_maxScore);
    EXPECT_FALSE(j.m_allBest);
    EXPECT_TRUE(j.m_noMiss);
}

TEST_F(ScriptedPlay, MissingTheSecondHalfBreaksTheChainAndFails) {
    ASSERT_TRUE(load(tapChart(12)));
    // With 12 taps, marks 0 to 5 are hit and 6 to 11 get no touch at all, which gives six misses.
    script([](int) { return 0; }, [](int i, int n) { return i < n / 2; });
    h().playToEnd();
    const VeskPlayJudge& j = scene().judge();
    EXPECT_EQ(rankCount(4), 6);
    EXPECT_EQ(j.m_missCount, 6);
    // The longest chain keeps what the first half built up, while the running chain ends at 0
    // because the last marks are missed.
    EXPECT_GT(j.m_maxChain, 0);
    EXPECT_LT(j.m_maxChain, j.m_perfectChain);
    EXPECT_EQ(j.m_chain, 0);
    EXPECT_LT(j.m_gauge.m_gauge, j.m_gauge.m_border);
    EXPECT_EQ(scene().state(), kGameStageFailed);
}

TEST_F(ScriptedPlay, AfterAMissTheSecondMusicChannelPlaysUntilTheNextHit) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "skill 12" : "no skill");
        PlayerParam& p = h().app().GetMasterData().m_players[1];
        // Only the first skill slot is set, and a version of 1 makes just that slot count.
        p.m_step[0].m_skillKind = keep ? 12 : 0;
        h().app().GetSaveData().m_playerSave[1].m_version = 1;
        ASSERT_TRUE(load(tapChart(3)));
        QelSoundManager& sound = h().app().GetSoundManager();
        // The first tap hit, the second missed, the third hit.
        h().queue(gesturesFor(scene().chart(), 0, 0));
        h().queue(gesturesFor(scene().chart(), 2, 0));
        while (h().nextJudgeTime() < 1300) h().frame();
        // The taps lie at 1000, 1500 and 2000 ms, so 1300 is after the first hit and before the
        // second mark.
        EXPECT_FLOAT_EQ(sound.GetSource(0)->GetVolume(), 1.0f);
        EXPECT_FLOAT_EQ(sound.GetSource(1)->GetVolume(), 0.0f);
        while (h().nextJudgeTime() < 1900) h().frame();
        // By 1900 the second mark has been passed without a touch and holds rank 1, while the
        // third is still to come.
        ASSERT_EQ(rankOf(scene().infos()[1].rank), 1u);
        EXPECT_EQ(scene().channel0Audible(), keep);
        EXPECT_FLOAT_EQ(sound.GetSource(0)->GetVolume(), keep ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(sound.GetSource(1)->GetVolume(), keep ? 0.0f : 1.0f);
        while (h().nextJudgeTime() < 2100) h().frame();
        EXPECT_TRUE(scene().channel0Audible());
        EXPECT_FLOAT_EQ(sound.GetSource(0)->GetVolume(), 1.0f);
        scene().Finalize();
    }
}

TEST_F(ScriptedPlay, FreeTapsCountByHalfOfTheScreen) {
    // The only mark is at 1000 ms, so the taps from 2500 ms on meet no mark and count as free
    // taps.
    ASSERT_TRUE(load(tapChart(1, 6.0f)));
    int* counts = h().app().GetSaveData().m_freeTapCount;
    counts[0] = counts[1] = 0;
    struct Row {
        const char* what;
        // Panel coordinates, before the view's offset is taken off: in the last row 10 with an
        // offset of 40 lies above the view and still counts as the upper half.
        float y;
        float offsetY;
        unsigned byte;
        int half;
        int se;
    };
    const Row rows[] = {
        {"lower half", 400, 0, 5, 1, 16},
        {"upper half", 100, 0, 3, 0, 15},
        {"letterbox above the view", 10, 40, 3, 0, 15},
    };
    int at = 2500;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        h().panel().SetOffset(0, r.offsetY);
        // Read again for each row, as two of the rows add to the same upper-half counter.
        const int before = counts[r.half];
        h().queue({{at, kDown, 1, 160, r.y}, {at + 40, kUp, 1, 160, r.y}});
        while (h().nextJudgeTime() < at) h().frame();
        // The loop stops once the next judge time reaches the touch; this further frame is the one
        // that handles it.
        h().frame();
        EXPECT_EQ(scene().lastInputByte(), r.byte);
        EXPECT_EQ(counts[r.half], before + 1);
        EXPECT_EQ(h().app().GetQueuedSE(), r.se);
        EXPECT_EQ(scene().judge().m_lastTouchedRank, 5);
        // The input bytes follow the 64-byte header and the 16-byte record of the single mark, one
        // byte a frame.
        const int input = scene().replayBuffer()[64 + 16 + static_cast<int>(scene().gameCount())];
        EXPECT_EQ(static_cast<unsigned>(input), r.byte);
        at += 500;
    }
    h().panel().SetOffset(0, 0);
}

TEST_F(ScriptedPlay, TheExitSquareOpensTheDialogAndJudgesNothingThatFrame) {
    ASSERT_TRUE(load(tapChart(2)));
    // The touch falls at the very time of the first mark, so the check below shows that the exit
    // square takes the frame before any judging.
    h().queue({{1000, kDown, 0, 10, 10}});
    while (h().nextJudgeTime() < 1000) h().frame();
    h().frame();
    EXPECT_EQ(scene().state(), kGameExitScene);
    EXPECT_FALSE(scene().infos()[0].isEvaluated());
    EXPECT_EQ(h().app().GetQueuedSE(), 4);
}

TEST_F(ScriptedPlay, OtherTouchesRecordTheLastTouchTime) {
    ASSERT_TRUE(load(tapChart(2)));
    EXPECT_EQ(scene().lastScreenTouchTime(), -1);
    h().queue({{500, kDown, 0, 200, 300}, {540, kUp, 0, 200, 300}});
    while (h().nextJudgeTime() < 500) h().frame();
    // Taken before the frame that handles the touch, since that frame may move the display time
    // on.
    const int before = scene().displayTime();
    h().frame();
    EXPECT_EQ(scene().state(), kGameStage);
    EXPECT_EQ(scene().lastScreenTouchTime(), before) << "the display time when the touch came";
}

}  // namespace
