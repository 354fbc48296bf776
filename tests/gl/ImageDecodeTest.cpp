// PNG and TGA decoding into texture buffers, without GL.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "qelc/QelTextureUtil.h"
#include "qelc/QelcGLTBuffer.h"
#include "tools/content/formats/image_writers.h"

namespace {

using qelc::QelcGLTBuffer;
using vesk::content::PngImage;
using vesk::content::TgaImage;

// A picture whose every pixel differs: component c of pixel (x, y).
uint8_t sample(int x, int y, int c) {
    // The cast wraps the sum modulo 256, which tests that call this for their expected values
    // share: (15, 15), component 0, is 1201 and becomes 177. The + 1 keeps pixel (0, 0) from
    // looking like zero padding.
    return static_cast<uint8_t>(16 * x + 64 * y + 5 * c + 1);
}

// Builds an unencoded picture for the PNG writer. Colour types 2, 4 and 6 store 3, 2 and 4
// channels filled from sample(); type 3 stores packed palette indices and gets a palette whose
// colours reveal the index. Alphas and interlacing are left for the caller to set.
PngImage pngOf(int w, int h, int colorType, int depth = 8) {
    PngImage img;
    img.width = w;
    img.height = h;
    img.colorType = colorType;
    img.bitDepth = depth;
    const int ch = colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 4 ? 2 : 1;
    const size_t rowBytes = vesk::content::pngRowBytes(img);
    // The rows must start at zero because the packed indices are merged in with |=.
    img.rows.assign(rowBytes * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (colorType != 3) {
                for (int c = 0; c < ch; ++c) img.rows[y * rowBytes + x * ch + c] = sample(x, y, c);
            } else {  // palette index x + 2y modulo the depth's range, packed
                // The remainder keeps the index within the depth: at depth 2, pixel (3, 1) gives 5
                // % 4 = 1.
                const int index = (x + 2 * y) % (1 << depth);
                const int bit = x * depth;
                // PNG puts the leftmost pixel in the highest bits. At depth 4, x = 0 is shifted by
                // 4 into the upper half of the byte and x = 1 by 0 into the lower half.
                img.rows[y * rowBytes + bit / 8] |= static_cast<uint8_t>(index << (8 - depth - bit % 8));
            }
        }
    }
    if (colorType == 3) {
        // An 8-bit palette gets 200 entries rather than 256, so a full set of alphas means 200,
        // the number of entries present.
        const int entries = depth == 8 ? 200 : (1 << depth);
        for (int i = 0; i < entries; ++i) {
            // Entry i is (i, 255 - i, 3i modulo 256), so the red of a decoded pixel is its index:
            // entry 4 is (4, 251, 12).
            img.palette.push_back(static_cast<uint8_t>(i));
            img.palette.push_back(static_cast<uint8_t>(255 - i));
            img.palette.push_back(static_cast<uint8_t>(i * 3));
        }
    }
    return img;
}

std::vector<uint8_t> writePng(const PngImage& img) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(vesk::content::writePng(img, out));
    return out;
}

bool decode(QelcGLTBuffer& b, const std::vector<uint8_t>& bytes) {
    return b.createFromMemory(bytes.data(), static_cast<int>(bytes.size()));
}

// Reads one pixel as 0xRRGGBBAA. When the buffer refuses the position the result is 0xDEADBEEF,
// which makes a comparison with the expected colour fail visibly.
uint32_t pixel(const QelcGLTBuffer& b, int x, int y) {
    uint8_t r = 0, g = 0, bl = 0, a = 0;
    if (!b.getPixelColor(x, y, &r, &g, &bl, &a)) return 0xDEADBEEF;
    // Each byte is widened before the shift, as a red of 128 or more shifted by 24 would not fit a
    // signed int.
    return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{bl} << 8) | a;
}

// Packs expected colours in the same order as pixel() so that the two compare directly.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
}

