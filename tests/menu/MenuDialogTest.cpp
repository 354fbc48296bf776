/*
 * Runs a yes/no dialog through the menu system frame by frame, with a recording menu underneath
 * that logs what reaches it. The context's dialog request opens it; the dialog then unfolds, takes
 * one button press, folds up and hands control back to the menu. Tests share a fixture that lays
 * the dialog out before it is opened, and they count frames exactly, so a change in the folding
 * time or in the frames a touch takes shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/QelDrawLog.h"
#include "menu/MenuDialog.h"
#include "menu/MenuDraw.h"
#include "tests/menu/RecordingMenu.h"
#include "tests/support/MenuRig.h"

namespace {

using menu_test::RecordingMenus;
using vesk::test::MenuRig;
using Log = std::vector<std::string>;

// A 300 x 200 yes/no dialog centred on the 320 x 480 screen: top-left (10, 140).
class DialogFrames : public ::testing::Test {
  protected:
    static constexpr int kLeft = 10;
    static constexpr int kTop = 140;

    void SetUp() override {
        VESK_REQUIRE_GL(m_rig.gl());
        m_rig.start(&m_menus.scene);
        m_rig.frame();
        m_dialog.rewind();
        m_dialog.SetPosition(160, 240);
        m_dialog.SetSize(300, 200);
        m_dialog.messageId = 636;
        m_dialog.setButtonText(0, 10);
        m_dialog.setButtonText(1, 11);
        // Position, size and captions are set first, so the calculated positions the touch
        // rectangles rely on match them.
        m_dialog.UpdateCalcPosition();
    }
    void TearDown() override { m_rig.stop(); }
    void open() {
        // The pointer and id must be in place before the frame that sees the request. That frame's
        // log entries are taken away, so tests count from the opened dialog.
        m_menus.context().dialog = &m_dialog;
        m_menus.context().dialogId = 0;
        m_menus.context().reqDialog = 1;
        m_rig.frame();
        m_menus.take();
    }
    // Button i's centre on screen.
    static int buttonX(int i) { return kLeft + (i == 0 ? 75 : 225); }
    static int buttonY() { return kTop + 180; }

    MenuRig m_rig;
    RecordingMenus m_menus;
    MenuDialogYesNo m_dialog;
};

TEST_F(DialogFrames, UnfoldsInEightFramesThenAButtonClosesItAndTheMenuHearsTheAnswer) {
    open();
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateDialogOpen);
    EXPECT_EQ(m_menus.current().events, (std::vector<int>{2}));
    EXPECT_EQ(m_dialog.GetDialogState(), MenuDialog::kOpening);
    // Taps while it unfolds do nothing; the menu underneath runs but hears no touch.
    m_rig.tap(buttonX(0), buttonY());
    // A tap takes two frames, press and release: three taps and one more frame bring the dialog to
    // frame 7, one short of open.
    m_rig.tap(buttonX(0), buttonY());
    m_rig.tap(buttonX(0), buttonY());
    m_rig.frame();
    EXPECT_EQ(m_dialog.getButtonResult(), -1);
    EXPECT_EQ(m_dialog.GetDialogFrame(), 7);
    m_rig.frame();
    EXPECT_EQ(m_dialog.GetDialogState(), MenuDialog::kOpen);
    EXPECT_EQ(m_menus.take(), (Log(8, "0 run")));

    m_rig.down(buttonX(0), buttonY());
    EXPECT_EQ(m_dialog.getButtonResult(), 0);
    EXPECT_EQ(m_dialog.GetDialogState(), MenuDialog::kClosing);
    m_rig.up(buttonX(0), buttonY());
    // Folding takes as long as unfolding: the release frame, these six and the one below make
    // eight.
    m_rig.settle(6);
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateDialogOpen);
    m_rig.frame();  // folded: result 3 seen
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateDialogClosing);
    m_rig.frame();
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateIdle);
    EXPECT_EQ(m_menus.context().dialog, nullptr);
    EXPECT_EQ(m_menus.current().events, (std::vector<int>{2, 3}));
    EXPECT_EQ(m_menus.context().reqTouchRect, 1);
    m_rig.frame();
    EXPECT_EQ(m_menus.take().back(), "0 rects");
    // The answer outlives the closing, so it can still be read once the system is idle.
    EXPECT_EQ(m_dialog.getButtonResult(), 0);
}

TEST_F(DialogFrames, TheSecondButtonAnswersOneAndATapBesideTheButtonsNothing) {
    open();
    m_rig.settle(8);
    m_rig.tap(160, 240);  // inside the dialog, on neither button
    // Button 0 is centred on x 85 and is 80 wide, so it ends at 125; this tap at 126 misses by
    // one.
    m_rig.tap(buttonX(0) + 41, buttonY());
    EXPECT_EQ(m_dialog.GetDialogState(), MenuDialog::kOpen);
    EXPECT_EQ(m_dialog.getButtonResult(), -1);
    m_rig.tap(buttonX(1) + 40, buttonY() + 10);  // the button's corner, edges included
    EXPECT_EQ(m_dialog.getButtonResult(), 1);
    m_rig.settle(10);
    EXPECT_EQ(m_menus.system().GetState(), MenuSystem::kStateIdle);
    EXPECT_EQ(m_menus.current().events, (std::vector<int>{2, 3}));
}

TEST_F(DialogFrames, ButtonsSitAtAQuarterAndThreeQuartersOfTheWidth) {
    for (int i = 0; i < 2; ++i) {
        vector2 pos;
        vector2 size;
        m_dialog.buttons[i].GetTouchRectPosition(pos, size);
        // The touch rectangle's position is its top-left on screen; adding half the size and
        // taking off the dialog's corner gives the centre inside the dialog.
        EXPECT_EQ(pos.x + size.x / 2 - kLeft, i == 0 ? 75.0f : 225.0f);
        EXPECT_EQ(pos.y + size.y / 2 - kTop, 180.0f);
        EXPECT_EQ(size.x, 80.0f);
        EXPECT_EQ(size.y, 20.0f);
    }
}

TEST_F(DialogFrames, UnfoldPaintsTheFrameGrowingFromTheCentre) {
    open();
    std::vector<int> heights;
    std::vector<int> tops;
    for (int f = 1; f <= 8; ++f) {
        m_rig.frame();
        // The log must hold just the latest frame here, or the heights of earlier frames would be
        // gathered again.
        for (const auto& e : m_rig.log().of(QelDrawEvent::kFillRect)) {
            if (e.event.w != 300.0f) continue;  // not the scene's fade
            heights.push_back(static_cast<int>(e.event.h));
            tops.push_back(static_cast<int>(e.event.y));
        }
    }
    EXPECT_EQ(heights, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200}));
    // Each top is 240 less half the height, cut to a whole number: height 25 gives 227.5, so 227,
    // and the full 200 gives 140.
    EXPECT_EQ(tops, (std::vector<int>{227, 215, 202, 190, 177, 165, 152, 140}));
    // Open: the frame, the message and both captions.
    const auto strings = m_rig.log().of(QelDrawEvent::kString);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0].text, "Use the microphone?");
    EXPECT_EQ(strings[0].event.y, 160.0f);
    EXPECT_EQ(strings[1].text, "M10");
    EXPECT_EQ(strings[2].text, "M11");
}

TEST_F(DialogFrames, FitsItsHeightOnTheFirstPaintOnly) {
    m_dialog.fitHeight = 1;
    m_dialog.textId = 637;
    QelGraphics3D& g = m_rig.g();
    int fitted = 0;
    {
        // Text heights depend on the font size, so the expected height is measured at size 16; the
        // block ends the scope before the dialog paints.
        MenuSystemFontScope font(g, 16);
        fitted = g.GetStringHeightR("Use the microphone?", -1) + 70 +
                 g.GetStringHeightR("The microphone joins the play.\nYou can change it later.", 300);
    }
    ASSERT_GT(fitted, 100);
    open();  // the first paint fits
    m_rig.settle(8);
    EXPECT_EQ(m_dialog.size.y, static_cast<float>(fitted));
    EXPECT_EQ(m_rig.panel().GetTouchRect(0)->h, fitted);
    EXPECT_EQ(m_rig.panel().GetTouchRect(0)->y, 240 - fitted / 2);
    EXPECT_EQ(m_dialog.buttons[0].pos.y, static_cast<float>(fitted - 20));
    // Without its texts a second fit would give a smaller height, so an unchanged size shows that
    // later paints leave it alone.
    m_dialog.messageId = 0;
    m_dialog.textId = 0;
    m_rig.settle(2);
    EXPECT_EQ(m_dialog.size.y, static_cast<float>(fitted));
}

TEST_F(DialogFrames, PressedButtonAsksForThePressEffect) {
    // This context is separate from the one the menus use, so its flag can only come from the
    // calls made here.
    MenuContext ctx;
    m_dialog.RequestChainEffect(&ctx, 3);
    EXPECT_EQ(ctx.reqPressEffect, 0);
    open();
    m_rig.settle(8);
    m_rig.down(buttonX(1), buttonY());
    m_dialog.RequestChainEffect(&ctx, 3);
    EXPECT_EQ(ctx.reqPressEffect, 1);
    // The effect is placed at the button's top-left corner: half of 80 by 20 back from the centre.
    EXPECT_EQ(ctx.pressPos.x, static_cast<float>(buttonX(1) - 40));
    EXPECT_EQ(ctx.pressPos.y, static_cast<float>(buttonY() - 10));
    m_rig.up(buttonX(1), buttonY());
}

}  // namespace
