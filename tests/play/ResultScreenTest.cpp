/*
 * Plays short tap charts frame by frame through the test harness and checks what follows: the
 * result screen, the saved record, server replies, the exit dialog and the wait for an event to
 * start. A typical result test runs play(), then toResult(), then steps through numbered
 * sub-states with frameUntilSubState() and touchNextFrame(). The scene and the save data are live
 * objects reached through h(), so starting values must be stored before the play and each check
 * sees the state as of the last frame run.
 */
#include <string>

#include "app/EventInfo.h"
#include "app/MenuOutsideData.h"
#include "app/VeskSaveData.h"
#include "engine/host/zuXmlTreeManager.h"
#include "game/VeskRating.h"
#include "tests/play/PlayTest.h"

using namespace play_test;

namespace {

constexpr int kDown = QelcTouchLine::kTouchDown;
constexpr int kUp = QelcTouchLine::kTouchUp;

// The helpers return void because the gtest ASSERT macros need it. A failed ASSERT in a helper
// ends only that helper, and the calling test goes on with its next line.
class ResultScreen : public PlayTest {
  protected:
    // Plays tapChart(count): every tap on time, or none at all.
    void play(bool hit, int count = 8) {
        h().writeStage(tapChart(count, 6.0f));
        h().select(0, 1);
        ASSERT_TRUE(h().startPlay());
        // Gestures are built from the loaded chart, so they can be queued only after startPlay().
        // The last argument cycles 0, 2, 4, 6 and starts again at the fifth mark. With hit false
        // nothing is queued and the chart runs out untouched.
        if (hit)
            for (int i = 0; i < scene().chart().markCount(); ++i)
                h().queue(gesturesFor(scene().chart(), i, 0, (i % 4) * 2));
        h().playToEnd();
    }
    // Frames until the result screen runs (after the clear or failed effect).
    void toResult() {
        // The cap of 2000 frames turns an effect that never ends into a failed check instead of a
        // hang.
        for (int i = 0; i < 2000 && scene().state() != kGameResultScene; ++i) h().frame();
        ASSERT_EQ(scene().state(), kGameResultScene);
    }
    // The sub-state is tested before each frame, so one already reached costs no frame. One that
    // is entered and left within a single frame is not seen, and the wait then runs to its limit
    // and fails.
    void frameUntilSubState(int s, int max = 3000) {
        for (int i = 0; i < max && scene().result().subState != s; ++i) h().frame();
        ASSERT_EQ(scene().result().subState, s);
    }
    // Only the touch down is handled on return. The release stays queued for whichever frame the
    // caller runs next, so checks placed right after this call see the effect of the press alone.
    void touchNextFrame(float x = 160, float y = 240) {
        h().queueNow({0, kDown, 0, x, y});
        h().frame();
        h().queueNow({0, kUp, 0, x, y});
    }
    // Same stage and difficulty as the select(0, 1) in play(). It returns a reference, so tests
    // can also preset the record through it.
    StageDifficultyParam& record() { return h().app().GetSaveData().m_stageSave[0].m_difficulty[1]; }
    const LevelParam& level(int l) { return h().app().GetMasterData().m_levels[l]; }
};

}  // namespace

