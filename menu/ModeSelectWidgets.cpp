/*
 * Draws and handles touches for three widgets: a difficulty tab, a one-card carousel and a buy
 * button. None of them acts on a press by itself: each leaves a code in result, which the owning
 * screen reads. The carousel goes further and waits for the owner to call SetOpen after it reports
 * kResultOpen or kResultClose. Its focused card is worked out from the scroll position in
 * CalcLimit, or set directly by SetFocusNode or a tap. Tab locks come partly from the setup record
 * and partly from the application's tutorial flags, which are looked up again on each paint and
 * press.
 */
#include "menu/ModeSelectWidgets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/VeskAppMain.h"
#include "app/VeskMasterData.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuContext.h"
#include "menu/MenuDraw.h"

namespace {

constexpr int kTabNotch = 14;
// Corners of the tab shape relative to its top left: a 256 by 30 body under an ear that narrows
// from 114 to 100 wide. The last corner repeats the first so that the line loop in Paint closes
// the shape. DrawFlash2 has the same corners written out, so the two must change together.
constexpr int kOutline[8][2] = {{0, 14}, {0, 44}, {256, 44}, {256, 14}, {114, 14}, {107, 0}, {7, 0}, {0, 14}};
constexpr int kDifficultyNames[kDifficultyCount] = {199, 200, 201, 10001, 10002, 10003};

QelEffectManager* effectManager() {
    VeskAppMain* app = VeskAppMain::GetMain();
    return app != nullptr ? &app->GetEffectManager() : nullptr;
}

// Without an application object a flag reads as unset, which leaves a tab unlocked.
bool tutorialFlag(int flag) {
    VeskAppMain* app = VeskAppMain::GetMain();
    return app != nullptr && app->GetTutorialFlag(flag);
}

void playLooping(MenuEffect& e, int index) {
    e.SetManager(effectManager());
    e.m_bank = 0;
    e.m_index = index;
    e.m_flags = 0x2000;
    e.PlayEffect(true, nullptr);
}

// A filled triangle in the current colour, as a strip whose last corner repeats.
void fillTriangle(QelGraphics3D& g, float x0, float y0, float x1, float y1, float x2, float y2) {
    // The repeated corner turns the strip's second triangle into one without area, so a
    // four-corner fill shows just the one triangle.
    const float v[12] = {x0, y0, 0, x1, y1, 0, x2, y2, 0, x2, y2, 0};
    // The colour is split from the high byte down, one copy per corner: 0x808080FF becomes 128,
    // 128, 128, 255.
    const uint32_t c = g.m_color;
    uint8_t colours[16];
    for (int i = 0; i < 4; ++i) {
        colours[4 * i] = static_cast<uint8_t>(c >> 24);
        colours[4 * i + 1] = static_cast<uint8_t>(c >> 16);
        colours[4 * i + 2] = static_cast<uint8_t>(c >> 8);
        colours[4 * i + 3] = static_cast<uint8_t>(c);
    }
    g.FillRect(v, colours);
}

void drawNumber(QelGraphics3D& g, const char* format, int value, int font, int x, int y, int anchor) {
    // Sixteen bytes hold the longest int, "-2147483648", which takes 12 with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    MenuDrawUVMessage(g, text, font, x, y, anchor);
}

}  // namespace

// ---- MenuDifficulyTab

MenuDifficulyTab::MenuDifficulyTab() = default;

// m_effect is declared after m_image and so is destroyed before it. Dropping the pointer here
// keeps the image from holding an effect that is already gone.
MenuDifficulyTab::~MenuDifficulyTab() {
    m_image.effect = nullptr;
    m_image.SetParent(nullptr);
}

// The stage is kept by pointer and read on each paint, so it must outlive the tab. The record is
// copied.
void MenuDifficulyTab::Setup(const MenuDifficulyInfo& info, StageParam& stage) {
    SetSize(kWidth, kHeight);
    m_image.SetParent(this);
    m_image.Setup();
    m_image.SetSize(kWidth, kHeight);
    m_image.SetPosition(0, 0);
    m_image.effect = &m_effect;
    m_image.effectOffset = vector2(0, -3);
    if (!info.played) playLooping(m_effect, kNeverPlayedEffect);
    m_info = info;
    m_stage = &stage;
}

