/*
 * Resolves widget positions through the parent chain, maintains the tree links and passes run,
 * move, touch and paint calls on to the children. CalculatePosition is the base for the rest:
 * touch rectangles, hit tests and the press effect start from it. SetParent puts a child at the
 * front of its parent's list, so a forward walk meets the newest first.
 */
#include "menu/MenuWidget.h"

#include "app/VeskAppMain.h"
#include "engine/framework/QelTouchPanel.h"
#include "menu/MenuContext.h"
#include "menu/MenuDraw.h"

MenuWidget::~MenuWidget() {
    // Neither the parent nor the children may keep a link to a widget that is gone.
    SetParent(nullptr);
    for (MenuWidget* c = firstChild; c != nullptr;) {
        // Read before nextSibling is cleared, or the walk would end at the first child.
        MenuWidget* next = c->nextSibling;
        c->parent = nullptr;
        c->nextSibling = nullptr;
        c = next;
    }
    firstChild = nullptr;
}

void MenuWidget::CalculatePosition(vector2& out, bool anchored) const {
    vector2 base = pos;
    if (parent != nullptr) {
        vector2 p;
        // A parent counts from its anchored corner: with that at (100, 40), a pos of (4, 4) gives
        // (104, 44) before this widget's own anchor.
        parent->CalculatePosition(p, true);
        base = vector2(p.x + pos.x, p.y + pos.y);
    }
    if (anchored) {
        CalcAnchorPos(static_cast<int>(base.x), static_cast<int>(base.y), static_cast<int>(size.x),
                      static_cast<int>(size.y), anchor, out);
    } else {
        out = base;
    }
}

void MenuWidget::UpdateCalcPosition() {
    CalculatePosition(calcPos, false);
    // Anchoring a box at the origin yields the bare offset, which RequestChainEffect adds to
    // calcPos to get the corner.
    CalcAnchorPos(0, 0, static_cast<int>(size.x), static_cast<int>(size.y), anchor, anchorOffset);
}

void MenuWidget::GetTouchRectPosition(vector2& position, vector2& extent) const {
    CalculatePosition(position, true);
    extent = size;
}

void MenuWidget::touchRect(int& x, int& y, int& w, int& h) const {
    vector2 p;
    vector2 s;
    GetTouchRectPosition(p, s);
    // Half of touchExtra goes to either side: 10 extra on a 32 wide widget at 100 gives x 95 and
    // width 42.
    x = static_cast<int>(touchOffset.x + p.x - touchExtra.x / 2.0f);
    y = static_cast<int>(touchOffset.y + p.y - touchExtra.y / 2.0f);
    w = static_cast<int>(s.x + touchExtra.x);
    h = static_cast<int>(s.y + touchExtra.y);
}

void MenuWidget::RegistTouchRect(QelTouchPanel& panel) {
    if (panel.GetTouchRectCount() >= QelTouchPanel::kRectCount) {
        touchRectId = -1;
        return;
    }
    touchRectId = panel.GetTouchRectCount();
    int x, y, w, h;
    touchRect(x, y, w, h);
    panel.SetTouchRect(x, y, w, h, touchRectId);
}

void MenuWidget::UpdateTouchRect(QelTouchPanel& panel) {
    // Skips a widget without a rectangle and an id beyond what the panel now holds.
    if (touchRectId < 0 || touchRectId >= panel.GetTouchRectCount()) return;
    int x, y, w, h;
    touchRect(x, y, w, h);
    panel.ReplaceTouchRect(touchRectId, x, y, w, h, touchRectId);
}

bool MenuWidget::CheckHit(int x, int y) const {
    vector2 p;
    vector2 s;
    GetTouchRectPosition(p, s);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Edges count as hits, and touchOffset and touchExtra are left out, unlike in touchRect.
    return fx >= p.x && fy >= p.y && fx <= p.x + s.x && fy <= p.y + s.y;
}

MenuWidget* MenuWidget::CheckHitChild(int x, int y) const {
    for (MenuWidget* c = firstChild; c != nullptr; c = c->nextSibling) {
        if (c->CheckHit(x, y)) return c;
    }
    return nullptr;
}

void MenuWidget::SetParent(MenuWidget* p) {
    if (parent != nullptr) {
        // Walking the addresses of the links lets the first child be unlinked like any other. A
        // null p just detaches; p must not be a descendant, or CalculatePosition would recurse
        // without end.
        MenuWidget** link = &parent->firstChild;
        while (*link != nullptr && *link != this) link = &(*link)->nextSibling;
        if (*link == this) *link = nextSibling;
    }
    nextSibling = nullptr;
    parent = p;
    if (p != nullptr) {
        nextSibling = p->firstChild;
        p->firstChild = this;
    }
}

void MenuWidget::RunChild() {
    for (MenuWidget* c = firstChild; c != nullptr; c = c->nextSibling) c->Run();
}

void MenuWidget::OnMoveChild(int id, int x, int y, int dx, int dy) {
    for (MenuWidget* c = firstChild; c != nullptr; c = c->nextSibling) c->OnMove(id, x, y, dx, dy);
}

void MenuWidget::OnTouchChild(int id, int x, int y, bool down) {
    for (MenuWidget* c = firstChild; c != nullptr; c = c->nextSibling) c->OnTouch(id, x, y, down);
}

void MenuWidget::PaintChild(QelGraphics3D& g) {
    // Reverse the child list through paintLink, then walk it from the oldest.
    MenuWidget* oldest = nullptr;
    for (MenuWidget* c = firstChild; c != nullptr; c = c->nextSibling) {
        c->paintLink = oldest;
        oldest = c;
    }
    for (MenuWidget* c = oldest; c != nullptr; c = c->paintLink) c->Paint(g);
}

void MenuWidget::RequestChainEffect(MenuContext* ctx, int se) {
    if (ctx == nullptr) return;
    if (VeskAppMain* app = VeskAppMain::GetMain()) app->PlaySE(se);
    // calcPos and anchorOffset may date from before a move, so they are refreshed first.
    UpdateCalcPosition();
    ctx->pressPos = vector2(calcPos.x + anchorOffset.x, calcPos.y + anchorOffset.y);
    ctx->pressSize = size;
    ctx->reqPressEffect = 1;
    ctx->pressFill = 1;
}