// Follows each PNG kind to its texture layout. The sides round up to powers of two, and the data
// size is the palette plus the padded pixels: 100 x 60 RGBA becomes 128 * 64 * 4 = 32768 bytes.
TEST(ImageDecode, PngKindsGiveFormatSizesAndPaletteAsTheTableSays) {
    struct Row {
        const char* name;
        PngImage image;
        // Number of palette alphas written with the picture; 0 leaves them out.
        int alphas;
        int format, texW, texH, paletteBytes, dataSize;
    };
    // Palettes are stored at full length, 256 entries for P8 and 16 for P4, with 3 or 4 bytes
    // each. P4 packs two pixels in a byte and rounds up, so 1 x 1 takes 48 + 1 = 49 bytes. PNG
    // depths 1 and 2 also become P4.
    const Row rows[] = {
        {"100x60 RGBA", pngOf(100, 60, 6), 0, qelc::QELC_TEXFORMAT_RGBA8888, 128, 64, 0, 32768},
        {"RGB", pngOf(3, 2, 2), 0, qelc::QELC_TEXFORMAT_RGB888, 4, 2, 0, 24},
        {"grey+alpha", pngOf(5, 5, 4), 0, qelc::QELC_TEXFORMAT_LA88, 8, 8, 0, 128},
        {"P8 full tRNS", pngOf(9, 3, 3), 200, qelc::QELC_TEXFORMAT_P8_RGBA8, 16, 4, 1024, 1024 + 64},
        {"P8 partial tRNS", pngOf(9, 3, 3), 10, qelc::QELC_TEXFORMAT_P8_RGB8, 16, 4, 768, 768 + 64},
        {"P4 width 5", pngOf(5, 2, 3, 4), 0, qelc::QELC_TEXFORMAT_P4_RGB8, 8, 2, 48, 48 + 8},
        {"P4 1x1", pngOf(1, 1, 3, 4), 0, qelc::QELC_TEXFORMAT_P4_RGB8, 1, 1, 48, 49},
        {"P2", pngOf(7, 3, 3, 2), 0, qelc::QELC_TEXFORMAT_P4_RGB8, 8, 4, 48, 48 + 16},
        {"P1", pngOf(9, 1, 3, 1), 0, qelc::QELC_TEXFORMAT_P4_RGB8, 16, 1, 48, 48 + 8},
    };
    for (const Row& r : rows) {
        PngImage img = r.image;
        img.alphas.assign(static_cast<size_t>(r.alphas), 77);
        QelcGLTBuffer b;
        ASSERT_TRUE(decode(b, writePng(img))) << r.name;
        EXPECT_EQ(b.getFormat(), r.format) << r.name;
        EXPECT_EQ(b.getTextureWidth(), r.texW) << r.name;
        EXPECT_EQ(b.getTextureHeight(), r.texH) << r.name;
        EXPECT_EQ(b.getPaletteBytes(), r.paletteBytes) << r.name;
        EXPECT_EQ(b.getDataSize(), r.dataSize) << r.name;
        EXPECT_EQ(b.getImageWidth(), img.width) << r.name;
    }
}

// Corners of the picture land where they belong; the padding stays zero.
TEST(ImageDecode, PngPixelsLandTopLeftWithZeroPadding) {
    // Interlaced files store the pixels in seven passes, so the same corners are checked again to
    // show that each pass lands in place.
    for (bool interlaced : {false, true}) {
        PngImage img = pngOf(5, 3, 6);
        img.interlaced = interlaced;
        QelcGLTBuffer b;
        ASSERT_TRUE(decode(b, writePng(img)));
        for (const auto& xy : {std::pair<int, int>{0, 0}, {4, 0}, {0, 2}, {4, 2}, {2, 1}})
            EXPECT_EQ(pixel(b, xy.first, xy.second),
                      rgba(sample(xy.first, xy.second, 0), sample(xy.first, xy.second, 1),
                           sample(xy.first, xy.second, 2), sample(xy.first, xy.second, 3)))
                << "interlaced " << interlaced << " at " << xy.first << "," << xy.second;
        // The 5 x 3 picture sits in an 8 x 4 texture, so column 5 and row 3 are padding but still
        // readable.
        EXPECT_EQ(pixel(b, 5, 0), 0u);
        EXPECT_EQ(pixel(b, 0, 3), 0u);
    }
}

