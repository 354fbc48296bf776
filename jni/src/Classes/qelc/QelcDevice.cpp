/*
 * Holds the screen metrics and a shadow copy of OpenGL ES 1.x fixed-function state, so that
 * setters can skip calls that would change nothing. Cached setters ask same() whether to skip,
 * store the new value and count the GL call with sent(); the quad drawing at the end is built on
 * them. The shadow holds only while cached state is changed through this class, and GL::initialize
 * must run for each new context, which onResume does. All of it is unlocked global state, to be
 * used on the thread that owns the context.
 */
#include "qelc/QelcDevice.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "qelc/QelcTexture.h"

namespace qelc {

namespace {

int g_screenWidth = 0;
int g_screenHeight = 0;
float g_density = 1.0f;

// Grows with each GL::initialize, so code that remembers the id under which it made its GL objects
// can tell that they are lost.
int g_contextId = 0;
RECT_ g_viewport;
GLenum g_matrixMode = 0;
uint32_t g_color = 0;
float g_lineWidth = 1.0f;

// The buffer belongs to the record because, with an array buffer bound, the pointer is an offset
// into it: offset 0 in buffer 3 and offset 0 in buffer 5 are different data.
struct PointerRecord {
    int size = 0;
    GLenum type = 0;
    const void* pointer = nullptr;
    GLuint buffer = 0;  // array buffer bound when the pointer was set
};
PointerRecord g_vertexPointer;
PointerRecord g_colorPointer;
PointerRecord g_texCoordPointer;
GLuint g_arrayBuffer = 0;

// Triangle strip corners (0,1), (1,1), (0,0), (1,0); bindTexCoord writes its coordinates in the
// same corner order. The array is static because GL keeps the address and reads it when drawing.
const GLshort kUnitQuad[8] = {0, 1, 1, 1, 0, 0, 1, 0};

struct TextureUnit {
    GLuint bound = 0;
    const void* coordPointer = nullptr;
    // Kept in the unit, not on a stack, as GL reads the coordinates only at the draw call.
    GLfloat quad[8] = {0, 1, 1, 1, 0, 0, 1, 0};
};
TextureUnit g_units[2];
int g_activeUnit = 0;

// Vertex, texture coordinate, colour, normal: 1 on, 0 off, 0xFF not yet known.
constexpr uint8_t kClientUnknown = 0xFF;
// 0xFF equals neither 0 nor 1, so the first setClientState for each array reaches GL.
uint8_t g_clientFlags[4] = {kClientUnknown, kClientUnknown, kClientUnknown, kClientUnknown};

unsigned g_driverCalls = 0;
// When off, the setters still store their values, so the shadow is current when the cache is
// turned on again.
bool g_cacheOn = true;

// True when the cache may skip a call whose arguments are unchanged.
bool same(bool unchanged) {
    return g_cacheOn && unchanged;
}

void sent() {
    ++g_driverCalls;
}

// Maps 0..1 to 0..255, clamped and truncated: 0.5 gives 127.
uint8_t unitByte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f);
}

TextureUnit& activeUnit() {
    return g_units[g_activeUnit];
}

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
            // Capabilities without a slot are not cached; setClientState sends them each time.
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

