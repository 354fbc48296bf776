/*
 * Checks the path from screen size to touch input. QelcDevice holds the physical size and fits a
 * viewport into it, QelView picks a logical size and passes the viewport's corner and scale to its
 * QelTouchPanel, and the panel reads finger lines through gpTouchLine. The last tests drive the
 * same pieces through veskViewController::drawFrame. Device state is static and the line,
 * microphone and graphics pointers are globals, so it outlives a test: pointers to local objects
 * are cleared at the end. Tests that build a view set the screen size first, and after any
 * QelcDevice::initialize, because that call zeroes it.
 */
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/QelView.h"
#include "engine/framework/VeskMicrophone.h"
#include "engine/framework/VeskTouchLine.h"
#include "engine/host/veskViewController.h"
#include "qelc/QelcDevice.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/FakeGlyph.h"
#include "tests/support/TestGlContext.h"

namespace {

using qelc::QelcDevice;

TEST(AspectClass, ScreenShapesPickTheLogicalSize) {
    struct Case {
        int w;
        int h;
        int aspect;
        bool retina;
        int drawW;
        int drawH;
    };
    // The pair 1280x1920 and 1280x1919 pins the retina limit to one pixel row, while 1080x1920
    // shows that height alone is not enough. Landscape and zero sizes fall back to class 0 with
    // 320x480, so a view built before the host reports a surface still has a usable logical size.
    const Case cases[] = {
        {1080, 1920, 1, false, 320, 568}, {1440, 2560, 1, true, 320, 568}, {1080, 2160, 2, false, 375, 734},
        {768, 1024, 0, false, 320, 480},  {1280, 1920, 0, true, 320, 480}, {1280, 1919, 0, false, 320, 480},
        {320, 568, 1, false, 320, 568},   {375, 734, 2, false, 375, 734},  {1920, 1080, 0, false, 320, 480},
        {0, 0, 0, false, 320, 480},       {0, 500, 0, false, 320, 480},
    };
    for (const Case& c : cases) {
        QelcDevice::setScreenSize(c.w, c.h);
        QelView view;
        EXPECT_EQ(GetAspectClass(), c.aspect) << c.w << "x" << c.h;
        EXPECT_EQ(IsAspect3_2(), c.aspect == 0);
        EXPECT_EQ(IsAspect16_9(), c.aspect == 1);
        EXPECT_EQ(IsAspectIPX(), c.aspect == 2);
        EXPECT_EQ(IsRetina(), c.retina) << c.w << "x" << c.h;
        EXPECT_EQ(view.GetDrawScreenWidth(), c.drawW);
        EXPECT_EQ(view.GetDrawScreenHeight(), c.drawH);
        // The three arguments belong to classes 0, 1 and 2 in that order, so class 2 must pick 30,
        // which is 10 x (2 + 1).
        EXPECT_EQ(SwitchAspectValue(10, 20, 30), 10.0f * (c.aspect + 1));
    }
    EXPECT_FALSE(IsIPad());
}

TEST(Viewport, FitsTheLogicalScreen) {
    struct Case {
        int sw, sh, w, h, flags;
        RECT_ r;
    };
    // RECT_ holds edges, not a width and height. For 1536x2048 the smaller ratio is 2048 / 480 =
    // 4.267, so 320 units become 1365 whole pixels; the spare 171 are halved to 85, and the right
    // edge is 85 + 1365 = 1450. With 0x4 but not 0x8 the spare pixels all go to the left, giving
    // 171. Bits 0x1 and 0x2 together centre vertically: (1920 - 50) / 2 = 935. Without 0x10 the
    // size is not scaled, and 0x20 fills the screen whatever size is passed.
    const Case cases[] = {
        {1080, 1920, 320, 568, 31, {0, 1, 1080, 1918}},
        {720, 1280, 320, 568, 31, {0, 1, 720, 1279}},
        {1536, 2048, 320, 480, 31, {85, 0, 1450, 2048}},
        {640, 960, 320, 480, 31, {0, 0, 640, 960}},
        {1536, 2048, 320, 480, 0x10 | 0x8, {0, 0, 1365, 2048}},  // centring needs 0x4 as well
        {1536, 2048, 320, 480, 0x10 | 0x4, {171, 0, 1536, 2048}},
        {1080, 1920, 100, 50, 0x20, {0, 0, 1080, 1920}},
        {1080, 1920, 100, 50, 0x1 | 0x2, {0, 935, 100, 985}},
        {1080, 1920, 100, 50, 0, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        QelcDevice::setScreenSize(c.sw, c.sh);
        const RECT_ r = QelcDevice::calcViewport(c.w, c.h, c.flags);
        EXPECT_EQ(r.left, c.r.left) << c.sw << "x" << c.sh << " flags " << c.flags;
        EXPECT_EQ(r.top, c.r.top) << c.sw << "x" << c.sh << " flags " << c.flags;
        EXPECT_EQ(r.right, c.r.right) << c.sw << "x" << c.sh << " flags " << c.flags;
        EXPECT_EQ(r.bottom, c.r.bottom) << c.sw << "x" << c.sh << " flags " << c.flags;
    }
}

TEST(Viewport, StartUpKeepsTheDensityTheHostHandedOver) {
    QelcDevice::setDensity(2.75f);
    QelcDevice::setScreenSize(1080, 1920);
    QelcDevice::initialize();
    EXPECT_FLOAT_EQ(QelcDevice::getDensity(), 2.75f);
    // The size set just before is gone: initialize drops it but keeps the density. A caller
    // therefore has to report the screen size after initialize.
    EXPECT_EQ(QelcDevice::getScreenWidth(), 0);
    // The density is static and survives initialize, so it is put back here for later tests.
    QelcDevice::setDensity(1.0f);
}

TEST(Viewport, ResumeRenewsTheContextId) {
    QelcDevice::setDensity(1.0f);
    QelcDevice::initialize();
    const int first = QelcDevice::GL::getContextId();
    QelcDevice::onSuspend();
    EXPECT_EQ(QelcDevice::GL::getContextId(), first);
    QelcDevice::onResume();  // within the same second
    // Suspending keeps the id and resuming must change it, even when both fall in the same second,
    // so an id taken from a clock in whole seconds alone would fail here.
    EXPECT_NE(QelcDevice::GL::getContextId(), first);
    EXPECT_EQ(QelcDevice::getScreenWidth(), 0);
    EXPECT_FLOAT_EQ(QelcDevice::getDensity(), 1.0f);
}

// The logical screen fitted and centred on the physical one: GL gets the
// rectangle, the panel maps touches through its corner and scale.
TEST(Viewport, CenterViewPortSetsGlAndThePanel) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    VESK_REQUIRE_GL(gl);
    VeskTouchLine lines;
    gpTouchLine = &lines;
    QelcDevice::initialize();
    QelcDevice::setScreenSize(1536, 2048);  // 320 x 480, centred horizontally
    QelView view;
    view.SetCenterViewPort();
    GLint vp[4] = {};
    GLint sc[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_SCISSOR_BOX, sc);
    // GL reports x, y, width and height, so the third number is the width 1365 and not the right
    // edge 1450 that calcViewport gives.
    EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{85, 0, 1365, 2048}));
    EXPECT_EQ(std::vector<GLint>(sc, sc + 4), (std::vector<GLint>{85, 0, 1365, 2048}));
    QelTouchPanel& panel = view.GetTouchPanel();
    EXPECT_FLOAT_EQ(panel.GetOffsetX(), 85.0f);
    // The two scales differ slightly because the width was cut to whole pixels: 1365 / 320 is
    // 4.2656 and 2048 / 480 is 4.2667. Touches must be divided by the scale of their own axis.
    EXPECT_FLOAT_EQ(panel.GetScaleX(), 1365.0f / 320.0f);
    EXPECT_FLOAT_EQ(panel.GetScaleY(), 2048.0f / 480.0f);
    lines.onTouchEvent(768, 1025, QelcTouchLine::kTouchDown, 0);  // just past the logical centre
    panel.Update();
    // (768 - 85) / 4.2656 is 160.1 and 1025 / 4.2667 is 240.2; both are cut to whole units because
    // the scale is above 1.
    EXPECT_FLOAT_EQ(panel.GetPosition(0).x, 160.0f);
    EXPECT_FLOAT_EQ(panel.GetPosition(0).y, 240.0f);

    // Before the host reports a surface the rectangle is empty: the mapping stays as it was.
    QelcDevice::setScreenSize(0, 0);
    QelView early;
    early.SetCenterViewPort();
    EXPECT_FLOAT_EQ(early.GetTouchPanel().GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(early.GetTouchPanel().GetScaleY(), 1.0f);
    // The line object is local to the test, so the global must let go of it before it is
    // destroyed.
    gpTouchLine = nullptr;
}

