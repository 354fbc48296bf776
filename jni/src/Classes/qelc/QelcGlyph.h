#pragma once
// A source of character bitmaps for the glyph-cache font, and the factory the
// font makes its source with. The bridge installs the factory of the host's
// rasteriser at start-up; tests install their own.
//
// Threads: rendering thread only (the factory is installed before the first
// font is made).
#include <cstdint>

namespace qelc {

// One character's bitmap. From a source: 32-bit ARGB pixels, top row first;
// in a font cell: the cached A8 copy on the cell's page.
struct QelcGlyphData {
    int16_t width = 0;
    int16_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;  // downward offset of the bitmap's top within the line
    int32_t bytesPerPixel = 0;
    int32_t pitch = 0;  // bytes per row
    const void* pixels = nullptr;
};

class QelcGlyph {
  public:
    virtual ~QelcGlyph() = default;
    virtual bool initialize(int size) = 0;
    virtual void finalize() = 0;
    // The record is valid until the next getGlyph or clean of this source;
    // null when the character has no bitmap.
    virtual const QelcGlyphData* getGlyph(int code) = 0;
    virtual void clean() = 0;
};

using QelcGlyphFactory = QelcGlyph* (*)();

// A new source from the installed factory (the caller owns it); null when no
// factory is installed.
QelcGlyph* qelc_glyphCreate();
// Null uninstalls.
void qelc_glyphSetFactory(QelcGlyphFactory factory);
QelcGlyphFactory qelc_glyphGetFactory();

// Reads a host glyph array {w, h, y offset, w x h ARGB pixels} of `length`
// ints into out (pixels point into the array). False when the array is
// shorter than its own sizes say or a size does not fit the record.
bool qelc_glyphFromHostArray(const int32_t* array, long length, QelcGlyphData& out);

}  // namespace qelc
