#include "qelc/QelcDevice.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace qelc {

namespace {

int g_screenWidth = 0;
int g_screenHeight = 0;
float g_density = 1.0f;

int g_contextId = 0;
RECT_ g_viewport;
// Vertex, texture coordinate, colour, normal: 1 on, 0 off, 0xFF not yet known.
constexpr uint8_t kClientUnknown = 0xFF;
uint8_t g_clientFlags[4] = {kClientUnknown, kClientUnknown, kClientUnknown, kClientUnknown};

int clientSlot(GLenum cap) {
    switch (cap) {
        case GL_VERTEX_ARRAY:
            return 0;
        case GL_TEXTURE_COORD_ARRAY:
            return 1;
        case GL_COLOR_ARRAY:
            return 2;
        case GL_NORMAL_ARRAY:
            return 3;
        default:
            return -1;
    }
}

}  // namespace

// The density is kept: the host hands it over before start-up runs this.
bool QelcDevice::initialize() {
    g_screenWidth = 0;
    g_screenHeight = 0;
    return GL::initialize();
}

void QelcDevice::finalize() {
    GL::finalize();
}

void QelcDevice::setScreenSize(int width, int height) {
    g_screenWidth = width;
    g_screenHeight = height;
}

int QelcDevice::getScreenWidth() {
    return g_screenWidth;
}
int QelcDevice::getScreenHeight() {
    return g_screenHeight;
}
void QelcDevice::setDensity(float density) {
    g_density = density;
}
float QelcDevice::getDensity() {
    return g_density;
}

RECT_ QelcDevice::calcViewport(int width, int height, int flags) {
    const int sw = g_screenWidth;
    const int sh = g_screenHeight;
    int w = width;
    int h = height;
    if (flags & kViewportFullScreen) {
        w = sw;
        h = sh;
    } else if ((flags & kViewportFit) && width > 0 && height > 0) {
        const float rx = static_cast<float>(sw) / static_cast<float>(width);
        const float ry = static_cast<float>(sh) / static_cast<float>(height);
        if (std::fabs(rx - ry) <= 0.001f) {
            w = sw;
            h = sh;
        } else if (rx < ry) {
            w = sw;
            h = static_cast<int>(static_cast<int64_t>(sw) * height / width);
        } else {
            h = sh;
            w = static_cast<int>(static_cast<int64_t>(sh) * width / height);
        }
    }
    int dx = 0;
    if (flags & kViewportOffsetX) dx = (sw - w) >> ((flags & kViewportCenterX) ? 1 : 0);
    int dy = 0;
    if (flags & kViewportOffsetY) dy = (sh - h) >> ((flags & kViewportCenterY) ? 1 : 0);
    RECT_ r;
    r.left = dx;
    r.top = dy;
    r.right = dx + w;
    r.bottom = dy + h;
    return r;
}

void QelcDevice::onSuspend() {
    GL::onSuspend();
}
void QelcDevice::onResume() {
    GL::onResume();
}

bool QelcDevice::GL::initialize() {
    // The id is the wall clock in whole seconds; a context made again within the
    // same second still needs a new id, or its lost GL objects are never re-made.
    int id = static_cast<int>(std::time(nullptr));
    if (g_contextId != 0 && id <= g_contextId) id = g_contextId + 1;
    g_contextId = id;
    g_viewport = RECT_();
    for (uint8_t& f : g_clientFlags) f = kClientUnknown;
    return true;
}

void QelcDevice::GL::finalize() {}
void QelcDevice::GL::onSuspend() {}
void QelcDevice::GL::onResume() {
    initialize();
}
int QelcDevice::GL::getContextId() {
    return g_contextId;
}

void QelcDevice::GL::setViewport(const RECT_* rect) {
    if (rect == nullptr) return;
    g_viewport = *rect;
    const GLsizei w = rect->right - rect->left;
    const GLsizei h = rect->bottom - rect->top;
    glViewport(rect->left, rect->top, w, h);
    glScissor(rect->left, rect->top, w, h);
}

const RECT_& QelcDevice::GL::getViewport() {
    return g_viewport;
}

void QelcDevice::GL::setClientState(GLenum cap, bool on) {
    const int slot = clientSlot(cap);
    const uint8_t want = on ? 1 : 0;
    if (slot >= 0) {
        if (g_clientFlags[slot] == want) return;
        g_clientFlags[slot] = want;
    }
    if (on)
        glEnableClientState(cap);
    else
        glDisableClientState(cap);
}

void QelcDevice::GL::enableClientState(GLenum cap) {
    setClientState(cap, true);
}
void QelcDevice::GL::disableClientState(GLenum cap) {
    setClientState(cap, false);
}

}  // namespace qelc
