/*
 * Drives the scene's state machine by direct calls: starting, the back key, suspending, recording
 * and restarting. The fixture writes and selects a four-tap stage but does not start it, so each
 * test picks the moment of Initialize or startPlay and then checks the state, the pause flag or
 * the calls the fake host recorded. Some tests set the state by hand to reach the result screen
 * without playing to the end.
 */
#include "app/MenuOutsideData.h"
#include "tests/play/PlayTest.h"

using namespace play_test;

namespace {

class PlayState : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        // A skip or a failed ASSERT in PlayTest::SetUp returns only from that function; without
        // this check h() could be used with no harness behind it.
        if (IsSkipped() || HasFatalFailure()) return;
        h().writeStage(tapChart(4));
        h().select(0, 1);
    }
};

TEST_F(PlayState, InitializeWithoutASelectionLeavesTheSceneIdle) {
    // Takes back the selection SetUp made, so Initialize finds nothing to load.
    GetMenuOutsideData()->Reset();
    scene().Initialize();
    EXPECT_EQ(scene().state(), kGameNone);
    h().frames(3);
    EXPECT_EQ(scene().state(), kGameNone);
    EXPECT_TRUE(h().host().m_gc.empty());
}

TEST_F(PlayState, LoadsIntoPlayThenTheBackKeyWalksTheExitDialogAndPause) {
    scene().Initialize();
    EXPECT_EQ(scene().state(), kGameLoadStage);
    EXPECT_TRUE(h().app().GetTutorialFlag(96));
    ASSERT_TRUE(h().startPlay());
    EXPECT_EQ(h().host().m_gc.back(), false);  // no garbage collection during play

    EXPECT_TRUE(scene().onBackKeyAction());
    EXPECT_EQ(scene().state(), kGameExitScene);
    EXPECT_EQ(scene().previousState(), kGameStage);
    EXPECT_EQ(h().host().m_gc.back(), true);

    // The back key in the dialog returns to play in pause mode, the previous state kept.
    EXPECT_TRUE(scene().onBackKeyAction());
    EXPECT_EQ(scene().state(), kGameStage);
    EXPECT_EQ(scene().previousState(), kGameStage);
    EXPECT_TRUE(h().app().IsPause());
    EXPECT_EQ(h().app().GetPauseCounter(), 0);
    EXPECT_EQ(h().host().m_gc.back(), false);

    // While paused the key does nothing.
    EXPECT_FALSE(scene().onBackKeyAction());
    EXPECT_EQ(scene().state(), kGameStage);
}

TEST_F(PlayState, SuspendPausesOnlyARunningPlay) {
    ASSERT_TRUE(h().startPlay());
    scene().setGameScene(kGameResultScene);
    scene().Suspend();
    EXPECT_FALSE(h().app().IsPause());
    scene().setGameScene(kGameStage);
    scene().Suspend();
    EXPECT_TRUE(h().app().IsPause());
}

TEST_F(PlayState, TheBackKeyOnTheResultScreenTouchesItsCentre) {
    ASSERT_TRUE(h().startPlay());
    scene().setGameScene(kGameResultScene);
    // No frame runs here, so the test opens the touch line's frame itself before the key puts its
    // touch in.
    h().lines().onFrameInitialize();
    EXPECT_FALSE(scene().onBackKeyAction());
    EXPECT_TRUE(h().panel().IsTrigger());
    EXPECT_FLOAT_EQ(h().panel().GetPosition(0).x, 160.0f);
    EXPECT_FLOAT_EQ(h().panel().GetPosition(0).y, 240.0f);
    EXPECT_EQ(scene().state(), kGameResultScene);
    // The line was ended: it judges nothing later.
    h().lines().onFrameInitialize();
    h().panel().Update();
    EXPECT_FALSE(h().panel().IsPress());
}

TEST_F(PlayState, MicrophoneRecordsOnlyDuringALiveMicrophonePlay) {
    h().host().m_hasMic = true;
    h().host().m_micPlay = true;
    ASSERT_TRUE(h().startPlay());
    EXPECT_TRUE(scene().isMicPlay());
    EXPECT_EQ(h().host().m_recording.back(), true);
    // The first key press opens the exit dialog and the second returns to a paused play, so
    // recording is on again even during the pause.
    scene().onBackKeyAction();
    EXPECT_EQ(h().host().m_recording.back(), false);
    scene().onBackKeyAction();
    EXPECT_EQ(h().host().m_recording.back(), true);
}

TEST_F(PlayState, RestartReplaysTheStageFromTheStartWithoutReloading) {
    ASSERT_TRUE(h().startPlay());
    // Ninety frames move the clock 1500 ms, past the first tap at 1000 ms, so the restart has
    // progress to wipe.
    h().frames(90);
    EXPECT_GT(scene().gameCount(), 60.0f);
    scene().ReStartLoadStage();
    EXPECT_EQ(scene().state(), kGameReStartStage);
    h().frames(3);
    EXPECT_EQ(scene().state(), kGameStage);
    EXPECT_EQ(scene().gameCount(), 0.0f);
    for (const MarkInfo& i : scene().infos()) EXPECT_FALSE(i.isEvaluated());
}

}  // namespace
