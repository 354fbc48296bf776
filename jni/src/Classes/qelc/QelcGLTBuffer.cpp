/*
 * Keeps one texture image in main memory as a single block, palette first and pixels after it,
 * with both sides rounded up to powers of two. A table of formats supplies the bit sizes from
 * which setLayout derives every size field, and pixelOffset turns those fields into byte positions
 * for the pixel accessors. The fields and the block must therefore change together: destroyBuffer
 * clears both, and code that replaces the block sets the layout again afterwards. GL constants are
 * used here, but no GL function is called.
 */
#include "qelc/QelcGLTBuffer.h"

#include <GLES/gl.h>

#include <cassert>
#include <climits>
#include <cstring>
#include <utility>

#include "qelc/QelcHeap.h"

namespace qelc {

namespace {

// For palette formats bitsPerPixel is the size of an index, not of a colour, and glType is 0.
struct FormatRow {
    int glFormat;
    int glType;
    int bitsPerPixel;
    int paletteEntries;
    int paletteEntryBits;
};

// Indexed by texture format number, so the order of the rows matters; row 0 stands for no format
// and is refused by validFormat.
const FormatRow kFormats[13] = {
    {0, 0, 0, 0, 0},
    {GL_RGBA, GL_UNSIGNED_BYTE, 32, 0, 0},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, 0, 0},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, 0, 0},
    {GL_RGB, GL_UNSIGNED_BYTE, 24, 0, 0},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, 0, 0},
    {GL_PALETTE8_RGB8_OES, 0, 8, 256, 24},
    {GL_PALETTE8_RGBA8_OES, 0, 8, 256, 32},
    {GL_PALETTE4_RGB8_OES, 0, 4, 16, 24},
    {GL_PALETTE4_RGBA8_OES, 0, 4, 16, 32},
    {GL_ALPHA, GL_UNSIGNED_BYTE, 8, 0, 0},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, 0, 0},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, 0, 0},
};

bool validFormat(int format) {
    return format >= 1 && format <= 12;
}

