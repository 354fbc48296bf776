// Labels, gauges and slide bars: values set by the finger, the fill and the
// texts through the draw log, the minus and plus icons and a drag that leaves
// the bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/framework/QelGraphics3D.h"
#include "menu/MenuFormWidgets.h"
#include "tests/menu/WidgetScene.h"
#include "tests/support/MenuRig.h"

namespace {

using vesk::test::MenuRig;
using Kind = QelDrawEvent::Kind;
using Entry = vesk_test::DrawLogRecorder::Entry;

// Calls OnTouch directly on a bar whose left edge is x 10. The touch becomes an offset from the
// minimum, the offset is rounded, and only then is the minimum added: x 35 on a width of 100 gives
// 25 / 100 * 50 = 12.5, which rounds to 13 and yields -7. Rounding the final -7.5 away from zero
// would give -8.
TEST(SlideBar, TheFingerSetsTheValueRoundedHalfAwayFromZeroWithinTheLimits) {
    struct Row {
        const char* name;
        int min, max;
        float width;
        bool enabled;
        bool down;
        int x;
        int value;  // starting at 3
    } rows[] = {
        {"left edge", -20, 30, 100, true, true, 10, -20},
        {"a quarter in", -20, 30, 100, true, true, 35, -7},
        {"half a step rounds away from zero", -20, 30, 100, true, true, 11, -19},
        {"right edge", -20, 30, 100, true, true, 110, 30},
        {"left of the bar", -20, 30, 100, true, true, 0, -20},
        {"right of the bar", -20, 30, 100, true, true, 400, 30},
        {"equal limits", 3, 3, 100, true, true, 50, 3},
        {"no width", -20, 30, 0, true, true, 50, 3},
        {"negative width", -20, 30, -10, true, true, 50, 3},
        {"disabled", -20, 30, 100, false, true, 50, 3},
        {"release", -20, 30, 100, true, false, 50, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SlideBarWidget bar;
        bar.SetPosition(10, 50);
        bar.SetSize(r.width, 20);
        bar.minimum = r.min;
        bar.maximum = r.max;
        // The rows that must ignore the touch expect this 3 back: no usable width, a disabled bar,
        // a release.
        bar.value = 3;
        bar.enabled = r.enabled;
        bar.OnTouch(0, r.x, 60, r.down);
        EXPECT_EQ(bar.value, r.value);
    }
}

// setLimit takes its two bounds in either order and at once pulls a value set earlier inside them:
// 50 under 30 and -20 becomes 30. setValue clamps to the same limits.
TEST(Gauge, LimitsAreOrderedAndTheValueKeptInside) {
    struct Row {
        int a, b, value;
        int min, max, clamped;
    } rows[] = {{30, -20, 50, -20, 30, 30},
                {30, -20, -50, -20, 30, -20},
                {-20, 30, 7, -20, 30, 7},
                {5, 5, 9, 5, 5, 5}};
    for (const Row& r : rows) {
        GaugeWidget g;
        g.value = r.value;
        g.setLimit(r.a, r.b);
        EXPECT_EQ(g.minimum, r.min);
        EXPECT_EQ(g.maximum, r.max);
        EXPECT_EQ(g.value, r.clamped);
        g.setValue(1000);
        EXPECT_EQ(g.value, r.max);
    }
    SlideBarWidget bar;
    // Zero and negative denominators leave the 1 in place; the value text divides by this number.
    bar.setDenominator(0);
    bar.setDenominator(-3);
    EXPECT_EQ(bar.denominator, 1);
}

// Paints widgets through the rig and reads back their draw calls. The host scene gets the
// addresses of widgets on the test's stack, so a loop with a new widget per row stops the rig
// before that widget goes out of scope. TearDown then stops it a second time, which the rig has to
// accept.
class FormFrames : public ::testing::Test {
  protected:
    void SetUp() override { VESK_REQUIRE_GL(m_rig.gl()); }
    void TearDown() override { m_rig.stop(); }
    void start() {
        m_rig.start(&m_host.scene);
        m_rig.settle(1);
    }
    std::vector<Entry> strings(Kind kind) { return m_rig.log().of(kind); }

    MenuRig m_rig;
    menu_test::WidgetScene m_host;
};

// The fill is (value - minimum) / (maximum - minimum) of the 200 units: 50 of 0 to 100 gives 100.
// Equal limits leave no range to divide by and give an empty fill. A marker adds a second outline
// up to its own share, so 25 of 100 ends at 50; a marker of 0 adds none.
TEST_F(FormFrames, GaugeFillsInProportionToItsValue) {
    struct Row {
        int min, max, value;
        float marker;
        int fill;
    } rows[] = {{0, 100, 50, 0, 100},
                {0, 100, 100, 0, 200},
                {-20, 30, -20, 0, 0},
                {7, 7, 7, 0, 0},
                {0, 100, 50, 25, 100}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        GaugeWidget gauge;
        gauge.SetPosition(20, 100);
        gauge.SetSize(200, 20);
        gauge.minimum = r.min;
        gauge.maximum = r.max;
        gauge.value = r.value;
        gauge.marker = r.marker;
        m_host.widgets = {&gauge};
        start();
        const auto fills = m_rig.log().of(Kind::kFillRect);
        const auto rects = m_rig.log().of(Kind::kDrawRect);
        ASSERT_GE(fills.size(), 1u);
        EXPECT_EQ(static_cast<int>(fills[0].event.w), r.fill);
        EXPECT_EQ(static_cast<int>(fills[0].event.y), 106);  // centred: 100 + (20 - 8) / 2
        EXPECT_EQ(fills[0].event.colour, 0x808080FFu);
        ASSERT_EQ(rects.size(), r.marker != 0 ? 2u : 1u);
        EXPECT_EQ(static_cast<int>(rects[0].event.w), 200);
        if (r.marker != 0) {
            EXPECT_EQ(static_cast<int>(rects[1].event.w), 50);
        }
        m_rig.stop();
    }
}

// A denominator of 1 prints the plain integer, a larger one prints the quotient with two decimals,
// so -9 over 4 reads -2.25. A display rule replaces that text by writing into the buffer it is
// handed. The label is drawn first, from the bar's left edge; the value follows at the right edge,
// 40 + 100 = 140.
TEST_F(FormFrames, SlideBarShowsItsLabelAndValueText) {
    struct Row {
        int denominator;
        int value;
        SlideBarWidget::ValueDisplayRule rule;
        const char* text;
    } rows[] = {
        {1, 7, nullptr, "7"},
        {10, 7, nullptr, "0.70"},
        {4, -9, nullptr, "-2.25"},
        {1, 7,
         [](char* t, int n, SlideBarWidget& b) {
             std::snprintf(t, static_cast<size_t>(n), "x%d", b.value * 2);
         },
         "x14"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        SlideBarWidget bar;
        bar.SetPosition(40, 200);
        bar.SetSize(100, 20);
        bar.setLimit(-20, 30);
        bar.value = r.value;
        bar.labelId = 5;
        bar.setDenominator(r.denominator);
        bar.valueDisplayRule = r.rule;
        m_host.widgets = {&bar};
        start();
        const auto texts = strings(Kind::kString);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "M5");
        EXPECT_EQ(static_cast<int>(texts[0].event.x), 40);
        EXPECT_EQ(static_cast<int>(texts[0].event.y), 198);
        EXPECT_EQ(texts[0].event.anchor, 17);
        EXPECT_EQ(texts[1].text, r.text);
        EXPECT_EQ(static_cast<int>(texts[1].event.x), 140);
        EXPECT_EQ(texts[1].event.anchor, 20);
        EXPECT_EQ(texts[1].event.size, 12);
        m_rig.stop();
    }
}

// A tap moves the value by one, and the limits after SetupDefault, 0 and 100, hold it: minus at 0
// and plus at 100 change nothing.
TEST_F(FormFrames, MinusAndPlusStepTheValueAndStopAtTheLimits) {
    struct Row {
        int start;
        bool plus;
        int value;
    } rows[] = {{50, false, 49}, {50, true, 51}, {0, false, 0}, {100, true, 100}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.start) + (r.plus ? " plus" : " minus"));
        SlideBarControlWidget control;
        control.SetPosition(160, 200);
        control.SetupDefault();  // 100 x 20 centred: icons at x 118 and 202, the bar 134-186
        control.bar.value = r.start;
        m_host.widgets = {&control};
        start();
        m_rig.tap(r.plus ? 202 : 118, 200);
        EXPECT_EQ(control.bar.value, r.value);
        m_rig.stop();
    }
}

