/*
 * Checks how the play scene's frame count follows the music, using fake music channels whose
 * position the test sets by hand. The fixture starts a stage of eight taps and then gives the fake
 * to the scene; step() sets count and position, runs one frame and leaves that frame's channel
 * calls in the log. The tests cover drift, restart and resync of the channels, the offsets,
 * un-judging after a pull back, and the end of play. Stretches that play queued touches at normal
 * speed detach the fake first, because its position does not advance by itself.
 */
#include <string>
#include <vector>

#include "app/MenuOutsideData.h"
#include "tests/play/PlayTest.h"

using namespace play_test;

namespace {

// Channel 0's position and length as the test sets them; every call recorded.
class ScriptedMusic : public GameMusicChannels {
  public:
    // The mask keeps the index inside the two-element arrays.
    bool isPlaying(int channel) override { return m_playing[channel & 1]; }
    double position() override { return m_position; }
    float endTime() override { return m_end; }
    // Only logs the call: m_position stays as the test set it. Milliseconds are cut, not rounded,
    // so 61 / 60 s is logged as 1016.
    void seek(int channel, double seconds) override {
        m_calls.push_back("seek" + std::to_string(channel) + "@" +
                          std::to_string(static_cast<int>(seconds * 1000.0)));
    }
    void stop(int channel) override {
        m_calls.push_back("stop" + std::to_string(channel));
        m_playing[channel & 1] = false;
    }
    void playReady(int channel) override {
        m_calls.push_back("ready" + std::to_string(channel));
        m_playing[channel & 1] = true;
    }
    // Kept out of m_calls, so tests that compare or count the log see only seek, stop and ready.
    void setVolume(int channel, float volume) override { m_volume[channel & 1] = volume; }

    bool m_playing[2] = {true, true};
    double m_position = 0.0;
    float m_end = 20.0f;
    float m_volume[2] = {0.0f, 0.0f};
    std::vector<std::string> m_calls;
};

class PlayClock : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked before the harness is used.
        if (IsSkipped() || HasFatalFailure()) return;
        h().writeStage(tapChart(8));
        h().select(0, 1);
        ASSERT_TRUE(h().startPlay());
        scene().SetMusicChannels(&m_music);
    }
    void TearDown() override {
        // The scene was given a pointer to a member of this fixture, which must not be left behind
        // when the fixture is destroyed.
        if (m_h) scene().SetMusicChannels(nullptr);
    }
    // One frame with the count at c and channel 0 at p frames.
    void step(float c, double pFrames) {
        // The frame advances the count by one before it is compared, so music in step with count c
        // stands at c + 1 frames.
        scene().setGameCount(c);
        m_music.m_position = pFrames / 60.0;
        // Cleared before the frame, so afterwards the log holds this frame's calls alone.
        m_music.m_calls.clear();
        h().frame();
    }

    ScriptedMusic m_music;
};

TEST_F(PlayClock, TheCountFollowsChannelZero) {
    struct Row {
        const char* what;
        float c;
        double p;
        float end;
        float expected;
    };
    // Count 100 becomes 101 before the comparison. Music at 99 is two frames behind and is
    // tolerated; at 98 it is three behind and the count drops to 98. With a 10 s track, 600
    // frames, count 576 lies in the last 30, so the position of 10 frames is ignored.
    const Row rows[] = {
        {"in step", 100, 101, 20, 101},
        {"audio two frames ahead: jump", 100, 103, 20, 103},
        {"audio a fraction ahead", 100, 102.5, 20, 102},
        {"audio two frames behind: keep", 100, 99, 20, 101},
        {"audio three frames behind: pull back", 100, 98, 20, 98},
        {"far behind", 300, 10, 20, 10},
        {"last 30 frames of the music: free run", 575, 10, 10, 576},
        {"music over", 700, 700, 10, 701},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_music.m_end = r.end;
        step(r.c, r.p);
        EXPECT_FLOAT_EQ(scene().gameCount(), r.expected);
    }
}

