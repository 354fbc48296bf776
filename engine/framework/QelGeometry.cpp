/*
 * Computes vertices for circles, rings, arcs, image quads and text runs, and draws nothing itself.
 * The round shapes turn a point count into equal angle steps and return an empty list for a count
 * below 1. Image quads come from one origin and two axes, so that eight orientations share a
 * single formula. Both text functions walk characters through the same helper, so a measured width
 * matches the laid out one. No state is kept between calls.
 */
#include "engine/framework/QelGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/QelMath.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcString.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
// A ring or arc with more steps than this comes back empty, whereas circles clamp their count.
constexpr int kMaxRingSteps = 255;
constexpr int kMaxDigits = 255;

QelGeometry::ColourVertex colourVertex(float x, float y, float z, int colour, int alpha) {
    const unsigned c = static_cast<unsigned>(colour);
    QelGeometry::ColourVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.r = static_cast<uint8_t>(c >> 24);
    v.g = static_cast<uint8_t>(c >> 16);
    v.b = static_cast<uint8_t>(c >> 8);
    // Alpha comes separately and the low byte of colour is ignored, which lets arc fade its
    // vertices.
    v.a = static_cast<uint8_t>(alpha);
    return v;
}

// Walks the UTF-8 characters of text[0, length), stopping at a NUL or a byte
// that starts no character.
template <class F>
void eachCharacter(const char* text, size_t length, F f) {
    if (text == nullptr) return;
    size_t i = 0;
    while (i < length && text[i] != 0) {
        const int n = qelc_getCharByteUTF8(text + i);
        // A length of 0 would never advance i. The second test stops at a character cut off by the
        // end: three bytes starting at 2 do not fit in a length of 4.
        if (n == 0 || i + static_cast<size_t>(n) > length) break;
        f(static_cast<int>(qelc_getCharCodeUTF8(text + i)));
        i += static_cast<size_t>(n);
    }
}

}  // namespace

void QelGeometry::anchor(int& x, int& y, int w, int h, int flags) {
    // Bit 2 centres and bit 4 aligns the far edge, with 2 winning if both are set; 16 and 32 do
    // the same vertically. Integer halves round down for positive sizes: x 200 and w 101 give 150.
    if (flags & 2)
        x -= w / 2;
    else if (flags & 4)
        x -= w;
    if (flags & 16)
        y -= h / 2;
    else if (flags & 32)
        y -= h;
}

void QelGeometry::anchor(float& x, float& y, float w, float h, int flags) {
    // Same bits as the integer form, but halves are kept: x 200 and w 101 give 149.5.
    if (flags & 2)
        x -= w / 2.0f;
    else if (flags & 4)
        x -= w;
    if (flags & 16)
        y -= h / 2.0f;
    else if (flags & 32)
        y -= h;
}

std::vector<float> QelGeometry::circle(float cx, float cy, float r, int n) {
    std::vector<float> out;
    if (n < 1) return out;
    n = std::min(n, kMaxCirclePoints);
    const float step = (360.0f / static_cast<float>(n)) * kDegToRad;
    out.reserve(static_cast<size_t>(n) * 3);
    // The first point is not repeated at the end: n = 4 gives 0, 90, 180 and 270 degrees, so the
    // outline must be closed when drawn.
    for (int i = 0; i < n; ++i) {
        const float t = step * static_cast<float>(i);
        out.push_back(cx + r * std::cos(t));
        out.push_back(cy + r * std::sin(t));
        out.push_back(0.0f);
    }
    return out;
}

std::vector<float> QelGeometry::filledCircle(float cx, float cy, float r, int n) {
    std::vector<float> out;
    if (n < 1) return out;
    n = std::min(n, kMaxCirclePoints);
    const float step = (360.0f / static_cast<float>(n)) * kDegToRad;
    // The centre, n rim points and the first rim point again: n = 4 gives 6 points, or 18 floats.
    out.reserve(static_cast<size_t>(n + 2) * 3);
    out.insert(out.end(), {cx, cy, 0.0f});
    for (int i = 0; i <= n; ++i) {
        // The modulo brings the last point back to angle 0 exactly, so the fan closes without a
        // rounding gap.
        const float t = step * static_cast<float>(i % n);
        out.insert(out.end(), {cx + r * std::cos(t), cy + r * std::sin(t), 0.0f});
    }
    return out;
}

