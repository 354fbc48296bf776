#pragma once
// Screen size, density and viewport arithmetic of the GL device layer, and the
// GL state cache that keeps redundant state changes away from the driver and
// owns the GL context id.
//
// Threads: everything here runs on the host's rendering thread, where the GL
// context lives; there are no locks. The statics are process-wide.
#include <GLES/gl.h>

#include <cstdint>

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

struct VEC3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// 16 floats in OpenGL column-major order.
struct MATRIX {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class QelcTexture;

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
    // The rectangle {dx, dy, dx + w', dy + h'} in GL window coordinates; all 0
    // for a wanted size that is not positive (unless the full screen is asked).
    static RECT_ calcViewport(int width, int height, int flags);
    static void onSuspend();
    static void onResume();

    // A call marked cached reaches GL only when its arguments differ from what
    // GL was last given; initialize (also through onResume) forgets everything.
    class GL {
      public:
        static bool initialize();
        static void finalize();
        static void onSuspend();
        static void onResume();
        static int getContextId();

        static void setViewport(const RECT_* rect);
        static const RECT_& getViewport();

        static void setMatrixMode(GLenum mode);  // cached
        static GLenum getMatrixMode();
        static void loadIdentity();
        static void pushMatrix();
        static void popMatrix();
        static void loadMatrix(const MATRIX& m);
        static void multMatrix(const MATRIX& m);
        static void multScale(const VEC3& v);
        static void multTranslate(const VEC3& v);
        static void multRotate(float degrees, const VEC3& axis);
        // The matrix of the cached mode read from GL into m; null (m untouched)
        // when the mode is none of modelview, projection and texture.
        static MATRIX* getCurrentMatrix(MATRIX& m);
        static void setTransformMatrix(MATRIX& m);

        static void setColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);  // cached
        // Components clamped to 0-1 before scaling to 0-255.
        static void setColor4f(float r, float g, float b, float a);
        static void setLineWidth(float width);  // at least 1; cached

        // Cached on (size, type, pointer, bound array buffer) unless force; GL
        // always gets stride 0.
        static void vertexPointer(int size, GLenum type, int stride, const void* p, bool force = false);
        static void colorPointer(int size, GLenum type, int stride, const void* p);
        static void texCoordPointer(int size, GLenum type, int stride, const void* p);
        // The unit quad as vertex pointer, or none.
        static void bindVertex(bool on);
        // Binds an array buffer (0 for none) and remembers it, so that a pointer
        // into one buffer never matches the same offset into another.
        static void bindArrayBuffer(GLuint name);

        static void enableClientState(GLenum cap);
        static void disableClientState(GLenum cap);
        static void setClientState(GLenum cap, bool on);
        static void enableServerState(GLenum cap);
        static void disableServerState(GLenum cap);
        static void setServerState(GLenum cap, bool on);

        static void activeTexture(int unit);     // cached
        static void bindTexture2D(GLuint name);  // cached per unit
        static GLuint getBoundTexture2D();
        static void deleteTexture(GLuint& name);
        static void bindTexCoordPointer(const void* p);
        static void bindTexCoord(bool on, float left, float top, float right, float bottom);

        // The source rectangle of the texture on a w x h unit quad at the current
        // matrix (the point is not used).
        static void drawTexture(int w, int h, POINT_* point, QelcTexture* texture, RECT_* source);
        static void drawPolygon(int w, int h, POINT_* point);

        // GL calls made through this layer since the last reset; calls the cache
        // skipped are not counted. For tests and benchmarks.
        static unsigned getDriverCallCount();
        static void resetDriverCallCount();
        // With the cache off every call reaches GL (the cache is still kept up
        // to date). For benchmarks that measure what the cache saves.
        static void setCacheEnabled(bool on);
    };
};

}  // namespace qelc
