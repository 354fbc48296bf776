/*
 * Keeps a doubly linked chain of cards, lays it out from a scroll offset and moves that offset by
 * dragging, flinging and springing back. Touch handlers pick the tapped card and set targets,
 * speeds and the dragging flag; the motion itself happens in Run, which computes the limits,
 * places the nodes and then moves the scroll, so a move shows in the positions of the next Run.
 * Placing also decides which nodes are active, and inactive ones are neither painted nor tapped.
 * The paging list keeps chain and layout but replaces the motion, and there dragging means that a
 * page turn is under way.
 */
#include "menu/MenuNodeList.h"

#include <algorithm>
#include <cmath>

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/host/veskViewController.h"

namespace {

constexpr float kFollow = 0.96f;
// Past a limit the list follows half as far: with the target 50 units away a step covers 24
// instead of 48.
constexpr float kFollowOutside = 0.48f;
constexpr float kFriction = 0.96f;
constexpr float kSpring = 0.1f;
// A squared speed, so no root is needed: 0.25 stands for 0.5 units per step.
constexpr float kCatchSpeed2 = 0.25f;

bool outside(float v, float lo, float hi) {
    return v > hi || v < lo;
}

}  // namespace

MenuNodeList::~MenuNodeList() {
    destroyAll();
}

// Reads next before the delete frees the node. It does not call nodeGone: Cleanup does that first,
// and once the base destructor runs a derived override is out of reach.
void MenuNodeList::destroyAll() {
    for (MenuNodeWidget* n = first; n != nullptr;) {
        MenuNodeWidget* next = n->next;
        n->SetParent(nullptr);
        delete n;
        n = next;
    }
    first = last = selected = nullptr;
}

// Leaves the chain itself alone; call it before adding nodes, because numbering restarts at 0.
void MenuNodeList::Setup() {
    dragging = 0;
    count = 0;
    selected = nullptr;
    scroll = vector2(0, 0);
    velocity = vector2(0, 0);
    dragTarget = vector2(0, 0);
    result = kResultNone;
}

void MenuNodeList::AddNodeWidget(MenuNodeWidget* node) {
    if (node == nullptr) return;
    node->prev = last;
    node->next = nullptr;
    if (last != nullptr) {
        last->next = node;
    } else {
        first = node;
    }
    last = node;
    node->SetParent(this);
    node->active = 0;
    // DeleteNodeWidget does not lower count, so after removing node 1 of 0, 1, 2 the next node
    // gets 3: an index is an identifier, not a position.
    node->index = count++;
    if (selected == nullptr) selected = node;
    CalcLimit();
}

// Looks the pointer up in the chain before using it, so null or a foreign node changes nothing.
// Returning the follower lets a caller delete while walking the chain.
MenuNodeWidget* MenuNodeList::DeleteNodeWidget(MenuNodeWidget* node) {
    MenuNodeWidget* n = first;
    while (n != nullptr && n != node) n = n->next;
    if (n == nullptr) return nullptr;
    MenuNodeWidget* following = n->next;
    if (n->prev != nullptr) {
        n->prev->next = n->next;
    } else {
        first = n->next;
    }
    if (n->next != nullptr) {
        n->next->prev = n->prev;
    } else {
        last = n->prev;
    }
    if (selected == n) selected = nullptr;
    // Must come before the delete, while the pointer can still be compared with what a derived
    // list remembers.
    nodeGone(n);
    n->SetParent(nullptr);
    delete n;
    return following;
}

void MenuNodeList::Cleanup() {
    nodeGone(nullptr);
    destroyAll();
}

// Lasts only until the next CalcPosition, which sets each flag again from CheckActive.
void MenuNodeList::SetActiveNodeAll(bool b) {
    for (MenuNodeWidget* n = first; n != nullptr; n = n->next) n->active = b ? 1 : 0;
}

// Does not clamp: a position past the limits is accepted and pulled back by the spring in
// CalcMove.
void MenuNodeList::SetScrollPos(const vector2& v) {
    dragging = 0;
    velocity = vector2(0, 0);
    scroll = v;
    CalcPosition();
}

void MenuNodeList::RegistTouchRect(QelTouchPanel& panel) {
    m_panel = &panel;
    MenuWidget::RegistTouchRect(panel);
}

