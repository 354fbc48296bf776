/*
 * Builds PNG, TGA, texture bank and UV bank files in memory as byte vectors. PNG output has two
 * routes that share pngRowBytes for the row layout: writePng hands the rows to libpng, while
 * pngChunks makes a chunk list that a caller can alter before assemblePng frames it and adds the
 * checksums. The TGA builder writes its header numbers low byte first; the PNG chunk code and both
 * banks go through big-endian helpers. No state is kept between calls.
 */
#include "tools/content/formats/image_writers.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace vesk {
namespace content {

namespace {

// Big-endian, and only the low 16 bits survive: a negative int cast to unsigned keeps its two's
// complement form, so -1 becomes FF FF.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFFu);
}

// Overwrites four bytes in place and never grows the vector, so at + 4 must already lie within
// out.
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v >> 24);
    out[at + 1] = static_cast<uint8_t>(v >> 16);
    out[at + 2] = static_cast<uint8_t>(v >> 8);
    out[at + 3] = static_cast<uint8_t>(v);
}

// Samples per pixel. Palette images (3) and grey (0) share the default, since both store one
// sample per pixel.
int channels(int colorType) {
    switch (colorType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// libpng's write callback. The io pointer is the vector that writePng registers with
// png_set_write_fn, and output arrives in many small pieces, so each one is appended.
void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Must be given even though it does nothing: with a null flush function libpng falls back to its
// own, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

}  // namespace

// Rounds up to whole bytes, so each row starts on a byte boundary: 3 palette pixels at 1 bit give
// (3 + 7) / 8 = 1 byte, 5 RGB pixels at 8 bits give (120 + 7) / 8 = 15.
size_t pngRowBytes(const PngImage& image) {
    return (static_cast<size_t>(image.width) * channels(image.colorType) * image.bitDepth + 7) / 8;
}

bool writePng(const PngImage& image, std::vector<uint8_t>& out) {
    out.clear();
    const size_t rowBytes = pngRowBytes(image);
    // Rejects sizes below 1 and row data too short for the height, so the row pointers built below
    // stay inside image.rows.
    if (image.width <= 0 || image.height <= 0 || image.rows.size() < rowBytes * image.height) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.rows.data() + rowBytes * static_cast<size_t>(y));
    // With no error handlers given, libpng reports errors by jumping back to this setjmp. The null
    // test comes first so that a failed info allocation takes the same cleanup path. Clearing out
    // drops whatever was written before the error.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte(image.palette.size() / 3);
    for (size_t i = 0; i < plte.size(); ++i) {
        plte[i].red = image.palette[i * 3];
        plte[i].green = image.palette[i * 3 + 1];
        plte[i].blue = image.palette[i * 3 + 2];
    }
    // libpng wants the palette set before the transparency and both before the write, as the
    // chunks go into the file in that order.
    if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    if (!image.alphas.empty())
        png_set_tRNS(png, info, image.alphas.data(), static_cast<int>(image.alphas.size()), nullptr);
    // png_write_png takes its pixels from the rows attached here, and for an interlaced image
    // picks the Adam7 passes out of these same full rows.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<PngChunk> pngChunks(const PngImage& image, int idatChunks) {
    std::vector<PngChunk> chunks;
    PngChunk ihdr;
    ihdr.type = "IHDR";
    put32(ihdr.data, static_cast<uint32_t>(image.width));
    put32(ihdr.data, static_cast<uint32_t>(image.height));
    ihdr.data.push_back(static_cast<uint8_t>(image.bitDepth));
    ihdr.data.push_back(static_cast<uint8_t>(image.colorType));
    // Compression method, filter method and interlace method. The last stays 0 whatever
    // image.interlaced says, because the rows below are laid out in a single pass.
    ihdr.data.push_back(0);
    ihdr.data.push_back(0);
    ihdr.data.push_back(0);
    chunks.push_back(ihdr);
    if (!image.palette.empty()) chunks.push_back({"PLTE", image.palette, false});
    if (!image.alphas.empty()) chunks.push_back({"tRNS", image.alphas, false});

    const size_t rowBytes = pngRowBytes(image);
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height; ++y) {
        // Each PNG row starts with its filter type; 0 means the bytes follow unchanged.
        raw.push_back(0);
        const size_t at = rowBytes * static_cast<size_t>(y);
        // Rows missing from image.rows are filled with zeros, so a short image still gives data of
        // the full size, unlike in writePng.
        for (size_t i = 0; i < rowBytes; ++i)
            raw.push_back(at + i < image.rows.size() ? image.rows[at + i] : 0);
    }
    // compressBound is the worst case for this input. compress2 replaces packedSize with the real
    // length, hence the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    if (idatChunks < 1) idatChunks = 1;
    // Rounded up so that the parts cover the whole stream: 10 bytes in 4 chunks give parts of 3,
    // 3, 3 and 1. With 5 bytes in 4 chunks the parts are 2, 2, 1 and 0; the min calls keep the
    // last one empty instead of out of range.
    const size_t part = (packed.size() + idatChunks - 1) / idatChunks;
    for (int i = 0; i < idatChunks; ++i) {
        const size_t from = std::min(packed.size(), part * i);
        const size_t to = std::min(packed.size(), from + part);
        chunks.push_back({"IDAT", std::vector<uint8_t>(packed.begin() + from, packed.begin() + to), false});
    }
    chunks.push_back({"IEND", {}, false});
    return chunks;
}

