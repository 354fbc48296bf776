/*
 * Sets up an OpenGL ES context through EGL, either on an offscreen pbuffer or on an X11 window,
 * and reads the picture back. Both create calls lead to createSurface, which takes the steps in
 * EGL's order: display, configuration, API, context, surface, make current. display_ marks that
 * there is something to release, so a failure after it is set goes through destroy and leaves the
 * object empty and reusable. Drawing and readPixels belong on the thread that created the context,
 * as it is current only there.
 */
#include "host/launcher/HostGl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

namespace vesk {
namespace host {

HostGl::~HostGl() {
    destroy();
}

bool HostGl::create(int width, int height, std::string& error) {
    return createSurface(nullptr, false, 0, width, height, error);
}

bool HostGl::createOnWindow(void* display, unsigned long window, int width, int height, std::string& error) {
    return createSurface(display, true, window, width, height, error);
}

void HostGl::swap() {
    // A pbuffer has no front buffer to show, so this does nothing for one.
    if (windowSurface_) eglSwapBuffers(static_cast<EGLDisplay>(display_), static_cast<EGLSurface>(surface_));
}

bool HostGl::createSurface(void* nativeDisplay, bool x11, unsigned long window, int width, int height,
                           std::string& error) {
    // Releases what an earlier create left, as the members can hold only one context.
    destroy();
    EGLDisplay dpy = EGL_NO_DISPLAY;
    // The platform call is an extension and is looked up at run time; a null result leads to the
    // fallback below.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr)
        dpy = x11 ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, nullptr)
                  : getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Only the pbuffer case may fall back to the default display, since a window needs the display
    // it was made on.
    if (dpy == EGL_NO_DISPLAY && !x11) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
        error = "no EGL display";
        return false;
    }
    // Stored as soon as EGL is initialised, because destroy returns at once while display_ is
    // null.
    display_ = dpy;
    // The surface type must match the surface made later. The sizes are minimums, so the chosen
    // configuration may have more bits.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    x11 ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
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
                                    EGL_STENCIL_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be tested as well.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
        error = "no EGL configuration with a pbuffer and OpenGL ES 1";
        destroy();
        return false;
    }
    // The bound API decides which kind of context eglCreateContext makes, so this comes first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = "eglBindAPI(OpenGL ES) failed";
        destroy();
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        error = "cannot create an OpenGL ES 1.1 context";
        destroy();
        return false;
    }
    context_ = ctx;
    // Only the pbuffer takes its size from here. A window surface has the window's own size, while
    // width_ and height_ keep the caller's numbers for readPixels.
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surf = EGL_NO_SURFACE;
    if (x11) {
        EGLNativeWindowType native = static_cast<EGLNativeWindowType>(window);
        surf = eglCreateWindowSurface(dpy, config, native, nullptr);
    } else {
        surf = eglCreatePbufferSurface(dpy, config, surfaceAttribs);
    }
    if (surf == EGL_NO_SURFACE) {
        error = std::string("cannot create a ") + (x11 ? "window surface" : "pbuffer") + " of " +
                std::to_string(width) + "x" + std::to_string(height);
        destroy();
        return false;
    }
    surface_ = surf;
    if (!eglMakeCurrent(dpy, surf, surf, ctx)) {
        error = "eglMakeCurrent failed";
        destroy();
        return false;
    }
    width_ = width;
    height_ = height;
    windowSurface_ = x11;
    return true;
}

void HostGl::destroy() {
    if (display_ == nullptr) return;
    EGLDisplay dpy = static_cast<EGLDisplay>(display_);
    // Unbound first, because EGL puts off destroying a context or surface that is still current.
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != nullptr) eglDestroySurface(dpy, static_cast<EGLSurface>(surface_));
    if (context_ != nullptr) eglDestroyContext(dpy, static_cast<EGLContext>(context_));
    eglTerminate(dpy);
    display_ = nullptr;
    context_ = nullptr;
    surface_ = nullptr;
    width_ = 0;
    height_ = 0;
    windowSurface_ = false;
}

std::vector<std::uint8_t> HostGl::readPixels() const {
    std::vector<std::uint8_t> px;
    if (context_ == nullptr) return px;
    // Four bytes a pixel, so 640x480 needs 1228800. The cast comes first so that the product is
    // computed in size_t.
    px.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    // Rows are packed with no padding, to match the buffer size above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

}  // namespace host
}  // namespace vesk