TEST_F(ResultScreen, AClearedPlaySavesItsRecordAndReplayThenLeavesForTheMenuOnATouch) {
    play(true);
    EXPECT_EQ(scene().state(), kGameStageClear);
    toResult();
    const GameScene::ResultState& r = scene().result();
    EXPECT_TRUE(r.cleared);
    EXPECT_TRUE(record().m_flags & kFlagCleared);
    EXPECT_TRUE(record().m_flags & kFlagReplay);
    EXPECT_TRUE(scene().IsExistReplaySaveFile());
    EXPECT_EQ(record().m_playCount, 1);
    EXPECT_EQ(record().m_score, r.score);
    // With every tap on time the score must reach the judge's own maximum.
    EXPECT_EQ(r.score, scene().judge().m_maxScore);
    EXPECT_EQ(record().m_maxChain, scene().judge().m_maxChain);
    EXPECT_EQ(record().m_flags & 0x300u, 0x300u);  // both full-play flags
    EXPECT_TRUE(r.newScore);
    frameUntilSubState(1);
    EXPECT_EQ(scene().lastReport().m_clear, 1);
    EXPECT_EQ(scene().lastReport().m_score, r.score);
    EXPECT_EQ(scene().lastReport().m_mode, 2);
    frameUntilSubState(9);
    touchNextFrame();
    // After a clear, the touch frame may end on the unlock step, 10, or already on 11, so both are
    // accepted. A failed play must give 11.
    EXPECT_TRUE(r.subState == 10 || r.subState == 11) << r.subState;
    frameUntilSubState(200);
    EXPECT_TRUE(h().app().GetTutorialFlag(98));
    for (int i = 0; i < 40 && h().app().GetNextScene() != VeskAppMain::kSceneMenu; ++i) h().frame();
    EXPECT_EQ(h().app().GetNextScene(), VeskAppMain::kSceneMenu);
}

TEST_F(ResultScreen, AFailedPlaySkipsTheUnlockAndTheClearFlag) {
    play(false);
    EXPECT_EQ(scene().state(), kGameStageFailed);
    toResult();
    EXPECT_FALSE(scene().result().cleared);
    EXPECT_FALSE(record().m_flags & kFlagCleared);
    EXPECT_EQ(record().m_playCount, 1);  // still a play
    frameUntilSubState(1);
    EXPECT_EQ(scene().lastReport().m_clear, 0);
    EXPECT_EQ(scene().lastReport().m_item, 0);
    frameUntilSubState(9);
    touchNextFrame();
    EXPECT_EQ(scene().result().subState, 11);  // straight past the unlock step
    h().frame();
    EXPECT_FALSE(h().app().GetTutorialFlag(98));
}

TEST_F(ResultScreen, ATouchDuringTheRateCountUpJumpsToTheExperienceWithoutTheStamp) {
    play(true);
    toResult();
    // The touch comes as soon as the count-up starts and must lead straight to 6, without the
    // steps between. Sound 9 must not be the queued one, which is how the missing stamp is
    // noticed.
    frameUntilSubState(2);
    touchNextFrame();
    EXPECT_EQ(scene().result().subState, 6);
    EXPECT_EQ(scene().result().fadeTimer, 30);
    EXPECT_NE(h().app().GetQueuedSE(), 9);
}

TEST_F(ResultScreen, OneTouchFillsTheLevelAtOnceThenTheLevelUpPlays) {
    ASSERT_GT(h().app().GetMasterData().m_levelCount, 3);
    VeskSaveData& save = h().app().GetSaveData();
    save.m_level = 1;
    // Leaves level 1 exactly 40 points short. It is set before the play because the result is
    // added to the save before the screen starts counting.
    save.m_exp = level(1).m_exp - 40;
    play(true);
    toResult();
    const GameScene::ResultState& r = scene().result();
    // Filling the level takes 40 points, so more than 41 leaves some to count after the level-up.
    ASSERT_GT(r.gpShown, 41);
    EXPECT_GE(save.m_level, 2);  // the save has its level already
    // The shown level and experience start from the values before the play and catch up with the
    // save during the count.
    EXPECT_EQ(r.shownLevel, 1);
    EXPECT_EQ(r.shownExp, level(1).m_exp - 40);
    frameUntilSubState(6);
    const int gp = r.gpShown;
    h().frame();  // without a touch one point a frame
    EXPECT_EQ(r.shownExp, level(1).m_exp - 39);
    // The untouched frame gave 1 of the 40 missing points and this touch gives the other 39 in one
    // frame, so gpShown is down by 40 in total.
    touchNextFrame();
    EXPECT_EQ(r.shownExp, level(1).m_exp);
    EXPECT_EQ(r.gpShown, gp - 40);
    EXPECT_EQ(r.subState, 7);
    EXPECT_EQ(h().app().GetQueuedSE(), 14);
    frameUntilSubState(8);
    EXPECT_EQ(r.shownLevel, 2);
    EXPECT_EQ(r.shownExp, 0);
    h().frame();
    EXPECT_EQ(h().window().m_bonusWindows, (std::vector<int>{20, 21}));  // both bonuses of level 2 asked for
    // Back to 6, where the remaining points count towards the next level from 0.
    EXPECT_EQ(r.subState, 6);
    EXPECT_TRUE(h().app().GetTutorialFlag(99));
}

