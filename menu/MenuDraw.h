#pragma once
// The anchored text and sprite helpers of the menus and the result screen.
// They hold no state and draw with the facade's current colour and font.
// Anchor bits: 1 left, 2 horizontal centre, 4 right, 8 top, 16 vertical
// centre, 32 bottom (centre is tested before right and bottom).
//
// Threads: rendering thread only.
#include "engine/framework/QelMath.h"

class QelFont;
class QelGraphics3D;
class UVList;

// UV list `list` of the application object; null without one or outside 0-127.
UVList* MenuGetUVList(int list);

// The top-left corner of a w x h rectangle anchored at (x, y); halves round toward zero.
void CalcAnchorPos(int x, int y, int w, int h, int anchor, vector2& out);

void MenuDrawMessage(QelGraphics3D& g, const char* text, int x, int y, int anchor);
void MenuDrawMessageID(QelGraphics3D& g, int id, int x, int y, int anchor);
void MenuDrawUVMessage(QelGraphics3D& g, const char* text, int font, int x, int y, int anchor);
void MenuDrawUVMessageID(QelGraphics3D& g, int id, int font, int x, int y, int anchor);
// Entry index of UV list `list` at its own size; nothing for a list outside
// 0-127, a list without rectangles or texture, or an index outside the list.
void MenuDrawUVData(QelGraphics3D& g, int list, int index, int x, int y, int anchor, int orientation,
                    int colour);
void MenuDrawUVData02(QelGraphics3D& g, int list, int index, int x, int y, int anchor, int orientation,
                      int colour, float scale);
// Artwork 0-767 as a UV list (2, 17 or 22) and entry; false, outputs untouched, outside.
bool MenuGetArtworkUV(int artwork, int& list, int& index);
// Multi-line system-font text split at line feeds; returns (widest line, height).
vector2 MenuDrawDialogMessage(QelGraphics3D& g, const char* text, int x, int y, int anchor, int lineAnchor,
                              bool draw);

// The facade's system font at a pixel size for the life of the scope; then the
// font it had before, the system font back at its nominal size.
class MenuSystemFontScope {
  public:
    MenuSystemFontScope(QelGraphics3D& g, int size);
    ~MenuSystemFontScope();
    MenuSystemFontScope(const MenuSystemFontScope&) = delete;
    MenuSystemFontScope& operator=(const MenuSystemFontScope&) = delete;

  private:
    QelGraphics3D& m_g;
    QelFont* m_previous = nullptr;
};

// A packed 0xRRGGBBAA colour with its alpha replaced.
inline int MenuWithAlpha(int colour, int alpha) {
    return static_cast<int>((static_cast<unsigned>(colour) & 0xFFFFFF00u) |
                            (static_cast<unsigned>(alpha) & 0xFFu));
}

// Copies src (null as "") into dst of capacity bytes, cut at a UTF-8
// character boundary; dst is always terminated.
void MenuCopyText(char* dst, int capacity, const char* src);