// Paletted rows of 1, 2 and 4 bits become nibbles at their linear position,
// also when the picture is one pixel wide or interlaced.
TEST(ImageDecode, PalettedPngIndicesOfEveryDepthLandInNibbles) {
    struct Row {
        int w, h, depth;
        bool interlaced;
    };
    // Odd widths leave a partly used byte at the end of each PNG row, and the one-pixel-wide
    // picture puts indices of neighbouring rows into the same byte of the texture.
    const Row rows[] = {{5, 3, 4, false}, {7, 2, 2, false}, {9, 2, 1, false}, {1, 4, 4, false},
                        {1, 1, 2, false}, {6, 5, 4, true},  {9, 9, 1, true}};
    for (const Row& r : rows) {
        PngImage img = pngOf(r.w, r.h, 3, r.depth);
        img.interlaced = r.interlaced;
        QelcGLTBuffer b;
        ASSERT_TRUE(decode(b, writePng(img))) << r.w << "x" << r.h << " depth " << r.depth;
        for (int y = 0; y < r.h; ++y) {
            for (int x = 0; x < r.w; ++x) {
                // Repeats the index formula of pngOf, since the palette colour can only be right
                // if the unpacked index is.
                const int index = (x + 2 * y) % (1 << r.depth);
                EXPECT_EQ(pixel(b, x, y), rgba(static_cast<uint8_t>(index), static_cast<uint8_t>(255 - index),
                                               static_cast<uint8_t>(index * 3), 255))
                    << r.w << "x" << r.h << " depth " << r.depth << " interlaced " << r.interlaced << " at "
                    << x << "," << y;
            }
        }
    }
}

// Uses pixel (1, 0), which has index 1. With 200 alphas it takes alpha 9. With 10 alphas entry 1
// still has one of its own, yet the pixel is opaque, because an incomplete set is dropped as a
// whole.
TEST(ImageDecode, PaletteTakesTheAlphasOnlyWhenEveryEntryHasOne) {
    PngImage img = pngOf(2, 2, 3);
    img.alphas.assign(200, 9);
    QelcGLTBuffer full;
    ASSERT_TRUE(decode(full, writePng(img)));
    EXPECT_EQ(pixel(full, 1, 0), rgba(1, 254, 3, 9));
    img.alphas.assign(10, 9);
    QelcGLTBuffer partial;
    ASSERT_TRUE(decode(partial, writePng(img)));
    EXPECT_EQ(pixel(partial, 1, 0), rgba(1, 254, 3, 255));
}

// A PNG written by hand (Python's zlib and struct), not by our writer: 3x2
// RGB, rows of 10*y + byte.
const uint8_t kHandPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1, 0x4d, 0x00,
    0x00, 0x00, 0x1c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x64, 0x62, 0x66, 0x61, 0x65,
    0x63, 0xe7, 0x60, 0xe0, 0xe2, 0xe6, 0xe1, 0xe5, 0xe3, 0x17, 0x10, 0x14, 0x02, 0x00, 0x04, 0x2e, 0x00,
    0xa3, 0x9c, 0xab, 0x3b, 0x1f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

TEST(ImageDecode, ReadsAPngThatAnotherProgramWrote) {
    QelcGLTBuffer b;
    ASSERT_TRUE(b.createFromMemory(kHandPng, sizeof kHandPng));
    EXPECT_EQ(b.getFormat(), qelc::QELC_TEXFORMAT_RGB888);
    EXPECT_EQ(pixel(b, 0, 0), rgba(0, 1, 2, 255));
    // The pixel at (2, 1) starts at byte 6 of the second row: 10 * 1 + 6 = 16.
    EXPECT_EQ(pixel(b, 2, 1), rgba(16, 17, 18, 255));
}

// Builds a TGA with counted bytes: byte c of stored pixel i is 10i + c + 1. Pixels are made for
// the given size only, so a caller that changes width or height afterwards gets a header that
// promises more than the file holds.
TgaImage tgaOf(int type, int w, int h, int depth, int descriptor) {
    TgaImage t;
    t.type = type;
    t.width = w;
    t.height = h;
    t.depth = depth;
    t.descriptor = descriptor;
    const int bpp = depth / 8;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < bpp; ++c) t.pixels.push_back(static_cast<uint8_t>(10 * i + c + 1));
    return t;
}

