// Pixels of the play drawing on a real GL context of the logical view's size
// (320 x 480): where the projection puts a mark and how wide the gauge fill is lit.
#include <GLES/gl.h>

#include <algorithm>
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

}  // namespace

TEST_F(PlayPixel, AMarkAtItsJudgeTimeIsDrawnAtTheScreenCentre) {
    ChartDesc c = tapChart(1, 8.0f);
    c.marks[0].appearLead = 2.0f;
    load(c);
    const VeskMarkData& m = scene().chart().m_main.marks[0];
    frameTo(m.time);
    ASSERT_NEAR(scene().displayTimeForDraw(), m.time, 2);  // the frame clock's rounding
    ASSERT_EQ(scene().infos()[0].rank, 0u);

    // The camera looks at the route position of the moment, which is where the mark is now;
    // the mark's timing circle (white, on a black frame) rings that point.
    clear();
    scene().DrawGameStage(m_g);
    scene().DrawGameStageCharacter(m_g);
    scene().DrawGameStageEffect(m_g);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    int x0 = m_gl->width();
    int x1 = -1;
    int y0 = m_gl->height();
    int y1 = -1;
    for (int y = 0; y < m_gl->height(); ++y)
        for (int x = 0; x < m_gl->width(); ++x) {
            const uint32_t p = px(x, y);
            if (channel(p, 24) < 0x80 || channel(p, 16) < 0x80 || channel(p, 8) < 0x80) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, 0) << "nothing of the mark was drawn";
    EXPECT_NEAR((x0 + x1) / 2.0f, m_gl->width() / 2.0f, 1.5f);
    EXPECT_NEAR((y0 + y1) / 2.0f, m_gl->height() / 2.0f, 1.5f);
    // All of it close around the point: a ring, not something elsewhere on the screen.
    EXPECT_LT(x1 - x0, m_gl->width() / 2);
    EXPECT_LT(y1 - y0, m_gl->height() / 2);
    EXPECT_NEAR(x1 - x0, y1 - y0, 2);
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