TEST(TouchPanelMapping, ScreenToLogical) {
    struct Case {
        float scale;
        float offX, offY;
        float sx, sy;  // screen pixels
        float lx, ly;  // logical units
    };
    // The offset is taken off before the division: (1918 - 1) / 3.375 = 568. With scale 2, 101 / 2
    // = 50.5 becomes 50, whereas scale 0.4 keeps 252.5. In the last case 86.9 is stored as 86, so
    // 86 - 85 leaves 1 and not 1.9.
    const Case cases[] = {
        {2.0f, 0, 0, 101, 51, 50, 25},    // cut to whole numbers when the scale enlarges
        {0.5f, 0, 0, 101, 51, 202, 102},  // not cut otherwise
        {0.4f, 0, 0, 101, 51, 252.5f, 127.5f}, {3.375f, 0, 1, 1080, 1918, 320, 568},
        {1.0f, 85, 0, 86.9f, 10, 1, 10},  // the lines keep whole pixels
    };
    VeskTouchLine lines;
    gpTouchLine = &lines;
    for (const Case& c : cases) {
        QelTouchPanel panel;
        panel.Initialize();
        panel.SetScale(c.scale, c.scale);
        panel.SetOffset(c.offX, c.offY);
        lines.onTouchEvent(c.sx, c.sy, QelcTouchLine::kTouchDown, 0);
        // GetPosition reports what Update took from the lines, so the event has to come first.
        panel.Update();
        const QelTouchPanel::Point p = panel.GetPosition(0);
        EXPECT_FLOAT_EQ(p.x, c.lx) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(p.y, c.ly) << "scale " << c.scale;
        // The line object is shared by the cases while the panel is new for each, so the finger is
        // dropped here before the next down event.
        lines.invalidLineAll();
    }
    gpTouchLine = nullptr;
}

