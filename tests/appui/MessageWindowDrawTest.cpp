// The message window drawn on a 320 x 480 view: the box, dimming and content
// layouts through the draw log, and the box on real pixels while open.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/VeskMessageWindowBox.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcDevice.h"
#include "tests/appui/AppUiTestSupport.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/FakeGlyph.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/formats/image_writers.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 480;
constexpr int kIconTexture = 4;
constexpr int kIconIndex = 2;  // 32 x 32

using Kind = QelDrawEvent::Kind;
// Text, x, y, anchor of a drawn string.
using Placed = std::tuple<std::string, int, int, int>;

// Gives the window a real font, a real icon texture and a 320 x 480 projection, then lets a test
// look at the result in two ways: through the log of draw events, or by reading pixels back from
// the shared GL context.
class MessageWindowDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::sharedView();
        // Without a usable context the tests are skipped, not failed, and the rest of the setup is
        // not run.
        if (!m_gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << m_gl->failure();
        qelc::QelcDevice::initialize();
        qelc::QelcDevice::setScreenSize(kW, kH);
        vesk_test::FakeGlyph::install();
        ASSERT_TRUE(m_font.Create(24, 0));
        m_g.SetSystemFont(&m_font);
        m_g.SetFont(&m_font);
        glDisable(GL_DITHER);
        glDisable(GL_DEPTH_TEST);
        m_g.SetMatrixMode(1);
        m_g.LoadIdentiry();
        // Bottom is given as 480 and top as 0, so y grows downwards and one unit is one pixel, as
        // the expected coordinates assume.
        m_g.Ortho(0, kW, kH, 0, -1, 1);
        m_g.SetMatrixMode(0);
        m_g.LoadIdentiry();
        m_g.SetBlendMode(1);

        std::vector<vesk::content::UvListDesc> desc(1);
        // The icon at index 2 is the only 32 x 32 rectangle; picking one of the 8 x 8 ones by
        // mistake would show up as a wrong width.
        desc[0].rects = {{0, 0, 8, 8}, {0, 0, 8, 8}, {0, 0, 32, 32}};
        const std::vector<uint8_t> bank = vesk::content::buildUvBank(desc);
        ASSERT_TRUE(m_icons.Load(bank.data(), static_cast<int>(bank.size()), 10));
        ASSERT_TRUE(m_iconTexture.CreateTexture(64, 64));
        m_icons.SetTexture(&m_iconTexture);
        m_host.m_lists[kIconTexture] = &m_icons;
        // Marked as loaded so that the window finds the icon's texture present.
        m_host.m_loaded = {kIconTexture};
        m_host.m_texts = {{263, "Title"}, {320, "m320"}, {543, "m543"}, {85, "m85"}};

        m_window.SetHost(&m_host);
        m_window.SetScreenSize(kW, kH);
    }
    void TearDown() override {
        // The graphics object holds plain pointers to the font, so they are cleared before the
        // font is released.
        m_g.SetFont(nullptr);
        m_g.SetSystemFont(nullptr);
        m_font.Release();
        vesk_test::FakeGlyph::uninstall();
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        qelc::QelcDevice::initialize();
    }
    // Runs the window to state and counter.
    void runTo(int state, int counter) {
        // The shown state is left only by a touch, so the panel is touched when the target lies
        // beyond it. For targets up to state 2 it stays untouched, otherwise the window would
        // start closing. The guard ends the loop after 100 frames if the target is never met.
        m_host.m_touched = state >= 3;
        int guard = 0;
        while ((m_window.GetMsgWindowState() != state || m_window.GetMsgWindowCounter() != counter) &&
               guard++ < 100)
            m_window.ExecMsgWindow();
        m_host.m_touched = false;
        ASSERT_EQ(m_window.GetMsgWindowState(), state);
    }
    void draw() {
        // Starts from an empty log, so the checks see one frame only, and the log is detached
        // again afterwards.
        m_log.clear();
        m_g.SetDrawLog(&m_log);
        m_window.DrawMsgWindow(m_g);
        m_g.SetDrawLog(nullptr);
    }
    std::vector<Placed> strings() const {
        std::vector<Placed> out;
        for (const auto& e : m_log.of(QelDrawEvent::kString))
            out.emplace_back(e.text, static_cast<int>(e.event.x), static_cast<int>(e.event.y),
                             e.event.anchor);
        return out;
    }

    vesk_test::TestGlContext* m_gl = nullptr;
    QelGraphics3D m_g;
    QelFont m_font;
    UVList m_icons;
    QelTexture m_iconTexture;
    appui_test::FakeWindowHost m_host;
    VeskMessageWindowBox m_window;
    vesk_test::DrawLogRecorder m_log;
};