// A press on the bar makes it the receiver until the finger lifts, so passing over an icon does
// not step the value, and places beyond either end clamp to 100 or 0. Lifting clears touchedChild.
TEST_F(FormFrames, ADragThatStartsOnTheBarKeepsSettingItOutsideIt) {
    SlideBarControlWidget control;
    control.SetPosition(160, 200);
    control.SetupDefault();
    ASSERT_EQ(static_cast<int>(control.bar.size.x), 52);
    m_host.widgets = {&control};
    start();
    m_rig.down(140, 200);
    EXPECT_EQ(control.bar.value, 12);  // 6 of 52 units
    m_rig.move(205, 200);              // over the plus icon
    m_rig.move(300, 230);
    EXPECT_EQ(control.bar.value, 100);
    m_rig.move(100, 200);  // past the minus icon
    EXPECT_EQ(control.bar.value, 0);
    m_rig.up(100, 200);
    EXPECT_EQ(control.touchedChild, nullptr);

    m_rig.down(118, 200);  // a drag that starts on the minus icon leaves the bar alone
    // x 160 is the middle of the bar: had the bar taken this drag, the value would be 26 / 52 *
    // 100 = 50.
    m_rig.move(160, 200);
    m_rig.up(160, 200);
    EXPECT_EQ(control.bar.value, 0);
}

