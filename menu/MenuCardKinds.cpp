/*
 * Builds and draws simple list rows. Each Setup gives its row the common size and selection state,
 * then stores what the row shows. Each Paint first draws the common background, which leaves the
 * colour white and yields the rectangle that the text offsets are measured from.
 */
#include "menu/MenuCardKinds.h"

#include <string>

#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuDraw.h"
#include "menu/MenuIcon.h"
#include "menu/MenuWidgetRect.h"

namespace {

constexpr unsigned kRowColour = 0x3A3A3AFFu;

// The row's background and outline; the colour is left white.
MenuRect paintRow(QelGraphics3D& g, const MenuWidget& row) {
    const MenuRect r = MenuPlaceOf(row);
    g.m_color = kRowColour;
    g.FillRect(r.x, r.y, r.w, r.h);
    g.m_color = MenuIcon::kWhite;
    g.DrawRect(r.x, r.y, r.w, r.h);
    return r;
}

void setupRow(MenuNodeWidget& row, int height) {
    // The screen width is read once, here, so a row must be set up again to follow a change of
    // width.
    row.SetSize(static_cast<float>(GetScreenWidth()), static_cast<float>(height));
    row.result = MenuWidget::kResultNone;
    row.selectable = 1;
    row.active = 0;
}

}  // namespace

void MenuHeadNode::Setup(int id, const char* s) {
    setupRow(*this, kHeight);
    // Must follow setupRow, which makes the row selectable; a heading takes no selection.
    selectable = 0;
    messageId = id;
    text = s != nullptr ? s : "";
}

void MenuHeadNode::Paint(QelGraphics3D& g) {
    const MenuRect r = paintRow(g, *this);
    MenuSystemFontScope font(g, 16);
    if (messageId > 0) {
        MenuDrawMessageID(g, messageId, r.x + 8, r.y + r.h / 2, 17);
    } else {
        MenuDrawMessage(g, text.c_str(), r.x + 8, r.y + r.h / 2, 17);
    }
}

void MenuRestoreNode::Setup(const char* s) {
    setupRow(*this, kHeight);
    explanation = s != nullptr ? s : "";
}

void MenuRestoreNode::Paint(QelGraphics3D& g) {
    const MenuRect r = paintRow(g, *this);
    MenuSystemFontScope font(g, 14);
    // Anchor 9 is left plus top, so the lines run downward from 8 pixels inside the corner.
    MenuDrawDialogMessage(g, explanation.c_str(), r.x + 8, r.y + 8, 9, 9, true);
}

std::string MenuEventRankNode::AgeText(int minutes) {
    // Whole hours, rounded down: 59 gives "59 分前", while 60 and 119 both give "1 時間前". A negative
    // age shows as 0 minutes.
    if (minutes >= 60) return std::to_string(minutes / 60) + " 時間前";
    return std::to_string(minutes < 0 ? 0 : minutes) + " 分前";
}

void MenuEventRankNode::Setup(const MenuEventRankInfo& i) {
    setupRow(*this, kHeight);
    info = i;
}

void MenuEventRankNode::Paint(QelGraphics3D& g) {
    const MenuRect r = paintRow(g, *this);
    const int mid = r.y + r.h / 2;
    MenuDrawUVMessage(g, std::to_string(info.rank).c_str(), 1, r.x + 8, mid, 17);
    {
        // The block ends the system font's use after the name and the age; the texts outside it
        // are drawn from UV lists.
        MenuSystemFontScope font(g, 14);
        MenuDrawMessage(g, info.name.c_str(), r.x + 48, r.y + 6, 9);
        MenuDrawMessage(g, AgeText(info.minutesSincePlay).c_str(), r.x + r.w - 8, r.y + 6, 12);
    }
    // Anchor 36 is right plus bottom: the score ends 24 pixels before the row's edge, left of the
    // ">" that marks the own row.
    MenuDrawUVMessage(g, std::to_string(info.score).c_str(), 1, r.x + r.w - 24, r.y + r.h - 8, 36);
    if (info.rivalKind != 0) MenuDrawUVMessage(g, "RIVAL", 0, r.x + 48, r.y + r.h - 8, 33);
    if (info.own) MenuDrawUVMessage(g, ">", 1, r.x + r.w - 8, mid, 20);
}

void MenuEventRankMoreNode::Setup() {
    setupRow(*this, kHeight);
}

void MenuEventRankMoreNode::Paint(QelGraphics3D& g) {
    const MenuRect r = paintRow(g, *this);
    MenuDrawUVMessage(g, "MORE", 1, r.x + r.w / 2, r.y + r.h / 2, 18);
}