// Stored pixel i of a TGA is b, g, r, a = 10i+1, 10i+2, 10i+3, 10i+4; the first
// stored row goes to the bottom unless bit 5 is set, the first pixel of a row
// to the right when bit 4 is set.
TEST(ImageDecode, TgaDescriptorBitsPlaceTheStoredRows) {
    struct Row {
        int descriptor;
        int firstX, firstY;  // where stored pixel 0 lands in a 3x2 picture
    };
    // In the 3 x 2 picture the last column is 2 and the last row is 1. Descriptor 0x10 therefore
    // puts the first stored pixel at (2, 1), bottom right.
    const Row rows[] = {{0x00, 0, 1}, {0x20, 0, 0}, {0x10, 2, 1}, {0x30, 2, 0}};
    // Type 2 is stored plainly and type 10 run-length coded; both must place the rows alike.
    for (int type : {2, 10}) {
        for (const Row& r : rows) {
            QelcGLTBuffer b;
            ASSERT_TRUE(decode(b, vesk::content::buildTga(tgaOf(type, 3, 2, 32, r.descriptor))));
            EXPECT_EQ(pixel(b, r.firstX, r.firstY), rgba(3, 2, 1, 4)) << "descriptor " << r.descriptor;
            // stored pixel 4: second stored row, second column
            const int x = 1;
            // Column 1 is the middle of three and stays put when rows are mirrored, so only bit 5
            // decides where this pixel goes.
            const int y = (r.descriptor & 0x20) ? 1 : 0;
            EXPECT_EQ(pixel(b, x, y), rgba(43, 42, 41, 44)) << "descriptor " << r.descriptor;
            // The texture is 4 wide, which makes column 3 padding.
            EXPECT_EQ(pixel(b, 3, 0), 0u);
        }
    }
}

TEST(ImageDecode, TgaTypesGiveTheirFormats) {
    struct Row {
        const char* name;
        TgaImage image;
        int format;
        uint32_t firstPixel;  // at (0, 0), top-down files
    };
    // Makes a 2 x 2 top-down picture with a colour map. Byte c of entry i is 10i + c in the order
    // b, g, r, a, so entry 1 reads as red 12, green 11, blue 10 and, with 32 bits, alpha 13.
    auto mapped = [](int type, int entries, int bits) {
        TgaImage t = tgaOf(type, 2, 2, 8, 0x20);
        t.pixels = {0, 1, 2, static_cast<uint8_t>(entries + 3)};  // the last is out of the map
        t.mapType = 1;
        t.mapLength = entries;
        t.mapEntryBits = bits;
        for (int i = 0; i < entries; ++i)
            for (int c = 0; c < bits / 8; ++c) t.colorMap.push_back(static_cast<uint8_t>(i * 10 + c));
        return t;
    };
    // A map of up to 16 entries fits nibbles: 12 entries give P4 and 17 give P8. A 24-bit map
    // gives an opaque palette and a 32-bit one keeps its alpha.
    const Row rows[] = {
        {"RGB", tgaOf(2, 2, 2, 24, 0x20), qelc::QELC_TEXFORMAT_RGB888, rgba(3, 2, 1, 255)},
        {"RGB with an unused colour map",
         [&] {
             // A true-colour file may carry a map that its pixels do not use. The decoder has to
             // step over those bytes, or it would read the map as the first pixels.
             TgaImage t = mapped(2, 5, 24);
             t.depth = 24;
             t.pixels = tgaOf(2, 2, 2, 24, 0x20).pixels;
             return t;
         }(),
         qelc::QELC_TEXFORMAT_RGB888, rgba(3, 2, 1, 255)},
        {"grey", tgaOf(3, 2, 2, 8, 0x20), qelc::QELC_TEXFORMAT_L8, rgba(1, 1, 1, 255)},
        {"grey+alpha RLE", tgaOf(11, 2, 2, 16, 0x20), qelc::QELC_TEXFORMAT_LA88, rgba(1, 1, 1, 2)},
        {"12 entries of 32 bits RLE", mapped(9, 12, 32), qelc::QELC_TEXFORMAT_P4_RGBA8, rgba(2, 1, 0, 3)},
        {"17 entries of 24 bits", mapped(1, 17, 24), qelc::QELC_TEXFORMAT_P8_RGB8, rgba(2, 1, 0, 255)},
        {"300 entries of 32 bits", mapped(1, 300, 32), qelc::QELC_TEXFORMAT_P8_RGBA8, rgba(2, 1, 0, 3)},
    };
    for (const Row& r : rows) {
        QelcGLTBuffer b;
        ASSERT_TRUE(decode(b, vesk::content::buildTga(r.image))) << r.name;
        EXPECT_EQ(b.getFormat(), r.format) << r.name;
        EXPECT_EQ(pixel(b, 0, 0), r.firstPixel) << r.name;
        // Type 2 carries the map without using it, so its second pixel is not entry 1.
        if (r.image.mapType != 0 && r.image.type != 2) {
            const uint8_t alpha = r.image.mapEntryBits == 32 ? 13 : 255;
            EXPECT_EQ(pixel(b, 1, 0), rgba(12, 11, 10, alpha)) << r.name;
            // The last index is entries + 3 stored in a byte. From 253 entries on it wraps, and
            // for 300 it becomes 47, which is inside the map, so the check does not apply.
            if (r.image.mapLength < 253) {
                EXPECT_EQ(pixel(b, 1, 1), r.firstPixel) << r.name << ": an index past the map becomes 0";
            }
        }
    }
    QelcGLTBuffer b;
    ASSERT_TRUE(decode(b, vesk::content::buildTga(mapped(9, 12, 32))));
    // Twelve entries are filled up to the full sixteen of the format: 16 * 4 = 64 bytes.
    EXPECT_EQ(b.getPaletteBytes(), 64);
}