TEST_F(PlayClock, AStoppedChannelRestartsBothAtChannelZerosPosition) {
    m_music.m_playing[1] = false;
    step(60, 61);
    // Only channel 0 still runs, so only it is stopped. Both channels then seek to 61 frames, 1016
    // ms, before either starts; the 30 ms sync offset is not added here.
    EXPECT_EQ(m_music.m_calls,
              (std::vector<std::string>{"stop0", "seek0@1016", "seek1@1016", "ready0", "ready1"}));
    EXPECT_FLOAT_EQ(scene().gameCount(), 61);
}

TEST_F(PlayClock, ChannelOneIsResyncedEveryPeriodWithTheSyncOffset) {
    // Default options: sync offset 30 ms, resync interval 3 s.
    std::vector<int> resyncFrames;
    for (int f = 0; f < 400; ++f) {
        step(static_cast<float>(f), f + 1);
        for (const std::string& c : m_music.m_calls)
            if (c.rfind("seek1@", 0) == 0) resyncFrames.push_back(f);
    }
    ASSERT_GE(resyncFrames.size(), 2u);
    // 3 s at 60 frames per second are 180 frames.
    EXPECT_EQ(resyncFrames[1] - resyncFrames[0], 180);
    step(500, 501);
    m_music.m_calls.clear();
    // 199 frames are more than one 180-frame interval, so a resync must fall inside the loop.
    // step() clears the log each time, so the loop stops on the frame that made the call.
    for (int f = 501; f < 700 && m_music.m_calls.empty(); ++f) step(static_cast<float>(f), f + 1);
    ASSERT_EQ(m_music.m_calls.size(), 1u);
    const int expected = static_cast<int>(((scene().gameCount()) / 60.0 + 0.030) * 1000.0);
    // Skips the six characters of "seek1@". At count 600 the target would be 10000 + 30 = 10030
    // ms; the tolerance of 1 absorbs the cut to whole milliseconds.
    EXPECT_NEAR(std::stoi(m_music.m_calls[0].substr(6)), expected, 1);
}

TEST_F(PlayClock, OffsetsMoveTheDisplayAndJudgeFrames) {
    SOptionSetting& o = h().app().GetOptionSetting().current;
    o.gameOffset = 10;
    o.markOffset = -5;
    scene().Finalize();
    ASSERT_TRUE(h().startPlay());
    scene().setGameCount(100);
    EXPECT_EQ(scene().getGameCount(2), 102.0f);
    EXPECT_EQ(scene().judgeFrame(), 101);
    EXPECT_EQ(scene().judgeTime(), static_cast<int>(101 * 16.666666f));
    EXPECT_EQ(scene().displayTime(), static_cast<int>(102 * 16.666666f));
    // The judge offset of one frame still applies at count zero.
    scene().setGameCount(0);
    EXPECT_EQ(scene().judgeFrame(), 1);
    o.gameOffset = -20;
    scene().Finalize();
    ASSERT_TRUE(h().startPlay());
    scene().setGameCount(2);
    EXPECT_EQ(scene().getGameCount(2), 0.0f) << "never below zero";
}