// Sizes the rectangle, then places it. The offset flags alone push it to the far edge, and with
// the centre flags as well it moves half as far. Fitting 960 x 640 on a 1920 x 1080 screen gives
// ratios 2.0 and 1.6875, so the height limits: h is 1080, w is 1620, and a centred left edge is at
// 150.
RECT_ QelcDevice::calcViewport(int width, int height, int flags) {
    const int sw = g_screenWidth;
    const int sh = g_screenHeight;
    int w = width;
    int h = height;
    // Keeps zero out of the divisions below; full screen does not use the given size.
    if (!(flags & kViewportFullScreen) && (width <= 0 || height <= 0)) return RECT_();
    if (flags & kViewportFullScreen) {
        w = sw;
        h = sh;
    } else if (flags & kViewportFit) {
        const float rx = static_cast<float>(sw) / static_cast<float>(width);
        const float ry = static_cast<float>(sh) / static_cast<float>(height);
        // Nearly equal ratios take the whole screen, so that integer truncation leaves no thin
        // uncovered strip.
        if (std::fabs(rx - ry) <= 0.001f) {
            w = sw;
            h = sh;
        } else if (rx < ry) {
            w = sw;
            // The 64-bit product cannot overflow before the division.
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
    // Also covers a clock that was set back: with the last id 1000 and the clock at 1000 or less,
    // the new id is 1001.
    if (g_contextId != 0 && id <= g_contextId) id = g_contextId + 1;
    g_contextId = id;
    g_viewport = RECT_();
    // 0 is not a GL matrix mode, so the first setMatrixMode is sent, and getCurrentMatrix returns
    // null until then.
    g_matrixMode = 0;
    g_color = 0;
    g_lineWidth = 1.0f;
    g_vertexPointer = PointerRecord();
    g_colorPointer = PointerRecord();
    g_texCoordPointer = PointerRecord();
    // No array buffer, no bound textures and unit 0 active are the defaults of a new context, so
    // shadow and GL agree without a call.
    g_arrayBuffer = 0;
    for (TextureUnit& u : g_units) u = TextureUnit();
    g_activeUnit = 0;
    for (uint8_t& f : g_clientFlags) f = kClientUnknown;
    return true;
}

void QelcDevice::GL::finalize() {}
void QelcDevice::GL::onSuspend() {}
void QelcDevice::GL::onResume() {
    // Treats the context as new after a resume: the shadow is reset and the id changes.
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
    // rect->top is passed as GL's y, which counts from the lower edge of the window. The scissor
    // box follows the viewport.
    glViewport(rect->left, rect->top, w, h);
    glScissor(rect->left, rect->top, w, h);
    sent();
    sent();
}

const RECT_& QelcDevice::GL::getViewport() {
    return g_viewport;
}

void QelcDevice::GL::setMatrixMode(GLenum mode) {
    if (same(mode == g_matrixMode)) return;
    g_matrixMode = mode;
    glMatrixMode(mode);
    sent();
}

GLenum QelcDevice::GL::getMatrixMode() {
    return g_matrixMode;
}

// The matrix calls act on the stack chosen by setMatrixMode. They are not cached, since most build
// on the matrix GL already holds.
void QelcDevice::GL::loadIdentity() {
    glLoadIdentity();
    sent();
}
void QelcDevice::GL::pushMatrix() {
    glPushMatrix();
    sent();
}
void QelcDevice::GL::popMatrix() {
    glPopMatrix();
    sent();
}
void QelcDevice::GL::loadMatrix(const MATRIX& m) {
    glLoadMatrixf(m.m);
    sent();
}
void QelcDevice::GL::multMatrix(const MATRIX& m) {
    glMultMatrixf(m.m);
    sent();
}
void QelcDevice::GL::multScale(const VEC3& v) {
    glScalef(v.x, v.y, v.z);
    sent();
}
void QelcDevice::GL::multTranslate(const VEC3& v) {
    glTranslatef(v.x, v.y, v.z);
    sent();
}
void QelcDevice::GL::multRotate(float degrees, const VEC3& axis) {
    glRotatef(degrees, axis.x, axis.y, axis.z);
    sent();
}

// Reads back the matrix of the current mode. When no known mode is set, it returns null and leaves
// m as it was.
MATRIX* QelcDevice::GL::getCurrentMatrix(MATRIX& m) {
    GLenum which = 0;
    switch (g_matrixMode) {
        case GL_MODELVIEW:
            which = GL_MODELVIEW_MATRIX;
            break;
        case GL_PROJECTION:
            which = GL_PROJECTION_MATRIX;
            break;
        case GL_TEXTURE:
            which = GL_TEXTURE_MATRIX;
            break;
        default:
            return nullptr;
    }
    glGetFloatv(which, m.m);
    sent();
    return &m;
}

void QelcDevice::GL::setTransformMatrix(MATRIX&) {}

void QelcDevice::GL::setColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Red is the lowest byte: (255, 128, 0, 255) packs to 0xFF0080FF, so one comparison covers all
    // four channels.
    const uint32_t packed = uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16) | (uint32_t{a} << 24);
    if (same(packed == g_color)) return;
    g_color = packed;
    glColor4ub(r, g, b, a);
    sent();
}