void MenuDifficulyTab::Run() {
    MenuIcon::Run();
    m_effect.Run();
    m_image.Run();
}

// Flags 40 to 45 belong to difficulties 0 to 5, and a set flag means locked: index 2 asks flag 42.
// Event tabs skip the test.
bool MenuDifficulyTab::tutorialLocked() const {
    return !m_info.event && tutorialFlag(40 + m_info.index);
}

bool MenuDifficulyTab::IsPlayable() const {
    return !m_info.locked && !tutorialLocked();
}

// The low byte picks the main sprite and the next byte the extra one, where bit 8 chooses between
// 211 and 212. Rating 0x0102 gives main 97 and extra 211; 0x0202 gives main 97 and extra 212.
void MenuDifficulyTab::RatingSprites(int rating, bool played, int& main, int& extra) {
    main = extra = -1;
    if (rating == kRatingNone || !played) return;
    main = 95 + (rating & 0xFF);
    if (rating & 0xFF00) extra = 212 - ((rating >> 8) & 1);
}

void MenuDifficulyTab::Paint(QelGraphics3D& g) {
    vector2 p;
    GetCalcPosition(p);
    // Both kinds of lock turn the card grey and hide its image, but only m_info.locked replaces
    // the results with a message. A tab under a tutorial lock still shows its score and chain.
    const bool grey = m_info.locked || tutorialLocked();
    if (grey) {
        g.m_color = kGrey;
    } else {
        g.m_color = kWhite;
        m_image.Paint(g);
        g.m_color = kWhite;
    }
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    for (int i = 0; i + 1 < 8; ++i)
        g.DrawLine(x + kOutline[i][0], y + kOutline[i][1], x + kOutline[i + 1][0], y + kOutline[i + 1][1]);
    // An index outside the table falls back to 0, for the name as well as the level.
    const int index = m_info.index >= 0 && m_info.index < kDifficultyCount ? m_info.index : 0;
    MenuDrawUVMessageID(g, kDifficultyNames[index], 2, x + 57, y + 9, 18);
    MenuDrawUVMessageID(g, 177, 1, x + 125, y + 8, 17);
    drawNumber(g, "%d", m_stage != nullptr ? m_stage->getModeDifficulty(index) : 0, 1, x + 197, y + 7, 17);
    if (m_info.locked) {
        _Paint_Locked(g, p);
    } else {
        _Paint(g, p);
    }
}

void MenuDifficulyTab::_Paint(QelGraphics3D& g, vector2& pos) {
    const int x = static_cast<int>(pos.x);
    const int y = static_cast<int>(pos.y);
    MenuDrawUVMessageID(g, 10005, 1, x + 90, y + 24, 17);
    drawNumber(g, "%d", m_info.score, 2, x + 131, y + 22, 17);
    MenuDrawUVMessageID(g, 10006, 1, x + 90, y + 37, 17);
    drawNumber(g, "%d", m_info.chain, 2, x + 131, y + 35, 17);
    if (m_info.cleared) MenuDrawUVMessageID(g, 202, 1, x + static_cast<int>(size.x) + 1, y + 8, 20);
    int main = -1;
    int extra = -1;
    RatingSprites(m_info.rating, m_info.played != 0, main, extra);
    // The sprites take the current colour, so they turn grey along with the text on a tab under a
    // tutorial lock.
    const int colour = static_cast<int>(g.m_color);
    if (main >= 0) MenuDrawUVData(g, 0, main, x + 57, y + 29, 18, 0, colour);
    if (extra >= 0) MenuDrawUVData(g, 0, extra, x + 75, y + 27, 18, 0, colour);
    // One mark is drawn at most, and achievement2 wins when both are set.
    if (m_info.achievement1 || m_info.achievement2)
        MenuDrawUVData(g, 0, m_info.achievement2 ? 112 : 111, x + 183, y + 36, 17, 0, colour);
    g.m_color = kWhite;
    MenuIcon::Paint(g);
}

