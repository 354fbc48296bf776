// Images (PNG, TGA), texture banks and UV banks: their dumps through the
// library's own readers, and `texture-bank OUT IMAGE...`.
#include <zlib.h>

#include <cstdio>
#include <string>

#include "engine/framework/QelRomRead.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcGLTBuffer.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"
#include "tools/content/PackWriter.h"
#include "tools/content/formats/image_writers.h"

namespace vesk {
namespace content {
namespace {

// Indexed directly by the image's getFormat(), so the order has to follow the numbers of that
// format and every one of them needs a name.
const char* const kFormatNames[13] = {"none",   "RGBA8888", "RGBA4444", "RGBA5551", "RGB888",
                                      "RGB565", "P8_RGB8",  "P8_RGBA8", "P4_RGB8",  "P4_RGBA8",
                                      "A8",     "L8",       "LA88"};

// compare cuts the range at the end of the string, so a string shorter than the prefix just
// compares unequal.
bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isPngSignature(const std::vector<unsigned char>& b) {
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::equal(kSig, kSig + 8, b.begin());
}

// A TGA header whose type, depth and sizes the decoder could take.
bool plausibleTga(const std::vector<unsigned char>& b) {
    // TGA has no signature at its start, so this weighs the fields of its 18-byte header instead.
    // Types 1 to 3 are the uncompressed kinds and 9 to 11 their run-length forms; width and height
    // need only be non-zero, which makes their byte order irrelevant.
    if (b.size() < 18) return false;
    const int type = b[2];
    const int depth = b[16];
    const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool sizeOk = (b[12] | b[13]) != 0 && (b[14] | b[15]) != 0;
    return typeOk && sizeOk && (depth == 8 || depth == 16 || depth == 24 || depth == 32) && b[1] <= 1;
}

// Reads four bytes without a bounds test; callers first make sure that at + 3 is inside the data.
uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

int detectImage(const DumpInput& in) {
    // The PNG signature settles it whatever the name. A TGA header is weaker evidence and scores 3
    // only with a fitting name such as "img01.bin", else 1, the same as a fitting name without a
    // recognised header.
    if (isPngSignature(in.bytes)) return 3;
    const bool named = hasExtension(in.name, ".png") || hasExtension(in.name, ".tga") ||
                       (startsWith(in.name, "img") && hasExtension(in.name, ".bin"));
    if (plausibleTga(in.bytes)) return named ? 3 : 1;
    return named ? 1 : 0;
}

bool dumpImage(const DumpInput& in, JsonWriter& out, std::string& reason) {
    qelc::QelcGLTBuffer image;
    // isPNG gets a pointer and no length, hence the size test before it. The answer picks both the
    // reason for a refusal and the kind in the dump.
    const bool png = in.bytes.size() >= 4 && qelc::QelcGLTBuffer::isPNG(in.bytes.data());
    if (in.bytes.empty() || in.bytes.size() > 0x7FFFFFFF ||
        !image.createFromMemory(in.bytes.data(), static_cast<int>(in.bytes.size()))) {
        reason =
            png ? "PNG refused by the decoder (damaged, truncated, 16-bit, plain grey or too large)"
                : "not an image the decoder takes (a TGA of an unknown type or depth, damaged or truncated)";
        return false;
    }
    // Hashes the decoded buffer and not the file, so two files that decode to the same buffer
    // agree even when they are compressed differently.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), image.getBuffer(), static_cast<uInt>(image.getDataSize()));
    out.beginObject();
    out.field("kind", png ? "png" : "tga");
    out.field("width", image.getImageWidth());
    out.field("height", image.getImageHeight());
    out.field("textureWidth", image.getTextureWidth());
    out.field("textureHeight", image.getTextureHeight());
    out.field("format", kFormatNames[image.getFormat()]);
    out.field("paletteBytes", image.getPaletteBytes());
    out.field("dataSize", image.getDataSize());
    out.field("crc32", static_cast<uint64_t>(crc));
    out.endObject();
    return true;
}

// Wraps the input without copying it: the view points into in.bytes, which must stay alive and
// unchanged in size while the view is in use. The cast drops const only because bytearray holds a
// plain pointer.
bytearray viewOf(const DumpInput& in) {
    bytearray b;
    b.data = const_cast<unsigned char*>(in.bytes.data());
    b.size = static_cast<int>(in.bytes.size());
    return b;
}

// A texture bank's table: N + 1 offsets, the first right after the table, in
// order, the last at the end of the file.
bool textureBankTable(const std::vector<unsigned char>& b, int& n, std::string& reason) {
    // Ten bytes are four leading ones, the 16-bit count and the closing offset, which even a bank
    // of no entries has.
    if (b.size() < 10) {
        reason = "shorter than a texture bank header";
        return false;
    }
    n = (b[4] << 8) | b[5];
    // For three entries the table holds four offsets and ends at 6 + 4 * 4 = 22, the lowest value
    // an offset may have.
    const size_t table = 6 + 4 * (static_cast<size_t>(n) + 1);
    if (table > b.size()) {
        reason = "its table of " + std::to_string(n) + " entries runs past its end";
        return false;
    }
    for (int i = 0; i <= n; ++i) {
        const uint32_t at = be32(b, 6 + 4 * static_cast<size_t>(i));
        // Byte 2 + 4 * i is where the previous offset lies, which is why it is read only from i =
        // 1 on. Equal neighbours pass and stand for an empty entry.
        if (at > b.size() || at < table || (i > 0 && at < be32(b, 2 + 4 * static_cast<size_t>(i)))) {
            reason = "offset " + std::to_string(i) + " lies outside the entries or goes backwards";
            return false;
        }
    }
    return true;
}

int detectTextureBank(const DumpInput& in) {
    int n = 0;
    std::string reason;
    // The table check runs first, and only its success makes the read at byte 6 valid. Detection
    // is stricter than the dump here: the first entry must follow the table without a gap.
    const bool table = textureBankTable(in.bytes, n, reason) && be32(in.bytes, 6) == 6 + 4 * (n + 1u);
    const bool named = in.name == "img.dat";
    if (table && n > 0) {
        const size_t first = be32(in.bytes, 6);
        // Takes at most 18 bytes of the first entry, enough for a TGA header and more than the 8
        // of a PNG signature. The minimum keeps the range inside the file when the entry is
        // shorter.
        std::vector<unsigned char> head(in.bytes.begin() + first,
                                        in.bytes.begin() + std::min(in.bytes.size(), first + 18));
        // A table that fits is not enough, since other data can look like one; the first entry
        // must also start like an image. That scores 4 with the bank's name and 2 without.
        if (isPngSignature(head) || plausibleTga(head)) return named ? 4 : 2;
    }
    return named ? 2 : 0;
}

bool dumpTextureBank(const DumpInput& in, JsonWriter& out, std::string& reason) {
    int n = 0;
    if (!textureBankTable(in.bytes, n, reason)) return false;
    // One slot per entry, created before loading because the loader fills an array that the caller
    // owns. A slot that does not come out enabled is still listed below, with its offset and size
    // but no image fields.
    std::vector<QelTexture> slots(static_cast<size_t>(n));
    QelTexture::LoadListData(slots.data(), 0, viewOf(in), 0, -1, n);
    out.beginObject();
    out.field("count", n);
    out.key("entries");
    out.beginArray();
    for (int i = 0; i < n; ++i) {
        const QelTexture& t = slots[static_cast<size_t>(i)];
        const uint32_t from = be32(in.bytes, 6 + 4 * static_cast<size_t>(i));
        out.beginObject();
        out.field("offset", static_cast<uint64_t>(from));
        // Byte 10 + 4 * i holds the next entry's offset, and for the last entry the closing one.
        // The table check has shown that offsets do not go backwards, so the difference cannot
        // wrap.
        out.field("size", static_cast<uint64_t>(be32(in.bytes, 10 + 4 * static_cast<size_t>(i)) - from));
        out.field("loaded", t.IsEnable());
        if (t.IsEnable()) {
            const qelc::QelcGLTBuffer& b = t.GetTexture()->getBuffer();
            out.field("width", b.getImageWidth());
            out.field("height", b.getImageHeight());
            out.field("format", kFormatNames[b.getFormat()]);
        }
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return true;
}

// Every list offset inside the file, every list whole.
bool uvBankTable(const std::vector<unsigned char>& b, int& n, std::string& reason) {
    // Unlike a texture bank, this table has no closing offset, so a bank of no lists is complete
    // with 6 bytes.
    if (b.size() < 6) {
        reason = "shorter than a UV bank header";
        return false;
    }
    n = (b[4] << 8) | b[5];
    if (6 + 4 * static_cast<size_t>(n) > b.size()) {
        reason = "its table of " + std::to_string(n) + " lists runs past its end";
        return false;
    }
    for (int i = 0; i < n; ++i) {
        // Held in 64 bits so that the sums below cannot wrap: an offset of 0xFFFFFFFF plus 4 would
        // be 3 in 32 bits and pass. The first test also covers the count read by the second. A
        // list of three rectangles takes 4 + 8 * 3 = 28 bytes.
        const uint64_t at = be32(b, 6 + 4 * static_cast<size_t>(i));
        if (at + 4 > b.size() ||
            at + 4 + 8 * uint64_t{static_cast<uint32_t>((b[at + 2] << 8) | b[at + 3])} > b.size()) {
            reason = "list " + std::to_string(i) + " runs past the end";
            return false;
        }
    }
    return true;
}

int detectUvBank(const DumpInput& in) {
    int n = 0;
    std::string reason;
    const bool named = in.name == "uvdata.dat" || in.name == "uv.dat";
    // The first list must start right behind the table, at byte 14 for two lists. Without a
    // fitting name this scores only 2, less than the 3 an unnamed effect bank gets from its own
    // detection, as the two share a table layout.
    const bool table = uvBankTable(in.bytes, n, reason) && n > 0 && be32(in.bytes, 6) == 6 + 4u * n;
    if (table) return named ? 4 : 2;
    return named ? 2 : 0;
}

bool dumpUvBank(const DumpInput& in, JsonWriter& out, std::string& reason) {
    int n = 0;
    // The check both supplies the count that sizes the array and vouches for the offsets before
    // the library reads the lists.
    if (!uvBankTable(in.bytes, n, reason)) return false;
    std::vector<UVList> lists(static_cast<size_t>(n));
    UVList::LoadListData(lists.data(), 0, n, viewOf(in), nullptr, 0, 0);
    out.beginObject();
    out.field("count", n);
    out.key("lists");
    out.beginArray();
    for (const UVList& l : lists) {
        out.beginObject();
        out.field("texture", l.GetTextureIndex());
        out.key("rects");
        out.beginArray();
        // Each rectangle becomes a bare array in the order x, y, width, height, and its position
        // is its index in the list.
        for (int j = 0; j < l.GetCount(); ++j) {
            const UVData* r = l.GetUVData(j);
            out.beginArray();
            out.value(r->x);
            out.value(r->y);
            out.value(r->w);
            out.value(r->h);
            out.endArray();
        }
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return true;
}

int runTextureBank(int argc, char** argv) {
    // OUT alone is enough and gives a bank without entries.
    if (argc < 2) {
        std::fprintf(stderr, "usage: vesk-content texture-bank OUT IMAGE...\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> entries;
    // Every image is read before anything is written, so one unreadable file ends the command with
    // 1 and leaves an existing OUT as it was. The bytes are taken as they are, with no test here
    // that they form an image.
    for (int i = 2; i < argc; ++i) {
        std::vector<unsigned char> bytes;
        if (!readWholeFile(argv[i], bytes)) {
            std::fprintf(stderr, "vesk-content texture-bank: cannot read %s\n", argv[i]);
            return 1;
        }
        entries.emplace_back(bytes.begin(), bytes.end());
    }
    const std::vector<uint8_t> bank = buildTextureBank(entries);
    return writeOutputFile(argv[1], bank.data(), bank.size());
}

ContentFormat makeImageFormat() {
    ContentFormat f;
    f.name = "image";
    f.summary = "PNG or TGA image (.png, .tga, img*.bin): size, pixel format, pixel hash";
    f.detect = detectImage;
    f.dump = dumpImage;
    return f;
}

ContentFormat makeTextureBankFormat() {
    ContentFormat f;
    f.name = "texture-bank";
    f.summary = "texture bank (img.dat): one PNG or TGA image per entry";
    f.detect = detectTextureBank;
    f.dump = dumpTextureBank;
    f.commands.push_back(
        {"texture-bank", "texture-bank OUT IMAGE...    the images as one texture bank", runTextureBank});
    return f;
}

ContentFormat makeUvBankFormat() {
    ContentFormat f;
    f.name = "uv-bank";
    f.summary = "UV bank (uvdata.dat, uv.dat): lists of rectangles on textures";
    f.detect = detectUvBank;
    f.dump = dumpUvBank;
    return f;
}

// Each initializer registers its format during static initialization. Within this file they run
// from top to bottom, but their order against formats registered in other files is not fixed, so
// nothing should depend on it.
const bool kImage = registerFormat(makeImageFormat());
const bool kTextureBank = registerFormat(makeTextureBankFormat());
const bool kUvBank = registerFormat(makeUvBankFormat());

}  // namespace
}  // namespace content
}  // namespace vesk
