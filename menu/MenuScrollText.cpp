/*
 * Paints a moving line of text, a gauge and a button for the menus. The text's motion is held in
 * the offset scrollX and two counters, which Paint steps and ResetScroll sets back. SetText
 * restarts the motion, while SetText_NoReset swaps the words and lets it go on.
 */
#include "menu/MenuScrollText.h"

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuDraw.h"
#include "menu/MenuWidgetRect.h"

void MenuScrollText::Setup() {
    SetSize(static_cast<float>(GetScreenWidth()), 16);
    text[0] = 0;
    ResetScroll();
}

void MenuScrollText::SetText(const char* s) {
    SetText_NoReset(s);
    ResetScroll();
}

void MenuScrollText::SetText(int table, int id) {
    VeskAppMain* app = VeskAppMain::GetMain();
    SetText(app != nullptr ? app->GetMessageManager().GetMessage(id, table) : nullptr);
}

void MenuScrollText::SetText_NoReset(const char* s) {
    MenuCopyText(text, kTextSize, s);
}

void MenuScrollText::ResetScroll() {
    scrollGap = -kGapFrames;
    scrollWait = kWaitFrames;
    scrollX = 0;
}

void MenuScrollText::ReStartScroll() {
    ResetScroll();
    scrollX = size.x;
}

void MenuScrollText::Paint(QelGraphics3D& g) {
    MenuSystemFontScope font(g, kFontSize);
    const float w = static_cast<float>(g.GetStringWidth(text));
    if (frameCount > 0) {
        if (scrollWait >= 1 && scrollX <= 0) {
            --scrollWait;
        } else if (scrollX < -w) {
            // The gap counter climbs from -120 to 0 before the text re-enters. A text 90 wide is
            // gone after 61 steps, at -91.5, and stays away for 120 more.
            if (++scrollGap >= 0) ReStartScroll();
        } else {
            scrollX -= kStep;
        }
    }
    frameCount = 0;
    // The wait is full again after a re-entry, so a step from 0.5 to -1 is set back to 0 and the
    // text rests there.
    if (scrollWait >= 1 && scrollX <= 0) scrollX = 0;
    vector2 p;
    GetCalcPosition(p);
    MenuDrawDialogMessage(g, text, static_cast<int>(p.x + scrollX), static_cast<int>(p.y), 9, 9, true);
}

void MenuLevelGauge::Paint(QelGraphics3D& g) {
    const MenuRect r = MenuPlaceOf(*this);
    const int x = r.x;
    const int y = r.y;
    const int h = r.h;
    // A gauge without a maximum shows an empty bar.
    const float part = maximum > 0 ? static_cast<float>(value) / static_cast<float>(maximum) : 0.0f;
    // The fill is drawn first so that the outline stays on top. Value 3 of 4 at width 100 fills
    // 75.
    g.m_color = kFillColour;
    g.FillRect(x, y, static_cast<int>(part * size.x), h);
    g.m_color = MenuIcon::kWhite;
    g.DrawRect(x, y, static_cast<int>(size.x), h);
}

void MenuFacebookButton::Paint(QelGraphics3D& g) {
    if (!drawFlg) return;
    vector2 p;
    GetCalcPosition(p);
    const int x = static_cast<int>(p.x);
    // Icon and caption share the button's vertical middle: top 100 and height 40 give 120.
    const int y = static_cast<int>(p.y + size.y / 2.0f);
    MenuDrawUVData(g, 0, 41, x, y, 17, 0, static_cast<int>(g.m_color));
    MenuDrawUVMessageID(g, 195, 0, x + 32, y, 17);
}
