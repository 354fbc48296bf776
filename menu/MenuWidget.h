#pragma once
// Every control of the menu layer: a rectangle placed relative to its
// parent's top-left corner with an anchor, an optional touch rectangle in the
// touch panel and a result code that the owning menu polls each frame (-1
// nothing, 3 activated) and sets back to -1. Widgets form a tree of parent,
// first child and next sibling; none owns another.
//
// Threads: rendering thread only.
#include "engine/framework/QelMath.h"

class MenuContext;
class QelGraphics3D;
class QelTouchPanel;

class MenuWidget {
  public:
    static constexpr int kResultNone = -1;
    static constexpr int kResultActivated = 3;

    MenuWidget() = default;
    virtual ~MenuWidget();
    MenuWidget(const MenuWidget&) = delete;
    MenuWidget& operator=(const MenuWidget&) = delete;

    virtual void Run() {}
    virtual void Paint(QelGraphics3D&) {}
    virtual void OnMove(int, int, int, int, int) {}
    virtual void OnTouch(int, int, int, bool) {}
    virtual void OnTouchID(int, int, int, bool, int) {}
    virtual void SetPosition(float x, float y) { pos = vector2(x, y); }
    virtual void SetPosition(const vector2& p) { pos = p; }
    virtual void SetSize(float w, float h) { size = vector2(w, h); }
    // A full panel leaves the widget without a rectangle (touchRectId -1).
    virtual void RegistTouchRect(QelTouchPanel& panel);
    virtual void GetCalcPosition(vector2& out) const { CalculatePosition(out, false); }
    virtual void UpdateTouchRect(QelTouchPanel& panel);
    virtual void SetAnchor(int a) { anchor = a; }
    // Sound effect se and the press effect over the widget; nothing without a context.
    virtual void RequestChainEffect(MenuContext* ctx, int se);
    virtual void UpdateCalcPosition();
    virtual void GetTouchRectPosition(vector2& position, vector2& extent) const;
    virtual void CalculatePosition(vector2& out, bool anchored) const;

    bool CheckHit(int x, int y) const;
    // The first child (newest first) whose touch area holds the point, or null.
    MenuWidget* CheckHitChild(int x, int y) const;
    void SetParent(MenuWidget* p);
    void RunChild();
    void OnMoveChild(int id, int x, int y, int dx, int dy);
    void OnTouchChild(int id, int x, int y, bool down);
    // Oldest child first, so the newest is on top.
    void PaintChild(QelGraphics3D& g);

    MenuWidget* GetParent() const { return parent; }
    MenuWidget* GetFirstChild() const { return firstChild; }
    MenuWidget* GetNextSibling() const { return nextSibling; }

    int frameCount = 0;
    int anchor = 9;
    vector2 calcPos;
    vector2 anchorOffset;
    vector2 pos;
    vector2 size;
    int touchRectId = -1;
    int result = kResultNone;
    vector2 touchExtra;
    vector2 touchOffset;

  protected:
    // The touch rectangle in whole units: position and extent from
    // GetTouchRectPosition with touchOffset and touchExtra applied.
    void touchRect(int& x, int& y, int& w, int& h) const;

    MenuWidget* parent = nullptr;
    MenuWidget* firstChild = nullptr;
    MenuWidget* nextSibling = nullptr;
    MenuWidget* paintLink = nullptr;
};
