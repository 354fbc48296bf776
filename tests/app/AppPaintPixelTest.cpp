// The director's own drawing on real pixels of a 320 x 480 view: the boot bar,
// the fade overlay and the connection-failed screen.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "qelc/QelcDevice.h"
#include "tests/app/AppHarness.h"
#include "tests/support/FakeGlyph.h"
#include "tests/support/TestGlContext.h"

using namespace app_test;

namespace {

// Paints the application into a real OpenGL ES context and reads single pixels back to check
// position and colour. A test calls start, advances logic through m_frames, and calls paint, which
// draws the current state without advancing it. The GL context and the device's screen size are
// shared with other tests, so TearDown puts back what SetUp and the drawing changed.
constexpr int kW = 320;
constexpr int kH = 480;
// Colours are packed as red, green, blue, alpha from the high byte down; alpha is 0xFF here
// because at() forces it.
constexpr uint32_t kBlack = 0x000000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBarFill = 0xA0A0A0FFu;

class PaintPixels : public ::testing::Test {
  protected:
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::sharedView();
        // Skipping leaves SetUp and bypasses the test body, but GoogleTest still calls TearDown.
        if (!m_gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << m_gl->failure();
        qelc::QelcDevice::initialize();
        qelc::QelcDevice::setScreenSize(kW, kH);
        m_view = std::make_unique<QelView>();
        m_g.SetDestinationView(m_view.get());
        // Dithering is on by default in OpenGL ES and may vary a flat colour from pixel to pixel,
        // which would upset the comparisons.
        glDisable(GL_DITHER);
        // Installed before the font is created and removed only after its release, so the fake
        // covers the font's whole life.
        vesk_test::FakeGlyph::install();
        m_font.SetOwner(&m_g);
        ASSERT_TRUE(m_font.Create(19, 0));
        m_g.SetSystemFont(&m_font);
        m_g.SetFont(&m_font);
        m_app.SetMessageWindow(&m_window);
        m_app.SetTutorial(&m_tutorial);
    }
    void TearDown() override {
        // The graphics object holds plain pointers to the font, so they are cleared before the
        // font is released.
        m_g.SetFont(nullptr);
        m_g.SetSystemFont(nullptr);
        m_font.Release();
        vesk_test::FakeGlyph::uninstall();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        qelc::QelcDevice::setScreenSize(0, 0);
        qelc::QelcDevice::initialize();
    }
    void start(bool tutorialDone = true) {
        m_app.Initialize();
        // Set after Initialize so that this value is the one in force when the frames begin.
        m_tutorial.m_flags[5] = tutorialDone;
    }
    // One drawn frame over a cleared screen, as the host clears it.
    void paint(uint32_t clear = kBlack) {
        glClearColor(((clear >> 24) & 0xFF) / 255.0f, ((clear >> 16) & 0xFF) / 255.0f,
                     ((clear >> 8) & 0xFF) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_app.Paint(m_g);
        // Waits until drawing is complete before any pixel is read.
        glFinish();
    }
    // Logical (x, y), y down; blending writes destination alpha too, so only the colour counts.
    uint32_t at(int x, int y) const { return m_gl->pixel(x, kH - 1 - y) | 0xFFu; }
    bool near(int x, int y, uint32_t want, int tolerance = 3) const {
        return vesk_test::TestGlContext::colorsNear(at(x, y), want, tolerance);
    }

    vesk_test::TestGlContext* m_gl = nullptr;
    std::unique_ptr<QelView> m_view;
    QelGraphics3D m_g;
    QelFont m_font;
    AppFixture m_fixture;
    RecordingHost m_host;
    RecordingWindow m_window;
    RecordingTutorial m_tutorial;
    // Built after the fixture has pointed the file slots at its directories, and before m_frames,
    // which registers its touch panel with the application.
    VeskAppMain m_app{&m_host};
    Frames m_frames{m_app};
};

TEST_F(PaintPixels, BootBarFillsItsShareOfTheWidthInsideTheOutline) {
    start();
    paint();  // the hold: the download line, no bar
    // OR can only add bits, so the result is black only if all five pixels are black.
    EXPECT_EQ(at(9, 240) | at(10, 240) | at(12, 240) | at(309, 240) | at(310, 240), kBlack);
    // The bar: 300 x 6 from (10, 237), white outline, grey fill of min(300, 300 * step / 30).
    for (int step : {1, 2, 15, 29, 31}) {
        while (m_app.GetBootStep() < step) m_frames.run();
        ASSERT_EQ(m_app.GetCurrentScene(), 0) << step;
        paint();
        // Steps 1, 2, 15 and 29 give 10, 20, 150 and 290; step 31 would give 310 and is capped at
        // 300.
        const int fill = std::min(300, 300 * step / 30);
        SCOPED_TRACE("step " + std::to_string(step) + ", fill " + std::to_string(fill));
        // Lines land on one of the two pixels their edge touches.
        EXPECT_EQ(at(9, 240) | at(10, 240), kWhite) << "left edge of the outline";
        EXPECT_EQ(at(309, 240) | at(310, 240), kWhite) << "right edge of the outline";
        EXPECT_EQ(at(160, 236) | at(160, 237), kWhite) << "top edge of the outline";
        EXPECT_EQ(at(160, 242) | at(160, 243), kWhite) << "bottom edge of the outline";
        // Samples two pixels either side of the fill's end: at step 1 the fill is 10, so x = 18 is
        // grey and x = 22 black. At a full 300 the outer sample, x = 312, would lie beyond the
        // outline, hence the limit of 296 below.
        if (fill >= 4) {
            EXPECT_TRUE(near(10 + fill - 2, 240, kBarFill)) << std::hex << at(10 + fill - 2, 240);
        }
        if (fill <= 296) {
            EXPECT_TRUE(near(10 + fill + 2, 240, kBlack)) << std::hex << at(10 + fill + 2, 240);
        }
        EXPECT_TRUE(near(5, 240, kBlack)) << "nothing left of the bar";
        EXPECT_TRUE(near(160, 300, kBlack)) << "nothing below it";
    }
}

TEST_F(PaintPixels, FadeOverlayDarkensOverFourteenFramesThenCoversTheScreen) {
    start();
    paint();
    while (!m_app.IsFading()) m_frames.run();  // the boot's own fade into the title
    int checked = 0;
    for (int counter = 0; counter < 30 && m_app.IsFading(); ++counter) {
        // Only m_frames.run() advances the fade, so painting in between must leave both counters
        // equal.
        ASSERT_EQ(m_app.GetFadeCounter(), counter);
        paint(kWhite);
        // Black at alpha counter/14 (opaque from 14 on) over a white screen.
        const int alpha = counter < 15 ? static_cast<int>(std::min(1.0f, counter / 14.0f) * 255.0f) : 255;
        const int grey = 255 - alpha;
        // The multiplication copies the grey byte into red, green and blue. Counter 7 gives alpha
        // 127 and grey 128, hence 0x808080FF.
        const uint32_t want = (static_cast<uint32_t>(grey) * 0x01010100u) | 0xFFu;
        for (const auto& p : {std::make_pair(40, 60), std::make_pair(280, 420)})
            EXPECT_TRUE(near(p.first, p.second, want, 4))
                << "counter " << counter << " at (" << p.first << ", " << p.second << "): " << std::hex
                << at(p.first, p.second) << " want " << want;
        ++checked;
        m_frames.run();
    }
    // Fewer than 30 would mean the fade ended early; the white pixel checked next shows that it
    // lasts no longer.
    EXPECT_EQ(checked, 30);
    paint(kWhite);
    EXPECT_EQ(at(40, 60), kWhite) << "after the fade the title's stand-in leaves the screen as it is";
}

TEST_F(PaintPixels, ConnectionFailedScreenLightsOnlyTheLinesOfItsMessage) {
    // The message tables and the stored version must be in place before start, since Initialize
    // runs there. The differing filler text would give a wrong width if another message were
    // drawn.
    m_fixture.writeConnectionFailedMessages("No connection", "Other text that must not show");
    m_host.m_storedVersion = "";  // the version gate
    start();
    m_window.DestroyMsgWindow();
    paint();
    const int width = m_g.GetStringWidth("No connection");
    ASSERT_GT(width, 0);
    int lit = 0;
    // The bounds start inside out, so the first lit pixel sets all four.
    int left = kW;
    int right = -1;
    int top = kH;
    int bottom = -1;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (at(x, y) == kBlack) continue;
            ++lit;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Needed before the bounds are used: with nothing lit, left 320 and right -1 average 159.5 and
    // would pass the horizontal centre check.
    ASSERT_GT(lit, 0);
    // One line of the message, as wide as its text and centred on (160, 96); no bar, window or overlay.
    EXPECT_NEAR((left + right) / 2.0, 160.0, 2.0);
    EXPECT_NEAR((top + bottom) / 2.0, 96.0, 3.0);
    EXPECT_LE(bottom - top + 1, 14);
    // Both bounds are inclusive, hence the added 1; the tolerance of 4 allows for blank margins
    // around the glyphs.
    EXPECT_NEAR(right - left + 1, width, 4);
}

}  // namespace