QelTouchPanel* MenuNodeList::touchPanel() const {
    if (m_panel != nullptr) return m_panel;
    VeskAppMain* app = VeskAppMain::GetMain();
    return app != nullptr ? app->GetTouchInfo() : nullptr;
}

bool MenuNodeList::CheckHitRect(int x, int y) const {
    vector2 p;
    GetCalcPosition(p);
    const int left = static_cast<int>(p.x + view.x);
    const int top = static_cast<int>(p.y + view.y);
    const int bottom = static_cast<int>(static_cast<float>(top) + view.h);
    const int right = static_cast<int>(static_cast<float>(left) + view.w);
    return left <= x && x <= right && top <= y && y <= bottom;
}

void MenuNodeList::CalcLimit() {
    maxX = static_cast<float>(static_cast<int>(view.x));
    maxY = static_cast<float>(static_cast<int>(view.y));
    // A list without nodes has no content: like content shorter than the list it rests at 0.
    const bool empty = first == nullptr || last == nullptr;
    // Both ends contain the scroll offset, so it cancels out. A list 300 high with 500 of content
    // gets minY = -200.
    const float extentX = empty ? 0.0f : last->pos.x + last->size.x - first->pos.x;
    const float extentY = empty ? 0.0f : last->pos.y + last->size.y - first->pos.y;
    minX = extentX < size.x ? 0.0f : size.x - extentX;
    minY = extentY < size.y ? 0.0f : size.y - extentY;
}

// The first node sits at the scroll offset and each later one at the end of its predecessor. With
// nodes 80 high and scroll.y = -100.6 they land at -100, -20 and 60.
void MenuNodeList::CalcPosition() {
    vector2 at(0, 0);
    if (direction == 0) at = vector2(scroll.x, 0);
    if (direction == 1) at = vector2(0, static_cast<float>(static_cast<int>(scroll.y)));
    for (MenuNodeWidget* n = first; n != nullptr; n = n->next) {
        if (n != first) {
            const MenuNodeWidget* p = n->prev;
            at = p->pos;
            if (direction != 1) at.x += p->size.x;
            if (direction != 0) at.y += p->size.y;
        }
        n->SetPosition(at);
        n->active = CheckActive(n) ? 1 : 0;
    }
}

void MenuNodeList::CalcMove() {
    if (dragging) {
        float fx = kFollow;
        float fy = kFollow;
        if (outside(scroll.x, minX, maxX)) {
            fx = kFollowOutside;
            velocity.x = 0;
        }
        if (outside(scroll.y, minY, maxY)) {
            fy = kFollowOutside;
            velocity.y = 0;
        }
        scroll.x += (dragTarget.x - scroll.x) * fx;
        scroll.y += (dragTarget.y - scroll.y) * fy;
        return;
    }
    if (direction == 1) {
        if (scroll.y > maxY) {
            const float d = (maxY - scroll.y) * kSpring;
            // Outward speed fades gradually, while inward speed is capped at a tenth of the
            // distance so the list does not overshoot. At 40 past maxY, d is -4: speed 10 becomes
            // 6, speed -10 becomes -4.
            velocity.y = std::max(d, d + velocity.y);
        } else if (scroll.y < minY) {
            const float d = (minY - scroll.y) * kSpring;
            velocity.y = std::min(d, d + velocity.y);
        }
    } else if (direction == 0) {
        if (maxX == minX) velocity.x = 0;
        if (scroll.x > maxX) {
            velocity.x = (maxX - scroll.x) * kSpring;
        } else if (scroll.x < minX) {
            velocity.x = (minX - scroll.x) * kSpring;
        }
    }
    velocity.x *= kFriction;
    velocity.y *= kFriction;
    scroll.x += velocity.x;
    scroll.y += velocity.y;
}

void MenuNodeList::Run() {
    CalcLimit();
    CalcPosition();
    CalcMove();
    for (MenuNodeWidget* n = first; n != nullptr; n = n->next) n->Run();
}

void MenuNodeList::paintNodes(QelGraphics3D& g) {
    for (MenuNodeWidget* n = first; n != nullptr; n = n->next)
        if (n->active) n->Paint(g);
}

void MenuNodeList::Paint(QelGraphics3D& g) {
    if (enabled) paintNodes(g);
}