std::vector<QelGeometry::ColourVertex> QelGeometry::ring(const vector3& c, float r, int colour, int n,
                                                         float thickness) {
    std::vector<ColourVertex> out;
    // n < 1 would divide by zero.
    if (n < 1 || n > kMaxRingSteps) return out;
    const float step = (360.0f / static_cast<float>(n)) * kDegToRad;
    const float inner = r - thickness / 2.0f;
    const float outer = r + thickness / 2.0f;
    const int alpha = colour & 255;
    float t = 0.0f;
    // Runs through n + 1 angles so that the last pair returns to the start: n = 32 gives 66
    // vertices. Each pair is inner then outer, with the angle falling; arc emits outer first.
    for (int i = 0; i <= n; ++i, t -= step) {
        out.push_back(colourVertex(c.x + inner * std::cos(t), c.y + inner * std::sin(t), c.z, colour, alpha));
        out.push_back(colourVertex(c.x + outer * std::cos(t), c.y + outer * std::sin(t), c.z, colour, alpha));
    }
    return out;
}

std::vector<QelGeometry::ColourVertex> QelGeometry::arc(const vector3& c, float r, float from, float to,
                                                        int colour, int n, float thickness, bool fade) {
    std::vector<ColourVertex> out;
    if (n < 1 || n > kMaxRingSteps) return out;
    const float inner = r - thickness / 2.0f;
    const float outer = r + thickness / 2.0f;
    const int alpha = colour & 255;
    for (int k = 0; k <= n; ++k) {
        // The angles are in radians. Going from 0 to 1 with n = 4 gives 0, 0.25, 0.5, 0.75 and 1,
        // both ends included.
        const float t = from + static_cast<float>(k) * (to - from) / static_cast<float>(n);
        // Counting from k + 1 keeps the first pair visible and brings the last to full alpha: 255
        // with n = 4 runs 51, 102, 153, 204, 255.
        const int a = fade ? static_cast<int>(static_cast<float>(alpha) * static_cast<float>(k + 1) /
                                              static_cast<float>(n + 1))
                           : alpha;
        out.push_back(colourVertex(c.x + outer * std::cos(t), c.y + outer * std::sin(t), c.z, colour, a));
        out.push_back(colourVertex(c.x + inner * std::cos(t), c.y + inner * std::sin(t), c.z, colour, a));
    }
    return out;
}

QelGeometry::Quad QelGeometry::image(float x, float y, float w, float h, float sx, float sy, float sw,
                                     float sh, int orientation, float textureWidth, float textureHeight,
                                     float uvScale) {
    // v0 is where the source rectangle's first corner lands; a is the direction its width runs in
    // on screen and b the direction of its height. The defaults are the unturned image.
    float v0x = x, v0y = y, ax = 1, ay = 0, bx = 0, by = 1;
    // Cases 1 to 3 flip one or both axes and move v0 to the far side to make up for it. Cases 4 to
    // 7 swap the axes, so sw becomes a vertical extent and sh a horizontal one.
    switch (orientation) {
        case 1:
            v0x = x + sw, ax = -1, ay = 0, bx = 0, by = 1;
            break;
        case 2:
            v0y = y + sh, ax = 1, ay = 0, bx = 0, by = -1;
            break;
        case 3:
            v0x = x + sw, v0y = y + sh, ax = -1, ay = 0, bx = 0, by = -1;
            break;
        case 4:
            v0y = y + sw, ax = 0, ay = -1, bx = 1, by = 0;
            break;
        case 5:
            // For a 30 by 10 source drawn at that size at (100, 50), v0 is (110, 50), the width
            // runs down to y 80 and the height runs left to x 100.
            v0x = x + sh, ax = 0, ay = 1, bx = -1, by = 0;
            break;
        case 6:
            ax = 0, ay = 1, bx = 1, by = 0;
            break;
        case 7:
            v0x = x + sh, v0y = y + sw, ax = 0, ay = -1, bx = -1, by = 0;
            break;
        default:
            break;
    }
    Quad q;
    // The order is origin, end of width, end of height, opposite corner, as for a triangle strip.
    // The texture coordinates below must keep the same order.
    const float corners[8] = {v0x,          v0y,          v0x + w * ax,          v0y + w * ay,
                              v0x + h * bx, v0y + h * by, v0x + w * ax + h * bx, v0y + w * ay + h * by};
    std::copy(corners, corners + 8, q.v);
    // The texture sizes are divisors and must not be zero. At uvScale 1, pixel 64 of a 256 wide
    // texture becomes 0.25.
    const float su = uvScale / textureWidth;
    const float sv = uvScale / textureHeight;
    const float tex[8] = {sx * su, sy * sv,        (sx + sw) * su, sy * sv,
                          sx * su, (sy + sh) * sv, (sx + sw) * su, (sy + sh) * sv};
    std::copy(tex, tex + 8, q.t);
    return q;
}

