#pragma once
// The CPU-side image of one texture: one zero-filled engine-heap block holding
// the palette (paletted formats only) and then the pixels, laid out as OpenGL
// ES 1.1 takes them for upload, padded to power-of-two width and height. Row 0
// is the top of the picture; the picture sits in the top-left corner. In the
// 4-bit formats pixel (x, y) is nibble y * texture width + x, the even one in
// the high half of its byte.
//
// Decodes PNG (libpng) and TGA from memory. Images whose texture side exceeds
// kMaxTextureSide are refused.
//
// Threads: a buffer belongs to one thread at a time; nothing is shared.
#include <cstdint>

namespace qelc {

enum eQelcTextureFormat {
    QELC_TEXFORMAT_NONE = 0,
    QELC_TEXFORMAT_RGBA8888 = 1,
    QELC_TEXFORMAT_RGBA4444 = 2,
    QELC_TEXFORMAT_RGBA5551 = 3,
    QELC_TEXFORMAT_RGB888 = 4,
    QELC_TEXFORMAT_RGB565 = 5,
    QELC_TEXFORMAT_P8_RGB8 = 6,
    QELC_TEXFORMAT_P8_RGBA8 = 7,
    QELC_TEXFORMAT_P4_RGB8 = 8,
    QELC_TEXFORMAT_P4_RGBA8 = 9,
    QELC_TEXFORMAT_A8 = 10,
    QELC_TEXFORMAT_L8 = 11,
    QELC_TEXFORMAT_LA88 = 12,
};

// One row of the format table into the non-null outputs; false for a format
// outside 1-12.
bool qelc_glt_texformatToGlparam(int format, int* glFormat, int* glType, int* bitsPerPixel,
                                 int* paletteEntryBits, int* paletteEntries);
// The reverse lookup; 0 when nothing matches.
int qelc_glt_glparamToTexformat(int glFormat, int glType);

class QelcGLTBuffer {
  public:
    static constexpr int kMaxTextureSide = 4096;

    QelcGLTBuffer() = default;
    virtual ~QelcGLTBuffer();
    QelcGLTBuffer(const QelcGLTBuffer&) = delete;
    QelcGLTBuffer& operator=(const QelcGLTBuffer&) = delete;

    bool createEmpty(int width, int height, int format);
    // The size computation of createEmpty without touching the block.
    bool updateFormatInfo(int width, int height, int format);
    // PNG by its signature, TGA otherwise. A failure leaves the buffer empty.
    bool createFromMemory(const void* bytes, int size);
    // Exchanges the pictures of two buffers, so that one decoded on another thread is taken over uncopied.
    void swap(QelcGLTBuffer& other) noexcept;
    // PNG bytes whose last image-data or end chunk fails its CRC: createFromMemory refuses them and
    // reports it to the handler of QelTextureUtil.
    static bool failsEndChunkCrc(const void* bytes, int size);

    // The first four bytes are 0x89 'P' 'N' 'G' (the caller gives at least four).
    static bool isPNG(const void* bytes);
    // Smallest power of two from 1 up not below n; 0 when that exceeds 2^30.
    static int powerOf2(int n);
    static uint8_t calcLuminance(uint8_t r, uint8_t g, uint8_t b);

    uint8_t* getBuffer() const { return m_data; }
    // Null outside the texture area or without a block.
    uint8_t* getPixelBuffer(int x, int y) const;
    void destroy();
    void destroyBuffer();

    bool getPaletteColor(int index, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const;
    bool setPaletteColor(int index, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    bool getPixelColor(int x, int y, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const;
    bool setPixelColor(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    bool toFullColor(bool rgbaOrder);

    int getImageWidth() const { return m_imageWidth; }
    int getImageHeight() const { return m_imageHeight; }
    int getTextureWidth() const { return m_textureWidth; }
    int getTextureHeight() const { return m_textureHeight; }
    int getFormat() const { return m_format; }
    int getDataSize() const { return m_dataSize; }
    int getBitsPerPixel() const { return m_bitsPerPixel; }
    int getPaletteBytes() const { return m_paletteBytes; }
    int getPaletteEntries() const { return m_paletteEntries; }
    int getPaletteEntryBits() const { return m_paletteEntryBits; }

  private:
    // Sizes and format fields for a picture; false for an invalid format or a
    // size out of range.
    bool setLayout(int width, int height, int format);
    // setLayout, then a zero-filled block of the new size.
    bool allocate(int width, int height, int format);
    bool createSubPNG(const uint8_t* bytes, int size);
    bool createSubTGA(const uint8_t* bytes, int size);
    int64_t pixelOffset(int x, int y) const;

    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    int m_format = QELC_TEXFORMAT_NONE;
    uint8_t* m_data = nullptr;
    int m_dataSize = 0;
    int m_bitsPerPixel = 0;
    int m_paletteBytes = 0;
    int m_paletteEntries = 0;
    int m_paletteEntryBits = 0;
};

}  // namespace qelc