TEST_F(MessageWindowDraw, ShownBoxIsCentredWithTheSubTextAboveTheText) {
    m_window.StartMsgWindow("Hello");
    m_window.SetMsgWindowSubMessage("Sub");
    runTo(2, 0);
    draw();
    const auto fills = m_log.of(QelDrawEvent::kFillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].event.w, kW);
    EXPECT_EQ(fills[0].event.h, kH);
    EXPECT_EQ(fills[0].event.colour, 0x00000080u) << "half dimmed";
    // The box is 308 x 120 around the middle (160, 240), so its outline starts at 160 - 154 = 6
    // and 240 - 60 = 180. The black fill lies one pixel inside on all sides: 7, 181 and 306 x 118.
    EXPECT_EQ(std::make_tuple(fills[1].event.x, fills[1].event.y, fills[1].event.w, fills[1].event.h),
              std::make_tuple(7.0f, 181.0f, 306.0f, 118.0f));
    EXPECT_EQ(fills[1].event.colour, 0x000000FFu);
    const auto outline = m_log.of(QelDrawEvent::kDrawRect);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(std::make_tuple(outline[0].event.x, outline[0].event.y, outline[0].event.w, outline[0].event.h),
              std::make_tuple(6.0f, 180.0f, 308.0f, 120.0f));
    EXPECT_EQ(outline[0].event.colour, 0xFFFFFFFFu);
    EXPECT_EQ(strings(), (std::vector<Placed>{{"Sub", 160, 186, 10}, {"Hello", 160, 240, 18}}));
    // The font was created at 24, but the window draws its text at 16.
    for (const auto& e : m_log.of(QelDrawEvent::kString)) EXPECT_EQ(e.event.size, 16) << e.text;
    EXPECT_EQ(m_font.GetPixelSize(), 24) << "the font's own size is restored";

    // Flag 113 dims the screen fully; a window placed elsewhere is centred there.
    m_host.m_flags = {113};
    m_window.StartMsgWindow("Hello", 100, 300);
    runTo(2, 0);
    draw();
    EXPECT_EQ(m_log.of(QelDrawEvent::kFillRect)[0].event.colour, 0x000000FFu);
    // This gives -54: the box may run past the left edge of the screen and is not pushed back
    // inside.
    EXPECT_EQ(m_log.of(QelDrawEvent::kDrawRect)[0].event.x, 100 - 154);
    EXPECT_EQ(m_log.of(QelDrawEvent::kDrawRect)[0].event.y, 300 - 60);
}

