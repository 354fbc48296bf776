// A host glyph array and a text from outside: the array is checked and, when
// taken, entered into a small glyph cache; the text is laid out (plain and
// word-wrapped) and measured as UV-font text on a fixed sheet.
// Input: [0] flags (bits 0-5 limit / 4, bit 6 word wrap, bit 7 proportional),
// [1..2] little-endian byte count of the array (ints, little-endian), the
// array, then the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcFont.h"
#include "qelc/QelcGlyph.h"

namespace {

qelc::QelcGlyphData g_record;
bool g_haveRecord = false;

class ArraySource : public qelc::QelcGlyph {
  public:
    bool initialize(int) override { return true; }
    void finalize() override {}
    void clean() override {}
    const qelc::QelcGlyphData* getGlyph(int) override { return g_haveRecord ? &g_record : nullptr; }
};

qelc::QelcGlyph* makeSource() {
    return new ArraySource();
}

// Kind 0 of the UV fonts: 70 cells of 8 x 8, ten to a row.
const std::vector<uint8_t>& sheet() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b = {0, 0, 0, 70};
        for (int i = 0; i < 70; ++i) {
            const uint16_t r[4] = {static_cast<uint16_t>(8 * (i % 10)), 0,
                                   static_cast<uint16_t>(i == 1 ? 80 : 8), 8};
            for (uint16_t v : r) {
                b.push_back(static_cast<uint8_t>(v >> 8));
                b.push_back(static_cast<uint8_t>(v));
            }
        }
        return b;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int flags = data[0];
    size_t arrayBytes = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
    arrayBytes = std::min(arrayBytes, size - 3) / 4 * 4;
    std::vector<int32_t> array(arrayBytes / 4);
    if (arrayBytes > 0) std::memcpy(array.data(), data + 3, arrayBytes);
    const std::string text(reinterpret_cast<const char*>(data + 3 + arrayBytes), size - 3 - arrayBytes);

    g_haveRecord = qelc::qelc_glyphFromHostArray(array.data(), static_cast<long>(array.size()), g_record);
    const qelc::QelcGlyphFactory previous = qelc::qelc_glyphGetFactory();
    qelc::qelc_glyphSetFactory(&makeSource);
    {
        qelc::QelcFont font;
        font.initialize(16, 2, 2, 1);
        font.setProportional((flags & 0x80) != 0);
        font.setWardWrap((flags & 0x40) != 0);
        const int limit = (flags & 0x3F) * 4;
        font.calcSize(0, 0, 1, 2, 19, limit, text.c_str());
        font.calcSize(0, 0, 0, 0, 64, 0, text.c_str());

        UVList list;
        list.Load(sheet().data(), static_cast<int>(sheet().size()), 0);
        QelGraphics3D g;
        int w = 0, h = 0;
        g.GetUVDataStringSize(list, 0, text.c_str(), w, h);
        g.GetUVDataStringSizeR(list, 0, text.c_str(), false, 0, 0, -1, w, h, limit);
    }
    qelc::qelc_glyphSetFactory(previous);
    g_haveRecord = false;
    return 0;
}
