/*
 * Turns anchored positions, message ids and UV list entries into draw calls on the graphics
 * object. The id variants look up their text and pass it to the plain text variants, and missing
 * texts become empty strings. Sprites are drawn only after their list, index and texture have been
 * checked. Code that wants the system font at some size wraps its drawing in a
 * MenuSystemFontScope, which must stay alive until the last such text is drawn.
 */
#include "menu/MenuDraw.h"

#include <cstring>
#include <string>

#include "app/VeskAppMain.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"

namespace {

// The distance from the left edge to the anchor point. With no centre or right bit it is 0, so a
// missing bit means left.
int anchorX(int w, int anchor) {
    if (anchor & 2) return w / 2;
    if (anchor & 4) return w;
    return 0;
}

int anchorY(int h, int anchor) {
    if (anchor & 16) return h / 2;
    if (anchor & 32) return h;
    return 0;
}

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

const char* message(int id) {
    VeskAppMain* app = VeskAppMain::GetMain();
    return app != nullptr ? orEmpty(app->GetSystemMessage(id)) : "";
}

// The entry and the list's texture, or null when either is missing.
const UVData* checkedEntry(int list, int index, QelTexture** texture) {
    UVList* l = MenuGetUVList(list);
    // The index is checked against the count before the entry is fetched, so callers may pass an
    // index from data without testing it.
    if (l == nullptr || l->GetCount() <= 0 || index < 0 || index >= l->GetCount()) return nullptr;
    *texture = l->GetTexture();
    if (*texture == nullptr) return nullptr;
    return l->GetUVData(index);
}

}  // namespace

UVList* MenuGetUVList(int list) {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr || list < 0 || list >= VeskAppMain::kUVListCount) return nullptr;
    return &app->GetUVList(list);
}

void CalcAnchorPos(int x, int y, int w, int h, int anchor, vector2& out) {
    // For 101 x 21 at (200, 100) with anchor 18, centre both ways, the offsets are 50 and 10 and
    // the corner is (150, 90).
    out.x = static_cast<float>(x - anchorX(w, anchor));
    out.y = static_cast<float>(y - anchorY(h, anchor));
}

void MenuDrawMessage(QelGraphics3D& g, const char* text, int x, int y, int anchor) {
    g.DrawString(orEmpty(text), x, y, anchor);
}

void MenuDrawMessageID(QelGraphics3D& g, int id, int x, int y, int anchor) {
    MenuDrawMessage(g, message(id), x, y, anchor);
}

void MenuDrawUVMessage(QelGraphics3D& g, const char* text, int font, int x, int y, int anchor) {
    UVList* fonts = MenuGetUVList(0);
    if (fonts == nullptr) return;
    // The current colour is handed over explicitly, so it must be set before the call, as with the
    // plain text helpers.
    g.DrawUVDataString(*fonts, font, orEmpty(text), x, y, static_cast<int>(g.m_color), anchor);
}

void MenuDrawUVMessageID(QelGraphics3D& g, int id, int font, int x, int y, int anchor) {
    MenuDrawUVMessage(g, message(id), font, x, y, anchor);
}

void MenuDrawUVData(QelGraphics3D& g, int list, int index, int x, int y, int anchor, int orientation,
                    int colour) {
    MenuDrawUVData02(g, list, index, x, y, anchor, orientation, colour, 1.0f);
}

void MenuDrawUVData02(QelGraphics3D& g, int list, int index, int x, int y, int anchor, int orientation,
                      int colour, float scale) {
    QelTexture* texture = nullptr;
    const UVData* e = checkedEntry(list, index, &texture);
    if (e == nullptr) return;
    const float w = static_cast<float>(e->w) * scale;
    const float h = static_cast<float>(e->h) * scale;
    // The offset comes from the scaled size, which keeps the anchor point in place at any scale;
    // the source rectangle stays unscaled. An entry 33 wide at scale 1.5 is drawn 49.5 wide and,
    // when centred, starts 24 left of x.
    const int a = anchorX(static_cast<int>(w), anchor);
    const int b = anchorY(static_cast<int>(h), anchor);
    g.DrawImageEx(*texture, static_cast<float>(x - a), static_cast<float>(y - b), w, h,
                  static_cast<float>(e->x), static_cast<float>(e->y), static_cast<float>(e->w),
                  static_cast<float>(e->h), orientation, colour);
}