// Hand-made run-length packets: 0x83 repeats one pixel four times, 0x03 is
// followed by four stored pixels; packets run on across rows.
TEST(ImageDecode, TgaRunLengthPacketsRepeatAndCopyAcrossRows) {
    // The 18-byte header describes type 11, 3 x 3, 8 bits per pixel, with bit 5 set for top-down
    // rows.
    std::vector<uint8_t> tga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 0, 8, 0x20};
    // The low seven bits of a packet hold the count minus one. The three packets give 4 + 4 + 1 =
    // 9 pixels, just filling the picture, and the first two both cross the end of a row.
    const uint8_t packets[] = {0x83, 7, 0x03, 1, 2, 3, 4, 0x80, 9};
    tga.insert(tga.end(), packets, packets + sizeof packets);
    QelcGLTBuffer b;
    ASSERT_TRUE(decode(b, tga));
    const uint8_t want[3][3] = {{7, 7, 7}, {7, 1, 2}, {3, 4, 9}};
    // Grey is spread to red, green and blue, so the top byte is enough to compare.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(b, x, y) >> 24, want[y][x]) << x << "," << y;

    // A repeat that runs past the last pixel stops there.
    std::vector<uint8_t> over = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0};
    // 0xFF asks for 128 copies of the pair 5, 6 while the picture has two pixels, so writing the
    // whole run would pass the end of the buffer.
    over.insert(over.end(), {0xFF, 5, 6});
    QelcGLTBuffer o;
    ASSERT_TRUE(decode(o, over));
    EXPECT_EQ(pixel(o, 1, 0), rgba(5, 5, 5, 6));
}

// Keeps the first n bytes. It takes its vector by value, so one good file can be cut in several
// places.
std::vector<uint8_t> cut(std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
}

