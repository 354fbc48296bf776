#pragma once
// Writers of the images and banks the texture layer reads: PNG through
// libpng's write side or chunk by chunk (image data split over several chunks,
// chosen CRCs broken), TGA of all six types, texture banks and UV banks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace content {

// Rows as PNG stores them: packed samples, (width * channels * depth + 7) / 8
// bytes each, top row first.
struct PngImage {
    int width = 0;
    int height = 0;
    int colorType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> palette;  // r, g, b per entry
    std::vector<uint8_t> alphas;   // tRNS: one alpha per leading palette entry
};

size_t pngRowBytes(const PngImage& image);
// Through libpng. False when libpng refuses the image.
bool writePng(const PngImage& image, std::vector<uint8_t>& out);

struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
    bool breakCrc = false;
};
// IHDR, PLTE and tRNS when given, the image data (non-interlaced, filter 0)
// split into idatChunks chunks, IEND.
std::vector<PngChunk> pngChunks(const PngImage& image, int idatChunks);
std::vector<uint8_t> assemblePng(const std::vector<PngChunk>& chunks);

// Pixels in stored order (as the descriptor bits say) and stored byte order
// (b, g, r, a; grey, alpha; indices). Types 9-11 are run-length encoded here,
// with packets that run on across row ends.
struct TgaImage {
    int type = 2;
    int width = 0;
    int height = 0;
    int depth = 24;
    int descriptor = 0;
    std::string id;
    int mapType = 0;
    int mapLength = 0;
    int mapEntryBits = 24;
    std::vector<uint8_t> colorMap;  // stored order b, g, r, (a)
    std::vector<uint8_t> pixels;
};
std::vector<uint8_t> buildTga(const TgaImage& image);

// [4..5] count, count + 1 offsets, then the entries.
std::vector<uint8_t> buildTextureBank(const std::vector<std::vector<uint8_t>>& entries);

struct UvListDesc {
    int texture = 0;
    std::vector<std::array<int, 4>> rects;
};
std::vector<uint8_t> buildUvBank(const std::vector<UvListDesc>& lists);

}  // namespace content
}  // namespace vesk
