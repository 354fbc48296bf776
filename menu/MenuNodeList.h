#pragma once
// Scrolling lists of cards. MenuNodeList lays its nodes out one after another
// along one axis, follows the finger, keeps moving after a fling, springs
// back when pulled past either end and reports a still tap on a card as a
// selection (result 3). MenuSelectList is the vertical list of the start
// menu with its band of painted nodes and a shadow; MenuSlideList flips whole
// pages with a horizontal swipe.
//
// The list owns the nodes of its chain and is their parent, so a node that
// goes leaves no link behind in the list's child list.
//
// Threads: rendering thread only.
#include "menu/MenuWidget.h"

class QelTouchPanel;

class MenuNodeWidget : public MenuWidget {
  public:
    virtual void OnActive() {}
    virtual void OnSelect(int, int, int, MenuNodeWidget*) {}
    virtual void OnRelease(MenuNodeWidget*) {}

    MenuNodeWidget* prev = nullptr;
    MenuNodeWidget* next = nullptr;
    unsigned char active = 0;
    unsigned char selectable = 0;
    int index = 0;
};

class MenuNodeList : public MenuWidget {
  public:
    struct View {
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;
    };
    // A release moving slower than this stops; a faster one flings.
    static constexpr float kFlingSpeed = 5.0f;

    MenuNodeList() = default;
    ~MenuNodeList() override;

    void Run() override;
    void Paint(QelGraphics3D& g) override;
    void OnMove(int id, int x, int y, int dx, int dy) override;
    void OnTouch(int id, int x, int y, bool down) override;
    // Also remembers the panel, whose rectangles decide whether a release is a tap on a card.
    void RegistTouchRect(QelTouchPanel& panel) override;

    virtual bool CheckActive(MenuNodeWidget*) const { return true; }
    virtual void CalcLimit();
    virtual void CalcMove();

    void Setup();
    void AddNodeWidget(MenuNodeWidget* node);
    // The node that followed, or null when node is not in the chain.
    MenuNodeWidget* DeleteNodeWidget(MenuNodeWidget* node);
    void Cleanup();
    void SetActiveNodeAll(bool b);
    void SetScrollPos(const vector2& v);
    void CalcPosition();
    bool CheckHitRect(int x, int y) const;
    // The panel taps are checked against (the application's when none was registered).
    void SetTouchPanel(QelTouchPanel* panel) { m_panel = panel; }

    MenuNodeWidget* first = nullptr;
    MenuNodeWidget* last = nullptr;
    MenuNodeWidget* selected = nullptr;
    vector2 scroll;
    vector2 velocity;
    vector2 dragTarget;
    float maxX = 0.0f;
    float minX = 0.0f;
    float maxY = 0.0f;
    float minY = 0.0f;
    View view;
    unsigned char dragging = 0;
    unsigned char enabled = 1;
    int direction = 0;  // 0 horizontal, 1 vertical
    int count = 0;

  protected:
    // Called before a node of the chain is destroyed (null: all of them).
    virtual void nodeGone(MenuNodeWidget*) {}
    void paintNodes(QelGraphics3D& g);
    QelTouchPanel* touchPanel() const;

  private:
    void destroyAll();

    QelTouchPanel* m_panel = nullptr;
};

class MenuSelectList : public MenuNodeList {
  public:
    // Rows this far below the list's height still count as on screen.
    static constexpr int kBandBelow = 72;
    static constexpr int kShadow = 8;

    bool CheckActive(MenuNodeWidget* node) const override;
    void Paint(QelGraphics3D& g) override;
    void Setup(float y, float h);
};

class MenuSlideList : public MenuNodeList {
  public:
    static constexpr float kSwipeLength = 5.0f;
    static constexpr float kEase = 0.2f;

    void OnMove(int id, int x, int y, int dx, int dy) override;
    void OnTouch(int, int, int, bool) override {}
    void CalcMove() override;

    void Setup();
    MenuNodeWidget* GetNextNode(MenuNodeWidget* node, bool forward) const;

    MenuNodeWidget* page = nullptr;

  protected:
    void nodeGone(MenuNodeWidget* node) override;
};