// Feeds damaged or unsupported files to a buffer that already holds a picture. Each must be
// refused, and the earlier content must be gone as well, so a failed load cannot be mistaken for
// the old texture.
TEST(ImageDecode, RefusesWhatItCannotTakeAndStaysEmpty) {
    const std::vector<uint8_t> png = writePng(pngOf(4, 4, 6));
    const std::vector<uint8_t> palettePng = writePng(pngOf(4, 4, 3));
    // The file holds a single pixel while the header claims 65535 x 65535. Four bytes for each of
    // those would be over 17 thousand million, more than 32 bits can count.
    TgaImage wide = tgaOf(2, 1, 1, 32, 0);
    wide.width = 65535;
    wide.height = 65535;
    TgaImage rleWide = tgaOf(10, 1, 1, 32, 0);
    rleWide.width = 4097;
    TgaImage mappedNoMap = tgaOf(1, 2, 2, 8, 0);
    TgaImage mappedDepth16 = tgaOf(1, 2, 2, 16, 0);
    mappedDepth16.mapType = 1;
    mappedDepth16.mapLength = 2;
    mappedDepth16.colorMap.assign(6, 0);
    // This file is well formed; it is refused later only because it is cut inside its colour map.
    TgaImage mappedOk = tgaOf(1, 2, 2, 8, 0);
    mappedOk.mapType = 1;
    mappedOk.mapLength = 2;
    mappedOk.colorMap.assign(6, 0);
    TgaImage mapEntry16 = mappedDepth16;
    mapEntry16.depth = 8;
    mapEntry16.mapEntryBits = 16;
    std::vector<uint8_t> pngWide = vesk::content::assemblePng(vesk::content::pngChunks(pngOf(1, 1, 6), 1));
    // The width is the big-endian number in bytes 16 to 19, after the signature and the chunk's
    // length and type. It becomes 0x00010001 = 65537, which would look like a harmless 1 if it
    // were reduced to 16 bits.
    pngWide[16] = 0x00;
    pngWide[17] = 0x01;  // width 65536 + 1, CRC of IHDR is only a warning
    pngWide[19] = 0x01;
    // The cuts follow the formats. A PNG has 8 bytes of signature and 25 of IHDR, so 20 ends
    // within the width, 33 just after IHDR, and 45 four bytes into the palette data. IEND takes
    // the last 12 bytes. A TGA header has 18 bytes, so 17 is one short and 20 leaves two bytes of
    // the map.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"16-bit PNG", writePng(pngOf(2, 2, 6, 16))},
        {"grey PNG", writePng(pngOf(2, 2, 0))},
        {"PNG cut in the header", cut(png, 20)},
        {"PNG cut after IHDR", cut(png, 33)},
        {"PNG cut in PLTE", cut(palettePng, 45)},
        {"PNG cut in IDAT", cut(png, png.size() - 20)},
        {"PNG without IEND", cut(png, png.size() - 12)},
        {"PNG wider than a texture can be", pngWide},
        {"TGA of 65535x65535", vesk::content::buildTga(wide)},
        {"RLE TGA wider than a texture can be", vesk::content::buildTga(rleWide)},
        {"TGA of zero width",
         [] {
             TgaImage t = tgaOf(2, 1, 1, 24, 0);
             t.width = 0;
             return vesk::content::buildTga(t);
         }()},
        {"TGA cut in the pixels", cut(vesk::content::buildTga(tgaOf(2, 4, 4, 24, 0)), 40)},
        {"RLE TGA cut in a packet", cut(vesk::content::buildTga(tgaOf(10, 4, 4, 24, 0)), 30)},
        {"TGA cut in the header", cut(vesk::content::buildTga(tgaOf(2, 4, 4, 24, 0)), 17)},
        {"TGA cut in the colour map", cut(vesk::content::buildTga(mappedOk), 20)},
        {"TGA type 5",
         [] {
             TgaImage t = tgaOf(2, 1, 1, 24, 0);
             t.type = 5;
             return vesk::content::buildTga(t);
         }()},
        {"colour-mapped TGA without a map", vesk::content::buildTga(mappedNoMap)},
        {"colour-mapped TGA of 16 bits per pixel", vesk::content::buildTga(mappedDepth16)},
        {"colour map of 16-bit entries", vesk::content::buildTga(mapEntry16)},
        {"true-colour TGA of 16 bits", vesk::content::buildTga(tgaOf(2, 2, 2, 16, 0))},
    };
    for (const auto& r : rows) {
        QelcGLTBuffer b;
        // Gives the buffer a valid format and memory first; on a fresh buffer the two checks below
        // would pass even if a failed decode cleaned up nothing.
        ASSERT_TRUE(b.createEmpty(2, 2, qelc::QELC_TEXFORMAT_RGBA8888));
        EXPECT_FALSE(decode(b, r.bytes)) << r.name;
        EXPECT_EQ(b.getFormat(), 0) << r.name;
        EXPECT_EQ(b.getBuffer(), nullptr) << r.name;
    }
}

