#pragma once
// The OpenGL ES 1.1 context of the launcher: a pbuffer on Mesa's surfaceless EGL platform.
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace host {

class HostGl {
  public:
    HostGl() = default;
    ~HostGl();
    HostGl(const HostGl&) = delete;
    HostGl& operator=(const HostGl&) = delete;

    // Creates the context and makes it current on the calling thread. False with a reason in `error`.
    bool create(int width, int height, std::string& error);
    // The same on an X11 window (`display` a Display*, `window` its Window) instead of a pbuffer.
    bool createOnWindow(void* display, unsigned long window, int width, int height, std::string& error);
    // Shows the frame (window surfaces only).
    void swap();
    void destroy();
    // The colour buffer as RGBA rows, bottom row first (GL order).
    std::vector<std::uint8_t> readPixels() const;

  private:
    bool createSurface(void* nativeDisplay, bool x11, unsigned long window, int width, int height,
                       std::string& error);

    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool windowSurface_ = false;
};

}  // namespace host
}  // namespace vesk