TEST(TouchPanelMapping, Lcd2PosAndBadIndices) {
    QelTouchPanel panel;
    panel.SetScale(2.0f, 4.0f);
    panel.SetOffset(10, 20);
    int x = 31, y = 61;
    // With false the offset comes off first: (31 - 10) / 2 = 10.5 and (61 - 20) / 4 = 10.25, both
    // cut to 10. With true, as below, the offset is left out and 31 / 2 gives 15. A null pointer
    // skips that axis.
    panel.lcd2pos(&x, &y, false);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    x = 31;
    panel.lcd2pos(&x, nullptr, true);
    EXPECT_EQ(x, 15);
    panel.SetScale(0.0f, 0.0f);  // ignored: a zero scale would divide by zero
    EXPECT_FLOAT_EQ(panel.GetScaleX(), 2.0f);
    // Indices out of range are answered with -1 or a zero position, so callers need no check of
    // their own.
    EXPECT_EQ(panel.GetHitTouchRectID(6), -1);
    EXPECT_EQ(panel.GetHitTouchRectID(-1), -1);
    EXPECT_FLOAT_EQ(panel.GetPosition(99).x, 0.0f);
}

TEST(TouchRects, LastRegisteredWinsAndEdgesCount) {
    VeskTouchLine lines;
    gpTouchLine = &lines;
    QelTouchPanel panel;
    panel.Initialize();
    lines.onTouchEvent(50, 50, QelcTouchLine::kTouchDown, 0);
    panel.Update();
    struct Case {
        const char* name;
        std::vector<QelTouchPanel::TouchRect> rects;
        int hit;
    };
    // The touch stays at (50, 50), and a rectangle includes its far edge: 30 + 20 = 50 hits, while
    // one that ends at 49 misses. In overlaps the search favours the rectangle registered last, so
    // what is registered later lies on top.
    const Case cases[] = {
        {"none", {}, -1},
        {"inside", {{1, 40, 40, 20, 20}}, 1},
        {"outside", {{1, 0, 0, 49, 49}}, -1},
        {"right and bottom edges", {{2, 30, 30, 20, 20}}, 2},
        {"left and top edges", {{3, 50, 50, 5, 5}}, 3},
        {"overlap: the later one", {{4, 0, 0, 100, 100}, {5, 45, 45, 10, 10}}, 5},
        {"overlap: later but missing", {{4, 0, 0, 100, 100}, {5, 60, 60, 10, 10}}, 4},
    };
    for (const Case& c : cases) {
        // Empties the list; without it the rectangles of the previous case would still be hit.
        panel.StartTouchRectCheck();
        for (const auto& r : c.rects) panel.SetTouchRect(r.x, r.y, r.w, r.h, r.id);
        EXPECT_EQ(panel.GetHitTouchRectID(0), c.hit) << c.name;
    }
    panel.StartTouchRectCheck();
    // Fills the list with 32 rectangles away from the finger. The extra one would cover the
    // finger, so the -1 below proves that it was dropped and did not replace an entry.
    for (int i = 0; i < 32; ++i) panel.SetTouchRect(200, 200, 1, 1, i);
    panel.SetTouchRect(0, 0, 100, 100, 99);  // the 33rd is ignored
    EXPECT_EQ(panel.GetTouchRectCount(), 32);
    EXPECT_EQ(panel.GetHitTouchRectID(0), -1);
    gpTouchLine = nullptr;
}