void MenuDifficulyTab::_Paint_Locked(QelGraphics3D& g, vector2& pos) {
    // Indices 0 and 1 have no message and draw nothing. The text point is the middle of the body:
    // 256 / 2 = 128 across, and 14 + 30 / 2 = 29 down.
    int id = -1;
    if (m_info.index >= 2 && m_info.index <= 4) id = 577;
    if (m_info.index == 5) id = 578;
    if (id < 0) return;
    MenuSystemFontScope font(g, 16);
    MenuDrawMessageID(g, id, static_cast<int>(pos.x) + 128, static_cast<int>(pos.y) + 29, 18);
}

void MenuDifficulyTab::OnTouchID(int, int, int, bool down, int rectId) {
    // The test for a negative touchRectId keeps a tab without a rectangle from matching a touch
    // that hit none.
    if (down && rectId == touchRectId && touchRectId >= 0 && IsPlayable()) result = kResultActivated;
}

// The passed width and height are ignored because the shape is fixed: a rectangle for the body and
// two triangles for the ear. The fill uses whatever colour the caller has set.
void MenuDifficulyTab::DrawFlash2(QelGraphics3D& g, int x, int y, int, int) {
    if (!flashPhase) return;
    g.FillRect(x, y + kTabNotch, kWidth, kHeight - kTabNotch);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    fillTriangle(g, fx + 7, fy, fx + 107, fy, fx + 114, fy + kTabNotch);
    fillTriangle(g, fx + 114, fy + kTabNotch, fx, fy + kTabNotch, fx + 7, fy);
}

// ---- MenuOptionNode

MenuOptionNode::MenuOptionNode(const MenuOptionInfo& info) {
    Setup(info);
}

MenuOptionNode::~MenuOptionNode() {
    m_icon.SetParent(nullptr);
}

void MenuOptionNode::Setup(const MenuOptionInfo& info) {
    SetSize(kSize, kSize);
    selectable = 1;
    m_icon.SetParent(this);
    m_icon.Setup();
    m_icon.SetSize(kSize, kSize);
    m_icon.SetPosition(kSize / 2, kSize / 2);
    m_icon.SetAnchor(18);
    // A record left at its defaults of -1 gives the icon no sprite.
    if (info.uvList >= 0 && info.uvIndex >= 0) m_icon.SetUV(info.uvList, info.uvIndex);
    m_info = info;
}

void MenuOptionNode::Paint(QelGraphics3D& g) {
    vector2 c;
    m_icon.GetCalcPosition(c);
    const uint32_t saved = g.m_color;
    // Id 0 shows a dash in place of an icon. A count of 0 or less is not drawn, and 7 appears as
    // "07".
    if (m_info.id == 0) {
        MenuDrawUVMessage(g, "-", 2, static_cast<int>(c.x), static_cast<int>(c.y), 18);
    } else {
        m_icon.Paint(g);
    }
    g.m_color = saved;
    if (m_info.count > 0)
        drawNumber(g, "%02d", m_info.count, 0, static_cast<int>(c.x), static_cast<int>(c.y) + 19, 10);
}

// ---- MenuOptionSelectList

MenuOptionSelectList::MenuOptionSelectList() = default;

MenuOptionSelectList::~MenuOptionSelectList() {
    focus = nullptr;
}

void MenuOptionSelectList::Setup(int id) {
    MenuNodeList::Setup();
    SetSize(kSize, kSize);
    drawFlg = 1;
    direction = 0;
    open = 0;
    focus = nullptr;
    setupId = id;
    playLooping(leftEffect, 25);
    playLooping(rightEffect, 26);
    view = View{0, 0, kSize, kSize};
}

// Only compares addresses and never reads through node, so SetFocusNode can pass a card whose
// owner is unknown.
bool MenuOptionSelectList::contains(const MenuNodeWidget* node) const {
    for (const MenuNodeWidget* n = first; n != nullptr; n = n->next)
        if (n == node) return true;
    return false;
}

// A null node clears the focus whichever card holds it.
void MenuOptionSelectList::nodeGone(MenuNodeWidget* node) {
    if (node == nullptr || node == focus) focus = nullptr;
}

