/*
 * Specialises MenuIcon and MenuButton for a few fixed looks. Each Paint reuses the base painting
 * for image and flash and then adds its own price, label, caption or badges, except the point
 * icon, which paints only text. Setup resets fields to defaults, so it has to run before settings
 * that should last. Three of the classes replace DrawFlash2, which MenuIcon::Paint calls while
 * flashMode is 2.
 */
#include "menu/MenuIconKinds.h"

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/UVList.h"
#include "menu/MenuDraw.h"

void MenuBuyButton::Setup(int k, const char* p) {
    MenuButton::Setup();
    kind = k;
    MenuCopyText(price, kPriceSize, p);
}

void MenuBuyButton::Paint(QelGraphics3D& g) {
    if (!drawFlg) return;
    paintButton(g);
    vector2 p;
    GetCalcPosition(p);
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    const int w = static_cast<int>(size.x);
    const int h = static_cast<int>(size.y);
    // The kind indexes this table, so another kind needs a new entry here and a wider range test
    // below. In a button 200 wide at x 0 the icon goes to x 130 and the price to x 190.
    static const int kIcons[3] = {114, 113, 178};
    if (kind >= 0 && kind < 3) MenuDrawUVData(g, 0, kIcons[kind], x + w - 70, y + h / 2, 17, 0, kWhite);
    MenuDrawUVMessage(g, price, 1, x + w - 10, y + h / 2, 20);
}

void MenuPointIcon::Setup(int m) {
    result = kResultNone;
    SetSize(56, 16);
    mode = m;
    if (mode == 0) {
        delete[] pointText;
        // The empty parentheses zero the buffer, so painting before SetText finds an empty string.
        // Deleting the old one first lets Setup run again without a leak.
        pointText = new char[kTextSize]();
    }
}

void MenuPointIcon::SetText(const char* s) {
    if (mode != 0 || pointText == nullptr) return;
    MenuCopyText(pointText, kTextSize, s);
}

void MenuPointIcon::Paint(QelGraphics3D& g) {
    frameCount = 0;
    if (!drawFlg || mode != 0 || pointText == nullptr) return;
    vector2 p;
    GetCalcPosition(p);
    MenuSystemFontScope font(g, 16);
    MenuDrawMessage(g, pointText, static_cast<int>(p.x + size.x), static_cast<int>(p.y + size.y), 36);
}

void MenuSelectIcon::Setup() {
    labelId = -1;
    labelFont = 0;
    labelSize = 16;
    selectable = 1;
    SetUV(0, 34);
}

void MenuSelectIcon::SetUV(int list, int index) {
    MenuIcon::SetUV(list, index);
    UVList* l = MenuGetUVList(list);
    const UVData* e = l != nullptr ? l->GetUVData(index) : nullptr;
    // A missing list or entry leaves the former size, while uvList and uvIndex have already
    // changed.
    if (e != nullptr) SetSize(static_cast<float>(e->w), static_cast<float>(e->h));
}

void MenuSelectIcon::Paint(QelGraphics3D& g) {
    g.m_color = selectable ? kWhite : kGrey;
    MenuIcon::Paint(g);
    if (!drawFlg || labelId < 0) return;
    vector2 p;
    CalculatePosition(p, true);
    const int x = static_cast<int>(p.x + labelOffset.x);
    const int y = static_cast<int>(p.y + labelOffset.y);
    if (labelFont == -1) {
        MenuSystemFontScope font(g, labelSize);
        MenuDrawMessageID(g, labelId, x, y, labelAnchor);
    } else {
        MenuDrawUVMessageID(g, labelId, labelFont, x, y, labelAnchor);
    }
}

void MenuSelectIcon::OnTouchID(int, int, int, bool, int rectId) {
    if (selectable && rectId == touchRectId && touchRectId >= 0) result = kResultActivated;
}

void MenuSelectIcon::GetTouchRectPosition(vector2& position, vector2& extent) const {
    MenuIcon::GetTouchRectPosition(position, extent);
    // Moving the corner by 8 and widening by 16 keeps the area centred: a 32 by 32 image at (100,
    // 100) gets 48 by 48 at (92, 92).
    position = vector2(position.x - kTouchGrow, position.y - kTouchGrow);
    extent = vector2(extent.x + 2 * kTouchGrow, extent.y + 2 * kTouchGrow);
}

void MenuSelectIcon::DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) {
    // drawImage does not take these arguments, so only the outline and fill shrink by 2 on each
    // side and the image stays put.
    MenuIcon::DrawFlash2(g, x + 2, y + 2, w - 4, h - 4);
}

void MenuReplayIcon::Setup() {
    MenuButton::Setup();
    SetSize(32, 32);
    SetUV(0, 39);
    outline = 0;
}

void MenuReplayIcon::Paint(QelGraphics3D& g) {
    if (!drawFlg) return;
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app != nullptr && app->GetTutorialFlag(43)) return;
    g.m_color = kWhite;
    MenuIcon::Paint(g);
    vector2 p;
    GetCalcPosition(p);
    MenuDrawUVMessageID(g, 206, 0, static_cast<int>(p.x + size.x / 2.0f), static_cast<int>(p.y + size.y), 10);
}

void MenuReplayIcon::DrawFlash2(QelGraphics3D& g, int x, int y, int, int) {
    // Swaps between two images instead of filling a box, so uvIndex and the fill colour play no
    // part here.
    MenuDrawUVData(g, 0, flashPhase == 1 ? 39 : 40, x, y, 9, 0, kWhite);
}

void MenuMainBarIcon::Setup() {
    badgeId = -1;
    iconNo = 0;
    badges = 0;
}

void MenuMainBarIcon::Paint(QelGraphics3D& g) {
    MenuIcon::Paint(g);
    if (!drawFlg) return;
    vector2 p;
    GetCalcPosition(p);
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    if (badgeId >= 0) MenuDrawUVData(g, 0, 120 + badgeId, x + 4, y + 12, 17, 0, kWhite);
    // Bit 1 shows the same image at the same place as badge id 0, and bit 2 adds another further
    // right.
    if (badges & 2) MenuDrawUVData(g, 0, 120, x + 4, y + 12, 17, 0, kWhite);
    if (badges & 4) MenuDrawUVData(g, 0, 208, x + 48, y + 14, 17, 0, kWhite);
}

void MenuMainBarIcon::DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) {
    drawImage(g, kWhite);
    if (flashPhase == 1) g.FillRect(x + 8, y + 8, w - 16, h - 16);
}