// Builds the value from single bytes, low byte first, so neither alignment nor the processor's
// byte order matters.
uint16_t word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void putWord(uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Repeats the top bits in the low ones so that the range ends stay exact: 31 gives 248 | 7 = 255,
// 0 gives 0, and 16 gives 128 | 4 = 132.
uint8_t widen5(unsigned v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// As widen5 with two spare bits: 63 gives 252 | 3 = 255.
uint8_t widen6(unsigned v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace

// Any output pointer may be null; an invalid format returns false and writes nothing.
bool qelc_glt_texformatToGlparam(int format, int* glFormat, int* glType, int* bitsPerPixel,
                                 int* paletteEntryBits, int* paletteEntries) {
    if (!validFormat(format)) return false;
    const FormatRow& row = kFormats[format];
    if (glFormat) *glFormat = row.glFormat;
    if (glType) *glType = row.glType;
    if (bitsPerPixel) *bitsPerPixel = row.bitsPerPixel;
    if (paletteEntryBits) *paletteEntryBits = row.paletteEntryBits;
    if (paletteEntries) *paletteEntries = row.paletteEntries;
    return true;
}

int qelc_glt_glparamToTexformat(int glFormat, int glType) {
    for (int f = 1; f <= 12; ++f) {
        const FormatRow& row = kFormats[f];
        if (row.glFormat != glFormat) continue;
        // A palette format is known by glFormat alone, so glType is ignored for it.
        if (row.paletteEntries > 0 || row.glType == glType) return f;
    }
    return QELC_TEXFORMAT_NONE;
}

QelcGLTBuffer::~QelcGLTBuffer() {
    destroyBuffer();
}

// Reads four bytes, so a non-null pointer must have that many behind it; createFromMemory checks
// the size first.
bool QelcGLTBuffer::isPNG(const void* bytes) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    return b != nullptr && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
}

int QelcGLTBuffer::powerOf2(int n) {
    // Above 2^30 the next doubling would overflow int; 0 tells setLayout to refuse. Otherwise 100
    // gives 128, 128 stays 128, and anything up to 1 gives 1.
    if (n > (1 << 30)) return 0;
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

// The weights add up to 10000, so white stays 255; pure red gives 762195 / 10000 = 76.
uint8_t QelcGLTBuffer::calcLuminance(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((r * 2989 + g * 5866 + b * 1145) / 10000);
}

// Computes the description only and allocates nothing. All checks come before the first
// assignment, so false leaves the fields as they were. A 100 x 60 image with 4-bit indices and
// RGB8 entries becomes 128 x 64: 48 palette bytes + 4096 pixel bytes = 4144.
bool QelcGLTBuffer::setLayout(int width, int height, int format) {
    if (!validFormat(format) || width <= 0 || height <= 0) return false;
    const int tw = powerOf2(width);
    const int th = powerOf2(height);
    if (tw == 0 || th == 0 || tw > kMaxTextureSide || th > kMaxTextureSide) return false;
    const FormatRow& row = kFormats[format];
    const int64_t palette = int64_t{row.paletteEntries} * row.paletteEntryBits / 8;
    // Rounded up: a 4-bit texture one pixel wide still needs its last half byte.
    const int64_t pixels = (int64_t{tw} * th * row.bitsPerPixel + 7) / 8;
    // The sums are made in 64 bits so that this test sees the true size before it is narrowed to
    // int.
    if (palette + pixels > INT_MAX) return false;
    m_imageWidth = width;
    m_imageHeight = height;
    m_textureWidth = tw;
    m_textureHeight = th;
    m_format = format;
    m_bitsPerPixel = row.bitsPerPixel;
    m_paletteEntries = row.paletteEntries;
    m_paletteEntryBits = row.paletteEntryBits;
    m_paletteBytes = static_cast<int>(palette);
    m_dataSize = static_cast<int>(palette + pixels);
    return true;
}

// Leaves m_data alone: the block is neither resized nor converted, so it has to be large enough
// for the new layout before pixels are accessed.
bool QelcGLTBuffer::updateFormatInfo(int width, int height, int format) {
    return setLayout(width, height, format);
}

bool QelcGLTBuffer::allocate(int width, int height, int format) {
    // Taken before setLayout overwrites m_dataSize; -1 matches no size, so a missing block is
    // never reused.
    const int oldSize = m_data != nullptr ? m_dataSize : -1;
    if (!setLayout(width, height, format)) {
        // A refused layout also drops the old image.
        destroyBuffer();
        return false;
    }
    // Only the byte count has to match: 64 x 64 in RGBA4444 and in LA88 both take 8192 bytes, so
    // the block is kept and zeroed.
    if (m_data != nullptr && oldSize == m_dataSize) {
        std::memset(m_data, 0, static_cast<size_t>(m_dataSize));
        return true;
    }
    // destroyBuffer clears every size field, hence the saved size here and the second setLayout
    // once the new block exists.
    const int size = m_dataSize;
    destroyBuffer();
    m_data = static_cast<uint8_t*>(qelc_malloc(static_cast<size_t>(size), "glt"));
    if (m_data == nullptr) {
        destroyBuffer();
        return false;
    }
    setLayout(width, height, format);
    return true;
}

bool QelcGLTBuffer::createEmpty(int width, int height, int format) {
    return allocate(width, height, format);
}

bool QelcGLTBuffer::createFromMemory(const void* bytes, int size) {
    // The old block goes first, so bytes must not point into this buffer.
    destroyBuffer();
    if (bytes == nullptr || size <= 0) return false;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    // Whatever lacks the PNG signature is tried as TGA.
    const bool ok = (size >= 4 && isPNG(b)) ? createSubPNG(b, size) : createSubTGA(b, size);
    if (!ok) {
        destroyBuffer();
        return false;
    }
    const int format = m_format;
    // Takes the bit and palette sizes from the table again, so they agree with m_format whatever
    // the decoder left in them. For 256 entries of 32 bits, m_paletteBytes becomes 1024.
    qelc_glt_texformatToGlparam(format, nullptr, nullptr, &m_bitsPerPixel, &m_paletteEntryBits,
                                &m_paletteEntries);
    m_paletteBytes = m_paletteEntries * m_paletteEntryBits / 8;
    return true;
}

// Exchanges ownership of the blocks without copying pixels. A new member has to be added here and
// in destroyBuffer, or block and description would part.
void QelcGLTBuffer::swap(QelcGLTBuffer& other) noexcept {
    std::swap(m_imageWidth, other.m_imageWidth);
    std::swap(m_imageHeight, other.m_imageHeight);
    std::swap(m_textureWidth, other.m_textureWidth);
    std::swap(m_textureHeight, other.m_textureHeight);
    std::swap(m_format, other.m_format);
    std::swap(m_data, other.m_data);
    std::swap(m_dataSize, other.m_dataSize);
    std::swap(m_bitsPerPixel, other.m_bitsPerPixel);
    std::swap(m_paletteBytes, other.m_paletteBytes);
    std::swap(m_paletteEntries, other.m_paletteEntries);
    std::swap(m_paletteEntryBits, other.m_paletteEntryBits);
}

void QelcGLTBuffer::destroy() {
    destroyBuffer();
}

void QelcGLTBuffer::destroyBuffer() {
    qelc_free(m_data);
    m_data = nullptr;
    m_dataSize = 0;
    m_format = QELC_TEXFORMAT_NONE;
    m_imageWidth = 0;
    m_imageHeight = 0;
    m_textureWidth = 0;
    m_textureHeight = 0;
    m_bitsPerPixel = 0;
    m_paletteBytes = 0;
    m_paletteEntries = 0;
    m_paletteEntryBits = 0;
}

// Bounds are those of the rounded texture, so the padding beyond the image can be reached too.
// With 4-bit indices two pixels share an offset: x = 4 and x = 5 in row 0 both give m_paletteBytes
// + 2.
int64_t QelcGLTBuffer::pixelOffset(int x, int y) const {
    if (m_data == nullptr || x < 0 || y < 0 || x >= m_textureWidth || y >= m_textureHeight) return -1;
    const int64_t index = int64_t{y} * m_textureWidth + x;
    return m_paletteBytes + index * m_bitsPerPixel / 8;
}

// The pointer is good until the block is replaced or freed. In 4-bit formats the byte also holds a
// neighbouring pixel.
uint8_t* QelcGLTBuffer::getPixelBuffer(int x, int y) const {
    const int64_t off = pixelOffset(x, y);
    return off < 0 ? nullptr : m_data + off;
}

bool QelcGLTBuffer::getPaletteColor(int index, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const {
    // Formats without a palette have 0 entries, so any index fails here.
    if (m_data == nullptr || index < 0 || index >= m_paletteEntries) return false;
    const int e = m_paletteEntryBits / 8;
    const uint8_t* p = m_data + index * e;
    if (r) *r = p[0];
    if (g) *g = p[1];
    if (b) *b = p[2];
    // Three-byte entries carry no alpha and read as opaque.
    if (a) *a = e == 4 ? p[3] : 255;
    return true;
}

bool QelcGLTBuffer::setPaletteColor(int index, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (m_data == nullptr || index < 0 || index >= m_paletteEntries) return false;
    const int e = m_paletteEntryBits / 8;
    uint8_t* p = m_data + index * e;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    // Without this test, alpha would overwrite the red of the next three-byte entry.
    if (e == 4) p[3] = a;
    return true;
}

bool QelcGLTBuffer::getPixelColor(int x, int y, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const {
    const int64_t off = pixelOffset(x, y);
    if (off < 0) return false;
    const uint8_t* p = m_data + off;
    // Opaque black to start with, so formats without alpha report 255.
    uint8_t c[4] = {0, 0, 0, 255};
    switch (m_format) {
        case QELC_TEXFORMAT_RGBA8888:
            std::memcpy(c, p, 4);
            break;
        case QELC_TEXFORMAT_RGBA4444: {
            const unsigned w = word(p);
            // 15 * 17 = 255, so four bits spread evenly over the full range.
            c[0] = static_cast<uint8_t>(((w >> 12) & 15) * 17);
            c[1] = static_cast<uint8_t>(((w >> 8) & 15) * 17);
            c[2] = static_cast<uint8_t>(((w >> 4) & 15) * 17);
            c[3] = static_cast<uint8_t>((w & 15) * 17);
            break;
        }
        case QELC_TEXFORMAT_RGBA5551: {
            const unsigned w = word(p);
            c[0] = widen5((w >> 11) & 31);
            c[1] = widen5((w >> 6) & 31);
            c[2] = widen5((w >> 1) & 31);
            c[3] = (w & 1) ? 255 : 0;
            break;
        }
        case QELC_TEXFORMAT_RGB888:
            std::memcpy(c, p, 3);
            break;
        case QELC_TEXFORMAT_RGB565: {
            const unsigned w = word(p);
            c[0] = widen5((w >> 11) & 31);
            c[1] = widen6((w >> 5) & 63);
            c[2] = widen5(w & 31);
            break;
        }
        case QELC_TEXFORMAT_P8_RGB8:
        case QELC_TEXFORMAT_P8_RGBA8:
            if (!getPaletteColor(*p, &c[0], &c[1], &c[2], &c[3])) return false;
            break;
        case QELC_TEXFORMAT_P4_RGB8:
        case QELC_TEXFORMAT_P4_RGBA8: {
            // Even pixels use the high half byte. The running index decides rather than x, because
            // in a texture one pixel wide two rows share a byte.
            const int64_t index = int64_t{y} * m_textureWidth + x;
            const int nibble = (index & 1) ? (*p & 15) : (*p >> 4);
            if (!getPaletteColor(nibble, &c[0], &c[1], &c[2], &c[3])) return false;
            break;
        }
        case QELC_TEXFORMAT_A8:
            // Alpha-only pixels read as white, with the stored byte as alpha.
            c[0] = c[1] = c[2] = 255;
            c[3] = p[0];
            break;
        case QELC_TEXFORMAT_L8:
            c[0] = c[1] = c[2] = p[0];
            break;
        case QELC_TEXFORMAT_LA88:
            c[0] = c[1] = c[2] = p[0];
            c[3] = p[1];
            break;
        default:
            return false;
    }
    if (r) *r = c[0];
    if (g) *g = c[1];
    if (b) *b = c[2];
    if (a) *a = c[3];
    return true;
}

bool QelcGLTBuffer::setPixelColor(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const int64_t off = pixelOffset(x, y);
    if (off < 0) return false;
    uint8_t* p = m_data + off;
    switch (m_format) {
        case QELC_TEXFORMAT_RGBA8888:
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
            return true;
        case QELC_TEXFORMAT_RGBA4444:
            putWord(p, ((r & 15u) << 12) | ((g & 15u) << 8) | ((b & 15u) << 4) | (a & 15u));
            return true;
        case QELC_TEXFORMAT_RGBA5551:
            putWord(p, ((r & 31u) << 11) | ((g & 31u) << 6) | ((b & 31u) << 1) | (a & 1u));
            return true;
        case QELC_TEXFORMAT_RGB888:
            p[0] = r;
            p[1] = g;
            p[2] = b;
            return true;
        case QELC_TEXFORMAT_RGB565:
            putWord(p, ((r & 31u) << 11) | ((g & 63u) << 5) | (b & 31u));
            return true;
        // Only alpha is kept; the font's glyph pages rely on this when they pass 0 for the
        // colours.
        case QELC_TEXFORMAT_A8:
            p[0] = a;
            return true;
        case QELC_TEXFORMAT_L8:
            p[0] = calcLuminance(r, g, b);
            return true;
        case QELC_TEXFORMAT_LA88:
            p[0] = calcLuminance(r, g, b);
            p[1] = a;
            return true;
        // Palette formats end here: a colour cannot be stored as an index, so the pixel stays
        // unchanged.
        default:
            return false;
    }
}

// Expands 24-bit and palette images to four bytes per pixel. A buffer already in RGBA8888 keeps
// its byte order whatever rgbaOrder says; the remaining formats are refused unchanged.
bool QelcGLTBuffer::toFullColor(bool rgbaOrder) {
    if (m_format == QELC_TEXFORMAT_RGBA8888) return true;
    switch (m_format) {
        case QELC_TEXFORMAT_RGB888:
        case QELC_TEXFORMAT_P8_RGB8:
        case QELC_TEXFORMAT_P8_RGBA8:
        case QELC_TEXFORMAT_P4_RGB8:
        case QELC_TEXFORMAT_P4_RGBA8:
            break;
        default:
            return false;
    }
    const size_t size = static_cast<size_t>(m_textureWidth) * static_cast<size_t>(m_textureHeight) * 4u;
    uint8_t* out = static_cast<uint8_t*>(qelc_malloc(size, "glt"));
    // The old image is still whole at this point, so a failed allocation loses nothing.
    if (out == nullptr) return false;
    for (int y = 0; y < m_textureHeight; ++y) {
        for (int x = 0; x < m_textureWidth; ++x) {
            uint8_t c[4] = {0, 0, 0, 255};
            getPixelColor(x, y, &c[0], &c[1], &c[2], &c[3]);
            uint8_t* q = out + (static_cast<size_t>(y) * m_textureWidth + x) * 4u;
            // With rgbaOrder false, red and blue change places: 10, 20, 30, 255 is stored as 30,
            // 20, 10, 255. m_format still becomes RGBA8888, so getPixelColor then reports 30 as
            // red.
            q[0] = rgbaOrder ? c[0] : c[2];
            q[1] = c[1];
            q[2] = rgbaOrder ? c[2] : c[0];
            q[3] = c[3];
        }
    }
    // The size is saved because destroyBuffer zeroes it, and m_data is assigned after that call
    // because it would otherwise free the new block.
    const int w = m_imageWidth;
    const int h = m_imageHeight;
    destroyBuffer();
    setLayout(w, h, QELC_TEXFORMAT_RGBA8888);
    m_data = out;
    return true;
}

}  // namespace qelc