TEST_F(MessageWindowDraw, BoxGrowsInWidthThenHeightAndShowsTextOnlyWhenOpen) {
    // The expected sizes run over 7 steps with fractions dropped. Opening, the width at counter 3
    // is 308 * 3 / 7 = 132 and the height at counter 4 is 120 * 4 / 7 = 68. Closing runs
    // backwards: the height at counter 1 is 120 * 6 / 7 = 102, and the width at counter 6 is 308 *
    // 1 / 7 = 44.
    struct Row {
        int state, counter;
        float w, h;
    };
    // Five lines of 16: K = 80 + 24 = 104 is below 120, so the box is 120 high.
    const Row rows[] = {{0, 3, 132, 0},   {1, 0, 308, 0},   {1, 4, 308, 68},
                        {2, 0, 308, 120}, {3, 1, 308, 102}, {4, 6, 44, 0}};
    m_window.StartMsgWindow("a\nb\nc\nd\ne");
    // The rows share one window and runTo can only step forwards, so they must stay in the order
    // of the animation.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.state << "/" << r.counter);
        runTo(r.state, r.counter);
        draw();
        const auto outline = m_log.of(QelDrawEvent::kDrawRect);
        ASSERT_EQ(outline.size(), 1u);
        EXPECT_EQ(outline[0].event.w, r.w);
        EXPECT_EQ(outline[0].event.h, r.h);
        // Half-open boxes must draw no text at all; only state 2 has strings.
        EXPECT_EQ(m_log.of(QelDrawEvent::kString).empty(), r.state != 2);
    }
    runTo(5, 0);
    draw();
    EXPECT_TRUE(m_log.entries().empty()) << "a closed window draws nothing";

    // Eight lines (128 + 24) make the box taller than 120.
    m_window.StartMsgWindow("1\n2\n3\n4\n5\n6\n7\n8");
    runTo(2, 0);
    draw();
    EXPECT_EQ(m_log.of(QelDrawEvent::kDrawRect)[0].event.h, 152.0f);
}

TEST_F(MessageWindowDraw, ContentLayoutsByFormatAndTutorialFlags) {
    // The title is measured at 16, the size the window draws with, because the icon of the "buy"
    // row is placed to the left of the centred title: half the title's width and the icon's own 32
    // are taken from 160. The font's size is put back afterwards.
    m_font.SetSize(16);
    const int titleWidth = m_g.GetStringWidthR("Title", VeskMessageWindowBox::kTextWidth);
    m_font.SetSize(m_font.GetSize());
    // One line of text and a 32-high icon: K = 120 + 48 = 168, top 156, middle 240.
    struct Row {
        const char* name;
        int format;
        int flag;
        std::vector<Placed> texts;
        int iconX, iconY;  // top-left of the drawn icon
    };
    // In the "icon" row the icon's middle is 28 below the top, so it is drawn from 156 + 28 - 16 =
    // 168. The sub text follows directly under it at 168 + 32 = 200, and the text sits at 156 +
    // 108 = 264. The rows with a flag, and the "buy" row, expect no "Sub" even though it is set
    // for all of them.
    const Row rows[] = {
        {"icon", 0, 0, {{"Sub", 160, 200, 10}, {"Text", 160, 264, 18}}, 144, 168},
        {"153", 0, 153, {{"Text", 160, 168, 10}}, 144, 224},
        {"146", 0, 146, {{"Text", 160, 168, 10}, {"m320", 160, 240, 10}, {"m543", 160, 282, 10}}, 144, 208},
        {"117", 0, 117, {{"Text", 160, 168, 10}, {"m85", 160, 288, 10}}, 144, 256},
        {"buy", 1, 0, {{"Title", 160, 168, 18}, {"Text", 26, 264, 17}}, 160 - titleWidth / 2 - 32, 152},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Flags stay in the host between rows, so they are cleared to let a row's own flag act
        // alone.
        m_host.m_flags.clear();
        if (r.flag != 0) m_host.m_flags.insert(r.flag);
        // Must come before the three setters below, because opening a window resets its sub text,
        // icon and format.
        m_window.StartMsgWindow("Text");
        m_window.SetMsgWindowSubMessage("Sub");
        m_window.SetMsgWindowIcon(kIconTexture, kIconIndex, false);
        m_window.SetMsgWindowFormat(r.format);
        runTo(2, 0);
        draw();
        EXPECT_EQ(m_log.of(QelDrawEvent::kDrawRect)[0].event.h, 168.0f);
        EXPECT_EQ(strings(), r.texts);
        const auto images = m_log.of(QelDrawEvent::kImage);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].event.x, r.iconX);
        EXPECT_EQ(images[0].event.y, r.iconY);
        EXPECT_EQ(images[0].event.w, 32.0f);
    }
    // Icon on top: text above the icon, both inside the enlarged box.
    m_host.m_flags.clear();
    m_window.StartMsgWindow("Text");
    m_window.SetMsgWindowIcon(kIconTexture, kIconIndex, true);
    runTo(2, 0);
    draw();
    // Text, gap and icon take 16 + 16 + 32 = 64, centred in the box of 168. That puts the middle
    // of the text at 8 + 84 - 32 = 60 and the middle of the icon at 32 + 84 - 16 = 100 from the
    // top.
    const VeskMsgWindowLayout l = vesk_msgWindowLayout(16, true, 32, true);
    EXPECT_EQ(strings(), (std::vector<Placed>{{"Text", 160, 156 + l.textOffset, 18}}));
    // The offset gives the icon's middle while the event holds its top, hence the 16, half its
    // height: 156 + 100 - 16 = 240.
    EXPECT_EQ(m_log.of(QelDrawEvent::kImage)[0].event.y, 156 + l.iconOffset - 16);
}