void MenuOptionSelectList::SetOpen(bool b) {
    // Asking for the current state changes nothing, so the view and the cards' active marks are
    // set only on a real change.
    if ((open != 0) == b) return;
    open = b ? 1 : 0;
    SetActiveNodeAll(b);
    if (b) {
        // The view is relative to the list. Minus pos.x takes it back to the left screen edge, and
        // with 48 high cards it runs from -48 for 144, one card height above and one below.
        view =
            View{-static_cast<float>(static_cast<int>(pos.x)), -static_cast<float>(static_cast<int>(size.y)),
                 static_cast<float>(GetScreenWidth()), static_cast<float>(static_cast<int>(size.y * 3))};
    } else {
        view = View{0, 0, static_cast<float>(static_cast<int>(size.x)),
                    static_cast<float>(static_cast<int>(size.y))};
    }
}

// Moves the scroll (and the drag target) so that the card sits on the list's position.
void MenuOptionSelectList::pinOnList(MenuNodeWidget* node, bool target) {
    // Both positions must be current. A list at x 100 with the card at 148 moves the scroll by
    // -48.
    vector2 listPos;
    vector2 cardPos;
    GetCalcPosition(listPos);
    node->GetCalcPosition(cardPos);
    scroll.x += listPos.x - cardPos.x;
    if (target) dragTarget.x += listPos.x - cardPos.x;
}

void MenuOptionSelectList::SetFocusNode(MenuNodeWidget* node) {
    if (node == nullptr || !contains(node)) return;
    focus = node;
    selected = node;
    // The first pass brings the card positions up to date for pinOnList, and the second applies
    // the scroll it changed.
    CalcPosition();
    pinOnList(node, false);
    CalcPosition();
}

int MenuOptionSelectList::GetFocusId(int fallback) const {
    // The cast gives null both for no focus and for a node that is no option card, so either case
    // returns the fallback.
    const MenuOptionNode* card = dynamic_cast<const MenuOptionNode*>(focus);
    return card != nullptr ? card->GetInfo().id : fallback;
}

bool MenuOptionSelectList::CheckActive(MenuNodeWidget* node) const {
    return node->active != 0;
}

// The focus is the card nearest the list's own x, and on a tie the earlier card wins. With no drag
// both limits become the scroll that puts that card at 0: scroll -78 with the nearest card at 18
// gives -96. During a drag the limits span the whole strip, so three 48 wide cards side by side
// allow 0 down to -144.
void MenuOptionSelectList::CalcLimit() {
    if (first == nullptr) {
        // Nothing to focus: the plain list limits hold.
        focus = nullptr;
        MenuNodeList::CalcLimit();
        return;
    }
    CalcPosition();
    MenuNodeWidget* nearest = nullptr;
    float best = 0.0f;
    for (MenuNodeWidget* n = first; n != nullptr; n = n->next) {
        const float d = std::fabs(n->pos.x);
        if (nearest == nullptr || d < best) {
            nearest = n;
            best = d;
        }
    }
    focus = nearest;
    if (!dragging) {
        maxX = minX = scroll.x - focus->pos.x;
    } else {
        maxX = 0.0f;
        minX = -(last->pos.x + last->size.x - first->pos.x);
    }
}

void MenuOptionSelectList::CalcMove() {
    MenuNodeList::CalcMove();
}

void MenuOptionSelectList::Run() {
    MenuNodeList::Run();
    vector2 p;
    GetCalcPosition(p);
    // The arrows are placed from the list's calculated position on each run, so they follow it.
    // For a 48 wide list at (100, 200) they stand at (98, 224) and (150, 224).
    leftEffect.m_position = vector2(p.x - 2, p.y + size.y / 2);
    rightEffect.m_position = vector2(p.x + 2 + size.x, p.y + size.y / 2);
    leftEffect.Run();
    rightEffect.Run();
}

void MenuOptionSelectList::Paint(QelGraphics3D& g) {
    if (!drawFlg || !enabled) return;
    MenuNodeList::Paint(g);
    // Painted after the list, so the focused card lies over its neighbours.
    if (focus != nullptr) focus->Paint(g);
    leftEffect.Paint(g);
    rightEffect.Paint(g);
    if (first == nullptr) {
        vector2 p;
        GetCalcPosition(p);
        MenuDrawUVMessage(g, "-", 2, static_cast<int>(p.x + size.x / 2), static_cast<int>(p.y + size.y / 2),
                          18);
    }
}

