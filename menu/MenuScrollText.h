#pragma once
// The small widgets of the menu frames. MenuScrollText: a one-line marquee
// that waits at its start, moves left until the text is gone, stays away a
// while and comes back in from the right; it advances while painting, once
// per paint that follows a Run. MenuLevelGauge: a filled bar.
// MenuFacebookButton: a button with a fixed icon and caption.
//
// Threads: rendering thread only.
#include "menu/MenuIcon.h"

class MenuScrollText : public MenuWidget {
  public:
    static constexpr int kTextSize = 256;
    static constexpr int kWaitFrames = 180;
    static constexpr int kGapFrames = 120;
    static constexpr float kStep = 1.5f;
    static constexpr int kFontSize = 12;

    void Run() override { ++frameCount; }
    void Paint(QelGraphics3D& g) override;
    void RegistTouchRect(QelTouchPanel&) override {}

    void Setup();
    // At most 255 bytes, cut at a character boundary.
    void SetText(const char* s);
    // Message id of message table `table`.
    void SetText(int table, int id);
    void SetText_NoReset(const char* s);
    void ResetScroll();
    void ReStartScroll();

    int scrollGap = -kGapFrames;
    int scrollWait = kWaitFrames;
    float scrollX = 0.0f;
    char text[kTextSize] = {};
};

class MenuLevelGauge : public MenuWidget {
  public:
    static constexpr unsigned kFillColour = 0x00B7EFFFu;

    void Setup(float w, float h) { SetSize(w, h); }
    void Paint(QelGraphics3D& g) override;

    int value = 0;
    int maximum = 0;
};

class MenuFacebookButton : public MenuButton {
  public:
    void Paint(QelGraphics3D& g) override;
};