TEST_F(MessageWindowDraw, BoxPixelsWhenShownAndHalfOpen) {
    const auto paint = [this] {
        // A mid-grey background makes three results distinguishable: half dimming brings it down
        // to about 0x40, the box is black and the outline white.
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        m_window.DrawMsgWindow(m_g);
    };
    // Logical y down; the pixel rows are read bottom-up. Blending also
    // changes the destination alpha, so only the colour is compared.
    const auto at = [this](int x, int y) { return m_gl->pixel(x, kH - 1 - y) | 0xFFu; };
    struct Pixel {
        int x, y;
        uint32_t want;
    };
    // Allows a difference of 3 per channel, since blending and the framebuffer round the values.
    const auto expectAll = [&at](std::initializer_list<Pixel> pixels) {
        for (const Pixel& p : pixels)
            EXPECT_TRUE(vesk_test::TestGlContext::colorsNear(at(p.x, p.y), p.want, 3))
                << "(" << p.x << ", " << p.y << "): " << std::hex << at(p.x, p.y);
    };
    const uint32_t dimmed = 0x404040FFu;
    const uint32_t black = 0x000000FFu;
    // Shown: 308 x 120 from (6, 180).
    m_window.StartMsgWindow("");
    runTo(2, 0);
    paint();
    // Two points lie inside the box; the other three lie just outside its left, top and bottom
    // edges.
    expectAll(
        {{20, 200, black}, {300, 290, black}, {3, 240, dimmed}, {160, 176, dimmed}, {160, 304, dimmed}});
    // The outline may land on a neighbouring pixel row, so four rows are combined with OR. One
    // white row among them is enough to give all ones, while dimmed and black pixels together only
    // reach 0x40 per channel.
    EXPECT_EQ(at(160, 178) | at(160, 179) | at(160, 180) | at(160, 181), 0xFFFFFFFFu) << "the top edge";
    EXPECT_EQ(at(4, 240) | at(5, 240) | at(6, 240) | at(7, 240), 0xFFFFFFFFu) << "the left edge";

    // Half open: 308 x 68 from y 206.
    m_window.StartMsgWindow("");
    runTo(1, 4);
    paint();
    // The box now covers y 206 to 274. The rows 200 and 280 would be black in a fully open box, so
    // they show that it is really smaller.
    expectAll({{160, 240, black}, {20, 240, black}, {160, 200, dimmed}, {160, 280, dimmed}});

    // Flag 113: the dimming hides the screen.
    m_host.m_flags = {113};
    // The window is painted again without reopening it, so the flag has to take effect while
    // drawing. The point checked next lies outside the box, where only the dimming can make it
    // black.
    paint();
    expectAll({{160, 100, black}});
}

}  // namespace
