/*
 * Exercises a ring of sound levels and the touch line that loudness drives as if it were a finger.
 * The host pushes levels into the ring, and each frame step compares the newest loudness with a
 * threshold made from the ring's average and an option. The outcome is kept as a line status like
 * that of a finger, under id 99. The microphone and the options are reached through global
 * pointers, so a test that sets one must clear it before the object dies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "app/VeskOptionSetting.h"
#include "engine/framework/VeskMicrophone.h"
#include "engine/framework/VeskTouchLine.h"

namespace {

TEST(Microphone, RingKeepsTheLastLevels) {
    VeskMicrophone mic;
    ASSERT_TRUE(mic.initialize(20));
    for (int i = 0; i < 20; ++i) mic.push(10);
    // The ring is full, so this level replaces the oldest 10: the sum becomes 19 x 10 + 30 = 220
    // and the filled count stays at 20.
    mic.push(30);
    EXPECT_DOUBLE_EQ(mic.getSum(), 220.0);
    EXPECT_DOUBLE_EQ(mic.getAverage(), 11.0);
    EXPECT_EQ(mic.getFilledCount(), 20);
    EXPECT_DOUBLE_EQ(mic.getCurrentRate(), 30.0);
    EXPECT_DOUBLE_EQ(mic.getVolume(1, false), 30.0);
    EXPECT_DOUBLE_EQ(mic.getVolume(2, false), 20.0);
    EXPECT_DOUBLE_EQ(mic.getVolume(19, false), (30.0 + 18 * 10.0) / 19);
    EXPECT_DOUBLE_EQ(mic.getVolume(20, false), 0.0);  // k must stay below the ring size
    EXPECT_DOUBLE_EQ(mic.getVolume(0, false), 0.0);
    EXPECT_DOUBLE_EQ(mic.getVolume(-3, false), 0.0);
}

// getVolume averages the newest levels and returns 0 when fewer are stored than asked for, rather
// than averaging what is there. getAverage instead divides by the filled count, so two levels give
// (8 + 4) / 2 = 6.
TEST(Microphone, FewerLevelsThanAskedGiveZero) {
    VeskMicrophone mic;
    mic.initialize(20);
    mic.push(8);
    mic.push(4);
    EXPECT_DOUBLE_EQ(mic.getVolume(2, false), 6.0);
    EXPECT_DOUBLE_EQ(mic.getVolume(3, false), 0.0);
    EXPECT_DOUBLE_EQ(mic.getAverage(), 6.0);
    mic.rewind();
    EXPECT_DOUBLE_EQ(mic.getVolume(1, false), 0.0);
    EXPECT_EQ(mic.getFilledCount(), 0);
}

TEST(Microphone, BadInputLeavesTheRingUsable) {
    VeskMicrophone none;
    none.push(5);  // no ring yet
    EXPECT_DOUBLE_EQ(none.getVolume(1, false), 0.0);
    EXPECT_DOUBLE_EQ(none.getCurrentRate(), 0.0);
    EXPECT_FALSE(none.initialize(0));
    none.push(5);
    EXPECT_EQ(none.getFilledCount(), 0);

    VeskMicrophone mic;
    mic.initialize(20);
    mic.push(10);
    // Non-finite levels are dropped before they reach the running sum. A single NaN added there
    // would turn every later average into NaN.
    mic.push(std::numeric_limits<double>::quiet_NaN());
    mic.push(std::numeric_limits<double>::infinity());
    mic.push(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(mic.getFilledCount(), 1);
    EXPECT_DOUBLE_EQ(mic.getAverage(), 10.0);
    mic.finalize();
    mic.push(1);
    EXPECT_DOUBLE_EQ(mic.getVolume(1, false), 0.0);
}

TEST(Microphone, AdjustHammerCapsStoredLevelsOnly) {
    VeskMicrophone mic;
    mic.initialize(20);
    mic.push(10);
    mic.push(50);
    // The stored 50 becomes 20 but the sum is left alone, so it stays at 60 and no longer matches
    // the ring's contents.
    mic.adjustHammer(20);
    EXPECT_DOUBLE_EQ(mic.getVolume(1, false), 20.0);
    EXPECT_DOUBLE_EQ(mic.getSum(), 60.0);
    // A cap of 0 changes nothing: the two levels are still 10 and 20, whose mean is 15.
    mic.adjustHammer(0);
    EXPECT_DOUBLE_EQ(mic.getVolume(2, false), 15.0);
}

TEST(Microphone, RateAndOptionTables) {
    struct RateCase {
        int option;
        double rate;
    };
    // The scale has two straight parts that meet at option 0: below it each step is worth 0.0475,
    // so -10 gives 1 - 0.475 = 0.525, and above it each step adds a whole 1.
    for (const RateCase& c : {RateCase{-20, 0.05}, RateCase{-10, 0.525}, RateCase{0, 1.0}, RateCase{1, 2.0},
                              RateCase{30, 31.0}}) {
        EXPECT_NEAR(VeskMicrophone::option2rate(c.option), c.rate, 1e-12) << c.option;
    }
    struct OptionCase {
        double rate;
        int option;
    };
    // Options stay within -20 to 30, so a rate of 40 gives 30 and a rate of 0 gives -20. Above 1
    // the result goes to the nearest option, while 0.5, which lies at about -10.5 on the lower
    // part, comes out as -10.
    for (const OptionCase& c :
         {OptionCase{0.5, -10}, OptionCase{1.6, 1}, OptionCase{40, 30}, OptionCase{1.0, 0},
          OptionCase{1.4, 0}, OptionCase{0.0, -20}, OptionCase{0.99, 0}}) {
        EXPECT_EQ(VeskMicrophone::rate2option(c.rate), c.option) << c.rate;
    }
}

TEST(Microphone, ScaledVolumeFollowsTheOption) {
    VeskOptionSetting options;
    VeskOptionSetting::setInstance(&options);
    VeskMicrophone mic;
    mic.initialize(20);
    mic.push(10);
    for (int o : {-20, 0, 30}) {
        // The option is read at each call, so a change applies to levels that are already stored.
        options.current.microphoneScale = o;
        EXPECT_NEAR(mic.getVolume(1, true), 10 * VeskMicrophone::option2rate(o), 1e-9) << o;
    }
    VeskOptionSetting::setInstance(nullptr);
    EXPECT_DOUBLE_EQ(mic.getVolume(1, true), 10.0);  // without options the rate is 1
}

TEST(Microphone, HostThreadPushesWhileTheRenderThreadReads) {
    VeskMicrophone mic;
    mic.initialize(20);
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 1; i <= 20000; ++i) mic.push(i % 100);
        done = true;
    });
    // Until 19 levels have been pushed getVolume returns 0, and afterwards a mean of values from 0
    // to 99, so these bounds hold at whatever moment the reader arrives.
    while (!done) {
        const double v = mic.getVolume(19, false);
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 100.0);
        ASSERT_GE(mic.getAverage(), 0.0);
    }
    host.join();
    // The last twenty levels were 81..99 and, newest, 0.
    double expected = 0;
    for (int i = 19981; i <= 20000; ++i) expected += i % 100;
    // Exact equality is possible because the levels are whole numbers, which a double adds and
    // subtracts here without rounding.
    EXPECT_DOUBLE_EQ(mic.getSum(), expected);
    EXPECT_DOUBLE_EQ(mic.getCurrentRate(), 0.0);
}

class MicLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gpMicrophone = &mic;
        mic.initialize(20);
    }
    // The global points at a member of this fixture, so it must be cleared before the fixture is
    // destroyed.
    void TearDown() override { gpMicrophone = nullptr; }
    VeskMicrophone mic;
    VeskTouchLine lines;
};

TEST_F(MicLineTest, LoudnessPressesHoldsAndReleases) {
    struct Frame {
        double level;
        int status;
        int flags;
    };
    struct Sequence {
        const char* what;
        std::vector<Frame> frames;
    };
    // One loud level is enough to press. In the first sequence the ring's average climbs from 2 to
    // 8.9 over four frames, yet 46 still holds the line. A released line spends the next frame
    // idle even at level 80, so a new press comes one frame later. The flags are 1 for a press and
    // 2 for a release, and last for one frame.
    const Sequence sequences[] = {
        {"press, hold, release, idle, press again",
         {{40, QelcTouchLine::kIdle, 0},
          {46, QelcTouchLine::kPressed, 1},
          {46, QelcTouchLine::kHolding, 0},
          {46, QelcTouchLine::kHolding, 0},
          {44, QelcTouchLine::kReleased, 2},
          {80, QelcTouchLine::kIdle, 0},
          {80, QelcTouchLine::kPressed, 1}}},
        // A press lasts at least one frame, but a quiet frame right after it releases the line at once.
        {"quiet frame right after a press",
         {{46, QelcTouchLine::kPressed, 1}, {0, QelcTouchLine::kReleased, 2}, {0, QelcTouchLine::kIdle, 0}}},
    };
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.what);
        VeskTouchLine fresh;
        // The microphone is shared by the sequences, so levels from the previous one would
        // otherwise raise the threshold.
        mic.rewind();
        // Nineteen quiet levels keep the average, and so the threshold, near 45.
        for (int i = 0; i < 19; ++i) mic.push(0);
        for (size_t i = 0; i < seq.frames.size(); ++i) {
            mic.push(seq.frames[i].level);
            fresh.onFrameInitialize();
            EXPECT_EQ(fresh.getMicLine()->status, seq.frames[i].status) << "frame " << i;
            EXPECT_EQ(fresh.getMicLine()->frameFlags, seq.frames[i].flags) << "frame " << i;
        }
    }
}

// With no options set the base is 45. An empty ring averages 0 and adds nothing, while an average
// of 100 adds 10.
TEST_F(MicLineTest, ThresholdFollowsTheRoomAndTheOption) {
    lines.onFrameInitialize();
    EXPECT_FLOAT_EQ(lines.getMicThreshold(), 45.0f);
    for (int i = 0; i < 20; ++i) mic.push(100);
    lines.onFrameInitialize();
    EXPECT_FLOAT_EQ(lines.getMicThreshold(), 55.0f);
    VeskOptionSetting options;
    options.current.microphoneThreshold = 100;
    VeskOptionSetting::setInstance(&options);
    lines.onFrameInitialize();
    EXPECT_FLOAT_EQ(lines.getMicThreshold(), 100.0f);  // clamped
    options.current.microphoneThreshold = -50;
    lines.onFrameInitialize();
    EXPECT_FLOAT_EQ(lines.getMicThreshold(), 0.0f);
    VeskOptionSetting::setInstance(nullptr);
}

TEST_F(MicLineTest, QueriesPutAnEnabledPressedMicFirst) {
    // Finger 5 goes down last and so comes before 3 in the line order. The pressed microphone is
    // placed ahead of both, giving 99, 5, 3.
    lines.onTouchEvent(10, 10, QelcTouchLine::kTouchDown, 3);
    lines.onTouchEvent(20, 20, QelcTouchLine::kTouchDown, 5);
    for (int i = 0; i < 19; ++i) mic.push(0);
    mic.push(90);
    lines.onFrameInitialize();  // mic pressed, fingers holding
    ASSERT_EQ(lines.getMicLine()->status, QelcTouchLine::kPressed);

    EXPECT_EQ(lines.getActiveLineCount(), 3);
    EXPECT_EQ(lines.getActiveStat(0)->id, 99);
    EXPECT_EQ(lines.getActiveStat(1)->id, 5);
    EXPECT_EQ(lines.getActiveStat(2)->id, 3);
    EXPECT_EQ(lines.getActiveStat(3), nullptr);   // idle line 0 holds position 3
    EXPECT_EQ(lines.getActiveStat(11), nullptr);  // past the end
    // A first argument of true limits the lookup to the microphone line, so finger 3 cannot be
    // found that way.
    EXPECT_EQ(lines.getActiveStat(true, 0)->id, 99);
    EXPECT_EQ(lines.getActiveStat(true, 1), nullptr);
    EXPECT_EQ(lines.getStatFromId(99)->id, 99);
    EXPECT_EQ(lines.getStatFromId(3)->id, 3);
    EXPECT_EQ(lines.getStatFromId(0), nullptr);
    EXPECT_EQ(lines.getStatFromId(true, 3), nullptr);
    EXPECT_TRUE(lines.isMicStat(lines.getStatFromId(true, 99)));

    lines.micLineEnable(false);
    EXPECT_EQ(lines.getActiveLineCount(), 3);  // counted whether enabled or not
    EXPECT_EQ(lines.getActiveStat(0)->id, 5);
    EXPECT_EQ(lines.getActiveStat(1)->id, 3);
    EXPECT_EQ(lines.getStatFromId(99), nullptr);

    // With true the call concerns the microphone line, so finger 5 stays active although its id
    // was passed.
    lines.invalidLine(true, 5);
    EXPECT_EQ(lines.getStatFromId(5)->id, 5);
    lines.invalidLine(false, 5);
    EXPECT_EQ(lines.getStatFromId(5), nullptr);
}

TEST_F(MicLineTest, SingleLineStepOnlyForOwnLines) {
    lines.onTouchEvent(0, 0, QelcTouchLine::kTouchDown, 2);
    // A line that does not belong to this object is left as it was, even though its status is one
    // that a frame step would change.
    QelcTouchLine::LineStat stranger;
    stranger.status = QelcTouchLine::kPressed;
    lines.onFrameInitializeOne(&stranger);
    EXPECT_EQ(stranger.status, QelcTouchLine::kPressed);
    lines.onFrameInitializeOne(lines.getLine(2));
    EXPECT_EQ(lines.getLine(2)->status, QelcTouchLine::kHolding);
    lines.onFrameInitializeOne(nullptr);
}

}  // namespace
