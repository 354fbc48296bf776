// Pixels of the play drawing on a real GL context of the logical view's size
// (320 x 480): where the projection puts a mark and how wide the gauge fill is lit.
#include <GLES/gl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "tests/play/PlayTest.h"

using namespace play_test;
using vesk::content::ChartDesc;

namespace {

class PlayPixel : public PlayTest {
  protected:
    vesk_test::TestGlContext* glContext() override { return vesk_test::TestGlContext::sharedView(); }
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_gl = glContext();
        ASSERT_EQ(scene().viewShape().width, m_gl->width());
        ASSERT_EQ(scene().viewShape().height, m_gl->height());
    }
    void TearDown() override {
        if (m_h) h().app().GetEffectManager().ResetWork();
    }
    void clear() {
        glDisable(GL_DITHER);
        glViewport(0, 0, m_gl->width(), m_gl->height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The logical view's pixel (x, y), y down, as 0xRRGGBBAA.
    uint32_t px(int x, int y) const { return m_gl->pixel(x, m_gl->height() - 1 - y); }
    static int channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

    vesk_test::TestGlContext* m_gl = nullptr;
    QelGraphics3D m_g;
};

// The bounding box of the pixels added to it.
struct Box {
    int x0 = 1 << 20;
    int x1 = -1;
    int y0 = 1 << 20;
    int y1 = -1;
    void add(int x, int y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    bool empty() const { return x1 < 0; }
    float midX() const { return static_cast<float>(x0 + x1) / 2.0f; }
    float midY() const { return static_cast<float>(y0 + y1) / 2.0f; }
};

}  // namespace

TEST_F(PlayPixel, AMarkAtItsJudgeTimeIsDrawnAtTheScreenCentre) {
    ChartDesc c = tapChart(1, 8.0f);
    c.marks[0].appearLead = 2.0f;
    c.marks[0].animIndex = 1;  // a sprite with a UV list to draw from
    c.marks[0].colour = 0x00FF00FFu;
    load(c);
    const VeskMarkData& m = scene().chart().m_main.marks[0];
    frameTo(m.time);
    ASSERT_NEAR(scene().displayTimeForDraw(), m.time, 2);  // the frame clock's rounding
    ASSERT_EQ(scene().infos()[0].rank, 0u);

    // The camera looks at the route position of the moment, which is where the mark is now.
    clear();
    scene().DrawGameStage(m_g);
    scene().DrawGameStageCharacter(m_g);
    scene().DrawGameStageEffect(m_g);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const int cx = m_gl->width() / 2;
    const int cy = m_gl->height() / 2;
    // The timing circle (white) rings the point; the sprite (the mark's green) lies on it.
    Box ring;
    Box sprite;
    for (int y = 0; y < m_gl->height(); ++y)
        for (int x = 0; x < m_gl->width(); ++x) {
            const uint32_t p = px(x, y);
            const int r = channel(p, 24);
            const int g = channel(p, 16);
            const int b = channel(p, 8);
            if (r >= 0x80 && g >= 0x80 && b >= 0x80) ring.add(x, y);
            if (g >= 0x80 && r < 0x40 && b < 0x40) sprite.add(x, y);
        }
    ASSERT_FALSE(ring.empty()) << "no timing circle";
    EXPECT_NEAR(ring.midX(), cx, 1.5f);
    EXPECT_NEAR(ring.midY(), cy, 1.5f);
    EXPECT_NEAR(ring.x1 - ring.x0, ring.y1 - ring.y0, 2);
    EXPECT_LT(ring.x1 - ring.x0, m_gl->width() / 2);

    ASSERT_FALSE(sprite.empty()) << "no mark sprite";
    EXPECT_NEAR(sprite.midY(), cy, 3.0f);
    // The content's sprite is its cell's left half, left of the point: all of it within a sprite's size.
    for (int edge : {sprite.x0, sprite.x1}) EXPECT_LE(std::abs(edge - cx), 40) << edge;
    for (int edge : {sprite.y0, sprite.y1}) EXPECT_LE(std::abs(edge - cy), 40) << edge;
}

TEST_F(PlayPixel, TheGaugeFillIsLitAsWideAsTheGaugeValue) {
    load(tapChart(1, 8.0f));
    frameTo(3000);
    VeskGliskGauge& gauge = scene().judge().m_gauge;
    ASSERT_FLOAT_EQ(gauge.m_maximum, 100.0f);
    ASSERT_FLOAT_EQ(gauge.m_border, 70.0f);
    // The bar's middle row: from x 58, 1.5 pixels per gauge point.
    const int left = 58;
    const int right = left + static_cast<int>(gauge.m_maximum * 1.5f);
    auto row = [&](float value) {
        gauge.m_displayed = value;
        clear();
        scene().DrawGameStageMenu(m_g);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<uint32_t> r;
        for (int x = 0; x <= right; ++x) r.push_back(px(x, 37));
        return r;
    };
    // The frame and labels alone; what the fill adds is the lit part.
    const std::vector<uint32_t> empty = row(0.0f);
    // Below the clear border the gradient alone; above it, the blinking part past the border too.
    for (float value : {25.0f, 75.0f}) {
        const std::vector<uint32_t> lit = row(value);
        int last = -1;
        for (int x = left; x <= right; ++x)
            if (!vesk_test::TestGlContext::colorsNear(lit[x], empty[x], 8)) last = x;
        EXPECT_NEAR(last - left + 1, value * 1.5f, 2.0f) << value;
    }
}
