// Decoding a 1024x1024 RGBA PNG through QelcGLTBuffer against libpng's
// simplified API on the same bytes; uploading the decoded texture; and a frame
// of 200 textured sprites with the GL state cache on and off, counting the GL
// calls that reach the driver.
#include <benchmark/benchmark.h>
#include <png.h>

#include <GLES/gl.h>

#include <cstdint>
#include <vector>

#include "qelc/QelcDevice.h"
#include "qelc/QelcTexture.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/formats/image_writers.h"

namespace {

using GL = qelc::QelcDevice::GL;

// A picture with gradients and some noise, so that it compresses like art.
const std::vector<uint8_t>& bigPng() {
    // The lambda runs once, on first use, so the decoders and the upload share identical PNG
    // bytes.
    static const std::vector<uint8_t> bytes = [] {
        vesk::content::PngImage img;
        img.width = 1024;
        img.height = 1024;
        img.colorType = 6;
        img.rows.resize(vesk::content::pngRowBytes(img) * 1024);
        uint32_t seed = 12345;
        for (int y = 0; y < 1024; ++y) {
            for (int x = 0; x < 1024; ++x) {
                // A linear congruential step that wraps modulo 2^32; the fixed seed makes the
                // noise the same on each run.
                seed = seed * 1103515245u + 12345u;
                uint8_t* p = &img.rows[(static_cast<size_t>(y) * 1024 + x) * 4];
                p[0] = static_cast<uint8_t>(x / 4);
                p[1] = static_cast<uint8_t>(y / 4);
                // The gradient reaches 2046 / 8 = 255 and the noise adds 0 to 7, so near the
                // bottom right corner the sum can pass 255 and wrap in the cast: 262 becomes 6.
                p[2] = static_cast<uint8_t>((x + y) / 8 + ((seed >> 16) & 7));
                // The largest product, 1023 * 1023, shifted right by 12 is 255, so alpha falls
                // from 255 to 0 without wrapping.
                p[3] = static_cast<uint8_t>(255 - ((x * y) >> 12));
            }
        }
        std::vector<uint8_t> out;
        vesk::content::writePng(img, out);
        return out;
    }();
    return bytes;
}

void BM_DecodePng1024Engine(benchmark::State& state) {
    const std::vector<uint8_t>& png = bigPng();
    for (auto _ : state) {
        // Constructed inside the loop, so setting up and destroying the buffer is part of the
        // measured time.
        qelc::QelcGLTBuffer b;
        if (!b.createFromMemory(png.data(), static_cast<int>(png.size())))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(b.getBuffer());
    }
    // Counts decoded bytes, 4 MiB per pass, rather than the compressed size; the libpng run does
    // the same, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_DecodePng1024Engine)->Unit(benchmark::kMillisecond);

void BM_DecodePng1024LibpngSimplified(benchmark::State& state) {
    const std::vector<uint8_t>& png = bigPng();
    // Allocated once and reused, so unlike the engine run this one does not pay for a new output
    // buffer on each pass.
    std::vector<uint8_t> pixels(1024 * 1024 * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
            state.SkipWithError("begin failed");
        // Must come between the two calls: begin fills in the format found in the file, and finish
        // converts to the one set here. The row stride of 0 passed to finish means tightly packed
        // rows, which matches the size of pixels.
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_DecodePng1024LibpngSimplified)->Unit(benchmark::kMillisecond);

vesk_test::TestGlContext* context() {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    return gl->valid() ? gl : nullptr;
}

void BM_UploadTexture1024(benchmark::State& state) {
    if (context() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    qelc::QelcDevice::initialize();
    qelc::QelcTexture t;
    const std::vector<uint8_t>& png = bigPng();
    if (!t.createFromMemory(png.data(), static_cast<int>(png.size()))) state.SkipWithError("decode failed");
    for (auto _ : state) {
        // Kept before the bind below replaces the name, and deleted after glFinish; otherwise each
        // pass would leave another 4 MiB texture behind.
        GLuint old = t.getName();
        qelc::QelcDevice::onResume();  // forces a new name and a full upload
        t.bind();
        glFinish();
        glDeleteTextures(1, &old);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_UploadTexture1024)->Unit(benchmark::kMillisecond);

// 200 sprites from 4 textures (50 each, in runs), two colours, each placed with
// its own matrix: a typical menu frame.
void BM_Frame200Sprites(benchmark::State& state) {
    if (context() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool cache = state.range(0) != 0;
    qelc::QelcDevice::initialize();
    std::vector<qelc::QelcTexture> textures(4);
    for (qelc::QelcTexture& t : textures) {
        t.createEmpty(32, 32, qelc::QELC_TEXFORMAT_RGBA8888);
        // Bound ahead of the loop so that first-bind work stays out of the frame timings.
        t.bind();
    }
    GL::setCacheEnabled(cache);
    unsigned calls = 0;
    for (auto _ : state) {
        // Reset per frame, so the reported counter is the count of the last frame and not a total.
        GL::resetDriverCallCount();
        GL::setMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < 200; ++i) {
            GL::setColor(255, 255, 255, i < 100 ? 255 : 128);
            GL::enableClientState(GL_VERTEX_ARRAY);
            GL::pushMatrix();
            // A grid of 20 columns with a 16 unit pitch: i = 47 lands in column 7, row 2, at (112,
            // 32).
            GL::multTranslate(
                qelc::VEC3{static_cast<float>(i % 20) * 16.0f, static_cast<float>(i / 20) * 16.0f, 0});
            RECT_ src{0, 0, 16, 16};
            // i / 50 picks textures 0 to 3 in runs, so the texture changes at sprites 0, 50, 100
            // and 150 and repeats in between, which gives the state cache something to drop.
            GL::drawTexture(16, 16, nullptr, &textures[static_cast<size_t>(i / 50)], &src);
            GL::popMatrix();
        }
        glFinish();
        calls = GL::getDriverCallCount();
    }
    // The switch outlives this function, so it goes back on for whatever benchmark runs next.
    GL::setCacheEnabled(true);
    state.counters["gl_calls_per_frame"] = calls;
}
BENCHMARK(BM_Frame200Sprites)->Arg(1)->Arg(0)->ArgName("cache")->Unit(benchmark::kMicrosecond);

}  // namespace
