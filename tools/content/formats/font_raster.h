#pragma once
// Text drawn into RGBA images with FreeType from a font file on this machine
// (DejaVu by default), for the font cells and titles of the demo content.
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace content {

// Straight RGBA, top row first.
struct RgbaCanvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RgbaCanvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    void fill(int x, int y, int w, int h, uint32_t rgba);
    // A one-pixel frame inside the rectangle.
    void frame(int x, int y, int w, int h, uint32_t rgba);
};

// The font file the demo uses: DejaVu Sans Bold of fonts-dejavu-core.
const char* defaultFontPath();

class FontRaster {
  public:
    FontRaster() = default;
    ~FontRaster();
    FontRaster(const FontRaster&) = delete;
    FontRaster& operator=(const FontRaster&) = delete;

    // False with a reason when FreeType cannot open the font.
    bool open(const std::string& path, std::string& error);
    // UTF-8 text of the given pixel height, centred in the box, its coverage
    // as the alpha of the colour (blended over what the canvas holds). Text
    // wider than the box is scaled down to fit. False when a glyph fails.
    bool drawCentred(RgbaCanvas& canvas, const std::string& text, int x, int y, int w, int h, int pixelHeight,
                     uint32_t rgba);

  private:
    int measure(const std::vector<uint32_t>& codes);
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
};

}  // namespace content
}  // namespace vesk
