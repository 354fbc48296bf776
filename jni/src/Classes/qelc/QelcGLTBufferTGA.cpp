// TGA decoding of QelcGLTBuffer: colour-mapped, true-colour and grey images,
// plain or run-length encoded. Every read is checked against the size given.
#include <cstring>

#include "qelc/QelcGLTBuffer.h"

namespace qelc {

namespace {

constexpr int kHeaderBytes = 18;

// Cursor over the input. position never passes size, and a refused read or skip leaves it where it
// was.
struct TgaReader {
    const uint8_t* data = nullptr;
    int size = 0;
    int position = 0;

    bool read(uint8_t* out, int n) {
        if (n < 0 || size - position < n) return false;
        std::memcpy(out, data + position, static_cast<size_t>(n));
        position += n;
        return true;
    }
    // Takes 64 bits so that a computed length is compared before it is narrowed. Once it is known
    // to fit in the bytes left, the cast loses nothing.
    bool skip(int64_t n) {
        if (n < 0 || size - position < n) return false;
        position += static_cast<int>(n);
        return true;
    }
};

int le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

}  // namespace

// Settles the format from the header alone, then allocates, then reads the colour map and the
// pixels in file order. A false after allocate does not release the block here; that is left to
// the caller.
bool QelcGLTBuffer::createSubTGA(const uint8_t* bytes, int size) {
    if (size < kHeaderBytes) return false;
    const uint8_t* h = bytes;
    const int idLength = h[0];
    const int mapType = h[1];
    const int type = h[2];
    const int mapLength = le16(h + 5);
    const int mapEntryBits = h[7];
    const int width = le16(h + 12);
    const int height = le16(h + 14);
    const int depth = h[16];
    const int descriptor = h[17];
    if (width == 0 || height == 0) return false;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;

    // Bit 3 of the type marks run-length encoding and the rest names the kind of image: type 10 is
    // base 2 with rle, type 2 the same unpacked. Other bits remain in base and end in the default
    // refusal.
    const int base = type & ~8;
    const bool rle = (type & 8) != 0;
    int format = 0;
    int pixelBytes = 0;
    switch (base) {
        case 1:
            if (mapType == 0 || depth != 8) return false;
            // The map length, not the pixel depth, decides between 4-bit and 8-bit storage: 16
            // entries give P4, 17 give P8.
            if (mapEntryBits == 24)
                format = mapLength <= 16 ? QELC_TEXFORMAT_P4_RGB8 : QELC_TEXFORMAT_P8_RGB8;
            else if (mapEntryBits == 32)
                format = mapLength <= 16 ? QELC_TEXFORMAT_P4_RGBA8 : QELC_TEXFORMAT_P8_RGBA8;
            else
                return false;
            // Size of a pixel in the file. An index takes a whole byte there even when it is
            // stored as a nibble.
            pixelBytes = 1;
            break;
        case 2:
            if (depth == 24)
                format = QELC_TEXFORMAT_RGB888;
            else if (depth == 32)
                format = QELC_TEXFORMAT_RGBA8888;
            else
                return false;
            pixelBytes = depth / 8;
            break;
        case 3:
            if (depth == 8)
                format = QELC_TEXFORMAT_L8;
            else if (depth == 16)
                format = QELC_TEXFORMAT_LA88;
            else
                return false;
            pixelBytes = depth / 8;
            break;
        default:
            return false;
    }
    TgaReader in;
    in.data = bytes;
    in.size = size;
    in.position = kHeaderBytes;
    if (!in.skip(idLength)) return false;
    if (!allocate(width, height, format)) return false;

    // A colour map is read only for colour-mapped images; the other types
    // merely skip one they carry.
    if (mapType != 0) {
        // Rounded up to whole bytes, so a 15-bit entry counts as 2. For colour-mapped images it is
        // 3 or 4 by the check above, which keeps the read within e.
        const int entryBytes = (mapEntryBits + 7) / 8;
        if (base == 1) {
            const int copy = mapLength < m_paletteEntries ? mapLength : m_paletteEntries;
            for (int i = 0; i < copy; ++i) {
                uint8_t e[4] = {0, 0, 0, 255};
                if (!in.read(e, entryBytes)) return false;
                uint8_t* p = m_data + i * entryBytes;
                // The file stores blue first, the palette red first.
                p[0] = e[2];
                p[1] = e[1];
                p[2] = e[0];
                if (entryBytes == 4) p[3] = e[3];
            }
            // Entries the palette has no room for must still be stepped over, or the pixel data
            // would be read from the wrong place.
            if (!in.skip(int64_t{mapLength - copy} * entryBytes)) return false;
        } else if (!in.skip(int64_t{mapLength} * entryBytes)) {
            return false;
        }
    }

    const bool rightToLeft = (descriptor & 0x10) != 0;
    const bool topDown = (descriptor & 0x20) != 0;
    const int64_t total = int64_t{width} * height;
    uint8_t* pixels = m_data + m_paletteBytes;
    uint8_t value[4] = {};
    int64_t placed = 0;
    int runLeft = 0;
    bool repeat = false;
    // placed counts pixels in file order, and the position is derived from it. A run may therefore
    // cross a row end, and one reaching past the last pixel is cut off there.
    while (placed < total) {
        if (rle && runLeft == 0) {
            uint8_t header = 0;
            if (!in.read(&header, 1)) return false;
            // The low seven bits hold the count less one: 0x83 repeats one value 4 times, 0x03
            // announces 4 separate values.
            runLeft = (header & 0x7F) + 1;
            repeat = (header & 0x80) != 0;
            // value is declared outside the loop, so the one read here serves every pixel of the
            // run.
            if (repeat && !in.read(value, pixelBytes)) return false;
        }
        if (!rle || !repeat) {
            if (!in.read(value, pixelBytes)) return false;
        }
        if (rle) --runLeft;

        const int row = static_cast<int>(placed / width);
        const int col = static_cast<int>(placed % width);
        // Without the top-down bit the first row in the file is the bottom one: at height 4, row 0
        // goes to y = 3.
        const int y = topDown ? row : height - 1 - row;
        const int x = rightToLeft ? width - 1 - col : col;
        const int64_t n = int64_t{y} * m_textureWidth + x;
        switch (format) {
            case QELC_TEXFORMAT_P8_RGB8:
            case QELC_TEXFORMAT_P8_RGBA8:
                // An index beyond the colour map becomes 0. For the P4 formats the same test keeps
                // the index below 16, so it cannot spill into the neighbouring nibble.
                pixels[n] = value[0] < mapLength ? value[0] : 0;
                break;
            case QELC_TEXFORMAT_P4_RGB8:
            case QELC_TEXFORMAT_P4_RGBA8: {
                const uint8_t index = value[0] < mapLength ? value[0] : 0;
                pixels[n / 2] |= (n & 1) ? index : static_cast<uint8_t>(index << 4);
                break;
            }
            case QELC_TEXFORMAT_RGB888:
                pixels[n * 3] = value[2];
                pixels[n * 3 + 1] = value[1];
                pixels[n * 3 + 2] = value[0];
                break;
            case QELC_TEXFORMAT_RGBA8888:
                pixels[n * 4] = value[2];
                pixels[n * 4 + 1] = value[1];
                pixels[n * 4 + 2] = value[0];
                pixels[n * 4 + 3] = value[3];
                break;
            case QELC_TEXFORMAT_L8:
                pixels[n] = calcLuminance(value[0], value[0], value[0]);
                break;
            default:  // LA88
                pixels[n * 2] = calcLuminance(value[0], value[0], value[0]);
                pixels[n * 2 + 1] = value[1];
                break;
        }
        ++placed;
    }
    return true;
}

}  // namespace qelc