void MenuOptionSelectList::OnTouch(int id, int x, int y, bool down) {
    if (!drawFlg || !enabled) return;
    // A closed list only reacts to a release, and only if it has cards. The tap area is wider than
    // the card by 12 on both sides but not taller: at x 100 it takes 88 to 160.
    if (!open) {
        vector2 p;
        GetCalcPosition(p);
        const float px = p.x + view.x;
        const float py = p.y + view.y;
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        if (!down && !dragging && first != nullptr && px - kTapMargin <= fx &&
            fx <= px + view.w + kTapMargin && py <= fy && fy <= py + view.h) {
            result = kResultOpen;
            touchX = x;
        } else {
            dragging = 0;
        }
        return;
    }
    // A wobble is measured from where the finger went down.
    if (down) touchX = x;
    MenuNodeList::OnTouch(id, x, y, down);
    // The base list reports a tapped card as activated. Here that becomes a request to close, and
    // the tapped card is moved onto the list's position. The drag target shifts by the same amount
    // as the scroll.
    if (result == kResultActivated) {
        result = kResultClose;
        if (selected != nullptr) {
            focus = selected;
            pinOnList(selected, true);
        }
    }
}

void MenuOptionSelectList::OnMove(int id, int x, int y, int dx, int dy) {
    if (!drawFlg || !enabled || !open) return;
    // Small movements do not start a drag: after a touch at 200, x 191 to 209 is ignored and 210
    // gets through. Once dragging, every move is passed on.
    if (!dragging && std::abs(x - touchX) < kWobble) return;
    MenuNodeList::OnMove(id, x, y, dx, dy);
}

// ---- ModeSelectBuyButton

ModeSelectBuyButton::ModeSelectBuyButton() = default;

void ModeSelectBuyButton::Setup(MenuContext* ctx) {
    context = ctx;
    SetAnchor(18);
    // The width is 80 percent of the screen, 256 on a 320 wide one. The position is left to the
    // caller.
    SetSize(static_cast<float>(GetScreenWidth()) * 0.8f, 24);
}

void ModeSelectBuyButton::PaintEnable(QelGraphics3D& g) {
    g.m_color = kWhite;
    vector2 p;
    GetCalcPosition(p);
    {
        MenuSystemFontScope font(g, 16);
        MenuDrawMessageID(g, 572, static_cast<int>(p.x), static_cast<int>(p.y), 18);
    }
    int x, y, w, h;
    anchoredRect(x, y, w, h);
    g.DrawRect(x, y, w, h);
}

void ModeSelectBuyButton::PaintDisable(QelGraphics3D& g) {
    g.m_color = kGrey;
    vector2 p;
    GetCalcPosition(p);
    MenuSystemFontScope font(g, 16);
    MenuDrawMessageID(g, 573, static_cast<int>(p.x), static_cast<int>(p.y) - 8, 18);
    MenuDrawMessageID(g, 574, static_cast<int>(p.x), static_cast<int>(p.y) + 8, 18);
}

void ModeSelectBuyButton::Paint(QelGraphics3D& g) {
    if (enable) {
        PaintEnable(g);
    } else {
        PaintDisable(g);
    }
    MenuIcon::Paint(g);
}

void ModeSelectBuyButton::OnTouchID(int, int, int, bool down, int rectId) {
    if (!down || !enable || rectId != touchRectId || touchRectId < 0) return;
    // The flash counters restart here, so a new press runs the flash from its beginning.
    flashMode = 2;
    flashPhase = 1;
    flashHold = 0;
    flashCount = 0;
    result = kResultActivated;
    RequestChainEffect(context, 4);
}

void ModeSelectBuyButton::DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) {
    if (!flashPhase) return;
    const uint32_t saved = g.m_color;
    g.m_color = kWhite;
    g.FillRect(x, y, w, h);
    g.m_color = saved;
}
