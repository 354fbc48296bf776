/*
 * Checks single menu widgets without a menu system around them. The plain tests build widgets on
 * the stack and call their geometry, touch and child methods directly, with a touch panel of their
 * own where one is needed. The PaintedWidgets tests use a MenuRig for the graphics and the app:
 * they set up a widget, paint it once and compare the recorded draw calls by kind, position,
 * colour and text. Registration comes before touch checks, because a widget recognises its touches
 * by the rectangle index it was given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MenuEffect.h"
#include "engine/framework/QelDrawLog.h"
#include "engine/framework/QelTouchPanel.h"
#include "menu/MenuContext.h"
#include "menu/MenuIcon.h"
#include "menu/MenuIconKinds.h"
#include "tests/support/MenuRig.h"

namespace {

using vesk::test::MenuRig;
using Entry = vesk_test::DrawLogRecorder::Entry;

// Records the calls a widget gets, for the order of children.
class NamedWidget : public MenuWidget {
  public:
    // Keeps a reference to the log, so the log has to be declared before the widgets and outlive
    // them.
    NamedWidget(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Run() override { m_log.push_back("run " + m_name); }
    void Paint(QelGraphics3D&) override { m_log.push_back("paint " + m_name); }

  private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Anchor 9 puts the position at the top-left corner and 18 at the centre. A child counts from its
// parent's top-left corner whatever the parent's anchor: a parent centred at (160, 240) with size
// (100, 50) starts at (110, 215). GetCalcPosition returns the anchor point, so a centred child at
// (50, 25) gives (160, 240) while its rectangle starts at (150, 235).
TEST(MenuWidget, PlacesItselfByParentAnchorAndOwnAnchorAndRegistersItsTouchRect) {
    struct Row {
        const char* name;
        int parentAnchor;
        vector2 parentPos, parentSize;
        vector2 pos, size;
        int anchor;
        vector2 extra, offset;
        vector2 calc;        // GetCalcPosition
        int rx, ry, rw, rh;  // the registered rectangle
    } rows[] = {
        {"no parent, top-left", -1, {}, {}, {10, 20}, {30, 40}, 9, {}, {}, {10, 20}, 10, 20, 30, 40},
        {"no parent, centred", -1, {}, {}, {100, 100}, {31, 21}, 18, {}, {}, {100, 100}, 85, 90, 31, 21},
        {"child of a centred parent sits at its top-left",
         18,
         {160, 240},
         {100, 50},
         {0, 0},
         {10, 10},
         9,
         {},
         {},
         {110, 215},
         110,
         215,
         10,
         10},
        {"centred child of a centred parent",
         18,
         {160, 240},
         {100, 50},
         {50, 25},
         {20, 10},
         18,
         {},
         {},
         {160, 240},
         150,
         235,
         20,
         10},
        {"extra and offset", -1, {}, {}, {10, 10}, {20, 20}, 9, {8, 5}, {2, -3}, {10, 10}, 8, 4, 28, 25},
        {"fractions truncate",
         -1,
         {},
         {},
         {10.7f, 5.5f},
         {20.9f, 10.2f},
         9,
         {1, 1},
         {},
         {10.7f, 5.5f},
         9,
         4,
         21,
         11},
        {"negative size", -1, {}, {}, {50, 50}, {-5, -7}, 18, {}, {}, {50, 50}, 52, 53, -5, -7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MenuWidget parent;
        // A row without a parent still fills this widget, with a harmless anchor, but never links
        // it to w.
        parent.SetAnchor(r.parentAnchor < 0 ? 9 : r.parentAnchor);
        parent.SetPosition(r.parentPos);
        parent.SetSize(r.parentSize.x, r.parentSize.y);
        MenuWidget w;
        if (r.parentAnchor >= 0) w.SetParent(&parent);
        w.SetPosition(r.pos);
        w.SetSize(r.size.x, r.size.y);
        w.SetAnchor(r.anchor);
        w.touchExtra = r.extra;
        w.touchOffset = r.offset;
        vector2 calc;
        w.GetCalcPosition(calc);
        EXPECT_FLOAT_EQ(calc.x, r.calc.x);
        EXPECT_FLOAT_EQ(calc.y, r.calc.y);
        QelTouchPanel panel;
        panel.StartTouchRectCheck();
        panel.SetTouchRect(0, 0, 1, 1, 0);  // one rectangle before: the widget gets index 1
        w.RegistTouchRect(panel);
        ASSERT_EQ(w.touchRectId, 1);
        const QelTouchPanel::TouchRect* rect = panel.GetTouchRect(1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->id, 1);
        EXPECT_EQ((std::vector<int>{rect->x, rect->y, rect->w, rect->h}),
                  (std::vector<int>{r.rx, r.ry, r.rw, r.rh}));
        // Moved and updated in place.
        w.SetPosition(r.pos.x + 3, r.pos.y);
        // Updating writes to the rectangle the widget already has. The count stays at 2, so a
        // widget that moves every frame does not use up the panel.
        w.UpdateTouchRect(panel);
        EXPECT_EQ(panel.GetTouchRectCount(), 2);
        EXPECT_EQ(panel.GetTouchRect(1)->x, r.rx + 3);
    }
}

// The panel takes 32 rectangles, with indexes 0 to 31. The 33rd widget is refused and its old
// index 5 is replaced by -1; had it kept 5, it would react to touches on the sixth widget.
TEST(MenuWidget, AFullPanelLeavesTheWidgetWithoutARectangle) {
    QelTouchPanel panel;
    panel.StartTouchRectCheck();
    MenuWidget widgets[33];
    for (int i = 0; i < 33; ++i) {
        widgets[i].touchRectId = 5;  // a stale index from an earlier registration
        widgets[i].SetPosition(static_cast<float>(i), 0);
        widgets[i].SetSize(40, 40);
        widgets[i].RegistTouchRect(panel);
    }
    EXPECT_EQ(panel.GetTouchRectCount(), 32);
    EXPECT_EQ(widgets[31].touchRectId, 31);
    // Not registered: it must not answer to another widget's rectangle.
    EXPECT_EQ(widgets[32].touchRectId, -1);
}

// A result of 3 means fired and -1 means untouched. A button reacts to the press alone, a select
// icon to press and release, and both need to be enabled and to get their own rectangle index.
TEST(MenuWidget, ButtonsFireOnTheirOwnDownAndSelectIconsOnDownAndUp) {
    struct Row {
        const char* kind;
        bool enabled;
        bool down;
        bool own;
        int result;
    } rows[] = {
        {"button", true, true, true, 3},   {"button", true, false, true, -1},
        {"button", true, true, false, -1}, {"button", false, true, true, -1},
        {"select", true, true, true, 3},   {"select", true, false, true, 3},
        {"select", true, true, false, -1}, {"select", false, false, true, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + (r.enabled ? " enabled" : " disabled") +
                     (r.down ? " down" : " up") + (r.own ? " own" : " other"));
        MenuButton button;
        button.Setup();
        MenuSelectIcon select;
        MenuIcon* icon = &button;
        if (std::string(r.kind) == "button") {
            button.Enable(r.enabled);
        } else {
            select.selectable = r.enabled ? 1 : 0;
            icon = &select;
        }
        icon->touchRectId = 4;
        // The widget holds index 4, so 4 stands for a touch on itself and 5 for one on another
        // widget. The coordinates play no part in the rows; the index is what differs.
        icon->OnTouchID(0, 1, 1, r.down, r.own ? 4 : 5);
        EXPECT_EQ(icon->result, r.result);
    }
    // An unregistered widget never takes a rectangle of -1 for its own.
    MenuButton loose;
    loose.Setup();
    loose.OnTouchID(0, 1, 1, true, -1);
    EXPECT_EQ(loose.result, -1);
}

// Painting oldest first leaves the newest child on top, and running goes the other way round. The
// checks after the moves make sure that a widget is unlinked from its old parent before it joins
// the new one.
TEST(MenuWidget, ChildrenPaintOldestFirstRunNewestFirstAndMoveBetweenParents) {
    std::vector<std::string> log;
    MenuWidget first;
    MenuWidget second;
    NamedWidget a(log, "a");
    NamedWidget b(log, "b");
    NamedWidget c(log, "c");
    a.SetParent(&first);
    b.SetParent(&first);
    c.SetParent(&first);
    QelGraphics3D g;  // NamedWidget never draws
    first.PaintChild(g);
    first.RunChild();
    EXPECT_EQ(log, (std::vector<std::string>{"paint a", "paint b", "paint c", "run c", "run b", "run a"}));

    b.SetParent(&second);
    log.clear();
    first.RunChild();
    second.RunChild();
    EXPECT_EQ(log, (std::vector<std::string>{"run c", "run a", "run b"}));
    EXPECT_EQ(b.GetParent(), &second);
    // A sibling link left over from the first parent would make the second parent's walk run on
    // into the first one's children.
    EXPECT_EQ(b.GetNextSibling(), nullptr);
    b.SetParent(nullptr);
    EXPECT_EQ(second.GetFirstChild(), nullptr);
}

// The widget near covers 0 to 10 and far covers 5 to 15 on both axes. The far edge counts as
// inside, so 10 hits and 11 misses, and (7, 7) lies in both, where the newer child wins.
TEST(MenuWidget, CheckHitUsesTheTouchAreaEdgesIncludedAndSelectIconsGrowByEight) {
    MenuWidget parent;
    MenuWidget near;
    MenuWidget far;
    near.SetParent(&parent);
    far.SetParent(&parent);
    near.SetSize(10, 10);
    far.SetPosition(5, 5);
    far.SetSize(10, 10);
    EXPECT_TRUE(near.CheckHit(10, 10));
    EXPECT_FALSE(near.CheckHit(11, 10));
    EXPECT_EQ(parent.CheckHitChild(7, 7), &far);  // newest child first
    EXPECT_EQ(parent.CheckHitChild(2, 2), &near);
    EXPECT_EQ(parent.CheckHitChild(40, 40), nullptr);
}

class PaintedWidgets : public ::testing::Test {
  protected:
    void SetUp() override { VESK_REQUIRE_GL(m_rig.gl()); }
    // Clears the log and sets opaque white first, so the entries belong to this one paint and no
    // colour from an earlier paint tints them. It does not call Run(), so tests of animated
    // widgets do that themselves.
    std::vector<Entry> paint(MenuWidget& w) {
        m_rig.log().clear();
        m_rig.g().m_color = 0xFFFFFFFFu;
        w.Paint(m_rig.g());
        return m_rig.log().entries();
    }
    static std::vector<Entry> only(const std::vector<Entry>& all, QelDrawEvent::Kind kind) {
        std::vector<Entry> out;
        for (const Entry& e : all)
            if (e.event.kind == kind) out.push_back(e);
        return out;
    }

    MenuRig m_rig;
};

// The image covers 100 to 116, and eight units on each side give a rectangle from 92 with size 32.
// Both edges count in CheckHit, so 92 and 124 hit while 91 and 125 miss.
TEST_F(PaintedWidgets, SelectIconIsHitEightUnitsOutsideItsImage) {
    MenuSelectIcon icon;
    icon.Setup();
    ASSERT_EQ(icon.size.x, 16.0f);  // entry 34 of list 0 is a 16-unit cell
    icon.SetPosition(100, 100);
    QelTouchPanel& panel = m_rig.panel();
    panel.StartTouchRectCheck();
    icon.RegistTouchRect(panel);
    const QelTouchPanel::TouchRect* r = panel.GetTouchRect(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((std::vector<int>{r->x, r->y, r->w, r->h}), (std::vector<int>{92, 92, 32, 32}));
    EXPECT_TRUE(icon.CheckHit(92, 100));
    EXPECT_TRUE(icon.CheckHit(124, 124));
    EXPECT_FALSE(icon.CheckHit(91, 100));
    EXPECT_FALSE(icon.CheckHit(125, 100));
}

TEST_F(PaintedWidgets, OverlappingRectanglesGoToTheLastRegistered) {
    MenuButton a;
    MenuButton b;
    a.Setup();
    b.Setup();
    a.SetSize(40, 40);
    b.SetPosition(20, 20);
    b.SetSize(40, 40);
    QelTouchPanel& panel = m_rig.panel();
    panel.StartTouchRectCheck();
    a.RegistTouchRect(panel);
    b.RegistTouchRect(panel);
    m_rig.down(30, 30);
    // The first widget covers 0 to 40 and the second 20 to 60, so the point (30, 30) lies in both.
    // The panel picks one index, and both widgets are told that same index; the one that does not
    // own it stays at -1.
    const int hit = panel.GetHitTouchRectID(0);
    EXPECT_EQ(hit, 1);
    a.OnTouchID(0, 30, 30, true, hit);
    b.OnTouchID(0, 30, 30, true, hit);
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(b.result, 3);
    m_rig.up(30, 30);
}

// Run() moves the blink on and Paint() shows it, so each round needs both. The phase starts at 1
// and alternates, which gives the fill alphas 0, 255, 0; after the third the icon is painted
// without a fill.
TEST_F(PaintedWidgets, SecondFlashStyleBlinksThreeTimesThenPaintsPlain) {
    MenuIcon icon;
    icon.SetUV(0, 7);
    icon.SetSize(16, 16);
    icon.flashMode = 2;
    icon.flashPhase = 1;
    std::vector<int> fills;  // alpha of the flash fill, -1 when the paint was plain
    for (int i = 0; i < 5; ++i) {
        icon.Run();
        const auto f = only(paint(icon), QelDrawEvent::kFillRect);
        fills.push_back(f.empty() ? -1 : static_cast<int>(f[0].event.colour & 0xFF));
    }
    EXPECT_EQ(fills, (std::vector<int>{0, 255, 0, -1, -1}));

    // Held: it keeps blinking.
    icon.flashMode = 2;
    icon.flashHold = 1;
    icon.flashCount = 0;
    for (int i = 0; i < 8; ++i) {
        icon.Run();
        paint(icon);
    }
    EXPECT_EQ(icon.flashMode, 2);
}

TEST_F(PaintedWidgets, FirstFlashStyleHalvesTheAlphaOnPhaseZero) {
    MenuIcon icon;
    icon.SetUV(0, 7);
    icon.SetSize(16, 16);
    icon.flashMode = 1;
    auto images = only(paint(icon), QelDrawEvent::kImage);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].event.colour, 0xFFFFFFFFu);
    // The phase stays 1 in this mode; a subclass's DrawFlash1 at phase 0 halves the alpha.
    icon.flashPhase = 0;
    // DrawFlash1 is called directly and not through paint(), so the log and the colour have to be
    // reset by hand.
    m_rig.log().clear();
    m_rig.g().m_color = 0xFFFFFFFFu;
    icon.DrawFlash1(m_rig.g(), 0, 0, 16, 16);
    images = m_rig.log().of(QelDrawEvent::kImage);
    ASSERT_EQ(images.size(), 1u);
    // The alpha 0xFF is halved to 0x7F and the other channels stay as they are. The draw colour
    // must be white again afterwards, or whatever is painted next would be half transparent too.
    EXPECT_EQ(images[0].event.colour, 0xFFFFFF7Fu);
    EXPECT_EQ(m_rig.g().m_color, 0xFFFFFFFFu);
}

// The caption is centred in the button: 50 + 80 / 2 = 90 and 60 + 20 / 2 = 70, with the centre
// anchor 18. It is drawn at size 16, and the font and its size of 19 must be back in place
// afterwards for the next widget.
TEST_F(PaintedWidgets, DisabledButtonPaintsGreyWithItsCaptionCentred) {
    MenuButton button;
    button.Setup();
    button.SetUV(0, 9);
    button.SetPosition(50, 60);
    button.SetSize(80, 20);
    button.SetText(167, -1);
    button.Enable(false);
    const auto all = paint(button);
    const auto images = only(all, QelDrawEvent::kImage);
    const auto strings = only(all, QelDrawEvent::kString);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].event.colour, 0x808080FFu);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].text, "TOUCH THE SCREEN");
    EXPECT_EQ(strings[0].event.x, 90.0f);
    EXPECT_EQ(strings[0].event.y, 70.0f);
    EXPECT_EQ(strings[0].event.anchor, 18);
    EXPECT_EQ(strings[0].event.size, 16);
    EXPECT_EQ(m_rig.g().GetFont(), m_rig.g().GetSystemFont());
    EXPECT_EQ(m_rig.g().GetFontSize(), 19);

    button.Enable(true);
    // Set after enabling, so that the given colour reaches the image unchanged and not as the grey
    // of the disabled state.
    button.SetColor(0x11223344);
    EXPECT_EQ(only(paint(button), QelDrawEvent::kImage)[0].event.colour, 0x11223344u);
}

TEST_F(PaintedWidgets, BuyButtonShowsTheCurrencyOfItsKindAndTheRightAlignedPrice) {
    struct Row {
        int kind;
        int icon;  // UV entry, -1 none
    } rows[] = {{0, 114}, {1, 113}, {2, 178}, {3, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        MenuBuyButton button;
        button.Setup(r.kind, "1200");
        button.SetPosition(10, 20);
        button.SetSize(200, 40);
        const auto all = paint(button);
        const auto images = only(all, QelDrawEvent::kImage);
        ASSERT_EQ(images.size(), r.icon < 0 ? 0u : 1u);
        if (r.icon >= 0) {
            // Turns a UV entry into its place in the atlas, 16 cells of 16 units to a row. Entry
            // 114 is column 2 of row 7, so it starts at (32, 112).
            EXPECT_EQ(images[0].event.sx, static_cast<float>((r.icon % 16) * 16));
            EXPECT_EQ(images[0].event.sy, static_cast<float>((r.icon / 16) * 16));
            EXPECT_EQ(images[0].event.x, 140.0f);  // x + w - 70, anchor 17 (left, vertical centre)
            // The button's vertical centre is 20 + 40 / 2 = 40, and the icon, 16 high, starts half
            // its height above that.
            EXPECT_EQ(images[0].event.y, 32.0f);
        }
        const auto price = only(all, QelDrawEvent::kUVString);
        ASSERT_EQ(price.size(), 1u);
        EXPECT_EQ(price[0].text, "1200");
        // Ten units inside the right edge, 10 + 200 - 10, and at the vertical centre. The anchor
        // 20 aligns the text to the right, so longer prices grow to the left, toward the icon.
        EXPECT_EQ(price[0].event.x, 200.0f);
        EXPECT_EQ(price[0].event.y, 40.0f);
        EXPECT_EQ(price[0].event.anchor, 20);
    }
    MenuBuyButton longPrice;
    longPrice.Setup(0, "12345678901234567890");
    // The price buffer holds 15 characters and the end of the string; a longer text is cut instead
    // of running past it.
    EXPECT_STREQ(longPrice.price, "123456789012345");
}

// The flag is read at each paint, not in Setup(): the same icon shows its image and caption, and
// vanishes once the flag is set, without being set up again.
TEST_F(PaintedWidgets, ReplayIconHidesWhileTutorialFlagFortyThreeIsSet) {
    MenuReplayIcon icon;
    icon.Setup();
    icon.SetPosition(0, 0);
    m_rig.app().SetTutorialFlag(43, false);
    auto all = paint(icon);
    EXPECT_EQ(only(all, QelDrawEvent::kImage).size(), 1u);
    const auto caption = only(all, QelDrawEvent::kUVString);
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(caption[0].text, "M206");
    EXPECT_EQ(caption[0].event.x, 16.0f);
    EXPECT_EQ(caption[0].event.y, 32.0f);
    m_rig.app().SetTutorialFlag(43, true);
    EXPECT_TRUE(paint(icon).empty());
    m_rig.app().SetTutorialFlag(43, false);
}

TEST_F(PaintedWidgets, PointIconIgnoresTextWithoutItsBufferAndCutsLongTexts) {
    MenuPointIcon icon;
    // Mode 1 has no text buffer, so SetText has nowhere to write and must leave the widget as it
    // is. Setup(0) on the same icon then provides the buffer.
    icon.Setup(1);
    icon.SetText("120 pt");  // no buffer in mode 1
    EXPECT_TRUE(paint(icon).empty());
    icon.Setup(0);
    icon.SetText("1234567890123456789012345678901234567890");
    // The forty characters are cut to 31, which leaves room for the end of the string.
    EXPECT_EQ(std::string(icon.pointText).size(), 31u);
    icon.SetPosition(10, 10);
    const auto strings = only(paint(icon), QelDrawEvent::kString);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].event.x, 66.0f);
    EXPECT_EQ(strings[0].event.y, 26.0f);
    EXPECT_EQ(strings[0].event.anchor, 36);
}

TEST_F(PaintedWidgets, MainBarBadgesSkipIdsOutsideTheList) {
    MenuMainBarIcon icon;
    icon.Setup();
    icon.SetUV(0, 1);
    icon.SetSize(64, 48);
    icon.badgeId = 5;
    icon.badges = 2 | 4;
    auto images = only(paint(icon), QelDrawEvent::kImage);
    // The icon itself gives one image; the badge id and the two bits in the badge mask add three
    // more. Entry 125 lies in column 13 of the atlas, so its source x is 208.
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[1].event.sx, static_cast<float>((125 % 16) * 16));
    icon.badgeId = 500;  // a server's badge id past the list
    icon.badges = 0;
    images = only(paint(icon), QelDrawEvent::kImage);
    EXPECT_EQ(images.size(), 1u);
}

// The request carries the top-left corner, not the anchor point: 100 - 40 / 2 = 80 and 100 - 20 /
// 2 = 90. Without a context nothing happens at all, not even the sound, which is why the queue is
// compared before and after the first call.
TEST_F(PaintedWidgets, PressEffectRequestCarriesTheAnchoredRectangleAndTheSound) {
    MenuButton button;
    button.Setup();
    button.SetAnchor(18);
    button.SetPosition(100, 100);
    button.SetSize(40, 20);
    const int queued = m_rig.app().GetQueuedSE();
    button.RequestChainEffect(nullptr, 3);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), queued);
    MenuContext ctx;
    button.RequestChainEffect(&ctx, 3);
    EXPECT_EQ(ctx.reqPressEffect, 1);
    EXPECT_EQ(ctx.pressFill, 1);
    EXPECT_EQ(ctx.pressPos.x, 80.0f);
    EXPECT_EQ(ctx.pressPos.y, 90.0f);
    EXPECT_EQ(ctx.pressSize.x, 40.0f);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), 3);
}

TEST_F(PaintedWidgets, AttachedEffectFollowsTheIconBehindOrInFront) {
    MenuEffect effect(&m_rig.app().GetEffectManager());
    effect.m_bank = 0;
    effect.m_index = 3;
    effect.m_flags = 0x2000;
    MenuIcon icon;
    icon.SetUV(0, 7);
    icon.SetSize(16, 16);
    icon.SetPosition(30, 40);
    icon.effect = &effect;
    icon.effectOffset = vector2(5, 6);
    // Has to come before painting: the effect instance exists once it is playing, and without it
    // there would be no second draw call to compare with the icon's image.
    icon.PlayEffect(true);
    ASSERT_NE(effect.GetEffect(), nullptr);
    for (int behind : {1, 0}) {
        icon.effectBehind = static_cast<unsigned char>(behind);
        const auto all = paint(icon);
        ASSERT_GE(all.size(), 2u);
        // The order of the draw calls decides what covers what: the first entry is the icon's
        // image when the effect goes in front, and something else when it goes behind.
        const bool imageFirst = all.front().event.kind == QelDrawEvent::kImage;
        EXPECT_EQ(imageFirst, behind == 0);
    }
    // Painting moves the effect to the icon's position plus the offset, 30 + 5 and 40 + 6, so it
    // follows an icon that moves.
    EXPECT_EQ(effect.m_position.x, 35.0f);
    EXPECT_EQ(effect.m_position.y, 46.0f);
    effect.StopEffect();
}

}  // namespace