void QelcDevice::GL::setColor4f(float r, float g, float b, float a) {
    // Goes through bytes, so both colour setters share one cached value, and floats that round to
    // the same bytes cost no call.
    setColor(unitByte(r), unitByte(g), unitByte(b), unitByte(a));
}

void QelcDevice::GL::setLineWidth(float width) {
    // Written as a negation so that NaN also becomes 1.
    if (!(width >= 1.0f)) width = 1.0f;
    if (same(width == g_lineWidth)) return;
    g_lineWidth = width;
    glLineWidth(width);
    sent();
}

namespace {

// Stores the arguments and tells whether GL must hear of them.
bool updatePointer(PointerRecord& rec, int size, GLenum type, const void* p, bool force) {
    const bool unchanged =
        rec.size == size && rec.type == type && rec.pointer == p && rec.buffer == g_arrayBuffer;
    if (!force && same(unchanged)) return false;
    rec.size = size;
    rec.type = type;
    rec.pointer = p;
    rec.buffer = g_arrayBuffer;
    // Counts the gl*Pointer call that the caller makes when this returns true.
    sent();
    return true;
}

}  // namespace

// The stride argument is ignored and 0 is passed, so the elements must be tightly packed; the
// other two pointer setters do the same. force sends the call even when nothing changed.
void QelcDevice::GL::vertexPointer(int size, GLenum type, int, const void* p, bool force) {
    if (updatePointer(g_vertexPointer, size, type, p, force)) glVertexPointer(size, type, 0, p);
}

void QelcDevice::GL::colorPointer(int size, GLenum type, int, const void* p) {
    if (updatePointer(g_colorPointer, size, type, p, false)) glColorPointer(size, type, 0, p);
}

void QelcDevice::GL::texCoordPointer(int size, GLenum type, int, const void* p) {
    if (updatePointer(g_texCoordPointer, size, type, p, false)) glTexCoordPointer(size, type, 0, p);
}

void QelcDevice::GL::bindVertex(bool on) {
    if (on)
        vertexPointer(2, GL_SHORT, 0, kUnitQuad);
    else
        vertexPointer(0, 0, 0, nullptr);
}

void QelcDevice::GL::bindArrayBuffer(GLuint name) {
    // Later pointer calls compare against this name, so a buffer bound directly through GL would
    // make updatePointer skip calls that are needed.
    g_arrayBuffer = name;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    sent();
}

void QelcDevice::GL::setClientState(GLenum cap, bool on) {
    const int slot = clientSlot(cap);
    const uint8_t want = on ? 1 : 0;
    if (slot >= 0) {
        if (same(g_clientFlags[slot] == want)) return;
        g_clientFlags[slot] = want;
    }
    if (on)
        glEnableClientState(cap);
    else
        glDisableClientState(cap);
    sent();
}

void QelcDevice::GL::enableClientState(GLenum cap) {
    setClientState(cap, true);
}
void QelcDevice::GL::disableClientState(GLenum cap) {
    setClientState(cap, false);
}

void QelcDevice::GL::setServerState(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
    sent();
}
void QelcDevice::GL::enableServerState(GLenum cap) {
    setServerState(cap, true);
}
void QelcDevice::GL::disableServerState(GLenum cap) {
    setServerState(cap, false);
}

void QelcDevice::GL::activeTexture(int unit) {
    assert(unit == 0 || unit == 1);
    // Without assertions, a unit other than 1 becomes 0, which keeps the index into g_units in
    // range.
    unit = unit == 1 ? 1 : 0;
    if (same(unit == g_activeUnit)) return;
    g_activeUnit = unit;
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    sent();
}