// Frames the chunks in the order given, checking neither their types nor their order.
std::vector<uint8_t> assemblePng(const std::vector<PngChunk>& chunks) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const PngChunk& c : chunks) {
        put32(out, static_cast<uint32_t>(c.data.size()));
        // The CRC covers type and data but not the length, so its start is noted after the length
        // is written.
        const size_t typeAt = out.size();
        out.insert(out.end(), c.type.begin(), c.type.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
        // XOR with a non-zero constant always changes the value, so the stored CRC is sure to
        // mismatch.
        if (c.breakCrc) crc ^= 0x5A5A5A5Au;
        put32(out, static_cast<uint32_t>(crc));
    }
    return out;
}

std::vector<uint8_t> buildTga(const TgaImage& image) {
    // Bytes not set below stay 0: the first colour map index and the image origin. The id length
    // has one byte, so an id may hold at most 255 characters.
    std::vector<uint8_t> out(18, 0);
    out[0] = static_cast<uint8_t>(image.id.size());
    out[1] = static_cast<uint8_t>(image.mapType);
    out[2] = static_cast<uint8_t>(image.type);
    out[5] = static_cast<uint8_t>(image.mapLength);
    out[6] = static_cast<uint8_t>(image.mapLength >> 8);
    out[7] = static_cast<uint8_t>(image.mapEntryBits);
    out[12] = static_cast<uint8_t>(image.width);
    out[13] = static_cast<uint8_t>(image.width >> 8);
    out[14] = static_cast<uint8_t>(image.height);
    out[15] = static_cast<uint8_t>(image.height >> 8);
    out[16] = static_cast<uint8_t>(image.depth);
    out[17] = static_cast<uint8_t>(image.descriptor);
    out.insert(out.end(), image.id.begin(), image.id.end());
    out.insert(out.end(), image.colorMap.begin(), image.colorMap.end());
    // Whole bytes per pixel: depth 15 gives 2, depth 24 gives 3.
    const size_t bpp = static_cast<size_t>((image.depth + 7) / 8);
    // Bit 3 of the type marks the run-length types 9 to 11; the others store their pixels as
    // given.
    if (!(image.type & 8) || bpp == 0) {
        out.insert(out.end(), image.pixels.begin(), image.pixels.end());
        return out;
    }
    const size_t count = image.pixels.size() / bpp;
    auto at = [&](size_t i) { return image.pixels.data() + i * bpp; };
    auto same = [&](size_t a, size_t b) { return std::memcmp(at(a), at(b), bpp) == 0; };
    size_t i = 0;
    // Each turn emits one packet. A packet header has seven bits for the count minus one, which is
    // why both loops stop at 128.
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            // The high bit marks a run, followed by one copy of the pixel: three equal pixels give
            // 0x82.
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), at(i), at(i) + bpp);
            i += run;
            continue;
        }
        // Pixel i differs from its successor or is the last one, so it is literal. The packet
        // grows until the next pixel would start a pair: A B C C gives 0x01 A B, then 0x81 C.
        size_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        out.insert(out.end(), at(i), at(i) + raw * bpp);
        i += raw;
    }
    return out;
}

std::vector<uint8_t> buildTextureBank(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> out(4, 0);
    put16(out, static_cast<unsigned>(entries.size()));
    // The offsets count from the start of the bank, past the 6 header bytes and the table. Two
    // entries of 10 and 5 bytes give 18, 28 and the closing 33, so an entry's size is the next
    // offset minus its own.
    uint32_t offset = static_cast<uint32_t>(6 + 4 * (entries.size() + 1));
    for (const std::vector<uint8_t>& e : entries) {
        put32(out, offset);
        offset += static_cast<uint32_t>(e.size());
    }
    put32(out, offset);
    for (const std::vector<uint8_t>& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

std::vector<uint8_t> buildUvBank(const std::vector<UvListDesc>& lists) {
    std::vector<uint8_t> out(4, 0);
    put16(out, static_cast<unsigned>(lists.size()));
    const size_t table = out.size();
    // Reserves the table as zeros; each slot is filled once the position of its list is known.
    // There is no closing offset, as each list carries its own rectangle count. With two lists,
    // the first holding one rectangle, the offsets are 14 and 26.
    out.resize(table + 4 * lists.size(), 0);
    for (size_t i = 0; i < lists.size(); ++i) {
        set32(out, table + 4 * i, static_cast<uint32_t>(out.size()));
        put16(out, static_cast<unsigned>(lists[i].texture));
        put16(out, static_cast<unsigned>(lists[i].rects.size()));
        for (const std::array<int, 4>& r : lists[i].rects)
            for (int v : r) put16(out, static_cast<unsigned>(v));
    }
    return out;
}

}  // namespace content
}  // namespace vesk