// Anchor 18 centres the box on the position, so 80 x 30 at (100, 50) starts at (60, 35). The text
// is placed from that same position plus textOffset, not from the corner of the box.
TEST_F(FormFrames, LabelDrawsItsBoxAndTextByIdOrString) {
    LabelWidget label;
    label.rewind();
    label.SetPosition(100, 50);
    label.SetSize(80, 30);
    label.SetAnchor(18);
    label.UpdateCalcPosition();
    label.textOffset = vector2(5, 2);
    label.setTextID(12);
    label.boxMode = 1;
    label.boxColor = 0x11223344u;
    m_host.widgets = {&label};
    start();
    auto rects = m_rig.log().of(Kind::kDrawRect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ((std::vector<int>{static_cast<int>(rects[0].event.x), static_cast<int>(rects[0].event.y),
                                static_cast<int>(rects[0].event.w), static_cast<int>(rects[0].event.h)}),
              (std::vector<int>{60, 35, 80, 30}));
    EXPECT_EQ(rects[0].event.colour, 0x11223344u);
    auto texts = strings(Kind::kString);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "M12");
    EXPECT_EQ(static_cast<int>(texts[0].event.x), 105);
    EXPECT_EQ(static_cast<int>(texts[0].event.y), 52);
    EXPECT_EQ(texts[0].event.anchor, 18);
    EXPECT_EQ(texts[0].event.size, 16);

    label.setString("free text");
    label.textFont = 3;
    label.boxMode = 2;
    // The log holds the latest frame only, so the outline drawn before is gone. Box mode 2 fills
    // with the same boxColor, and the string in font 3 arrives as a UV string whose size is the
    // font number.
    m_rig.frame();
    EXPECT_EQ(m_rig.log().of(Kind::kDrawRect).size(), 0u);
    EXPECT_EQ(m_rig.log().of(Kind::kFillRect).front().event.colour, 0x11223344u);
    texts = strings(Kind::kUVString);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "free text");
    EXPECT_EQ(texts[0].event.size, 3);

    // A null string draws no text at all; the label does not fall back to the id 12 set earlier.
    label.setString(nullptr);
    m_rig.frame();
    EXPECT_TRUE(strings(Kind::kUVString).empty());
    EXPECT_TRUE(strings(Kind::kString).empty());
}

}  // namespace