void QelcDevice::GL::bindTexture2D(GLuint name) {
    TextureUnit& u = activeUnit();
    if (same(u.bound == name)) return;
    u.bound = name;
    glBindTexture(GL_TEXTURE_2D, name);
    sent();
}

GLuint QelcDevice::GL::getBoundTexture2D() {
    return activeUnit().bound;
}

void QelcDevice::GL::deleteTexture(GLuint& name) {
    // GL unbinds a deleted texture and may hand out its name again. If the shadow kept the name,
    // bindTexture2D would skip binding the new texture.
    for (TextureUnit& u : g_units)
        if (u.bound == name) u.bound = 0;
    glDeleteTextures(1, &name);
    sent();
    name = 0;
}

// Switches texturing and the coordinate array on or off together with the pointer. GL reads p when
// drawing, so the array must live until then.
void QelcDevice::GL::bindTexCoordPointer(const void* p) {
    if (p != nullptr) {
        setServerState(GL_TEXTURE_2D, true);
        enableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        setServerState(GL_TEXTURE_2D, false);
        disableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    activeUnit().coordPointer = p;
    texCoordPointer(2, GL_FLOAT, 0, p);
}

void QelcDevice::GL::bindTexCoord(bool on, float left, float top, float right, float bottom) {
    if (!on) {
        bindTexCoordPointer(nullptr);
        return;
    }
    // Corner order is left-bottom, right-bottom, left-top, right-top, to match kUnitQuad.
    GLfloat* q = activeUnit().quad;
    q[0] = left;
    q[1] = bottom;
    q[2] = right;
    q[3] = bottom;
    q[4] = left;
    q[5] = top;
    q[6] = right;
    q[7] = top;
    // The address is the same at each call for a unit, so the pointer call may be skipped; the new
    // values still count, because GL reads them at the draw.
    bindTexCoordPointer(q);
}

namespace {

// The unit quad scaled to w x h at the current matrix, alpha-blended.
void drawUnitQuad(int w, int h) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Scales the current matrix and does not restore it, so callers that draw more must push and
    // pop around the draw.
    glScalef(static_cast<float>(w), static_cast<float>(h), 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    sent();
    sent();
    sent();
}

}  // namespace

// The POINT_ argument is ignored; the position comes from the current matrix.
void QelcDevice::GL::drawTexture(int w, int h, POINT_*, QelcTexture* texture, RECT_* source) {
    if (texture == nullptr || source == nullptr) return;
    const float tw = static_cast<float>(texture->getBuffer().getTextureWidth());
    const float th = static_cast<float>(texture->getBuffer().getTextureHeight());
    // Keeps zero sizes out of the divisions below.
    if (!(tw > 0.0f && th > 0.0f)) return;
    enableClientState(GL_VERTEX_ARRAY);
    bindVertex(true);
    // Turns texels into texture coordinates: a right edge of 64 in a texture 256 wide becomes
    // 0.25.
    bindTexCoord(true, source->left / tw, source->top / th, source->right / tw, source->bottom / th);
    disableClientState(GL_NORMAL_ARRAY);
    disableClientState(GL_COLOR_ARRAY);
    texture->bind();
    drawUnitQuad(w, h);
}

void QelcDevice::GL::drawPolygon(int w, int h, POINT_*) {
    enableClientState(GL_VERTEX_ARRAY);
    bindVertex(true);
    // With texturing and the colour array off, the quad is filled with the colour last given to
    // setColor.
    bindTexCoordPointer(nullptr);
    if (activeUnit().bound != 0) bindTexture2D(0);
    disableClientState(GL_NORMAL_ARRAY);
    disableClientState(GL_COLOR_ARRAY);
    drawUnitQuad(w, h);
}

unsigned QelcDevice::GL::getDriverCallCount() {
    return g_driverCalls;
}
void QelcDevice::GL::resetDriverCallCount() {
    g_driverCalls = 0;
}
void QelcDevice::GL::setCacheEnabled(bool on) {
    g_cacheOn = on;
}

}  // namespace qelc
