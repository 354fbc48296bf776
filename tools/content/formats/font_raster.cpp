// FreeType rendering of the demo content's texts.
#include "tools/content/formats/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace vesk {
namespace content {

namespace {

// Each lead byte tells how many continuation bytes follow, and its remaining low bits start the
// code. C3 A9 gives one extra byte: 3 from the lead, shifted left by 6 and joined with 0x29, makes
// 0xE9.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Catches a byte that cannot lead a sequence and a sequence cut off by the end of the
        // string. Either yields U+FFFD and moves on by a single byte, so the loop still advances.
        // The added 1 keeps a plain ASCII byte at the very end from counting as cut off.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t code = extra == 0 ? c : (c & (0x3Fu >> extra));
        for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        out.push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Lays one pixel over the canvas, dropping those outside it, so callers need not clip. Coverage
// scales the colour's own alpha: opaque white at coverage 128 gives alpha 128 and full white on an
// empty pixel, but grey 128 with alpha 255 on opaque black.
void blend(RgbaCanvas& c, int x, int y, uint32_t rgba, unsigned coverage) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height || coverage == 0) return;
    uint8_t* p = &c.pixels[(static_cast<size_t>(y) * c.width + x) * 4];
    const unsigned a = ((rgba & 0xFFu) * coverage) / 255u;
    const unsigned src[3] = {(rgba >> 24) & 0xFFu, (rgba >> 16) & 0xFFu, (rgba >> 8) & 0xFFu};
    // The canvas holds straight alpha, so the weighted colours are divided by the resulting alpha.
    // The old alpha is still needed in the loop and is replaced only after it.
    const unsigned outA = a + p[3] * (255u - a) / 255u;
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(outA == 0 ? 0 : (src[k] * a + p[k] * p[3] * (255u - a) / 255u) / outA);
    p[3] = static_cast<uint8_t>(outA);
}

}  // namespace

void RgbaCanvas::fill(int x, int y, int w, int h, uint32_t rgba) {
    // The rectangle is clipped to the canvas on all sides. Unlike blend, this replaces the pixel,
    // alpha included, so a transparent colour erases.
    for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(width, x + w); ++i) {
            uint8_t* p = &pixels[(static_cast<size_t>(j) * width + i) * 4];
            p[0] = static_cast<uint8_t>(rgba >> 24);
            p[1] = static_cast<uint8_t>(rgba >> 16);
            p[2] = static_cast<uint8_t>(rgba >> 8);
            p[3] = static_cast<uint8_t>(rgba);
        }
}

void RgbaCanvas::frame(int x, int y, int w, int h, uint32_t rgba) {
    fill(x, y, w, 1, rgba);
    fill(x, y + h - 1, w, 1, rgba);
    fill(x, y, 1, h, rgba);
    fill(x + w - 1, y, 1, h, rgba);
}

const char* defaultFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

FontRaster::~FontRaster() {
    // The face goes first: closing the library also destroys the faces it owns, and releasing one
    // after that would touch freed memory.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool FontRaster::open(const std::string& path, std::string& error) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    // Stored before the font is opened, so the destructor releases the library even when the face
    // fails.
    library_ = lib;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        error = "cannot open the font " + path + " (install fonts-dejavu-core)";
        return false;
    }
    face_ = face;
    return true;
}

// Sums the advances at the size currently set, so it has to be called again after every size
// change. FreeType gives advances in 1/64 pixel, and 640 becomes 10. A code that fails to load
// adds nothing.
int FontRaster::measure(const std::vector<uint32_t>& codes) {
    FT_Face face = static_cast<FT_Face>(face_);
    int advance = 0;
    for (uint32_t code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) continue;
        advance += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return advance;
}

bool FontRaster::drawCentred(RgbaCanvas& canvas, const std::string& text, int x, int y, int w, int h,
                             int pixelHeight, uint32_t rgba) {
    FT_Face face = static_cast<FT_Face>(face_);
    if (face == nullptr || pixelHeight <= 0) return false;
    const std::vector<uint32_t> codes = decodeUtf8(text);
    int size = pixelHeight;
    // A width of 0 means the same as the height. The loop below then shrinks the text one pixel at
    // a time until it fits; it stops at size 4, where longer text spills evenly over both sides.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    while (size > 4 && measure(codes) > w) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(--size));
    const int width = measure(codes);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(face->size->metrics.descender >> 6);
    // The descender is negative below the baseline. With a box 32 high, ascender 20 and descender
    // -5, the line is 25 high, gets 3 pixels above it, and the baseline falls at y + 23.
    int penX = x + (w - width) / 2;
    const int baseline = y + (h - (ascender - descender)) / 2 + ascender;
    for (uint32_t code : codes) {
        // A failure here leaves the glyphs before it on the canvas. A character the font lacks is
        // no failure: FreeType loads the font's missing-glyph shape for it.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) return false;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col)
                blend(canvas, penX + g->bitmap_left + static_cast<int>(col),
                      baseline - g->bitmap_top + static_cast<int>(row), rgba,
                      g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col]);
        penX += static_cast<int>(g->advance.x >> 6);
    }
    return true;
}

}  // namespace content
}  // namespace vesk