std::string QelGeometry::numberText(int value, int digits, bool zeroPad) {
    // Value 7 with 3 digits gives "007" when zero padded and two spaces before the 7 when not. The
    // count is a minimum width, so 12345 is still written in full.
    std::string format = "%";
    if (zeroPad) format += "0";
    if (digits > 0) format += std::to_string(std::min(digits, kMaxDigits));
    format += "d";
    std::string out;
    qelc_stringSprintf(out, format.c_str(), value);
    return out;
}

int QelGeometry::uvText(const UVList& list, int kind, const char* text, size_t length, float x, float y,
                        float textureWidth, float textureHeight, float uvScale, UVText* out) {
    int width = 0;
    // A null out, or a texture size that is not positive, turns this into measuring only, which
    // also avoids dividing by zero.
    const bool quads = out != nullptr && textureWidth > 0.0f && textureHeight > 0.0f;
    const float su = quads ? uvScale / textureWidth : 0.0f;
    const float sv = quads ? uvScale / textureHeight : 0.0f;
    eachCharacter(text, length, [&](int code) {
        // An unknown character still gets the default cell (and a false result).
        UVData g;
        bool skip = false;
        GetUniCharToUVData(list, code, kind, g, &skip);
        if (quads && !skip) {
            // width is still the sum of the glyphs before this one: widths 10 and 12 at x 100
            // start at 100 and 110 and total 22.
            const float gx = x + static_cast<float>(width);
            const float w = static_cast<float>(g.w);
            const float h = static_cast<float>(g.h);
            const float u = static_cast<float>(g.x);
            const float v = static_cast<float>(g.y);
            // Two triangles of three corners each, so every glyph adds 12 floats here and 12
            // texture coordinates in matching corner order.
            out->positions.insert(out->positions.end(),
                                  {gx, y, gx, y + h, gx + w, y, gx + w, y, gx, y + h, gx + w, y + h});
            out->texCoords.insert(out->texCoords.end(),
                                  {u * su, v * sv, u * su, (v + h) * sv, (u + w) * su, v * sv, (u + w) * su,
                                   v * sv, u * su, (v + h) * sv, (u + w) * su, (v + h) * sv});
            ++out->glyphs;
        }
        // Outside the test, so a skipped character still takes up its width.
        width += g.w;
    });
    // The width is replaced while positions, coordinates and the glyph count add up, so a reused
    // out holds several runs but only the last one's width.
    if (out != nullptr) out->width = width;
    return width;
}

void QelGeometry::uvTextSize(const UVList& list, int kind, const char* text, size_t length, int& w, int& h) {
    w = 0;
    h = 0;
    eachCharacter(text, length, [&](int code) {
        // An unknown character still gets the default cell (and a false result).
        UVData g;
        bool skip = false;
        GetUniCharToUVData(list, code, kind, g, &skip);
        // Skipped characters count here as well, which keeps w equal to the width from uvText. The
        // height is that of the tallest cell, and empty or null text leaves both at 0.
        w += g.w;
        h = std::max(h, g.h);
    });
}
