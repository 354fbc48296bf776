/*
 * Runs a dialog as a small state machine: Open starts the unfolding, Run advances it one frame per
 * call, a tap leads to Close, and Run then folds the frame back and reports the result. The yes/no
 * dialog records the pressed button before closing, and that record lasts until rewind or another
 * answer. Its height can be fitted to its texts, which happens during painting because measuring
 * needs the graphics object.
 */
#include "menu/MenuDialog.h"

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTouchPanel.h"
#include "menu/MenuDraw.h"

namespace {

const char* systemMessage(int id) {
    VeskAppMain* app = VeskAppMain::GetMain();
    const char* text = app != nullptr ? app->GetSystemMessage(id) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace

MenuDialog::MenuDialog() {
    anchor = 18;
    size = vector2(100, 100);
}

void MenuDialog::Open() {
    UpdateCalcPosition();
    dialogState = kOpening;
    dialogFrame = 0;
    result = kResultNone;
}

void MenuDialog::Close() {
    // dialogFrame is kept, so a dialog closed while unfolding folds back from the height it has
    // reached: at frame 3 it takes three runs to close.
    dialogState = kClosing;
    result = kResultNone;
}

void MenuDialog::rewind() {
    dialogState = kClosed;
    dialogFrame = 0;
    result = kResultNone;
}

void MenuDialog::Run() {
    if (dialogState == kOpening) {
        if (++dialogFrame >= kUnfoldFrames) {
            dialogFrame = kUnfoldFrames;
            dialogState = kOpen;
        }
    } else if (dialogState == kClosing) {
        if (--dialogFrame <= 0) {
            dialogFrame = 0;
            dialogState = kClosed;
            // Reported only once the fold has finished, so a menu waiting for the result does not
            // act while the frame is still visible.
            result = kResultActivated;
        }
    }
}

void MenuDialog::Paint(QelGraphics3D& g) {
    if (dialogState == kClosed) return;
    const int x = static_cast<int>(calcPos.x + anchorOffset.x);
    const int y = static_cast<int>(calcPos.y + anchorOffset.y);
    const int w = static_cast<int>(size.x);
    const int h = static_cast<int>(size.y);
    if (dialogState == kOpen) {
        onDrawFrame(g, x, y, w, h);
        onDrawContents(g);
    } else {
        // The partial frame stays centred on the full one: with height 100 at frame 2, d is 25 and
        // the top moves down by 37. Contents wait for the full size.
        const int d = h * dialogFrame / kUnfoldFrames;
        onDrawFrame(g, x, y + (h - d) / 2, w, d);
    }
}

void MenuDialog::drawFrame(QelGraphics3D& g, int x, int y, int w, int h) {
    g.m_color = 0x000000FFu;
    g.FillRect(x, y, w, h);
    g.m_color = 0xFFFFFFFFu;
    g.DrawRect(x, y, w, h);
}

void MenuDialog::onDrawFrame(QelGraphics3D& g, int x, int y, int w, int h) {
    drawFrame(g, x, y, w, h);
}

void MenuDialog::OnTouchID(int, int x, int y, bool down, int rectId) {
    // Without the test for a negative index, an unregistered dialog would match a touch that hit
    // no rectangle, since both could be -1.
    if (dialogState == kOpen && down && rectId == touchRectId && touchRectId >= 0) onTouchID(x, y);
}

void MenuDialog::onTouchID(int, int) {
    Close();
}

MenuDialogYesNo::MenuDialogYesNo() {
    for (MenuButton& b : buttons) {
        b.Setup();
        b.SetSize(80, 20);
        b.SetAnchor(18);
        b.SetParent(this);
    }
    // Comes last because it places the buttons, which need their size, anchor and parent by then.
    SetSize(size.x, size.y);
}

void MenuDialogYesNo::rewind() {
    MenuDialog::rewind();
    buttonResult = 0;
}

void MenuDialogYesNo::Run() {
    MenuDialog::Run();
    for (MenuButton& b : buttons) b.Run();
}

void MenuDialogYesNo::SetSize(float w, float h) {
    MenuDialog::SetSize(w, h);
    // The buttons sit at one and three quarters of the width: a dialog 320 wide puts them at 80
    // and 240. They must be placed again whenever the size changes.
    buttons[0].SetPosition(w * 0.25f, h - 20);
    buttons[1].SetPosition(w * 0.75f, h - 20);
    for (MenuButton& b : buttons) b.UpdateCalcPosition();
}

void MenuDialogYesNo::setButtonText(int i, int id) {
    if (i == 0 || i == 1) buttons[i].SetText(id, -1);
}

void MenuDialogYesNo::onTouchID(int x, int y) {
    for (int i = 0; i < 2; ++i) {
        // Unlike the plain dialog, a tap beside both buttons leaves this one open. The stored
        // number is one more than the index, so 0 can mean no answer.
        if (buttons[i].CheckHit(x, y)) {
            buttonResult = i + 1;
            Close();
            return;
        }
    }
}

void MenuDialogYesNo::RequestChainEffect(MenuContext* ctx, int se) {
    if (buttonResult == 1 || buttonResult == 2) buttons[buttonResult - 1].RequestChainEffect(ctx, se);
}

void MenuDialogYesNo::onDrawFrame(QelGraphics3D& g, int x, int y, int w, int h) {
    // Done once, at the first paint with fitHeight set. After a change of texts, fitPending must
    // be set again for a new measurement.
    if (fitHeight && fitPending) {
        int fitted = 50;
        {
            MenuSystemFontScope font(g, 16);
            // A message replaces the base height of 50 with its own height plus 70, and the
            // wrapped body adds to either. A message of 16 and a body of 48 give 134; the body
            // alone gives 98.
            if (messageId > 0) fitted = g.GetStringHeightR(systemMessage(messageId), -1) + 70;
            if (textId > 0) fitted += g.GetStringHeightR(systemMessage(textId), w);
        }
        SetSize(static_cast<float>(w), static_cast<float>(fitted));
        UpdateCalcPosition();
        VeskAppMain* app = VeskAppMain::GetMain();
        // The touch rectangle may have been registered with the old height, so it is renewed at
        // once.
        if (QelTouchPanel* panel = app != nullptr ? app->GetTouchInfo() : nullptr) UpdateTouchRect(*panel);
        fitPending = 0;
        // The frame of this paint already takes the fitted height.
        x = static_cast<int>(calcPos.x + anchorOffset.x);
        y = static_cast<int>(calcPos.y + anchorOffset.y);
        // The passed h belonged to the old height, so the fold is worked out again: a fitted
        // height of 134 at frame 1 gives 16, and y moves down by 59.
        h = dialogState == kOpen ? fitted : fitted * dialogFrame / kUnfoldFrames;
        y += (fitted - h) / 2;
    }
    drawFrame(g, x, y, w, h);
}

void MenuDialogYesNo::onDrawContents(QelGraphics3D& g) {
    {
        MenuSystemFontScope font(g, 16);
        g.m_color = 0xFFFFFFFFu;
        const int cx = static_cast<int>(calcPos.x);
        const int cy = static_cast<int>(calcPos.y);
        if (messageId > 0)
            MenuDrawMessage(g, systemMessage(messageId), cx, cy + static_cast<int>(anchorOffset.y) + 20, 18);
        if (textId > 0) g.DrawStringR(systemMessage(textId), cx, cy, 18, static_cast<int>(size.x));
    }
    // The buttons are painted after the font scope has ended and lie over the frame.
    PaintChild(g);
}