// Plays touch scripts frame by frame. GoogleTest builds a new fixture for each test, so lines,
// panel and hold count start fresh.
class PanelScript : public ::testing::Test {
  protected:
    void SetUp() override {
        gpTouchLine = &lines;
        panel.Initialize();
    }
    void TearDown() override { gpTouchLine = nullptr; }
    // One logic frame as the shell runs it: line step, events, snapshot.
    void frame(std::initializer_list<std::tuple<int, int, float, float>> events = {}) {
        lines.onFrameInitialize();
        // The tuple is kind, line id, x, y, while onTouchEvent wants x, y, kind, id. Events are
        // delivered before Update, so a touch shows in the snapshot of its own frame.
        for (const auto& e : events)
            lines.onTouchEvent(std::get<2>(e), std::get<3>(e), std::get<0>(e), std::get<1>(e));
        panel.Update();
    }
    struct Snap {
        int count;
        bool trigger, press, release;
        int hold;
    };
    Snap snap() const {
        return {panel.GetTouchCount(), panel.IsTrigger(), panel.IsPress(), panel.IsRelease(),
                panel.GetHoldFrames()};
    }
    VeskTouchLine lines;
    QelTouchPanel panel;
};

// A macro and not a function, so that a failure is reported at the line of the test that used it.
// The snapshot is evaluated once, and the do/while makes the whole a single statement.
#define EXPECT_SNAP(s, c, t, p, r, h) \
    do {                              \
        const auto _s = (s);          \
        EXPECT_EQ(_s.count, c);       \
        EXPECT_EQ(_s.trigger, t);     \
        EXPECT_EQ(_s.press, p);       \
        EXPECT_EQ(_s.release, r);     \
        EXPECT_EQ(_s.hold, h);        \
    } while (0)