TEST_F(ResultScreen, SavedCountsStopAtNinetyNineAndBestValuesOnlyRise) {
    record().m_playCount = 99;
    record().m_score = 999999999;
    record().m_maxChain = 5000;
    record().m_rating = kRatingHigh;
    h().app().GetSaveData().m_playerSave[1].m_value2 = 99;
    // A play with every tap on time would raise these counts and bests if nothing held them.
    play(true);
    toResult();
    EXPECT_EQ(record().m_playCount, 99);
    EXPECT_EQ(h().app().GetSaveData().m_playerSave[1].m_value2, 99);
    EXPECT_EQ(record().m_score, 999999999);
    EXPECT_EQ(record().m_maxChain, 5000);
    EXPECT_EQ(record().m_rating, kRatingHigh);
    EXPECT_FALSE(scene().result().newScore);
    EXPECT_FALSE(scene().result().newChain);
}

TEST_F(ResultScreen, RepliesGiveTheRankingOnceAndJoinTheirMissions) {
    // A rank of -1 means none was taken: unless the code is 0, ranking and mission are both
    // ignored, though the reply still counts as received. The places gained are before minus
    // after, 120 - 95 = 25, or 0 without a valid earlier rank. A rank of 0 is stored but not
    // shown.
    struct Row {
        const char* xml;
        int rank, up;
        bool shown;
        const char* mission;
    } rows[] = {
        {"<r><code>0</code><ranking><before>120</before><after>95</after></ranking><mission>m1</mission></r>",
         95, 25, true, "m1"},
        {"<r><code>0</code><ranking><after>0</after></ranking></r>", 0, 0, false, ""},
        {"<r><ranking><after>7</after></ranking><mission>m1</mission></r>", -1, 0, false, ""},  // no code
        {"<r><code>3</code><ranking><after>7</after></ranking><mission>m1</mission></r>", -1, 0, false, ""},
        {"<r><code>0</code><ranking><after>12</after></ranking></r>", 12, 0, true, ""},  // no "before"
        // Not ranked before the play: no places up.
        {"<r><code>0</code><ranking><before>-1</before><after>1</after></ranking></r>", 1, 0, true, ""},
    };
    play(false);
    toResult();
    for (const Row& row : rows) {
        scene().StartResultScene();  // a new result forgets the reply before it
        zuXmlTreeManager tree;
        ASSERT_EQ(tree.Parse(row.xml), tinyxml2::XML_SUCCESS);
        scene().applyStageClearReply(&tree);
        const GameScene::ResultState& r = scene().result();
        EXPECT_TRUE(r.replyReceived) << row.xml;
        EXPECT_EQ(r.rank, row.rank) << row.xml;
        EXPECT_EQ(r.up, row.up) << row.xml;
        EXPECT_EQ(r.showRanking, row.shown) << row.xml;
        EXPECT_EQ(scene().missionText(), row.mission) << row.xml;
    }
    // Later replies (queued results sent after this one) only add their missions.
    scene().StartResultScene();
    // A null reply still counts as the first one, so the rank 3 in the two replies below is
    // ignored.
    scene().applyStageClearReply(nullptr);
    EXPECT_EQ(scene().result().rank, -1);
    for (const char* m : {"m1", "m 2&amp;x"}) {
        zuXmlTreeManager tree;
        const std::string xml = std::string("<r><code>0</code><ranking><after>3</after></ranking><mission>") +
                                m + "</mission></r>";
        ASSERT_EQ(tree.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        scene().applyStageClearReply(&tree);
    }
    EXPECT_EQ(scene().result().rank, -1);
    EXPECT_EQ(scene().missionText(), "m1,m 2&x");
    const std::string url = scene().missionPageUrl();
    ASSERT_FALSE(url.empty());
    EXPECT_NE(url.find("mission_clear.php?"), std::string::npos);
    // The parser turns &amp; into a plain &, which must be escaped again in the address or it
    // would start a new parameter. The comma between missions stays as it is. 17 is the length of
    // the expected ending, so mid must come last.
    EXPECT_EQ(url.substr(url.size() - 17), "&mid=m1,m%202%26x");
}

TEST_F(ResultScreen, TheExitDialogResumesPlayInPauseOnNoAndLeavesOnYes) {
    h().writeStage(tapChart(4, 6.0f));
    h().select(0, 1);
    ASSERT_TRUE(h().startPlay());
    ASSERT_TRUE(scene().onBackKeyAction());
    ASSERT_EQ(scene().state(), kGameExitScene);
    touchNextFrame(80, 326);  // NO
    EXPECT_EQ(scene().exitChoice(), 1);
    EXPECT_EQ(h().app().GetQueuedSE(), 4);
    // The choice is known on the touch frame, but the scene takes more frames to leave the dialog.
    for (int i = 0; i < 200 && scene().state() == kGameExitScene; ++i) h().frame();
    EXPECT_EQ(scene().state(), kGameStage);
    EXPECT_TRUE(h().app().IsPause());

    // The second round opens the dialog from the paused stage that NO left behind.
    scene().StartExitScene();
    touchNextFrame(240, 326);  // YES
    EXPECT_EQ(scene().exitChoice(), 2);
    for (int i = 0; i < 200 && scene().state() == kGameExitScene; ++i) h().frame();
    EXPECT_TRUE(h().app().GetTutorialFlag(97));
    EXPECT_EQ(h().app().GetNextScene(), VeskAppMain::kSceneMenu);
}

TEST_F(ResultScreen, AnEventStageWaitsForItsStartReplyAndLeavesOnAFailedOne) {
    VeskSaveData& save = h().app().GetSaveData();
    save.m_stageSave[1].m_difficulty[0].m_flags |= kFlagCleared;
    save.m_stageSave[2].m_difficulty[0].m_flags |= kFlagCleared;
    h().app().GetProgress().updateStageClearInformation();
    h().writeStage(tapChart(2, 6.0f));
    // Status 1 starts the play; 2 and 3 both show the error text and go to the menu.
    for (int status : {1, 2, 3}) {
        h().select(0, 1);
        SmartPtr<EventInfo> event(new EventInfo);
        event->m_eventId = 4;
        event->m_playId = 9;
        event->m_valid = 1;
        GetMenuOutsideData()->m_event = event;
        // These lists grow with each pass. Without clearing, the second pass would find {9, 9}
        // instead of {9}.
        h().host().m_eventStarts.clear();
        h().window().m_texts.clear();
        h().app().ChangeScene(VeskAppMain::kSceneGame);
        scene().Initialize();
        for (int i = 0; i < 60 && scene().state() != kGameWaitEventStart; ++i) h().frame();
        ASSERT_EQ(scene().state(), kGameWaitEventStart) << status;
        // The request carries the play id, 9, not the event id, 4.
        ASSERT_EQ(h().host().m_eventStarts, std::vector<int>{9});
        h().frame();
        EXPECT_TRUE(h().app().GetBusyOverlay());  // waiting, play not started
        EXPECT_EQ(scene().state(), kGameWaitEventStart);
        // The test answers the request itself by calling the stored callback, and the scene acts
        // on it by the end of the next frame.
        h().host().m_eventStartDone(status);
        h().frame();
        if (status == 1) {
            EXPECT_EQ(scene().state(), kGameStage);
            EXPECT_FALSE(h().app().GetBusyOverlay());
        } else {
            EXPECT_EQ(h().window().m_texts, std::vector<std::string>{"comerr"}) << status;
            EXPECT_EQ(h().app().GetNextScene(), VeskAppMain::kSceneMenu) << status;
        }
        // Takes the event out of the menu data so that it does not outlast this pass.
        GetMenuOutsideData()->m_event = SmartPtr<EventInfo>();
    }
}
