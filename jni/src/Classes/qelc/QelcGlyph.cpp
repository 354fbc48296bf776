/*
 * Holds the process-wide glyph factory and turns host pixel arrays into glyph records. A failed
 * conversion leaves the output untouched.
 */
#include "qelc/QelcGlyph.h"

namespace qelc {
namespace {

QelcGlyphFactory g_factory = nullptr;

bool fitsInt16(int32_t v) {
    return v >= -32768 && v <= 32767;
}

}  // namespace

QelcGlyph* qelc_glyphCreate() {
    return g_factory != nullptr ? g_factory() : nullptr;
}

void qelc_glyphSetFactory(QelcGlyphFactory factory) {
    g_factory = factory;
}

QelcGlyphFactory qelc_glyphGetFactory() {
    return g_factory;
}

bool qelc_glyphFromHostArray(const int32_t* array, long length, QelcGlyphData& out) {
    if (array == nullptr || length < 3) return false;
    const int32_t w = array[0];
    const int32_t h = array[1];
    if (w < 0 || h < 0 || w > 32767 || h > 32767 || !fitsInt16(array[2])) return false;
    // Computed in 64 bits: 32767 x 32767 plus the header must not overflow a 32-bit long. A 2 x 3
    // glyph needs length 9.
    if (static_cast<int64_t>(length) - 3 < static_cast<int64_t>(w) * h) return false;
    out = QelcGlyphData();
    out.width = static_cast<int16_t>(w);
    out.height = static_cast<int16_t>(h);
    out.yOffset = static_cast<int16_t>(array[2]);
    out.bytesPerPixel = 4;
    out.pitch = w * 4;
    // Not copied, so the array must outlive the record.
    out.pixels = array + 3;
    return true;
}

}  // namespace qelc
