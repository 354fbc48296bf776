// PNG decoding of QelcGLTBuffer through libpng's read side. Kept in plain C
// style: libpng reports errors by longjmp, so no object with a destructor lives
// between setjmp and a libpng call, and everything that changes after setjmp is
// on the heap.
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "qelc/QelTextureUtil.h"
#include "qelc/QelcGLTBuffer.h"
#include "qelc/QelcHeap.h"
#include "qelc/QelcLibUtil.h"

namespace qelc {

namespace {

// State shared between createSubPNG and the libpng callbacks. It lives on the heap, so its fields
// still hold their latest values after a longjmp, and the cleanup can tell from them what was
// made.
struct PngJob {
    const uint8_t* data;
    size_t size;
    size_t position;
    png_structp png;
    png_infop info;
    png_infop end;
    uint8_t* scratch;  // unpacked indices of a paletted image below 8 bits
};

// Big-endian read, as PNG stores its numbers: 00 00 00 0D gives 13. Each byte is widened before
// the shift, because a first byte of 0x80 or more would overflow a signed int.
uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Walks the chunk list: true when the last image-data chunk (followed by
// another whole chunk, so that the file is not simply cut inside the image
// data) or the end chunk fails its CRC.
bool endChunksFailCrc(const uint8_t* b, size_t size) {
    // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: length, type
    // and CRC. An IHDR with 13 data bytes at 8 therefore puts the next chunk at 33.
    size_t pos = 8;
    bool sawIdat = false;
    bool afterIdat = false;
    bool lastIdatBad = false;
    bool iendBad = false;
    while (pos + 12 <= size) {
        const uint32_t length = be32(b + pos);
        // The loop condition guarantees pos + 12 <= size, so the subtraction cannot wrap. A chunk
        // that claims more data than remains ends the walk without a verdict of its own.
        if (length > 0x7FFFFFFFu || size - pos - 12 < length) break;
        const uint8_t* type = b + pos + 4;
        uLong crc = crc32(0L, Z_NULL, 0);
        // The CRC covers the type and the data but not the length field, hence 4 + length bytes
        // from the type on.
        crc = crc32(crc, type, static_cast<uInt>(4 + length));
        const bool ok = static_cast<uint32_t>(crc) == be32(b + pos + 8 + length);
        if (std::memcmp(type, "IDAT", 4) == 0) {
            sawIdat = true;
            // Each further IDAT overwrites the verdict of the one before, so a bad CRC in an
            // earlier IDAT does not count here.
            afterIdat = false;
            lastIdatBad = !ok;
        } else if (sawIdat) {
            afterIdat = true;
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            iendBad = !ok;
            break;
        }
        pos += 12 + length;
    }
    return (sawIdat && afterIdat && lastIdatBad) || iendBad;
}

void readData(png_structp png, png_bytep out, png_size_t length) {
    PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // Comparing with the bytes left avoids an overflowing sum. png_error does not return, so the
    // copy runs only when the whole request can be met.
    if (job->size - job->position < length) png_error(png, "Read Error");
    std::memcpy(out, job->data + job->position, length);
    job->position += length;
}

void onError(png_structp png, png_const_charp) {
    // Lands at the setjmp in createSubPNG, which then skips to its cleanup. The message is
    // dropped.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

png_voidp heapAlloc(png_structp, png_alloc_size_t size) {
    return qelc_malloc(size, "png");
}

void heapFree(png_structp, png_voidp p) {
    qelc_free(p);
}

}  // namespace

bool QelcGLTBuffer::failsEndChunkCrc(const void* bytes, int size) {
    // The size test must come first, since isPNG reads four bytes. An input too short to hold a
    // chunk yields false.
    return bytes != nullptr && size >= 4 && isPNG(bytes) &&
           endChunksFailCrc(static_cast<const uint8_t*>(bytes), static_cast<size_t>(size));
}

bool QelcGLTBuffer::createSubPNG(const uint8_t* bytes, int size) {
    // Runs before libpng sees the data, because the CRC action set below would let libpng decode
    // such a file.
    if (endChunksFailCrc(bytes, static_cast<size_t>(size))) {
        qelc_logPrint("png: refused, the last image-data or end chunk fails its CRC");
        QelTextureUtil::notifyEndCrcFailure();
        return false;
    }
    PngJob* job = static_cast<PngJob*>(qelc_malloc(sizeof(PngJob), "png"));
    if (job == nullptr) return false;
    job->data = bytes;
    job->size = static_cast<size_t>(size);
    job->position = 0;
    job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning, nullptr,
                                        heapAlloc, heapFree);
    // Cleared before anything can fail, as the cleanup reads these fields on every path.
    job->info = nullptr;
    job->end = nullptr;
    job->scratch = nullptr;
    bool ok = false;
    if (job->png != nullptr) {
        // Both info structs are made before setjmp. That is possible because this call reports
        // failure by returning null, not by jumping.
        job->info = png_create_info_struct(job->png);
        job->end = png_create_info_struct(job->png);
    }
    if (job->png != nullptr && job->info != nullptr && job->end != nullptr &&
        setjmp(png_jmpbuf(job->png)) == 0) {
        png_set_read_fn(job->png, job, readData);
        // A critical chunk with a bad CRC is used all the same, while an ancillary one, such as
        // tRNS, is dropped. Damage inside the image data is thus tolerated unless endChunksFailCrc
        // has caught it.
        png_set_crc_action(job->png, PNG_CRC_WARN_USE, PNG_CRC_WARN_DISCARD);
        png_set_user_limits(job->png, kMaxTextureSide, kMaxTextureSide);
        png_read_info(job->png, job->info);
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int depth = 0;
        int colorType = 0;
        int interlace = 0;
        png_get_IHDR(job->png, job->info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
        if (depth == 16) png_error(job->png, "16-bit images are not supported");
        int format = 0;
        int entryBytes = 0;
        png_colorp plte = nullptr;
        int plteCount = 0;
        png_bytep trns = nullptr;
        int trnsCount = 0;
        switch (colorType) {
            case PNG_COLOR_TYPE_RGB:
                format = QELC_TEXFORMAT_RGB888;
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                format = QELC_TEXFORMAT_RGBA8888;
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                format = QELC_TEXFORMAT_LA88;
                break;
            case PNG_COLOR_TYPE_PALETTE:
                png_get_PLTE(job->png, job->info, &plte, &plteCount);
                if (png_get_valid(job->png, job->info, PNG_INFO_tRNS))
                    png_get_tRNS(job->png, job->info, &trns, &trnsCount, nullptr);
                // Palette entries get an alpha byte only when tRNS covers the whole palette. With
                // 16 colours and 16 alphas an entry takes 4 bytes; with any other alpha count it
                // takes 3 and tRNS is ignored.
                entryBytes = (trns != nullptr && trnsCount == plteCount) ? 4 : 3;
                if (depth == 8)
                    format = entryBytes == 4 ? QELC_TEXFORMAT_P8_RGBA8 : QELC_TEXFORMAT_P8_RGB8;
                else
                    format = entryBytes == 4 ? QELC_TEXFORMAT_P4_RGBA8 : QELC_TEXFORMAT_P4_RGB8;
                break;
            default:
                png_error(job->png, "plain grey images are not supported");
        }
        // Has to precede the palette copy and the row reads, which write into m_data. The zero
        // fill also matters to the nibble packing below, which only ORs bits in.
        if (!allocate(static_cast<int>(width), static_cast<int>(height), format))
            png_error(job->png, "image too large");
        for (int i = 0; i < plteCount && i < m_paletteEntries; ++i) {
            uint8_t* e = m_data + i * entryBytes;
            e[0] = plte[i].red;
            e[1] = plte[i].green;
            e[2] = plte[i].blue;
            if (entryBytes == 4) e[3] = trns[i];
        }
        const bool nibbles = m_bitsPerPixel == 4;
        // Makes libpng deliver 1-, 2- and 4-bit indices as one byte each. Like the interlace
        // handling, it must be requested before png_read_update_info, which fixes the row size.
        if (nibbles) png_set_packing(job->png);
        const int passes = png_set_interlace_handling(job->png);
        png_read_update_info(job->png, job->info);
        const size_t rowBytes = png_get_rowbytes(job->png, job->info);
        // Rows are spaced by the texture width, not the picture width. An RGB888 picture 100 wide
        // in a texture 128 wide has 300-byte rows at a stride of 384, and the other 84 bytes stay
        // zero.
        const size_t stride = nibbles ? width : static_cast<size_t>(m_textureWidth) * m_bitsPerPixel / 8;
        if (rowBytes > stride) png_error(job->png, "unexpected row size");
        uint8_t* rows = m_data + m_paletteBytes;
        if (nibbles) {
            job->scratch = static_cast<uint8_t*>(qelc_malloc(stride * height, "png"));
            if (job->scratch == nullptr) png_error(job->png, "out of memory");
            rows = job->scratch;
        }
        // An interlaced image passes over the same rows several times, each pass adding pixels to
        // what is there, so the row memory must persist between passes.
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(job->png, rows + y * stride, nullptr);
        png_read_end(job->png, job->end);
        if (nibbles) {
            uint8_t* pixels = m_data + m_paletteBytes;
            for (png_uint_32 y = 0; y < height; ++y) {
                for (png_uint_32 x = 0; x < width; ++x) {
                    // n counts nibbles across the full texture width, so rows are not byte-aligned
                    // on their own. With texture width 8, pixel (3, 1) is nibble 11: the low half
                    // of byte 5.
                    const size_t n = static_cast<size_t>(y) * m_textureWidth + x;
                    const uint8_t index = job->scratch[y * stride + x] & 15;
                    pixels[n / 2] |= (n & 1) ? index : static_cast<uint8_t>(index << 4);
                }
            }
        }
        // Set only after the last libpng call that can jump, so an error always finds ok still
        // false.
        ok = true;
    }
    // The png pointers are stored in job, so job itself has to be freed last.
    if (job->png != nullptr) png_destroy_read_struct(&job->png, &job->info, &job->end);
    qelc_free(job->scratch);
    qelc_free(job);
    // An error after allocate would otherwise leave a partly decoded picture behind.
    if (!ok) destroyBuffer();
    return ok;
}

}  // namespace qelc
