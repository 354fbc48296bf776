/*
 * Gives tests an offscreen OpenGL ES 1 context on an EGL pbuffer, and reads its pixels back for
 * comparison. create() opens a display, picks a config, makes surface and context and makes them
 * current, storing each handle as soon as it exists so that destroy() can release a partial
 * set-up. On failure it returns false and leaves the reason in failure_. The read functions work
 * on the context that is current in the calling thread, so makeCurrent() has to come first when
 * another one was used in between. Two contexts shared by the whole process are created on first
 * use.
 */
#include "tests/support/TestGlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <cstdio>
#include <cstring>

namespace vesk_test {

namespace {

std::string eglFailure(const char* step) {
    char code[16] = {};
    // eglGetError reports on the latest EGL call in this thread and resets the code, so this has
    // to run before any other EGL call, destroy() included.
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

// Looks for the name as a whole word in a list separated by spaces. A plain strstr would find
// "EGL_KHR_image" inside "EGL_KHR_image_base"; here the character after the match is '_', so the
// search goes on behind it.
bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name)) {
        const bool startOk = (p == list) || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

EGLDisplay openDisplay() {
    // Asking without a display gives the client extensions. EGL versions that don't support this
    // return null, which hasExtension() takes as an empty list.
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The surfaceless platform needs no window system, so it is tried first and works on machines
    // without a screen. If any step of it fails, the default display below is used.
    if (hasExtension(clientExts, "EGL_MESA_platform_surfaceless") &&
        hasExtension(clientExts, "EGL_EXT_platform_base")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr) {
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY) {
                EGLint major = 0, minor = 0;
                if (eglInitialize(d, &major, &minor)) return d;
            }
        }
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
    return d;
}

}  // namespace

TestGlContext::~TestGlContext() {
    destroy();
}

bool TestGlContext::create(int width, int height) {
    // Lets create() be called again on the same object: the earlier surface and context are
    // released first.
    destroy();
    failure_.clear();
    if (width <= 0 || height <= 0) {
        failure_ = "bad pbuffer size";
        return false;
    }
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        failure_ = eglFailure("opening an EGL display");
        return false;
    }
    display_ = display;

    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        failure_ = eglFailure("eglBindAPI(EGL_OPENGL_ES_API)");
        destroy();
        return false;
    }
    // The sizes are minimums. Eight bits for each colour channel let 0xRRGGBBAA values come back
    // without being rounded to fewer bits.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    16,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches and then reports a count of 0, so the
    // count is checked as well.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        failure_ = count < 1 ? "no EGL config with an ES 1 pbuffer" : eglFailure("eglChooseConfig");
        destroy();
        return false;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE) {
        failure_ = eglFailure("eglCreatePbufferSurface");
        destroy();
        return false;
    }
    surface_ = surface;
    // Asks for version 1, which has the fixed-function calls such as glDisable(GL_LIGHTING).
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        failure_ = eglFailure("eglCreateContext (ES 1)");
        destroy();
        return false;
    }
    context_ = context;
    width_ = width;
    height_ = height;
    if (!makeCurrent()) {
        const std::string why = failure_;
        destroy();
        failure_ = why;
        return false;
    }
    glViewport(0, 0, width, height);
    // Dithering would make read-back colours depend on the pixel position.
    glDisable(GL_DITHER);
    return true;
}

bool TestGlContext::makeCurrent() {
    // Keeps an earlier message, so the reason why create() failed is not replaced by "no context".
    if (context_ == nullptr) {
        if (failure_.empty()) failure_ = "no context";
        return false;
    }
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
        failure_ = eglFailure("eglMakeCurrent");
        return false;
    }
    return true;
}

void TestGlContext::destroy() {
    if (display_ != nullptr) {
        EGLDisplay display = display_;
        if (context_ != nullptr && eglGetCurrentContext() == context_) {
            // EGL puts off the destruction of a context that is still current, so it is released
            // from the thread first.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (context_ != nullptr) eglDestroyContext(display, context_);
        if (surface_ != nullptr) eglDestroySurface(display, surface_);
        // The display stays initialised: EGL hands every context in the process the
        // same display, and terminating it would end the others too.
    }
    display_ = nullptr;
    surface_ = nullptr;
    context_ = nullptr;
    // With a size of 0 the whole-surface readPixels() returns an empty vector after destroy().
    width_ = 0;
    height_ = 0;
}

bool TestGlContext::readPixels(int x, int y, int w, int h, uint8_t* out) const {
    if (context_ == nullptr || out == nullptr || w <= 0 || h <= 0) return false;
    // Rows are packed without padding, so out needs exactly w * h * 4 bytes. They come in GL
    // order, the bottom row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // GL holds an error until it is asked for, so one left by earlier drawing also makes this
    // return false.
    return glGetError() == GL_NO_ERROR;
}

std::vector<uint8_t> TestGlContext::readPixels() const {
    std::vector<uint8_t> out(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4u, 0);
    // An empty result means failure. For a 64 x 64 surface a good one has 64 * 64 * 4 = 16384
    // bytes.
    if (out.empty() || !readPixels(0, 0, width_, height_, out.data())) out.clear();
    return out;
}

uint32_t TestGlContext::pixel(int x, int y) const {
    uint8_t p[4] = {};
    // A failed read gives 0, the same value as a fully transparent black pixel; y counts from the
    // bottom here.
    if (!readPixels(x, y, 1, 1, p)) return 0;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool TestGlContext::colorsNear(uint32_t a, uint32_t b, int tolerance) {
    // Compares the four channels one by one, because a difference of the whole numbers would weigh
    // red far above alpha. 0x10203040 and 0x12203040 differ by 2 in red, so they match with a
    // tolerance of 2 but not of 1.
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFFu);
        const int cb = static_cast<int>((b >> shift) & 0xFFu);
        if (ca - cb > tolerance || cb - ca > tolerance) return false;
    }
    return true;
}

bool TestGlContext::pixelNear(int x, int y, uint32_t want, int tolerance, uint32_t* got) const {
    const uint32_t p = pixel(x, y);
    // Stored whether or not the colours match, so a failing test can print what it found.
    if (got != nullptr) *got = p;
    return colorsNear(p, want, tolerance);
}

namespace {

// A context kept for the whole process (never destroyed: other statics may still draw at exit).
TestGlContext* processContext(int width, int height) {
    auto* c = new TestGlContext();
    // The result is not looked at: after a failure the object is still returned, and callers learn
    // of it through valid().
    c->create(width, height);
    return c;
}

TestGlContext* madeCurrent(TestGlContext* context) {
    // Done on each request, since another test may have made its own context current since the
    // last one.
    if (context->valid()) context->makeCurrent();
    return context;
}

}  // namespace

TestGlContext* TestGlContext::shared() {
    // The static is set up by the first call only; a failed creation is therefore not tried again,
    // and later calls get the same object.
    static TestGlContext* context = processContext(64, 64);
    return madeCurrent(context);
}

TestGlContext* TestGlContext::sharedView() {
    // A context separate from shared(), with a surface of 320 x 480; GL state set in one does not
    // show in the other.
    static TestGlContext* context = processContext(320, 480);
    return madeCurrent(context);
}

}  // namespace vesk_test
