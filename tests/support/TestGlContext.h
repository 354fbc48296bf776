#pragma once
// An OpenGL ES 1.1 context for rendering tests: EGL on Mesa (surfaceless platform
// when available, the default display otherwise) with a small pbuffer, made
// current on the calling thread.
//
//   vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
//   VESK_REQUIRE_GL(gl);  // skips the test, with the reason, when there is no context
//   ... draw ...
//   std::vector<uint8_t> rgba = gl->readPixels();
#include <cstdint>
#include <string>
#include <vector>

namespace vesk_test {

class TestGlContext {
  public:
    TestGlContext() = default;
    ~TestGlContext();
    TestGlContext(const TestGlContext&) = delete;
    TestGlContext& operator=(const TestGlContext&) = delete;

    // Opens the display, makes a pbuffer of width x height (RGBA8, 16-bit depth) and
    // an ES 1 context, and makes it current. False (see failure()) when any step fails.
    bool create(int width, int height);
    // Releases the context (and the calling thread's binding when it is current).
    void destroy();
    // Makes this context current on the calling thread again.
    bool makeCurrent();

    bool valid() const { return context_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Why create() or makeCurrent() failed; empty when they succeeded.
    const std::string& failure() const { return failure_; }

    // glReadPixels as RGBA bytes, rows bottom-up as GL returns them.
    bool readPixels(int x, int y, int w, int h, uint8_t* out) const;
    std::vector<uint8_t> readPixels() const;
    // One pixel as 0xRRGGBBAA (window coordinates, y up).
    uint32_t pixel(int x, int y) const;
    // True when every component of pixel (x, y) is within tolerance of want
    // (0xRRGGBBAA); got receives the pixel read.
    bool pixelNear(int x, int y, uint32_t want, int tolerance, uint32_t* got = nullptr) const;
    static bool colorsNear(uint32_t a, uint32_t b, int tolerance);

    // A process-wide 64x64 context, created on first use and made current on the
    // calling thread at every call. Never null; check valid().
    static TestGlContext* shared();
    // The same for a 320 x 480 context, the size of the game's logical view.
    static TestGlContext* sharedView();

  private:
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::string failure_;
};

}  // namespace vesk_test

// Skips the calling test when the context could not be made.
#define VESK_REQUIRE_GL(gl)                                                                  \
    do {                                                                                     \
        if (!(gl)->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << (gl)->failure(); \
    } while (0)
