#pragma once
// Screen size, density and viewport arithmetic of the GL device layer, with the
// GL state cache's context id and viewport.
#include <GLES/gl.h>

struct RECT_ {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct POINT_ {
    int x = 0;
    int y = 0;
};

namespace qelc {

class QelcDevice {
  public:
    // calcViewport flags.
    enum ViewportFlag {
        kViewportOffsetY = 0x01,
        kViewportCenterY = 0x02,
        kViewportOffsetX = 0x04,
        kViewportCenterX = 0x08,
        kViewportFit = 0x10,
        kViewportFullScreen = 0x20,
    };

    static bool initialize();
    static void finalize();
    static void setScreenSize(int width, int height);
    static int getScreenWidth();
    static int getScreenHeight();
    static void setDensity(float density);
    static float getDensity();
    // The rectangle {dx, dy, dx + w', dy + h'} in GL window coordinates.
    static RECT_ calcViewport(int width, int height, int flags);
    static void onSuspend();
    static void onResume();

    class GL {
      public:
        static bool initialize();
        static void finalize();
        static void onSuspend();
        static void onResume();
        static int getContextId();
        static void setViewport(const RECT_* rect);
        static const RECT_& getViewport();
        static void enableClientState(GLenum cap);
        static void disableClientState(GLenum cap);
        static void setClientState(GLenum cap, bool on);
    };
};

}  // namespace qelc