// The last movement is also kept as velocity, which becomes the fling if the finger lifts now.
void MenuNodeList::OnMove(int, int x, int y, int dx, int dy) {
    if (!enabled || !CheckHitRect(x, y)) return;
    dragTarget = vector2(scroll.x + static_cast<float>(dx), scroll.y + static_cast<float>(dy));
    velocity = vector2(static_cast<float>(dx), static_cast<float>(dy));
    if (outside(scroll.y, minY, maxY)) velocity.y = 0;
    dragging = 1;
}

void MenuNodeList::OnTouch(int id, int x, int y, bool down) {
    if (!enabled) return;
    if (down) {
        // Touching a moving list only catches it: with dragging set, the release is not taken as a
        // tap.
        if (velocity.x * velocity.x + velocity.y * velocity.y >= kCatchSpeed2) {
            dragTarget = scroll;
            dragging = 1;
        }
        velocity = vector2(0, 0);
        return;
    }
    const QelTouchPanel* panel = touchPanel();
    const bool onButton = panel != nullptr && panel->GetHitTouchRectID(id) >= 0;
    if (CheckHitRect(x, y) && !dragging && !onButton) {
        velocity = vector2(0, 0);
        MenuNodeWidget* hit = nullptr;
        for (MenuNodeWidget* n = first; n != nullptr && hit == nullptr; n = n->next)
            if (n->active && n->selectable && n->CheckHit(x, y)) hit = n;
        MenuNodeWidget* previous = selected;
        // The old card is released before the new one is selected, and selected changes after both
        // calls. hit is null for a tap between cards, which clears the selection.
        if (previous != nullptr && previous != hit) previous->OnRelease(hit);
        if (hit != nullptr) {
            hit->OnSelect(id, x, y, previous);
            result = kResultActivated;
        }
        selected = hit;
    }
    if (std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y) < kFlingSpeed) velocity = vector2(0, 0);
    dragging = 0;
}

bool MenuSelectList::CheckActive(MenuNodeWidget* node) const {
    return node->pos.y + node->size.y > 0 && node->pos.y < size.y + kBandBelow;
}

void MenuSelectList::Paint(QelGraphics3D& g) {
    if (enabled) paintNodes(g);
    const int black = QelGraphics3D::CalcRGBAColor(0, 0, 0, 255);
    const int clear = QelGraphics3D::CalcRGBAColor(0, 0, 0, 0);
    g.FillRect(static_cast<int>(pos.x), static_cast<int>(pos.y) - kShadow, static_cast<int>(size.x), kShadow,
               black, black, clear, clear);
    g.m_color = 0xFFFFFFFFu;
}

// The size is 72 shorter than the view, so the last card can scroll clear of the bottom band. For
// h = 400 scrolling ends with its lower edge at 328, yet cards are painted down to 400.
void MenuSelectList::Setup(float y, float h) {
    MenuNodeList::Setup();
    const float w = static_cast<float>(GetScreenWidth());
    SetPosition(0, y);
    SetSize(w, h - kBandBelow);
    direction = 1;
    view = View{0, 0, w, h};
}

void MenuSlideList::Setup() {
    MenuNodeList::Setup();
    page = nullptr;
}

MenuNodeWidget* MenuSlideList::GetNextNode(MenuNodeWidget* node, bool forward) const {
    if (node == nullptr) return nullptr;
    return forward ? node->next : node->prev;
}

void MenuSlideList::OnMove(int, int x, int y, int dx, int dy) {
    if (dragging || !CheckHitRect(x, y)) return;
    const float fx = static_cast<float>(dx);
    const float fy = static_cast<float>(dy);
    const float length = std::sqrt(fx * fx + fy * fy);
    if (page == nullptr) page = first;
    if (length < kSwipeLength || std::fabs(fx) <= std::fabs(fy) || page == nullptr) return;
    MenuNodeWidget* turned = GetNextNode(page, dx < 0);
    if (turned == nullptr) return;
    dragging = 1;
    page = turned;
    // Positions include the scroll, so this brings the page to 0: from scroll -320, a previous
    // page at -320 gives target 0.
    dragTarget.x = scroll.x - turned->pos.x;
}

// Covers a fifth of the remaining way per step and ends once less than one unit was left; limits
// and spring play no part.
void MenuSlideList::CalcMove() {
    if (!dragging) return;
    const float d = dragTarget.x - scroll.x;
    scroll.x += kEase * d;
    if (static_cast<int>(d) == 0) dragging = 0;
}

void MenuSlideList::nodeGone(MenuNodeWidget* node) {
    if (node == nullptr || node == page) page = nullptr;
}