TEST_F(PanelScript, TapGivesTriggerHoldAndOneReleaseFrame) {
    frame({{QelcTouchLine::kTouchDown, 0, 100, 200}});
    EXPECT_SNAP(snap(), 1, true, true, false, 1);
    EXPECT_EQ(panel.GetCurrentLineId(), 0);
    frame();
    EXPECT_SNAP(snap(), 1, false, true, false, 2);
    frame({{QelcTouchLine::kTouchUp, 0, 110, 205}});
    // The release frame still counts one touch, although press is already false and the hold count
    // is back to 0. The touch and its line id disappear one frame later.
    EXPECT_SNAP(snap(), 1, false, false, true, 0);
    EXPECT_FLOAT_EQ(panel.GetScreenPosition(0).x, 110.0f);  // where the finger left
    frame();
    EXPECT_SNAP(snap(), 0, false, false, false, 0);
    EXPECT_EQ(panel.GetCurrentLineId(), -1);
}

TEST_F(PanelScript, AnotherFingerRestartsTheHoldCount) {
    frame({{QelcTouchLine::kTouchDown, 0, 10, 10}});
    frame();
    frame();
    EXPECT_EQ(panel.GetHoldFrames(), 3);
    frame({{QelcTouchLine::kTouchDown, 4, 50, 50}});
    // Finger 0 is still down, yet the panel moves to the newer line and reports one touch. The
    // change of line counts as a fresh trigger, so the hold count falls from 3 to 1.
    EXPECT_EQ(panel.GetCurrentLineId(), 4);
    EXPECT_SNAP(snap(), 1, true, true, false, 1);
}

TEST_F(PanelScript, ClearWhileHeldGivesNoTriggerUntilPressedAgain) {
    frame({{QelcTouchLine::kTouchDown, 0, 10, 10}});
    frame();
    panel.Clear();
    frame({{QelcTouchLine::kTouchMove, 0, 12, 10}});
    // After Clear the finger that is still down is ignored, and so is its release. Only a new down
    // event on the line brings the panel back.
    EXPECT_SNAP(snap(), 0, false, false, false, 0);
    frame({{QelcTouchLine::kTouchUp, 0, 12, 10}});
    EXPECT_SNAP(snap(), 0, false, false, false, 0);
    frame({{QelcTouchLine::kTouchDown, 0, 12, 10}});
    EXPECT_SNAP(snap(), 1, true, true, false, 1);
}

TEST_F(PanelScript, TheMicrophoneLineIsSkipped) {
    VeskMicrophone mic;
    mic.initialize(20);
    gpMicrophone = &mic;
    // Nineteen silent samples and a loud one make up the 20 that initialize was given, enough for
    // the microphone to press its own line during the next frame.
    for (int i = 0; i < 19; ++i) mic.push(0);
    mic.push(90);
    frame({{QelcTouchLine::kTouchDown, 2, 30, 40}});
    // Stops the test if the microphone line is not pressed, since the checks below would then
    // prove nothing about skipping it.
    ASSERT_EQ(lines.getMicLine()->status, QelcTouchLine::kPressed);
    EXPECT_EQ(panel.GetCurrentLineId(), 2);
    EXPECT_SNAP(snap(), 1, true, true, false, 1);
    gpMicrophone = nullptr;
}

TEST(ScreenGetters, BaseOffsetsByAspectClass) {
    struct Case {
        int w, h;
        int ox, oy;
    };
    // The offsets are half of what the logical screen has beyond 320x480, in whole units: (568 -
    // 480) / 2 = 44, (375 - 320) / 2 = 27 and (734 - 480) / 2 = 127.
    for (const Case& c : {Case{640, 960, 0, 0}, Case{1080, 1920, 0, 44}, Case{1080, 2160, 27, 127}}) {
        QelcDevice::setScreenSize(c.w, c.h);
        QelView view;
        veskViewController controller(&view, nullptr);
        EXPECT_EQ(GetBaseOffsetX(), 0);  // no controller woken yet
        controller.awakeFromNib();
        EXPECT_EQ(GetBaseOffsetX(), c.ox) << c.w << "x" << c.h;
        EXPECT_EQ(GetBaseOffsetY(), c.oy) << c.w << "x" << c.h;
        EXPECT_EQ(GetDrawScreenWidth(), view.GetDrawScreenWidth());
        controller.dealloc();
        // The free getters answer through the woken controller, so they give 0 before awakeFromNib
        // and again after dealloc.
        EXPECT_EQ(GetDrawScreenHeight(), 0);
    }
}

