#pragma once
// A glyph source for tests and benchmarks that need no JVM: every character
// is a bitmap of its own, and every request is counted.
//
//   vesk_test::FakeGlyph::install();     // fonts made from now on use it
//   ...
//   vesk_test::FakeGlyph::uninstall();   // back to the previous factory
//
// Bitmaps: width cell/2 for codes below 256 and the whole cell above, height
// 3/4 cell, y offset cell/8, alpha 255 (or what `alpha` returns). The codes
// in `missing` have no glyph; `override` replaces the size for one code.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "qelc/QelcGlyph.h"

namespace vesk_test {

class FakeGlyph : public qelc::QelcGlyph {
  public:
    struct Size {
        int w = 0;
        int h = 0;
        int yOffset = 0;
    };
    struct State {
        std::vector<int> requests;
        std::set<int> missing;
        std::map<int, Size> overrides;
        std::function<uint8_t(int code, int x, int y)> alpha;
        qelc::QelcGlyphFactory previous = nullptr;
    };
    static State& state() {
        static State s;
        return s;
    }
    static qelc::QelcGlyph* create() { return new FakeGlyph(); }
    static void install() {
        state() = State();
        state().previous = qelc::qelc_glyphGetFactory();
        qelc::qelc_glyphSetFactory(&FakeGlyph::create);
    }
    static void uninstall() {
        qelc::qelc_glyphSetFactory(state().previous);
        state() = State();
    }

    bool initialize(int size) override {
        m_size = size;
        return true;
    }
    void finalize() override {}
    void clean() override {}
    const qelc::QelcGlyphData* getGlyph(int code) override {
        State& s = state();
        s.requests.push_back(code);
        if (s.missing.count(code) != 0) return nullptr;
        Size z{code < 256 ? m_size / 2 : m_size, m_size * 3 / 4, m_size / 8};
        auto o = s.overrides.find(code);
        if (o != s.overrides.end()) z = o->second;
        m_pixels.assign(static_cast<size_t>(z.w) * z.h, 0);
        for (int y = 0; y < z.h; ++y)
            for (int x = 0; x < z.w; ++x) {
                const uint32_t a = s.alpha ? s.alpha(code, x, y) : 255u;
                m_pixels[static_cast<size_t>(y) * z.w + x] = (a << 24) | 0x00FFFFFFu;
            }
        m_record = qelc::QelcGlyphData();
        m_record.width = static_cast<int16_t>(z.w);
        m_record.height = static_cast<int16_t>(z.h);
        m_record.yOffset = static_cast<int16_t>(z.yOffset);
        m_record.bytesPerPixel = 4;
        m_record.pitch = z.w * 4;
        m_record.pixels = m_pixels.data();
        return &m_record;
    }

  private:
    int m_size = 32;
    std::vector<uint32_t> m_pixels;
    qelc::QelcGlyphData m_record;
};

}  // namespace vesk_test
