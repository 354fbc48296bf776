#pragma once
// MenuIcon: a widget with a UV-list image, an attached menu effect (drawn
// behind or in front) and two flash styles. MenuButton: an icon with a
// caption (a system message in the system or a UV font, or a short text in
// a UV font), an enable flag that greys it out, and a colour.
//
// Threads: rendering thread only.
#include <cstdint>

#include "menu/MenuWidget.h"

class MenuEffect;
class UVList;

class MenuIcon : public MenuWidget {
  public:
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr uint32_t kGrey = 0x808080FFu;

    void Run() override { ++frameCount; }
    void Paint(QelGraphics3D& g) override;

    virtual void Setup() {}
    virtual void SetUV(int list, int index) {
        uvList = list;
        uvIndex = index;
    }
    virtual void SetDrawFlg(bool b) { drawFlg = b ? 1 : 0; }
    virtual void DrawFlash1(QelGraphics3D& g, int x, int y, int w, int h);
    virtual void DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h);

    void PlayEffect(bool loop);

    unsigned char drawFlg = 1;
    int uvList = -1;
    int uvIndex = -1;
    unsigned char effectBehind = 1;
    unsigned char outline = 0;
    unsigned char flashPhase = 1;
    unsigned char flashHold = 0;
    unsigned char flashMode = 0;  // 0 plain, 1 first style, 2 second style
    int16_t flashCount = 0;
    vector2 effectOffset;
    MenuEffect* effect = nullptr;  // not owned

  protected:
    // The image at the anchored place in colour, and the outline when set.
    void drawImage(QelGraphics3D& g, int colour);
    // The image and the outline in the current colour (the plain look).
    void drawPlain(QelGraphics3D& g, int x, int y, int w, int h);
    void anchoredRect(int& x, int& y, int& w, int& h) const;
};

class MenuButton : public MenuIcon {
  public:
    static constexpr int kTextSize = 32;

    void Paint(QelGraphics3D& g) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void Setup() override;
    void SetDrawFlg(bool b) override {
        MenuIcon::SetDrawFlg(b);
        Enable(b);
    }

    virtual void SetText(int id, int font) {
        messageId = id;
        messageFont = font;
    }
    // At most 31 bytes of s are kept, cut at a character boundary; the list must outlive the button.
    virtual void SetText(UVList& list, int font, const char* s);
    virtual void Enable(bool b) { enable = b ? 1 : 0; }
    virtual int GetMessageID() const { return messageId; }
    virtual void SetColor(int c) { color = static_cast<uint32_t>(c); }
    virtual int GetColor() { return static_cast<int>(color); }
    virtual bool GetEnable() { return enable != 0; }

    int messageId = -1;
    int messageFont = -1;
    unsigned char enable = 1;
    uint32_t color = kWhite;
    char text[kTextSize] = {};
    UVList* textList = nullptr;
    int textFont = 0;

  protected:
    // The caption and text over the image, in the button's own look.
    void paintButton(QelGraphics3D& g);
};
