/*
 * Runs VeskAppMain frame by frame with recording doubles and checks how it directs scenes, fades,
 * pause, back key, browser hand-off and boot gates. Director starts each test in the title scene
 * after a full boot, and compares the log of calls its scenes received. Gates leaves the start to
 * the test, so that versions, files and flags can be set up first. Painted builds on Gates and
 * reads the draw log of single Paint calls, which ties the pictures to boot step and fade counter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "qelc/QelcDevice.h"
#include "tests/app/AppHarness.h"
#include "engine/framework/QelFont.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/FakeGlyph.h"
#include "tools/content/formats/message_table.h"
#include "tests/support/TestGlContext.h"

using namespace app_test;

namespace {

// An application past the boot, in the title scene, with recording scenes in slots 1-3.
class Director : public ::testing::Test {
  protected:
    void SetUp() override {
        VESK_REQUIRE_GL(vesk_test::TestGlContext::shared());
        m_screen.show(m_g);
        // Slot 0 is the boot and gets no recording scene. All three scenes write to one log, so
        // the order of calls between scenes can be checked too.
        for (int i = 1; i < 4; ++i) {
            m_scenes[i] = std::make_unique<RecordingScene>(m_log, std::string("s") + std::to_string(i));
            m_app.SetScene(i, m_scenes[i].get());
        }
        m_app.SetMessageWindow(&m_window);
        m_app.SetTutorial(&m_tutorial);
        m_app.Initialize();
        m_tutorial.m_flags[5] = true;  // tutorial done: no first-start guard
        // The first drawn boot frame ends the hold; then the 31 steps and the fade into the title.
        m_app.Paint(m_g);
        // One step a frame; the loop leaves early once the scene is no longer the boot.
        for (int i = 0; i < 31 && m_app.GetCurrentScene() == 0; ++i) m_frames.run();
        m_frames.runFrames(VeskAppMain::kFadeEndFrame);
        // Tests compare the whole log, so calls made on the way to the title must not remain in
        // it.
        m_log.clear();
    }
    // Runs frames until the fade ends (at most 40).
    void finishFade() {
        // A fade ends at frame 30, so 40 is enough, and a fade that never ended would fail the
        // test instead of hanging it.
        for (int i = 0; i < 40 && m_app.IsFading(); ++i) m_frames.run();
    }
    // ChangeScene only records the request; the next frame's scene work starts the fade. Hence one
    // frame first and then finishFade, which would otherwise return at once.
    void enter(int scene) {
        m_app.ChangeScene(scene);
        m_frames.run();
        finishFade();
        m_log.clear();
    }

    Screen m_screen;
    AppFixture m_fixture;
    RecordingHost m_host;
    RecordingWindow m_window;
    RecordingTutorial m_tutorial;
    std::vector<std::string> m_log;
    std::unique_ptr<RecordingScene> m_scenes[4];
    // Declared after the host and before m_frames, since members are initialised in this order and
    // each is built from the one before.
    VeskAppMain m_app{&m_host};
    Frames m_frames{m_app};
    QelGraphics3D m_g;
};

TEST_F(Director, BootEndsInTheTitleAfterItsThirtyOneSteps) {
    EXPECT_EQ(m_app.GetCurrentScene(), VeskAppMain::kSceneTitle);
    EXPECT_EQ(m_app.GetPreviousScene(), VeskAppMain::kSceneBoot);
    EXPECT_EQ(m_app.GetBootStep(), 31);
    EXPECT_FALSE(m_app.IsFading());
}

TEST_F(Director, FadeSwitchesScenesAtFrameFifteenAndEndsAtThirty) {
    m_app.ChangeScene(3);
    m_app.ChangeScene(2);  // the last request wins
    m_frames.run();        // scene work of this frame starts the fade
    ASSERT_TRUE(m_app.IsFading());
    EXPECT_EQ(m_log, (std::vector<std::string>{"s1.Run"}));
    m_log.clear();
    struct Row {
        int frame;  // fade frames run so far
        int current;
        bool fading;
        std::vector<std::string> calls;  // calls of that frame
    };
    // The rows pick the frames around each change: the scenes swap in frame 15 exactly and the
    // fade ends in frame 30. Apart from Finalize and Initialize no scene call is expected, so
    // neither scene runs during the fade.
    const Row rows[] = {
        {1, 1, true, {}},  {14, 1, true, {}}, {15, 2, true, {"s1.Finalize", "s2.Initialize"}},
        {16, 2, true, {}}, {29, 2, true, {}}, {30, 2, false, {}},
    };
    int ran = 0;
    for (const Row& r : rows) {
        while (ran < r.frame) {
            // Cleared before every frame, so that the comparison sees the calls of the row's own
            // frame and not those of the frames skipped over.
            m_log.clear();
            m_frames.run();
            ++ran;
        }
        EXPECT_EQ(m_app.GetFadeCounter(), r.frame);
        EXPECT_EQ(m_app.GetCurrentScene(), r.current) << "fade frame " << r.frame;
        EXPECT_EQ(m_app.IsFading(), r.fading) << "fade frame " << r.frame;
        EXPECT_EQ(m_log, r.calls) << "fade frame " << r.frame;
    }
    EXPECT_EQ(m_app.GetPreviousScene(), 1);
    m_log.clear();
    // The new scene gets its first Run only in the frame after the fade has ended.
    m_frames.run();
    EXPECT_EQ(m_log, (std::vector<std::string>{"s2.Run"}));
}

TEST_F(Director, BackKeyIsRoutedByScene) {
    struct Row {
        int scene;
        bool window;
        int answer;
        std::vector<std::string> calls;  // of the next Run
    };
    // In the title the key is answered with 1 and the scene runs as usual. In scenes 2 and 3 the
    // answer is 0, and Back takes the place of Run in the next frame.
    const Row rows[] = {
        {1, false, 1, {"s1.Run"}},
        {2, false, 0, {"s2.Back"}},
        {3, false, 0, {"s3.Back"}},
        // With the window open the injected touch closes it; the scene never sees the key.
        {2, true, 0, {}},
        {3, true, 0, {}},
    };
    for (const Row& r : rows) {
        // Consecutive rows differ in scene, so this normally goes through a full fade, and a scene
        // left over from the previous row cannot answer.
        if (m_app.GetCurrentScene() != r.scene) enter(r.scene);
        if (r.window) m_window.StartMsgWindow("w");
        EXPECT_EQ(m_app.registBackButtonAction(), r.answer) << "scene " << r.scene;
        m_log.clear();
        m_app.Run();  // no touch of the player's own this frame
        EXPECT_EQ(m_log, r.calls) << "scene " << r.scene << " window " << r.window;
        EXPECT_FALSE(m_window.m_open);
        EXPECT_FALSE(m_app.IsFading());
        m_frames.run();
    }
}

TEST_F(Director, BackKeyDuringAFadeIsRefusedAndLost) {
    enter(2);
    m_app.ChangeScene(3);
    m_frames.run();
    ASSERT_TRUE(m_app.IsFading());
    // 0 is also the answer of a key that was accepted in scenes 2 and 3, so the log below has to
    // prove that the key was dropped: s3.Run without an s3.Back.
    EXPECT_EQ(m_app.registBackButtonAction(), 0);
    finishFade();
    m_log.clear();
    m_frames.run();
    EXPECT_EQ(m_log, (std::vector<std::string>{"s3.Run"}));
}

TEST_F(Director, PauseIgnoresTouchesForFifteenFramesAndRunsNoScene) {
    enter(3);
    m_app.StartPause();
    for (int i = 0; i < VeskAppMain::kPauseTouchFrames; ++i) {
        // Touches on every other frame, beginning with the first; none may end the pause within
        // kPauseTouchFrames.
        m_frames.run(i % 2 == 0);
        ASSERT_TRUE(m_app.IsPause()) << "frame " << i;
    }
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_tutorial.m_execs > 0, true);
    // The tutorial did run in the frames before, so an unchanged count after the next frame shows
    // that the touch ending the pause skips it.
    const int tutorialRuns = m_tutorial.m_execs;
    m_frames.run(true);
    EXPECT_FALSE(m_app.IsPause());
    EXPECT_EQ(m_tutorial.m_execs, tutorialRuns);  // the pause frame runs no tutorial
    m_frames.run();
    EXPECT_EQ(m_log, (std::vector<std::string>{"s3.Run"}));
}

TEST_F(Director, AnUnpluggedHeadsetPausesOnlyThePlay) {
    m_app.onHeadsetUnplugged();
    m_frames.run();
    EXPECT_FALSE(m_app.IsPause());  // title: nothing to pause, and the event is spent
    // Entering the play scene runs further frames; had the event from the title been kept, the
    // application would be paused here.
    enter(3);
    EXPECT_FALSE(m_app.IsPause());
    m_app.onHeadsetUnplugged();
    m_frames.run();
    EXPECT_TRUE(m_app.IsPause());
}

TEST_F(Director, FlashPacksItsColourAndCountsDown) {
    // Each component is cut to its low byte, so 0x345 becomes 0x45 and the four pack to
    // 0x12455678. With a count of 3 the flash is still on after two frames and gone after the
    // third.
    m_app.SetFlash(0x12, 0x345, 0x56, 0x78, 3);
    EXPECT_EQ(m_app.GetFlashColor(), 0x12455678u);
    m_frames.runFrames(2);
    EXPECT_TRUE(m_app.IsFlash());
    m_frames.run();
    EXPECT_FALSE(m_app.IsFlash());
}

TEST_F(Director, BrowserURLsAreCheckedAndOpenedOnEveryTouch) {
    struct Row {
        std::string url;
        bool accepted;
    };
    const Row rows[] = {
        {"https://example.test/update", true},
        {"http://example.test/", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://example.test/\nx", false},
        {"https://" + std::string(248, 'a'), false},  // 256 characters: refused, never cut
        {"https://" + std::string(247, 'a'), true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(m_app.SetPendingBrowserURL(r.url.c_str()), r.accepted) << r.url;
        // A refusal also empties the pending URL. The third row shows it, as the row before it was
        // accepted.
        EXPECT_EQ(std::string(m_app.GetPendingBrowserURL()), r.accepted ? r.url : std::string()) << r.url;
    }
    // The download paths are http(s) URLs, refused, not cut, when they do not fit.
    const std::string m4a = "http://" + std::string(248, 'm');
    EXPECT_TRUE(m_app.setM4aPath(m4a.c_str()));
    EXPECT_FALSE(m_app.setStagePath(("http://" + std::string(249, 's')).c_str()));
    EXPECT_FALSE(m_app.setStagePath("ftp://cdn/"));
    EXPECT_EQ(std::string(m_app.getM4aPath()), m4a);
    EXPECT_EQ(std::string(m_app.getStagePath()), "");
    m_app.SetPendingBrowserURL("https://example.test/update");
    // Touch, no touch, touch. The URL is opened twice, so opening it does not use it up.
    m_frames.run(true);
    m_frames.run();
    m_frames.run(true);
    EXPECT_EQ(m_host.m_opened, (std::vector<std::string>(2, "https://example.test/update")));
    EXPECT_EQ(m_log, (std::vector<std::string>{"s1.Run"}));  // a hand-off frame runs no scene
}

TEST_F(Director, ScenePaintFailureSkipsTheOverlays) {
    // A failing scene makes Paint return false before the open window is drawn; once the scene
    // paints again, the same window is drawn exactly once.
    m_scenes[1]->m_paintResult = false;
    m_window.StartMsgWindow("w");
    EXPECT_FALSE(m_app.Paint(m_g));
    EXPECT_EQ(m_window.m_draws, 0);
    m_scenes[1]->m_paintResult = true;
    EXPECT_TRUE(m_app.Paint(m_g));
    EXPECT_EQ(m_window.m_draws, 1);
}

// Gates before the boot ends: a first start without a start reply, and an out-of-date version.
class Gates : public ::testing::Test {
  protected:
    // Called by the tests themselves and not from SetUp, so that they can change files, flags and
    // the stored version before Initialize reads them.
    void start() {
        m_app.SetMessageWindow(&m_window);
        m_app.SetTutorial(&m_tutorial);
        m_app.Initialize();
    }
    AppFixture m_fixture;
    RecordingHost m_host;
    RecordingWindow m_window;
    RecordingTutorial m_tutorial;
    VeskAppMain m_app{&m_host};
    Frames m_frames{m_app};
};

TEST_F(Gates, FirstStartWithoutAStartReplyStopsAfterStepEightAndATouchRestarts) {
    start();
    m_window.StartMsgComErr();
    // Twenty frames would reach step 20, as the next test shows. Here the boot stays at 8, and the
    // other frames, at least 12, go to the message window.
    m_frames.runFrames(20);
    EXPECT_EQ(m_app.GetBootStep(), 8);
    EXPECT_GE(m_window.m_execs, 12);
    EXPECT_FALSE(m_app.IsRestartRequested());
    // The touch asks for the restart only; the boot step must not move.
    m_frames.run(true);
    EXPECT_TRUE(m_app.IsRestartRequested());
    EXPECT_EQ(m_app.GetBootStep(), 8);
}

TEST_F(Gates, TutorialDoneSavesOnceAndLetsTheBootGoOn) {
    start();
    // Set after Initialize and before the first frame, which is early enough for the first-start
    // guard to stand aside.
    m_tutorial.m_flags[5] = true;
    m_frames.runFrames(20);
    EXPECT_FALSE(m_app.IsTutorialPending());
    EXPECT_EQ(m_app.GetBootStep(), 20);
    EXPECT_TRUE(files_test::exists(m_fixture.save() + "/save.bin"));
}

TEST_F(Gates, VersionGateHoldsTheBoot) {
    struct Row {
        std::string stored;
        bool versionFile;
        bool window;
        bool restarts;  // a touch asks for a restart
    };
    const Row rows[] = {
        {"2.0.8", true, false, true},   // older than the application
        {"", true, false, true},        // never brought up to date
        {"2.0.9", false, false, true},  // no version file: the stored version is emptied
        {"2.0.8", true, true, false},   // offline in the boot with the window open: a touch only closes it
    };
    // Each row gets its own content directory and application, because a removed version file or a
    // restart request would carry over into the next one.
    for (const Row& r : rows) {
        AppFixture fixture;
        if (!r.versionFile) std::remove((fixture.resource() + "/version.ini").c_str());
        RecordingHost host;
        host.m_storedVersion = r.stored;
        RecordingWindow window;
        RecordingTutorial tutorial;
        tutorial.m_flags[5] = true;
        VeskAppMain app(&host);
        app.SetMessageWindow(&window);
        app.SetTutorial(&tutorial);
        app.Initialize();
        Frames frames(app);
        if (r.window) {
            window.StartMsgWindow("update");
            window.m_locked = true;  // still open (closing) in the frame of the touch
        }
        // No boot step may be taken while the gate holds, however many frames go by; only the
        // touch afterwards has an effect.
        frames.runFrames(3);
        EXPECT_EQ(app.GetBootStep(), 0) << r.stored;
        frames.run(true);
        EXPECT_EQ(app.IsRestartRequested(), r.restarts) << r.stored;
    }
}

}  // namespace

namespace {

using vesk_test::DrawLogRecorder;

// What the frames draw, read from the facade's draw log.
class Painted : public Gates {
  protected:
    void SetUp() override {
        VESK_REQUIRE_GL(vesk_test::TestGlContext::shared());
        m_screen.show(m_g);
        m_g.SetDrawLog(&m_log);
        // The fake glyphs go in before the font is created, and TearDown removes them so that they
        // do not outlast the test.
        vesk_test::FakeGlyph::install();
        m_g.SetSystemFont(&m_font);
        m_font.SetOwner(&m_g);
        m_font.Create(19, 0);
        m_g.SetFont(&m_font);
    }
    void TearDown() override { vesk_test::FakeGlyph::uninstall(); }
    // Returns the draw calls of one Paint only, as the log is cleared first. It does not run a
    // frame, so boot step and fade counter stay where the test put them.
    std::vector<DrawLogRecorder::Entry> paint() {
        m_log.clear();
        m_app.Paint(m_g);
        return m_log.entries();
    }

    Screen m_screen;
    QelGraphics3D m_g;
    QelFont m_font;
    DrawLogRecorder m_log;
};

TEST_F(Painted, BootBarGrowsWithTheStepAfterTheFirstDownloadFrame) {
    m_tutorial.m_flags[5] = true;
    start();
    paint();  // the hold: one download frame, no bar
    EXPECT_TRUE(m_log.of(QelDrawEvent::kFillRect).empty());
    // The bar is 300 wide and grows by 10 a step: 10 at step 1, 150 at step 15, 290 at step 29.
    // Step 31 would give 310 and is capped at 300.
    const int rows[] = {0, 1, 15, 29, 30, 31};
    for (int step : rows) {
        while (m_app.GetBootStep() < step) m_frames.run();
        paint();
        const auto fills = m_log.of(QelDrawEvent::kFillRect);
        const auto outlines = m_log.of(QelDrawEvent::kDrawRect);
        ASSERT_FALSE(fills.empty()) << step;
        ASSERT_EQ(outlines.size(), 1u) << step;
        // The bar is the first fill. More fills may follow, since the fade overlay is drawn as one
        // too.
        EXPECT_EQ(fills[0].event.x, 10.0f);
        EXPECT_EQ(fills[0].event.y, 237.0f);
        EXPECT_EQ(fills[0].event.w, static_cast<float>(std::min(300, 300 * step / 30))) << step;
        EXPECT_EQ(fills[0].event.colour, 0xa0a0a0ffu);
        EXPECT_EQ(outlines[0].event.w, 300.0f);
        if (m_app.GetCurrentScene() != 0) break;
    }
}

TEST_F(Painted, FadeOverlayDarkensOverFourteenFramesAndStaysOpaque) {
    m_tutorial.m_flags[5] = true;
    start();
    paint();
    while (!m_app.IsFading()) m_frames.run();  // the boot's own fade into the title
    for (int counter = 0; counter < 30 && m_app.IsFading(); ++counter) {
        ASSERT_EQ(m_app.GetFadeCounter(), counter);
        paint();
        const auto fills = m_log.of(QelDrawEvent::kFillRect);
        ASSERT_FALSE(fills.empty()) << counter;
        // Black with its alpha in the lowest byte, so the colour equals the alpha: 0 at counter 0,
        // 127 at 7 (127.5 cut off) and 255 from 14 on. It stays opaque after the scene switch at
        // 15 and does not brighten again.
        const int alpha = counter < 15 ? static_cast<int>(std::min(1.0f, counter / 14.0f) * 255.0f) : 255;
        EXPECT_EQ(fills.back().event.colour, static_cast<uint32_t>(alpha)) << counter;
        EXPECT_EQ(fills.back().event.w, 320.0f);
        m_frames.run();
    }
    EXPECT_FALSE(m_app.IsFading());
}

TEST_F(Painted, ConnectionFailedScreenDrawsOnlyItsMessage) {
    // The message is number 437, so the table needs 438 entries; the others are fillers that would
    // show up if a wrong number were used.
    std::vector<std::string> texts(438, "x");
    texts[437] = "No connection";
    std::vector<unsigned char> table;
    ASSERT_TRUE(vesk::content::buildMessageTable(texts, table));
    // Written to the default and the English table alike, before start() loads anything.
    m_fixture.write("sysmes_en.dat", table);
    m_fixture.write("sysmes.dat", table);
    m_host.m_storedVersion = "";
    start();
    // With the window closed, the message must be the only thing drawn: no bar, no overlay, no
    // window.
    m_window.DestroyMsgWindow();
    const auto drawn = paint();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].event.kind, QelDrawEvent::kString);
    EXPECT_EQ(drawn[0].event.x, 160.0f);
    EXPECT_EQ(drawn[0].event.y, 96.0f);
    EXPECT_EQ(drawn[0].event.width, 256);
    EXPECT_EQ(drawn[0].text, "No connection");
}

}  // namespace