TEST(ViewController, StagesAndTheSnapshotOnLogicFrames) {
    VeskTouchLine lines;
    gpTouchLine = &lines;
    QelcDevice::setScreenSize(640, 960);
    QelView view;
    veskViewController controller(&view, nullptr);
    controller.awakeFromNib();
    EXPECT_EQ(controller.getFrameStage(), veskViewController::kStageFirst);
    lines.onTouchEvent(5, 5, QelcTouchLine::kTouchDown, 1);
    controller.drawFrame(false);  // the first call only moves the stage on, also when it is a move
    EXPECT_EQ(controller.getFrameStage(), veskViewController::kStageConnecting);
    EXPECT_FALSE(view.GetTouchPanel().IsPress());
    controller.drawFrame(true);  // the next call, move or paint, starts running
    EXPECT_EQ(controller.getFrameStage(), veskViewController::kStageRunning);
    EXPECT_FALSE(view.GetTouchPanel().IsPress());  // paints take no snapshot
    controller.drawFrame(false);
    // The finger went down before the first of the three calls, but this is the first snapshot to
    // see it, so it still counts as a trigger.
    EXPECT_TRUE(view.GetTouchPanel().IsTrigger());
    controller.dealloc();
    gpTouchLine = nullptr;
}

TEST(ViewController, FirstPaintShowsOnlyConnectingCentredInTheSystemFont) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    VESK_REQUIRE_GL(gl);
    struct Case {
        int w, h;
        int drawW, drawH;
    };
    for (const Case& c : {Case{640, 960, 320, 480}, Case{720, 1280, 320, 568}, Case{1080, 2160, 375, 734}}) {
        QelcDevice::initialize();
        QelcDevice::setScreenSize(c.w, c.h);
        QelView view;
        veskViewController controller(&view, nullptr);
        controller.awakeFromNib();
        vesk_test::FakeGlyph::install();  // after the controller put in the host's source
        ASSERT_NE(m_Graphics3D, nullptr);
        ASSERT_NE(m_SystemFont, nullptr);
        EXPECT_EQ(m_Graphics3D->GetFont(), m_SystemFont);
        EXPECT_EQ(m_Graphics3D->GetSystemFont(), m_SystemFont);
        EXPECT_EQ(m_SystemFont->GetSize(), 19);
        // The glyph cache was made with the host's source: make a fresh one with the fake.
        m_SystemFont->Create(19, 0);
        vesk_test::DrawLogRecorder log;
        m_Graphics3D->SetDrawLog(&log);
        controller.drawFrame(true);
        ASSERT_EQ(log.entries().size(), 1u) << c.w << "x" << c.h;
        const QelDrawEvent& e = log.entries()[0].event;
        EXPECT_EQ(e.kind, QelDrawEvent::kString);
        EXPECT_EQ(log.entries()[0].text, "Connecting...");
        // The position is in logical units and uses integer division: a 1080x2160 screen gives x =
        // 375 / 2 = 187 and y = 734 / 2 = 367.
        EXPECT_EQ(e.x, c.drawW / 2);
        EXPECT_EQ(e.y, c.drawH / 2);
        EXPECT_EQ(e.anchor, 0x12);
        EXPECT_EQ(e.size, 16);
        EXPECT_EQ(e.colour, 0xFFFFFFFFu);
        EXPECT_EQ(controller.getFrameStage(), veskViewController::kStageConnecting);
        log.clear();
        controller.drawFrame(true);
        EXPECT_TRUE(log.entries().empty()) << "only the first drawn frame shows it";
        // The recorder is local to the loop body, so it is detached while m_Graphics3D still
        // exists; dealloc sets that pointer to null.
        m_Graphics3D->SetDrawLog(nullptr);
        controller.dealloc();
        EXPECT_EQ(m_Graphics3D, nullptr);
        vesk_test::FakeGlyph::uninstall();
    }
    // Leaves no glyph factory and a reset device behind for tests that run later.
    qelc::qelc_glyphSetFactory(nullptr);
    QelcDevice::initialize();
}

}  // namespace
