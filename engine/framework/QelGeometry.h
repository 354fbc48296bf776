#pragma once
// The vertex arithmetic of the facade's 2D operations, kept apart from GL so
// that it can be checked on its own: anchoring, circles, rings, arcs, the
// corners of a textured quad in its eight orientations, UV-font quads, the
// number format.
//
// Threads: any; no state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class vector3;
class UVList;

class QelGeometry {
  public:
    struct ColourVertex {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        uint8_t a = 0;
    };
    // A triangle strip V0, V1, V2, V3 (x, y pairs) and its texture coordinates.
    struct Quad {
        float v[8] = {};
        float t[8] = {};
    };
    struct UVText {
        std::vector<float> positions;  // 12 floats (two triangles) per drawn glyph
        std::vector<float> texCoords;
        int glyphs = 0;
        int width = 0;  // summed advances, skipped glyphs included
    };

    // Flags 2 and 4 move x by half or all of w, 16 and 32 move y by h.
    static void anchor(int& x, int& y, int w, int h, int flags);
    static void anchor(float& x, float& y, float w, float h, int flags);

    // n points on the circle (x, y, 0 each); none for n < 1 and at most
    // kMaxCirclePoints.
    static constexpr int kMaxCirclePoints = 1024;
    static std::vector<float> circle(float cx, float cy, float r, int n);
    // Centre, n rim points and the first rim point again, as a fan.
    static std::vector<float> filledCircle(float cx, float cy, float r, int n);
    // Inner and outer point for each of n + 1 steps turning clockwise from 0;
    // nothing for n outside 1-255.
    static std::vector<ColourVertex> ring(const vector3& centre, float r, int colour, int n, float thickness);
    // Outer and inner point for each of n + 1 steps from `from` to `to`; with
    // fade the alpha grows from 1/(n+1) of the colour's to all of it.
    static std::vector<ColourVertex> arc(const vector3& centre, float r, float from, float to, int colour,
                                         int n, float thickness, bool fade);
    // Texture coordinates divided by the allocated size, times the UV scale.
    static Quad image(float x, float y, float w, float h, float sx, float sy, float sw, float sh,
                      int orientation, float textureWidth, float textureHeight, float uvScale);
    // "%d" with "0" when zeroPad and the digits count when above 0.
    static std::string numberText(int value, int digits, bool zeroPad);

    // The UV-font glyphs of the first `length` bytes of text (never past a
    // NUL or a byte that starts no UTF-8 character); quads only when out
    // wants them (textureWidth and textureHeight above 0).
    static int uvText(const UVList& list, int kind, const char* text, size_t length, float x, float y,
                      float textureWidth, float textureHeight, float uvScale, UVText* out);
    // w: summed glyph widths, h: largest glyph height.
    static void uvTextSize(const UVList& list, int kind, const char* text, size_t length, int& w, int& h);
};
