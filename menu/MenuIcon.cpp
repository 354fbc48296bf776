/*
 * Paints an icon in a fixed order: effect behind, image with its outline or flash, effect in
 * front. Paint also moves the attached effect to the icon and advances the flash state, using the
 * count that Run raises to tell whether a frame passed since the last paint. MenuButton sets
 * g.m_color first, lets MenuIcon::Paint draw with it, then puts its captions over the middle.
 */
#include "menu/MenuIcon.h"

#include "app/MenuEffect.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/UVList.h"
#include "menu/MenuDraw.h"

void MenuIcon::PlayEffect(bool loop) {
    if (effect != nullptr) effect->PlayEffect(loop, nullptr);
}

void MenuIcon::anchoredRect(int& x, int& y, int& w, int& h) const {
    vector2 p;
    CalculatePosition(p, true);
    x = static_cast<int>(p.x);
    y = static_cast<int>(p.y);
    w = static_cast<int>(size.x);
    h = static_cast<int>(size.y);
}

void MenuIcon::drawImage(QelGraphics3D& g, int colour) {
    if (uvList < 0) return;
    vector2 p;
    GetCalcPosition(p);
    MenuDrawUVData(g, uvList, uvIndex, static_cast<int>(p.x), static_cast<int>(p.y), anchor, 0, colour);
}

void MenuIcon::drawPlain(QelGraphics3D& g, int x, int y, int w, int h) {
    drawImage(g, static_cast<int>(g.m_color));
    if (outline) g.DrawRect(x, y, w, h);
}

void MenuIcon::Paint(QelGraphics3D& g) {
    const bool ran = frameCount > 0;
    frameCount = 0;
    // Returns after frameCount is cleared but before the flash state moves, so a hidden icon's
    // flash waits until it is shown again.
    if (!drawFlg) return;
    const bool running = effect != nullptr && effect->GetEffect() != nullptr;
    if (effect != nullptr) {
        vector2 p;
        GetCalcPosition(p);
        effect->m_position = vector2(p.x + effectOffset.x, p.y + effectOffset.y);
    }
    if (flashMode == 1) {
        flashPhase = 1;
    } else if (flashMode == 2) {
        // With a Run before each paint, count 0 and phase 1, the count goes 2, 3, 5, 6 over four
        // paints. The fourth reaches the limit and drops to mode 0 at once, so it is already
        // painted plain; flashHold keeps the flash going past the limit.
        if (ran) ++flashCount;
        const unsigned char old = flashPhase;
        flashPhase = old ? 0 : 1;
        if (old == 1) ++flashCount;
        if (!flashHold && flashCount >= 6) flashMode = 0;
    }
    if (running && effectBehind) effect->Paint(g);
    int x, y, w, h;
    anchoredRect(x, y, w, h);
    if (flashMode == 1) {
        DrawFlash1(g, x, y, w, h);
    } else if (flashMode == 2) {
        DrawFlash2(g, x, y, w, h);
    } else {
        drawPlain(g, x, y, w, h);
    }
    if (running && !effectBehind) effect->Paint(g);
}

void MenuIcon::DrawFlash1(QelGraphics3D& g, int x, int y, int w, int h) {
    const uint32_t saved = g.m_color;
    if (flashPhase == 0)
        g.m_color = static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(saved), (saved & 0xFF) / 2));
    drawPlain(g, x, y, w, h);
    g.m_color = saved;
}

void MenuIcon::DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) {
    const uint32_t saved = g.m_color;
    drawImage(g, static_cast<int>(kWhite));
    if (outline) g.DrawRect(x, y, w, h);
    // The box is filled over the image: phase 1 gives an opaque fill that covers it, phase 0 gives
    // alpha 0 and lets the white image show.
    g.m_color = static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(saved), flashPhase == 1 ? 255 : 0));
    g.FillRect(x, y, w, h);
    g.m_color = saved;
}

void MenuButton::Setup() {
    text[0] = 0;
    color = kWhite;
    outline = 1;
    enable = 1;
    flashMode = 1;
    flashCount = 0;
}

void MenuButton::SetText(UVList& list, int font, const char* s) {
    MenuCopyText(text, kTextSize, s);
    textList = &list;
    textFont = font;
}

void MenuButton::OnTouchID(int, int, int, bool down, int rectId) {
    // A negative touchRectId never fires, even if rectId holds the same value.
    if (enable && down && rectId == touchRectId && touchRectId >= 0) result = kResultActivated;
}

void MenuButton::Paint(QelGraphics3D& g) {
    if (!drawFlg) return;
    paintButton(g);
}

void MenuButton::paintButton(QelGraphics3D& g) {
    g.m_color = enable ? color : kGrey;
    MenuIcon::Paint(g);
    if (messageId > 0) {
        int x, y, w, h;
        anchoredRect(x, y, w, h);
        if (messageFont == -1) {
            MenuSystemFontScope font(g, 16);
            MenuDrawMessageID(g, messageId, x + w / 2, y + h / 2, 18);
        } else {
            MenuDrawUVMessageID(g, messageId, messageFont, x + w / 2, y + h / 2, 18);
        }
        // This makes the text below white whenever a message caption was painted, since that text
        // takes g.m_color.
        g.m_color = kWhite;
    }
    if (text[0] != 0 && textList != nullptr) {
        vector2 p;
        GetCalcPosition(p);
        g.DrawUVDataString(*textList, textFont, text, static_cast<int>(p.x + size.x / 2.0f),
                           static_cast<int>(p.y + size.y / 2.0f), static_cast<int>(g.m_color), 18);
    }
}