TEST_F(PlayClock, PullingTheClockBackUnjudgesLaterMarksSoTheyCanBeJudgedAgain) {
    // With the fake attached, its unmoving position would keep pulling the count back and the taps
    // would never be reached.
    scene().SetMusicChannels(nullptr);
    // Taps at 1000 and 1500 ms, hit on time.
    h().queue(gesturesFor(scene().chart(), 0, 0));
    h().queue(gesturesFor(scene().chart(), 1, 0, 2));
    while (h().nextJudgeTime() < 1700) h().frame();
    std::vector<MarkInfo>& infos = scene().infos();
    ASSERT_EQ(rankOf(infos[0].rank), 4u);
    ASSERT_EQ(rankOf(infos[1].rank), 4u);
    // Planted values: they differ from the reset state, so the checks below can tell a real reset
    // from fields that were never touched.
    infos[1].firstFinger = 3;  // as a finger field left by a gesture
    infos[1].deadline = 1234;
    scene().SetMusicChannels(&m_music);
    // Music at 1200 ms: the count is pulled back; the second tap is un-judged, the first stays.
    step(scene().gameCount(), 1200.0 / 16.666666);
    EXPECT_LT(scene().judgeTime(), 1300);
    EXPECT_EQ(rankOf(infos[0].rank), 4u);
    EXPECT_FALSE(infos[1].isEvaluated());
    EXPECT_EQ(infos[1].pressTime, -1);
    EXPECT_EQ(infos[1].firstFinger, 0) << "no finger left over";
    EXPECT_EQ(infos[1].deadline, -1);
    // Judged again on a new tap.
    scene().SetMusicChannels(nullptr);
    h().queue({{1500, QelcTouchLine::kTouchDown, 4, 160, 300}, {1540, QelcTouchLine::kTouchUp, 4, 160, 300}});
    for (int i = 0; i < 60 && !infos[1].isEvaluated(); ++i) {
        scene().setGameCount(scene().gameCount());
        // One frame ahead of the count, which is where the count will be after the frame, so the
        // music neither pushes nor pulls it.
        m_music.m_position = (scene().gameCount() + 1) / 60.0;
        scene().SetMusicChannels(&m_music);
        h().frame();
    }
    EXPECT_GE(rankOf(infos[1].rank), 2u);
}

TEST_F(PlayClock, RewoundMerryGoRoundSubTicksAfterTheNewTimeAreReset) {
    vesk::content::ChartDesc c = stageChart();
    c.marks = {mark(1000, kMarkMerryGoRound)};  // sub-ticks at 1000, 1250, 1500 ms
    h().writeStage(c);
    scene().Finalize();
    ASSERT_TRUE(h().startPlay());
    scene().SetMusicChannels(nullptr);
    h().queue(gesturesFor(scene().chart(), 0, 0));
    while (h().nextJudgeTime() < 1560) h().frame();
    // Three separate flags are kept for the sub-ticks; the rewind to 1200 ms must clear only the
    // third, whose window opens at 1275 ms, and with it the judgement of the whole mark.
    MarkInfo& m = scene().infos()[0];
    ASSERT_TRUE(m.isSubTickEvaluated(2));
    scene().SetMusicChannels(&m_music);
    // Windows start 225 ms before each sub-tick: 775, 1025, 1275 ms.
    step(scene().gameCount(), 1200.0 / 16.666666);
    EXPECT_TRUE(m.isSubTickEvaluated(0));
    EXPECT_TRUE(m.isSubTickEvaluated(1)) << "its window started before the new time";
    EXPECT_FALSE(m.isSubTickEvaluated(2));
    EXPECT_FALSE(m.isEvaluated());
}

TEST_F(PlayClock, PlayEndsAtTheChartsEndTimeWhateverIsLeftUnjudged) {
    for (int event = 0; event < 2; ++event) {
        SCOPED_TRACE(event ? "event stage" : "normal stage");
        if (event) {
            scene().Finalize();
            SmartPtr<EventInfo> info(new EventInfo());
            info->m_eventId = 3;
            GetMenuOutsideData()->m_event = info;
            ASSERT_TRUE(h().startPlay());
            scene().SetMusicChannels(&m_music);
        }
        int endedAt = -1;
        // The music moves in step and its end stays at 20 s, frame 1200, so leaving the stage at
        // 720 can only come from the chart's own end. No touch is queued, so the taps all go
        // unhit.
        for (int c = 0; c < 800 && endedAt < 0; ++c) {
            step(static_cast<float>(c), c + 1);
            if (scene().state() != kGameStage) endedAt = c;
        }
        // 720 frames are 12 s.
        EXPECT_EQ(endedAt, 720);
        EXPECT_EQ(scene().state(), event ? kGameEventResultScene : kGameStageFailed);
        EXPECT_TRUE(h().app().GetTutorialFlag(97));
    }
    // The hand-over data is reached through a global getter; an event left in it would turn later
    // plays into event stages.
    GetMenuOutsideData()->m_event = SmartPtr<EventInfo>();
}

}  // namespace
