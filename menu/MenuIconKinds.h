#pragma once
// The small variations of icons and buttons: the buy button with its
// currency icon and price, the point text, the select icon (touched 8 units
// beyond its image, fires on down and up), the replay icon and the main-bar
// icon with its badges.
//
// Threads: rendering thread only.
#include "menu/MenuIcon.h"

class MenuBuyButton : public MenuButton {
  public:
    static constexpr int kPriceSize = 16;

    using MenuButton::Setup;
    // kind 0 coin icon, 1 GP icon, 2 UV entry 178, others no icon; the price
    // keeps at most 15 bytes, cut at a character boundary.
    void Setup(int kind, const char* price);
    void Paint(QelGraphics3D& g) override;

    int kind = 0;
    char price[kPriceSize] = {'0', 0};
};

class MenuPointIcon : public MenuIcon {
  public:
    static constexpr int kTextSize = 32;

    MenuPointIcon() = default;
    ~MenuPointIcon() override { delete[] pointText; }

    using MenuIcon::Setup;
    void Setup(int mode);
    // Mode 0 only (no buffer otherwise); at most 31 bytes, cut at a character boundary.
    void SetText(const char* s);
    void Paint(QelGraphics3D& g) override;

    int mode = 0;
    char* pointText = nullptr;
};

class MenuSelectIcon : public MenuIcon {
  public:
    static constexpr int kTouchGrow = 8;

    void Setup() override;
    void SetUV(int list, int index) override;
    void Paint(QelGraphics3D& g) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void GetTouchRectPosition(vector2& position, vector2& extent) const override;
    void DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) override;

    int labelId = -1;
    int labelFont = 0;
    int labelSize = 16;
    unsigned char selectable = 1;
    int labelAnchor = 9;
    vector2 labelOffset;
};

class MenuReplayIcon : public MenuButton {
  public:
    void Setup() override;
    void Paint(QelGraphics3D& g) override;
    void DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) override;
};

class MenuMainBarIcon : public MenuIcon {
  public:
    void Setup() override;
    void Paint(QelGraphics3D& g) override;
    void DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) override;

    int badgeId = -1;
    int iconNo = 0;
    int badges = 0;
};
