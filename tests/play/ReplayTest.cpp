/*
 * Records plays, writes them as replay files and plays them back, checking that a file reproduces
 * its run or is turned away. One path goes through the scene itself: play, save, finalize, select
 * with the replay flag and play again. The other builds files with the content tool's library, so
 * that single fields can be set or broken before the scene reads them. Both use the one file at
 * replayPath, and the scene is finalized before it is started again.
 */
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskSaveData.h"
#include "game/VeskReplayFile.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/play/PlayTest.h"
#include "tools/content/formats/replay_file.h"

using namespace play_test;
using vesk::content::ChartDesc;

namespace {

// Holds copies, so a live play's result survives Finalize and can be compared with the playback's.
struct Outcome {
    int score = 0;
    int maxChain = 0;
    int missCount = 0;
    int ranks[5] = {};
    float gauge = 0.0f;
    bool allBest = false;
    bool noMiss = false;
    int state = 0;
    std::vector<unsigned> markRanks;
    std::vector<int> judgeTimes;
    std::vector<int> pressTimes;
    std::vector<unsigned> subRanks;
};

Outcome outcomeOf(GameScene& s) {
    Outcome o;
    const VeskPlayJudge& j = s.judge();
    o.score = j.m_score;
    o.maxChain = j.m_maxChain;
    o.missCount = j.m_missCount;
    for (int i = 0; i < 5; ++i) o.ranks[i] = j.m_rankCounts[i];
    o.gauge = j.m_gauge.m_gauge;
    o.allBest = j.m_allBest;
    o.noMiss = j.m_noMiss;
    o.state = s.state();
    for (const MarkInfo& i : s.infos()) {
        o.markRanks.push_back(i.rank);
        o.judgeTimes.push_back(i.judgeTime);
        o.pressTimes.push_back(i.pressTime);
        for (unsigned r : i.subTickRanks) o.subRanks.push_back(r);
    }
    return o;
}

// Marks a second apart: taps, a flick, holds and a merry-go-round.
ChartDesc replayChart() {
    ChartDesc c = stageChart(12.0f);
    const int kinds[] = {kMarkTap,   kMarkHold, kMarkTap,  kMarkMerryGoRound, kMarkTap,
                         kMarkFlick, kMarkTap,  kMarkHold, kMarkTap,          kMarkTap};
    // Marks fall at 1000 to 10000 ms. A length of one beat, 500 ms here, ends a long mark before
    // the next begins.
    for (int i = 0; i < 10; ++i) c.marks.push_back(mark(1000 + 1000 * i, kinds[i], 1.0f));
    return c;
}

class Replay : public PlayTest {
  protected:
    // The file the scene uses for stage 0 at difficulty 1, the pair these tests select.
    std::string replayPath() { return h().save() + "/rep01.dat"; }
    // Item 1 is set to grant one follow and is selected for live play and playback alike. The
    // angles are changed after startPlay because that loads the chart; angle 0 makes gesturesFor
    // flick straight right, 20 pixels in x.
    void startFollowItemPlay(bool replay) {
        ItemParam& item = h().app().GetMasterData().m_items[1];
        item.m_effectKind = 1;  // follows
        item.m_effectValue = 1;
        h().select(0, 1, replay, 1, 1);
        ASSERT_TRUE(h().startPlay());
        for (VeskMarkData& m : scene().chart().m_main.marks) m.screenAngle = 0.0f;
    }
};

TEST_F(Replay, APlaySavedAndPlayedBackUnderOtherAudioTimingGivesTheSameResult) {
    h().writeStage(replayChart());
    int& stock = h().app().GetSaveData().m_itemSave[1].m_count;
    stock = 5;
    startFollowItemPlay(false);
    EXPECT_EQ(stock, 4);
    // Misses on marks 2 (followed) and 6; mark 4 late; the audio stalls for five frames while mark 5 is
    // judged.
    for (int i = 0; i < 10; ++i) {
        if (i == 2 || i == 6) continue;
        // Ids cycle through 0, 2 and 4, which leaves the odd ids for second fingers and keeps
        // neighbouring marks on different fingers.
        h().queue(gesturesFor(scene().chart(), i, i == 4 ? 60 : (i == 5 ? 50 : 0), (i % 3) * 2));
    }
    // Frame numbers run from the harness's first frame, loading included, so a change in loading
    // length moves the stall relative to mark 5 at 6000 ms. Frame 355 comes after 5916 ms of
    // clock.
    h().setFrameTime([](int f) { return f >= 355 && f < 360 ? 0 : (f % 3 == 0 ? 16 : 17); });
    bool rewound = false;
    float last = 0.0f;
    while (scene().state() == kGameStage) {
        h().frame();
        if (scene().gameCount() < last) rewound = true;
        last = scene().gameCount();
    }
    ASSERT_TRUE(rewound) << "the stall pulled the clock back";
    const Outcome live = outcomeOf(scene());
    // The item's one follow went to mark 2, giving it rank 2 with the followed flag; mark 6 found
    // none left and stayed a miss at rank 1.
    ASSERT_EQ(rankOf(live.markRanks[2]), 2u);
    ASSERT_TRUE(live.markRanks[2] & kRankFollowed);
    ASSERT_EQ(rankOf(live.markRanks[6]), 1u);
    ASSERT_GT(live.subRanks.size(), 0u);
    ASSERT_TRUE(scene().SaveReplaySaveFile());
    scene().Finalize();

    // Played back with uneven frames and a 400 ms jump over the late tap's judgement and window end.
    startFollowItemPlay(true);
    ASSERT_TRUE(scene().isReplay());
    EXPECT_EQ(stock, 4) << "a replay uses up no item";
    // Mark 4 lies at 5000 ms and its touch at 5060, so the jump begins near 5020 and lands near
    // 5420, beyond the end of the 100 ms window. No touches are queued for this play: the ranks
    // have to come from the file.
    const int lateTap = live.judgeTimes[4];
    bool jumped = false;
    h().setFrameTime([&](int f) {
        if (!jumped && h().nextJudgeTime() >= lateTap - 40) {
            jumped = true;
            return 400;
        }
        return f % 2 ? 15 : 18;
    });
    h().playToEnd();
    ASSERT_TRUE(jumped);
    const Outcome replay = outcomeOf(scene());
    EXPECT_EQ(replay.score, live.score);
    EXPECT_EQ(replay.maxChain, live.maxChain);
    EXPECT_EQ(replay.missCount, live.missCount);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(replay.ranks[i], live.ranks[i]) << i;
    EXPECT_FLOAT_EQ(replay.gauge, live.gauge);
    EXPECT_EQ(replay.allBest, live.allBest);
    EXPECT_EQ(replay.noMiss, live.noMiss);
    EXPECT_EQ(replay.state, live.state);
    EXPECT_EQ(replay.markRanks, live.markRanks);
    EXPECT_EQ(replay.judgeTimes, live.judgeTimes);
    EXPECT_EQ(replay.pressTimes, live.pressTimes);
    EXPECT_EQ(replay.subRanks, live.subRanks);
}

TEST_F(Replay, RecordedRanksAreAppliedAsTheyStand) {
    h().writeStage(tapChart(3));
    ItemParam& item = h().app().GetMasterData().m_items[1];
    item.m_effectKind = 1;  // two follows
    item.m_effectValue = 2;
    struct Row {
        const char* what;
        unsigned recorded;
        int followsLeft;
    };
    // Three marks carry the same recorded rank. With two follows to start, followed ranks leave 1,
    // 0 and 0, while misses leave 2.
    const Row rows[] = {
        {"a recorded miss spends no follow", 1u, 2},
        {"a recorded follow spends one each, never below none", 2u | kRankFollowed, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        vesk::content::ReplayDesc d;
        d.item = 1;
        d.rank = r.recorded;
        const std::vector<unsigned char> file = vesk::content::buildReplayFile(tapChart(3), d);
        files_test::writeFile(replayPath(), std::string(file.begin(), file.end()));
        h().select(0, 1, true);
        ASSERT_TRUE(h().startPlay());
        ASSERT_TRUE(scene().isReplay());
        // select passed item 0, so the 1 comes from the file.
        EXPECT_EQ(scene().itemId(), 1);
        h().playToEnd();
        for (const MarkInfo& i : scene().infos()) EXPECT_EQ(i.rank, r.recorded);
        EXPECT_EQ(scene().judge().m_followCount, r.followsLeft);
        scene().Finalize();
    }
}

TEST_F(Replay, TheStoredOffsetsWinOverTheCurrentOptions) {
    h().writeStage(tapChart(2));
    SOptionSetting& o = h().app().GetOptionSetting().current;
    o.gameOffset = 0;
    o.markOffset = 15;
    h().select(0, 1);
    ASSERT_TRUE(h().startPlay());
    h().playToEnd();
    ASSERT_TRUE(scene().SaveReplaySaveFile());
    const std::string file = files_test::readFile(replayPath());
    // Skips the first 32 bytes, so the reads below are file bytes 64 and 72.
    const auto* b = reinterpret_cast<const unsigned char*>(file.data()) + 32;
    EXPECT_EQ(vesk_replay::readU32(b + 32), 4u);
    EXPECT_EQ(vesk_replay::readU32(b + 40), 15u);
    scene().Finalize();
    // Both options now differ from the saved ones, 7 against 0 and 0 against 15, so neither check
    // can pass by chance.
    o.gameOffset = 7;
    o.markOffset = 0;
    h().select(0, 1, true);
    ASSERT_TRUE(h().startPlay());
    EXPECT_TRUE(scene().isReplay());
    EXPECT_EQ(scene().markOffset(), 15);
    EXPECT_EQ(scene().gameOffset(), 0);
    o.markOffset = 0;
    o.gameOffset = 0;
}

TEST_F(Replay, DamagedOrMismatchedReplaysArePlayedLive) {
    h().writeStage(tapChart(3));
    const std::vector<unsigned char> good = vesk::content::buildReplayFile(tapChart(3), {});
    ASSERT_FALSE(good.empty());
    // Patches one 32-bit field in a copy of the good file. The sum at byte 4 covers byte 8 to the
    // end; renewing it lets the file pass the checksum, so the field's own check has to refuse it.
    auto with = [&](size_t at, uint32_t v, bool fixSum) {
        std::vector<unsigned char> f = good;
        vesk_replay::writeU32(&f[at], v);
        if (fixSum)
            vesk_replay::writeU32(
                &f[4], CalcSum(reinterpret_cast<const char*>(f.data()) + 8, static_cast<int>(f.size() - 8)));
        return f;
    };
    std::vector<unsigned char> flipped = good;
    flipped[100] ^= 0x40;
    std::vector<unsigned char> magic = good;
    magic[0] = 'R';
    std::vector<unsigned char> shortFile(good.begin(), good.begin() + 60);
    std::vector<unsigned char> cut(good.begin(), good.end() - 8);
    // Renewing the sum keeps the checksum right, so the missing 8 bytes have to be noticed by
    // other means.
    vesk_replay::writeU32(
        &cut[4], CalcSum(reinterpret_cast<const char*>(cut.data()) + 8, static_cast<int>(cut.size() - 8)));
    ChartDesc other = tapChart(4);
    const std::vector<unsigned char> otherChart = vesk::content::buildReplayFile(other, {});
    ChartDesc longer = tapChart(3, 14.0f);
    const std::vector<unsigned char> longerChart = vesk::content::buildReplayFile(longer, {});
    struct Row {
        const char* what;
        std::vector<unsigned char> file;
    };
    const Row rows[] = {
        {"the saved file", good},
        {"a flipped byte", flipped},
        {"no magic", magic},
        {"shorter than its headers", shortFile},
        {"cut short", cut},
        {"another version", with(8, 2, true)},
        {"not marked as saved", with(32 + 4, 0, true)},
        {"a length past the file", with(32 + 8, static_cast<uint32_t>(good.size()), true)},
        {"a sub-record offset outside its area", with(32 + 64 + 4, 4000, true)},
        {"an avatar outside the table", with(12, 77, true)},
        {"a skin outside the table", with(16, 0xFFFFFFFFu, true)},
        {"another mark count", otherChart},
        {"another frame count", longerChart},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        files_test::writeFile(replayPath(), std::string(r.file.begin(), r.file.end()));
        h().select(0, 1, true);
        ASSERT_TRUE(h().startPlay());
        // Acceptance is decided by address, so the good file must stay the first row and r must be
        // a reference.
        const bool accepted = &r == &rows[0];
        EXPECT_EQ(scene().isReplay(), accepted);
        EXPECT_EQ(scene().avatarId(), 1);
        h().playToEnd();
        // The built file holds rank 4 for its three marks. A refused file leaves a live play, and
        // with no touches queued nothing reaches rank 4.
        EXPECT_EQ(scene().judge().m_rankCounts[4], accepted ? 3 : 0);
        scene().Finalize();
    }
}

TEST_F(Replay, AFailedWriteIsReportedAsAFailure) {
    h().writeStage(tapChart(2));
    h().select(0, 1);
    ASSERT_TRUE(h().startPlay());
    h().playToEnd();
    ASSERT_EQ(mkdir(replayPath().c_str(), 0755), 0);  // a directory where the file should go
    EXPECT_FALSE(scene().SaveReplaySaveFile());
    rmdir(replayPath().c_str());
    // The scene keeps its recording after the failed try, so the second save works once the
    // directory is gone.
    EXPECT_TRUE(scene().SaveReplaySaveFile());
    EXPECT_TRUE(scene().IsExistReplaySaveFile());
}

TEST_F(Replay, AReplayIsNotSavedOverItselfWhileItPlays) {
    h().writeStage(tapChart(2));
    const std::vector<unsigned char> file = vesk::content::buildReplayFile(tapChart(2), {});
    files_test::writeFile(replayPath(), std::string(file.begin(), file.end()));
    h().select(0, 1, true);
    ASSERT_TRUE(h().startPlay());
    ASSERT_TRUE(scene().isReplay());
    EXPECT_FALSE(scene().SaveReplaySaveFile());
}

TEST_F(Replay, TheContentToolDumpsAReplayAndRefusesADamagedOne) {
    vesk::content::ReplayDesc d;
    d.rank = 3;
    d.offsetMs = 20;
    d.markOffset = 5;
    const std::vector<unsigned char> file = vesk::content::buildReplayFile(tapChart(2), d);
    files_test::writeFile(replayPath(), std::string(file.begin(), file.end()));
    vesk::test::TempDir out;
    const files_test::ToolResult ok = files_test::runTool(
        out, VESK_CONTENT_EXE, "dump " + files_test::quote(replayPath()) + " --format replay");
    EXPECT_EQ(ok.status, 0) << ok.err;
    // 721 frames are 12 s at 60 a second plus one, and 1020 is the first tap at 1000 ms plus
    // offsetMs.
    for (const char* s : {"\"marks\":2", "\"frames\":721", "\"flags\":4", "\"markOffset\":5", "\"rank\":3",
                          "\"judgeMs\":1020"})
        EXPECT_NE(ok.out.find(s), std::string::npos) << s << "\n" << ok.out;
    std::string damaged(file.begin(), file.end());
    damaged[40] ^= 1;
    files_test::writeFile(replayPath(), damaged);
    const files_test::ToolResult bad = files_test::runTool(
        out, VESK_CONTENT_EXE, "dump " + files_test::quote(replayPath()) + " --format replay");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("checksum"), std::string::npos) << bad.err;
}

}  // namespace
