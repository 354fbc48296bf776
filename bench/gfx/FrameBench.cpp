// A frame of 500 system-font glyphs (ten strings of 50) and 200 UV sprites
// through the graphics facade on the shared GL context, with the glyph cache
// warm: the GL calls that reach the driver per frame (all of them, and those
// the device layer's cache let through), and the CPU time of building the
// batches alone (glyph layout and sprite quads, no GL).
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <string>
#include <vector>

#include "bench/gfx/GlCallCounter.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGeometry.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcFont.h"
#include "tests/support/FakeGlyph.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/formats/image_writers.h"

namespace {

using GL = qelc::QelcDevice::GL;

constexpr int kStrings = 10;
constexpr int kSprites = 200;

struct Scene {
    QelGraphics3D g;
    QelFont font;
    QelTexture texture;
    UVList sprites;
    std::vector<std::string> texts;

    Scene() {
        vesk_test::FakeGlyph::install();
        font.Create(19, 0);
        g.SetFont(&font);
        g.SetSystemFont(&font);
        std::vector<vesk::content::UvListDesc> desc(1);
        for (int i = 0; i < 16; ++i) desc[0].rects.push_back({(i % 4) * 16, (i / 4) * 16, 16, 16});
        std::vector<uint8_t> bank = vesk::content::buildUvBank(desc);
        sprites.Load(bank.data(), static_cast<int>(bank.size()), 10);
        texture.CreateTexture(64, 64);
        sprites.SetTexture(&texture);
        for (int s = 0; s < kStrings; ++s) {
            std::string t;
            for (int i = 0; i < 50; ++i) t += static_cast<char>('!' + (s * 7 + i * 3) % 90);
            texts.push_back(t);
        }
    }
    ~Scene() { vesk_test::FakeGlyph::uninstall(); }

    void paint() {
        g.SetMatrixMode(1);
        g.LoadIdentiry();
        g.Ortho(0, 320, 568, 0, -1, 1);
        g.SetMatrixMode(0);
        g.LoadIdentiry();
        g.SetBlendMode(1);
        for (int i = 0; i < kSprites; ++i)
            g.DrawUVData(sprites, i % 16, (i * 37) % 300, (i * 53) % 540, 0, 255);
        g.m_color = 0xFFFFFFFFu;
        for (int s = 0; s < kStrings; ++s) g.DrawString(texts[s].c_str(), 4, 20 + 50 * s, 0);
    }
};

void frame(benchmark::State& state, bool cache) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    if (!gl->valid()) {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    qelc::QelcDevice::initialize();
    qelc::QelcDevice::setScreenSize(1080, 1920);
    GL::setCacheEnabled(cache);
    Scene scene;
    scene.paint();  // enters the glyphs and uploads the page once
    glFinish();
    unsigned calls = 0, draws = 0, layer = 0;
    for (auto _ : state) {
        vesk_bench::resetGlCalls();
        GL::resetDriverCallCount();
        scene.paint();
        calls = vesk_bench::glCalls();
        draws = vesk_bench::glDrawCalls();
        layer = GL::getDriverCallCount();
        glFinish();
    }
    GL::setCacheEnabled(true);
    state.counters["gl_calls"] = calls;
    state.counters["draw_calls"] = draws;
    state.counters["via_device_layer"] = layer;
}

void BM_Frame500Glyphs200Sprites(benchmark::State& state) {
    frame(state, true);
}
BENCHMARK(BM_Frame500Glyphs200Sprites)->Unit(benchmark::kMicrosecond);

void BM_Frame500Glyphs200SpritesCacheOff(benchmark::State& state) {
    frame(state, false);
}
BENCHMARK(BM_Frame500Glyphs200SpritesCacheOff)->Unit(benchmark::kMicrosecond);

// What the frame costs before any GL: glyph layout of the ten strings and the
// 200 sprite quads pushed into the facade's arrays.
void BM_BuildBatches500Glyphs200Sprites(benchmark::State& state) {
    Scene scene;
    qelc::QelcFont* cache = scene.font.GetGlyphCache();
    for (const std::string& t : scene.texts) cache->calcSize(0, 0, 0, 0, 19, 0, t.c_str());
    for (auto _ : state) {
        for (const std::string& t : scene.texts) cache->calcSize(4, 20, 0, 0, 19, 0, t.c_str());
        for (int i = 0; i < kSprites; ++i) {
            const UVData* r = scene.sprites.GetUVData(i % 16);
            const QelGeometry::Quad q = QelGeometry::image(
                static_cast<float>((i * 37) % 300), static_cast<float>((i * 53) % 540),
                static_cast<float>(r->w), static_cast<float>(r->h), static_cast<float>(r->x),
                static_cast<float>(r->y), static_cast<float>(r->w), static_cast<float>(r->h), 0, 64, 64, 1);
            scene.g.drawArray_clear(2);
            for (int k = 0; k < 4; ++k) {
                scene.g.drawArray_pushVertex(q.v[2 * k], q.v[2 * k + 1], 0);
                scene.g.drawArray_pushTexCoord(q.t[2 * k], q.t[2 * k + 1]);
            }
        }
        benchmark::DoNotOptimize(scene.g.GetVertexBatch().data);
        benchmark::DoNotOptimize(cache->getLastWidth());
    }
}
BENCHMARK(BM_BuildBatches500Glyphs200Sprites)->Unit(benchmark::kMicrosecond);

}  // namespace