// The handler counts its calls through the user pointer, which must point at an int that lives as
// long as the handler is registered.
void countEndCrcFailure(void* user) {
    ++*static_cast<int*>(user);
}

// A broken CRC in the middle of the image data is only a warning; on the last
// image-data chunk or on IEND the decode fails and the handler hears of it. A
// file merely cut short fails without it.
TEST(ImageDecode, CrcOfTheLastImageChunksFailsAndTellsTheHandler) {
    int failures = 0;
    qelc::QelTextureUtil::setEndCrcFailureHandler(countEndCrcFailure, &failures);
    const PngImage img = pngOf(16, 16, 6);
    struct Row {
        const char* name;
        int brokenChunk;  // index in the chunk list, -1 none
        size_t cutBytes;
        bool ok;
        int handlerCalls;
    };
    // Chunks: IHDR, IDAT x3, IEND.
    const Row rows[] = {
        {"intact", -1, 0, true, 0},           {"middle IDAT broken", 2, 0, true, 0},
        {"first IDAT broken", 1, 0, true, 0}, {"last IDAT broken", 3, 0, false, 1},
        {"IEND broken", 4, 0, false, 1},      {"cut inside the last IDAT", -1, 20, false, 0},
    };
    for (const Row& r : rows) {
        std::vector<vesk::content::PngChunk> chunks = vesk::content::pngChunks(img, 3);
        // The indices in the table hold only for this split, so a different number of chunks ends
        // the test.
        ASSERT_EQ(chunks.size(), 5u);
        if (r.brokenChunk >= 0) chunks[static_cast<size_t>(r.brokenChunk)].breakCrc = true;
        std::vector<uint8_t> bytes = vesk::content::assemblePng(chunks);
        bytes.resize(bytes.size() - r.cutBytes);
        failures = 0;
        QelcGLTBuffer b;
        EXPECT_EQ(decode(b, bytes), r.ok) << r.name;
        EXPECT_EQ(failures, r.handlerCalls) << r.name;
        if (r.ok) {
            // The bottom right pixel comes last in the image data, so it is right only if the
            // chunks after a tolerated CRC error were decoded too.
            EXPECT_EQ(pixel(b, 15, 15),
                      rgba(sample(15, 15, 0), sample(15, 15, 1), sample(15, 15, 2), sample(15, 15, 3)))
                << r.name;
        }
    }
    // The registration is global and points at a local variable, so it has to be removed before
    // the test returns.
    qelc::QelTextureUtil::setEndCrcFailureHandler(nullptr, nullptr);
}

// Writes in the range of the format and reads back in 0 to 255, so the expected value shows how
// each channel is widened.
TEST(ImageDecode, PixelColoursRoundTripInEveryWritableFormat) {
    struct Row {
        int format;
        uint8_t in[4];
        uint32_t out;
    };
    // Narrow channels repeat their high bits: in four bits 8 becomes 8 * 17 = 136, and in five
    // bits 16 becomes 128 + 4 = 132. Formats without alpha read as opaque, and A8 reads as white.
    // Luminance is a truncated weighted sum: full red gives 76 and full green 149.
    const Row rows[] = {
        {qelc::QELC_TEXFORMAT_RGBA8888, {1, 2, 3, 4}, rgba(1, 2, 3, 4)},
        {qelc::QELC_TEXFORMAT_RGBA4444, {1, 2, 15, 8}, rgba(17, 34, 255, 136)},
        {qelc::QELC_TEXFORMAT_RGBA5551, {31, 1, 16, 1}, rgba(255, 8, 132, 255)},
        {qelc::QELC_TEXFORMAT_RGBA5551, {0, 0, 0, 0}, rgba(0, 0, 0, 0)},
        {qelc::QELC_TEXFORMAT_RGB888, {9, 8, 7, 0}, rgba(9, 8, 7, 255)},
        {qelc::QELC_TEXFORMAT_RGB565, {31, 63, 1, 0}, rgba(255, 255, 8, 255)},
        {qelc::QELC_TEXFORMAT_A8, {1, 2, 3, 99}, rgba(255, 255, 255, 99)},
        {qelc::QELC_TEXFORMAT_L8, {100, 100, 100, 0}, rgba(100, 100, 100, 255)},
        {qelc::QELC_TEXFORMAT_L8, {255, 0, 0, 0}, rgba(76, 76, 76, 255)},
        {qelc::QELC_TEXFORMAT_LA88, {0, 255, 0, 7}, rgba(149, 149, 149, 7)},
    };
    for (const Row& r : rows) {
        QelcGLTBuffer b;
        ASSERT_TRUE(b.createEmpty(3, 3, r.format));
        ASSERT_TRUE(b.setPixelColor(2, 1, r.in[0], r.in[1], r.in[2], r.in[3])) << r.format;
        EXPECT_EQ(pixel(b, 2, 1), r.out) << "format " << r.format;
        // The 3 x 3 request is padded to 4 x 4, so x = 4 is the first column that has no memory.
        EXPECT_FALSE(b.setPixelColor(4, 0, 0, 0, 0, 0)) << r.format;
        EXPECT_FALSE(b.setPixelColor(0, -1, 0, 0, 0, 0)) << r.format;
    }
}