bool MenuGetArtworkUV(int artwork, int& list, int& index) {
    if (artwork < 0 || artwork > 767) return false;
    static const int kLists[3] = {2, 17, 22};
    // Each list holds 256 artworks: 300 becomes list 17, entry 44, and 767 becomes list 22, entry
    // 255. The range test above keeps the table index within 0 to 2.
    list = kLists[artwork / 256];
    index = artwork % 256;
    return true;
}

vector2 MenuDrawDialogMessage(QelGraphics3D& g, const char* text, int x, int y, int anchor, int lineAnchor,
                              bool draw) {
    text = orEmpty(text);
    if (anchor != 9) {
        // Other anchors need the size of the whole block first, so the function measures itself
        // without drawing. The inner call passes anchor 9, which ends the recursion.
        const vector2 size = MenuDrawDialogMessage(g, text, 0, 0, 9, 9, false);
        // Here the bits must match exactly: anchor 18 splits into 2 and 0x10 and centres both
        // ways, while a mix such as 2 with 4 moves nothing.
        const int h = anchor & 7;
        if (h == 4) x = static_cast<int>(static_cast<float>(x) - size.x);
        if (h == 2) x = static_cast<int>(static_cast<float>(x) - size.x / 2.0f);
        const int v = anchor & 0x38;
        if (v == 0x20) y = static_cast<int>(static_cast<float>(y) - size.y);
        if (v == 0x10) y = static_cast<int>(static_cast<float>(y) - size.y / 2.0f);
    }
    int width = 0;
    int lineY = y;
    const char* piece = text;
    std::string line;
    auto drawLine = [&](const char* begin, size_t length) {
        // Each piece is copied because the drawing and measuring calls take terminated text and
        // the piece ends at a line feed. The width counts even when draw is false.
        line.assign(begin, length);
        if (draw) g.DrawString(line.c_str(), x, lineY, lineAnchor);
        const int w = g.GetStringWidth(line.c_str());
        if (w > width) width = w;
    };
    for (const char* lf = std::strchr(piece, '\n'); lf != nullptr; lf = std::strchr(piece, '\n')) {
        drawLine(piece, static_cast<size_t>(lf - piece));
        // An empty line between two feeds still advances by one font size.
        lineY += g.GetFontSize();
        piece = lf + 1;
    }
    if (*piece != 0) drawLine(piece, std::strlen(piece));
    // The line at lineY is counted even when empty: at font size 14, "A\nB" and "A\n" are both 28
    // high, and an empty text is 14.
    return vector2(static_cast<float>(width), static_cast<float>(lineY - y + g.GetFontSize()));
}

MenuSystemFontScope::MenuSystemFontScope(QelGraphics3D& g, int size) : m_g(g), m_previous(g.GetFont()) {
    // The previous font was saved in the initialiser list, before this switch. Without a system
    // font the current one stays in use.
    if (QelFont* f = g.GetSystemFont()) {
        f->SetSize(size);
        g.SetFont(f);
    }
}

MenuSystemFontScope::~MenuSystemFontScope() {
    if (QelFont* f = m_g.GetSystemFont()) f->SetSize(f->GetSize());
    m_g.SetFont(m_previous);
}

void MenuCopyText(char* dst, int capacity, const char* src) {
    if (dst == nullptr || capacity <= 0) return;
    src = orEmpty(src);
    size_t n = std::strlen(src);
    if (n > static_cast<size_t>(capacity - 1)) {
        // One byte is kept for the terminator. With capacity 5 and two characters of three bytes
        // each, n starts at 4, inside the second character, and steps back to 3, so only the first
        // is copied.
        n = static_cast<size_t>(capacity - 1);
        // Step back over continuation bytes so the cut never splits a character.
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(dst, src, n);
    dst[n] = 0;
}
