#pragma once
// An observer of what the graphics facade draws in 2D: rectangles, lines,
// images, system-font and UV-font strings, matrix pushes and pops. Tests of
// screens read this log instead of pixels; the facade has none in
// production and then spends nothing on it.
//
// Threads: called on the rendering thread, inside the drawing call.
#include <cstdint>

class QelTexture;
class UVList;

struct QelDrawEvent {
    enum Kind {
        kFillRect,    // x, y, w, h, colour; colours[] for a gradient (gradient true)
        kDrawRect,    // x, y, w, h, colour
        kLine,        // x, y, z to x2, y2, z2; colour, or colours[0..1] per end (gradient true)
        kImage,       // texture, x, y, w, h, source sx, sy, sw, sh, orientation, colour
        kString,      // text, x, y as asked, anchor, size (pixels), colour, width limit (0 none)
        kUVString,    // text, x, y as asked, anchor, size = font kind, colour, width limit, list
        kPushMatrix,  // depth after the push
        kPopMatrix,   // depth after the pop
    };
    Kind kind = kFillRect;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float z2 = 0.0f;
    float sx = 0.0f;
    float sy = 0.0f;
    float sw = 0.0f;
    float sh = 0.0f;
    int orientation = 0;
    uint32_t colour = 0;  // 0xRRGGBBAA
    bool gradient = false;
    uint32_t colours[4] = {0, 0, 0, 0};
    const char* text = nullptr;  // valid during the call only
    int anchor = 0;
    int size = 0;
    int width = 0;
    int depth = 0;
    const QelTexture* texture = nullptr;
    const UVList* list = nullptr;
};

class QelDrawLog {
  public:
    virtual ~QelDrawLog() = default;
    virtual void onDraw(const QelDrawEvent& e) = 0;
};