TEST(ImageDecode, ToFullColorExpandsPalettesAndRgb) {
    PngImage img = pngOf(3, 2, 3);
    QelcGLTBuffer p;
    ASSERT_TRUE(decode(p, writePng(img)));
    // The palette is folded into the pixels: its bytes drop to 0 and the 4 x 2 texture holds 32
    // bytes. Pixel (2, 1) has index 4 and keeps its colour.
    ASSERT_TRUE(p.toFullColor(true));
    EXPECT_EQ(p.getFormat(), qelc::QELC_TEXFORMAT_RGBA8888);
    EXPECT_EQ(p.getPaletteBytes(), 0);
    EXPECT_EQ(p.getDataSize(), 4 * 2 * 4);
    EXPECT_EQ(pixel(p, 2, 1), rgba(4, 251, 12, 255));

    QelcGLTBuffer rgb;
    ASSERT_TRUE(decode(rgb, writePng(pngOf(3, 2, 2))));
    ASSERT_TRUE(rgb.toFullColor(false));
    // With false the result is in b, g, r, a order, so reading it as RGBA shows red and blue
    // exchanged.
    EXPECT_EQ(pixel(rgb, 1, 1), rgba(sample(1, 1, 2), sample(1, 1, 1), sample(1, 1, 0), 255));

    QelcGLTBuffer la;
    ASSERT_TRUE(la.createEmpty(2, 2, qelc::QELC_TEXFORMAT_LA88));
    EXPECT_FALSE(la.toFullColor(true));
}

TEST(ImageDecode, PowerOfTwoAndTheFormatTable) {
    // Zero gives 1, and a power of two gives itself. Above 1 << 30 the next power would not fit an
    // int, so the answer is 0, which callers can tell from a size.
    const int cases[][2] = {{0, 1}, {1, 1}, {3, 4}, {64, 64}, {65, 128}, {(1 << 30) + 1, 0}, {INT32_MAX, 0}};
    for (const auto& c : cases) EXPECT_EQ(QelcGLTBuffer::powerOf2(c[0]), c[1]) << c[0];
    for (int f = 1; f <= 12; ++f) {
        int glFormat = 0, glType = 0;
        // Null is accepted for outputs that are not wanted. Going from format to GL pair and back
        // gives the same number for 1 to 12, so no two formats may share a pair of GL format and
        // type.
        ASSERT_TRUE(qelc::qelc_glt_texformatToGlparam(f, &glFormat, &glType, nullptr, nullptr, nullptr));
        EXPECT_EQ(qelc::qelc_glt_glparamToTexformat(glFormat, glType), f);
    }
    EXPECT_FALSE(qelc::qelc_glt_texformatToGlparam(13, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(qelc::qelc_glt_glparamToTexformat(GL_RGBA, GL_FLOAT), 0);
}

}  // namespace
