/*
 * Keeps CPU copies of the modelview and projection matrices and gathers vertices, texture
 * coordinates and colours into client arrays that OpenGL ES draws in one call. A matrix operation
 * changes the copy picked by the matrix mode and then loads the whole result into GL, so GL's own
 * multiplication is not used. A batch runs from Begin through the push calls to End, which flushes
 * and empties it; DrawArrays instead draws from pointers the caller has set. The view and screen
 * scales kept here follow the destination view and feed the line width.
 */
#include "engine/framework/QelGraphics3D.h"

#include <algorithm>

#include "engine/framework/QelDrawLog.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/QelDrawTarget.h"
#include "qelc/QelcDevice.h"

using qelc::QelcDevice;

namespace {

// Room for 2000 vertices in all three arrays: 6000 / 3 position floats, 4000 / 2 texture floats
// and 8000 / 4 colour bytes.
constexpr int kStartVertexFloats = 6000;
constexpr int kStartTexCoordFloats = 4000;
constexpr int kStartColorBytes = 8000;

// Smallest vertex count worth drawing. Strips, fans and line loops fall under the default of
// three, while a line needs two points.
int minimumVertices(int primitive) {
    switch (primitive) {
        case GL_LINES:
        case GL_LINE_STRIP:
            return 2;
        default:
            return 3;
    }
}

}  // namespace

QelGraphics3D::QelGraphics3D() {
    Init();
}

QelGraphics3D::~QelGraphics3D() {
    delete[] m_vertices.data;
    delete[] m_texCoords.data;
    delete[] m_colors.data;
}

// The constructor calls this too, where the array pointers are still null and delete[] does
// nothing. The draw log pointer is left as it was. Nothing is sent to GL, so the fields describe a
// fresh state without imposing it on the context.
void QelGraphics3D::Init() {
    delete[] m_vertices.data;
    delete[] m_texCoords.data;
    delete[] m_colors.data;
    m_defaultView = nullptr;
    m_destinationView = nullptr;
    m_destinationTexture = nullptr;
    m_matrixMode = 0;
    // The copies start as all zeros, not identity. A product with a zero matrix stays zero, so an
    // identity or a full matrix has to be loaded before Mul, Translate and the like have any
    // effect.
    for (matrix44& m : m_matrix) std::fill(m.m, m.m + 16, 0.0f);
    m_stackDepth = 0;
    m_blendMode = 0;
    m_color = 0;
    m_font = nullptr;
    m_systemFont = nullptr;
    m_boundTexture = 0;
    m_attr = 0;
    m_primitive = 0;
    m_requestedCount = 0;
    m_viewScaleX = m_viewScaleY = 1.0f;
    m_screenMultiple = 1.0f;
    m_vertices = Batch<float>{new float[kStartVertexFloats], kStartVertexFloats, 3, 0};
    m_texCoords = Batch<float>{new float[kStartTexCoordFloats], kStartTexCoordFloats, 2, 0};
    m_colors = Batch<uint8_t>{new uint8_t[kStartColorBytes], kStartColorBytes, 4, 0};
    m_effectFlip = false;
}

// --- destination and scale ---

void QelGraphics3D::SetDefaultDestination(QelDrawTarget* v) {
    if (v != nullptr) {
        m_defaultView = v;
        m_destinationView = v;
    }
    // A null argument leaves both views in place and merely reads the scales again from the
    // current destination, or takes 1 when there is none.
    const QelDrawTarget* from = v != nullptr ? v : m_destinationView;
    m_viewScaleX = from != nullptr ? from->GetScaleX() : 1.0f;
    m_viewScaleY = from != nullptr ? from->GetScaleY() : 1.0f;
    // Here the multiple comes from the view's scales; the other destination calls derive it from
    // the screen size instead.
    m_screenMultiple = std::max(m_viewScaleX, m_viewScaleY);
}

void QelGraphics3D::screenMultipleFromScreen() {
    const int sw = QelcDevice::getScreenWidth();
    const int sh = QelcDevice::getScreenHeight();
    // Both divisions are integer, so the multiple is a whole number: a 1080 x 1920 screen gives
    // max(3, 4) = 4, and 700 x 1000 gives max(2, 2) = 2.
    m_screenMultiple = static_cast<float>(std::max(sw / 320, sh / 480));
}

void QelGraphics3D::SetDestinationView(QelDrawTarget* v) {
    if (v != nullptr) {
        m_destinationView = v;
        m_viewScaleX = v->GetScaleX();
        m_viewScaleY = v->GetScaleY();
    } else {
        ResetDestination();
        m_viewScaleX = m_destinationView != nullptr ? m_destinationView->GetScaleX() : 1.0f;
        m_viewScaleY = m_destinationView != nullptr ? m_destinationView->GetScaleY() : 1.0f;
    }
    screenMultipleFromScreen();
}

// Drops the destination and, given a default view, rebuilds both matrices for 2D drawing over it.
// Whatever the caller had loaded is lost and the matrix mode ends as modelview; without a default
// view, matrices and mode stay untouched.
void QelGraphics3D::ResetDestination() {
    // Commands already issued for the old destination are pushed out before the state changes.
    glFlush();
    m_destinationView = nullptr;
    m_destinationTexture = nullptr;
    if (m_defaultView != nullptr) {
        SetMatrixMode(1);
        m_matrix[1].Identity();
        matrix44 o;
        // Bottom is the view height and top is 0, so y grows downwards with the origin at the top
        // left, and one unit is one unit of the view.
        o.Ortho(0.0f, static_cast<float>(m_defaultView->GetWidth()),
                static_cast<float>(m_defaultView->GetHeight()), 0.0f, -1024.0f, 1024.0f);
        m_matrix[1].Mul(o);
        // upload loads into whichever GL matrix is current, so the mode has to be switched before
        // it, here and for the modelview below.
        upload(1);
        SetMatrixMode(0);
        m_matrix[0].Identity();
        upload(0);
    }
    m_viewScaleX = m_viewScaleY = 1.0f;
    screenMultipleFromScreen();
}

void QelGraphics3D::SetScreenScale() {
    m_viewScaleX = m_destinationView != nullptr ? m_destinationView->GetScaleX() : 1.0f;
    m_viewScaleY = m_destinationView != nullptr ? m_destinationView->GetScaleY() : 1.0f;
    screenMultipleFromScreen();
}

void QelGraphics3D::ResetScreenScale() {
    m_viewScaleX = m_viewScaleY = 1.0f;
    m_screenMultiple = 1.0f;
}

float QelGraphics3D::GetDestinationViewScaleX() const {
    return m_destinationView != nullptr ? m_destinationView->GetScaleX() : 1.0f;
}
float QelGraphics3D::GetDestinationViewScaleY() const {
    return m_destinationView != nullptr ? m_destinationView->GetScaleY() : 1.0f;
}
int QelGraphics3D::GetDestinationWidth() const {
    return m_destinationView != nullptr ? m_destinationView->GetWidth() : 0;
}
int QelGraphics3D::GetDestinationHeight() const {
    return m_destinationView != nullptr ? m_destinationView->GetHeight() : 0;
}
int QelGraphics3D::GetDestinationDrawWidth() const {
    return m_destinationView != nullptr ? m_destinationView->GetDrawScreenWidth() : 0;
}
int QelGraphics3D::GetDestinationDrawHeight() const {
    return m_destinationView != nullptr ? m_destinationView->GetDrawScreenHeight() : 0;
}

int QelGraphics3D::GetBaseOffSetX() const {
    if (m_destinationView == nullptr) return 0;
    // Half of the width beyond 320, which centres a 320-wide layout: a draw width of 480 gives 80.
    return static_cast<int>((static_cast<unsigned>(m_destinationView->GetDrawScreenWidth()) - 320u) / 2u);
}
int QelGraphics3D::GetBaseOffSetY() const {
    if (m_destinationView == nullptr) return 0;
    // The same for a 480-high layout: a draw height of 568 gives 44.
    return static_cast<int>((static_cast<unsigned>(m_destinationView->GetDrawScreenHeight()) - 480u) / 2u);
}

void QelGraphics3D::SetFixViewPort() {
    if (m_destinationView != nullptr) m_destinationView->SetFixViewPort();
}
void QelGraphics3D::SetCenterViewPort() {
    if (m_destinationView != nullptr) m_destinationView->SetCenterViewPort();
}
void QelGraphics3D::Flush() {
    glFlush();
}

// --- matrices ---

void QelGraphics3D::upload(int i) {
    qelc::MATRIX m;
    std::copy(m_matrix[i].m, m_matrix[i].m + 16, m.m);
    QelcDevice::GL::loadMatrix(m);
}

// A mode other than 1 counts as modelview, the same choice GetMatrix makes, so the copy that was
// edited is the one sent.
void QelGraphics3D::changed() {
    upload(m_matrixMode == 1 ? 1 : 0);
}

void QelGraphics3D::SetMatrixMode(int mode) {
    QelcDevice::GL::setMatrixMode(mode == 1 ? GL_PROJECTION : GL_MODELVIEW);
    m_matrixMode = mode;
}

void QelGraphics3D::LoadIdentiry() {
    GetMatrix()->Identity();
    changed();
}

void QelGraphics3D::LoadMatrix(const matrix44& m) {
    GetMatrix()->Copy(m);
    changed();
}

void QelGraphics3D::SetMatrix(const matrix44& m) {
    LoadMatrix(m);
}

void QelGraphics3D::Mul(const matrix44& m) {
    GetMatrix()->Mul(m);
    changed();
}

void QelGraphics3D::Ortho(float l, float r, float b, float t, float n, float f) {
    matrix44 o;
    Mul(o.Ortho(l, r, b, t, n, f));
}

void QelGraphics3D::Perspective(float fovy, float aspect, float zNear, float zFar) {
    matrix44 p;
    Mul(p.Perspective(fovy, aspect, zNear, zFar));
}

void QelGraphics3D::LookAt(const vector3& eye, const vector3& target, const vector3& up) {
    matrix44 v;
    Mul(v.LookAt(eye, target, up));
}

void QelGraphics3D::LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                           float upX, float upY, float upZ) {
    matrix44 v;
    Mul(v.LookAt(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ));
}

void QelGraphics3D::Translate(float x, float y, float z) {
    // A zero move changes nothing, so the multiplication and the upload are both saved. Scale by
    // ones and RotateRad by angle 0 leave early for the same reason.
    if (x == 0.0f && y == 0.0f && z == 0.0f) return;
    matrix44 t;
    Mul(t.Translate(x, y, z));
}

void QelGraphics3D::Scale(float x, float y, float z, float w) {
    if (x == 1.0f && y == 1.0f && z == 1.0f && w == 1.0f) return;
    matrix44 s;
    Mul(s.Scale(x, y, z, w));
}

void QelGraphics3D::RotateRad(const vector3& axis, float angle) {
    if (angle == 0.0f) return;
    matrix44 r;
    Mul(r.RotateRad(axis, angle));
}

void QelGraphics3D::RotateHPBRad(float h, float p, float b) {
    Quaternion q;
    // The quaternion takes pitch first and then heading, unlike this method's parameters, and the
    // pitch goes in with its sign reversed.
    q.FromPitchHeadBank(-p, h, b);
    Mul(q.ToMatrix());
}

void QelGraphics3D::SetTransposeMatrix(float x, float y, float z, const matrix44& m) {
    matrix44 t;
    // Translation and m are combined in a temporary first, so the current matrix is multiplied and
    // uploaded once rather than twice.
    t.Translate(x, y, z).Mul(m);
    Mul(t);
}

// Gives the transposed rotation part of the current matrix. For a pure rotation the transpose is
// the inverse, so multiplying by the result cancels the rotation, as is needed to turn a sprite
// towards the camera. With scaling in the matrix it is no longer an exact inverse.
matrix44 QelGraphics3D::CalcTransposeMatrix() const {
    matrix44 t;
    t.Copy(m_matrix[m_matrixMode == 1 ? 1 : 0]).Transpose();
    // Translation sits in elements 12 to 14 and the transpose moves it to 3, 7 and 11. Clearing
    // both groups leaves a plain 3 x 3 matrix in a 4 x 4 frame.
    t.m[3] = t.m[7] = t.m[11] = t.m[12] = t.m[13] = t.m[14] = 0.0f;
    t.m[15] = 1.0f;
    return t;
}

// Saves both copies whatever the mode. Beyond eight levels nothing is stored but the depth still
// counts, so pushes and pops stay paired: a ninth push takes the depth from 8 to 9 and its pop
// restores nothing, after which the next pop finds level 7 intact.
void QelGraphics3D::PushMatrix() {
    if (m_stackDepth >= 0 && m_stackDepth < kStackLevels) {
        m_stack[m_stackDepth].modelview.Copy(m_matrix[0]);
        m_stack[m_stackDepth].projection.Copy(m_matrix[1]);
    }
    ++m_stackDepth;
    QelcDevice::GL::pushMatrix();
    // The event is built just when someone listens, which keeps the common path free of that work.
    if (m_drawLog != nullptr) {
        QelDrawEvent e;
        e.kind = QelDrawEvent::kPushMatrix;
        e.depth = m_stackDepth;
        log(e);
    }
}

void QelGraphics3D::PopMatrix() {
    // Restoring both matrices switches the mode, so the caller's mode is kept here and set again
    // at the end.
    const int mode = m_matrixMode;
    // GL's own pop comes first: on a driver whose projection stack overflowed
    // it would otherwise pop an older matrix over the restored shadow copy.
    QelcDevice::GL::popMatrix();
    // On an empty stack the depth stays 0 and the copies keep their values.
    if (m_stackDepth > 0) {
        const int old = m_stackDepth--;
        // old is the depth before this pop. Values 1 to 8 have a stored level at old - 1; deeper
        // ones were counted without being saved.
        if (old <= kStackLevels) {
            m_matrix[0].Copy(m_stack[m_stackDepth].modelview);
            m_matrix[1].Copy(m_stack[m_stackDepth].projection);
            SetMatrixMode(0);
            upload(0);
            SetMatrixMode(1);
            upload(1);
        }
    }
    SetMatrixMode(mode);
    if (m_drawLog != nullptr) {
        QelDrawEvent e;
        e.kind = QelDrawEvent::kPopMatrix;
        e.depth = m_stackDepth;
        log(e);
    }
}

// --- blending, colour, textures ---

void QelGraphics3D::SetBlendMode(int mode) {
    m_blendMode = mode;
    GLenum src = GL_SRC_ALPHA;
    GLenum dst = GL_ONE_MINUS_SRC_ALPHA;
    switch (mode) {
        case 0:
            glDisable(GL_BLEND);
            return;
        case 1:
            break;
        case 2:
            // Additive: the source, weighted by its alpha, is added to what is there.
            dst = GL_ONE;
            break;
        case 3:
            // Multiplies the destination by the source colour, so white leaves it unchanged and
            // black blackens it.
            src = GL_ZERO, dst = GL_SRC_COLOR;
            break;
        case 4:
            src = GL_ONE_MINUS_DST_COLOR, dst = GL_ZERO;
            break;
        case 5:
            // Screen blending, s(1 - d) + d: 0.5 over 0.5 gives 0.75, and the sum cannot pass 1.
            src = GL_ONE_MINUS_DST_COLOR, dst = GL_ONE;
            break;
        case 6:
            // s(1 - d) + d(1 - s): a white source inverts the destination and a black one leaves
            // it as it is.
            src = GL_ONE_MINUS_DST_COLOR, dst = GL_ONE_MINUS_SRC_COLOR;
            break;
        default:
            return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(src, dst);
    // Takes effect while the alpha test is enabled through SetAlphaTest; fragments with an alpha
    // of 0.01 or less are then dropped.
    glAlphaFunc(GL_GREATER, 0.01f);
}

void QelGraphics3D::SetAlphaTest(bool on) {
    if (on)
        glEnable(GL_ALPHA_TEST);
    else
        glDisable(GL_ALPHA_TEST);
}

void QelGraphics3D::sendColour(uint32_t c) {
    QelcDevice::GL::setColor(static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                             static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
}

void QelGraphics3D::SetMaterialColor() {
    sendColour(m_color);
}

int QelGraphics3D::CalcRGBAColor(int r, int g, int b, int a) {
    // r needs no mask because the shift by 24 pushes its higher bits out of the 32-bit word. For
    // example (255, 128, 0, 255) becomes 0xFF8000FF, which is negative as an int.
    return static_cast<int>((static_cast<unsigned>(r) << 24) | ((static_cast<unsigned>(g) & 255u) << 16) |
                            ((static_cast<unsigned>(b) & 255u) << 8) | (static_cast<unsigned>(a) & 255u));
}

int QelGraphics3D::CalcRGBAColorf(float r, float g, float b, float a) {
    // Held within 0-1 first: 1.2 x 255 would wrap into the next lane. A NaN (an effect track of a
    // damaged bank) is 0.
    auto lane = [](float v) { return v > 0.0f ? static_cast<int>(std::min(v, 1.0f) * 255.0f) : 0; };
    return CalcRGBAColor(lane(r), lane(g), lane(b), lane(a));
}

// Also switches texturing on, which the BindTexture overloads leave to the caller.
void QelGraphics3D::SetTexture(QelTexture& t) {
    QelcDevice::GL::enableServerState(GL_TEXTURE_2D);
    t.Bind();
}

void QelGraphics3D::BindTexture(QelTexture& t) {
    t.Bind();
}

void QelGraphics3D::BindTexture(GLuint name) {
    QelcDevice::GL::bindTexture2D(name);
}

void QelGraphics3D::ResetTexture() {
    QelcDevice::GL::disableServerState(GL_TEXTURE_2D);
}

int QelGraphics3D::GetFontSize() const {
    return m_font != nullptr ? m_font->GetPixelSize() : 0;
}

// --- batch ---

template <class T>
void QelGraphics3D::ensure(Batch<T>& b, int size) {
    if (b.capacity >= size && b.data != nullptr) return;
    delete[] b.data;
    b.data = new T[static_cast<size_t>(size)];
    b.capacity = size;
}

// count is the number of vertices to make room for, not a number that must be reached; a negative
// one is taken as 0. The colour and texture arrays are grown here just if their attribute bits are
// set, otherwise their present capacity is the limit.
void QelGraphics3D::Begin(int primitive, int count, int components) {
    m_primitive = primitive;
    m_requestedCount = count;
    const int n = std::max(count, 0);
    ensure(m_vertices, n * components);
    m_vertices.components = components;
    m_vertices.count = 0;
    if (m_attr & 2) {
        ensure(m_colors, 4 * n);
        m_colors.count = 0;
    }
    if (m_attr & 1) {
        ensure(m_texCoords, 2 * n);
        m_texCoords.count = 0;
    }
}

bool QelGraphics3D::drawArray_pushVertex(float x, float y, float z) {
    Batch<float>& b = m_vertices;
    // A vertex that does not fit whole is refused and nothing is written, so the array holds
    // complete vertices. The same rule guards texture coordinates and colours.
    if (b.data == nullptr || b.count + b.components > b.capacity) return false;
    b.data[b.count++] = x;
    b.data[b.count++] = y;
    // With two components per vertex z is dropped, which keeps the data packed as x, y pairs.
    if (b.components >= 3) b.data[b.count++] = z;
    return true;
}

bool QelGraphics3D::drawArray_pushTexCoord(float u, float v) {
    Batch<float>& b = m_texCoords;
    if (b.data == nullptr || b.count + 2 > b.capacity) return false;
    b.data[b.count++] = u;
    b.data[b.count++] = v;
    return true;
}

bool QelGraphics3D::drawArray_pushColor(int r, int g, int b, int a) {
    Batch<uint8_t>& c = m_colors;
    if (c.data == nullptr || c.count + 4 > c.capacity) return false;
    c.data[c.count++] = static_cast<uint8_t>(r);
    c.data[c.count++] = static_cast<uint8_t>(g);
    c.data[c.count++] = static_cast<uint8_t>(b);
    c.data[c.count++] = static_cast<uint8_t>(a);
    return true;
}

bool QelGraphics3D::drawArray_pushColor(int rgba) {
    // Going through unsigned keeps the top byte positive: shifting 0xFF8000FF as a signed int
    // would smear its sign bit instead of giving 255.
    const unsigned c = static_cast<unsigned>(rgba);
    return drawArray_pushColor(static_cast<int>(c >> 24), static_cast<int>((c >> 16) & 255),
                               static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255));
}

// Records what was pushed in the attribute bits, adding to those already set, so the next Begin
// sizes these arrays too.
void QelGraphics3D::End() {
    if (m_colors.count > 0) m_attr |= 2;
    if (m_texCoords.count > 0) m_attr |= 1;
    drawArray_flush(m_primitive);
}

// Draws what has been pushed and empties the batch, even if there were too few vertices to draw.
// GL reads the client arrays during glDrawArrays, so they must stay in place until after that
// call.
void QelGraphics3D::drawArray_flush(int primitive) {
    using GL = QelcDevice::GL;
    const int components = m_vertices.components;
    GL::vertexPointer(components, GL_FLOAT, 0, m_vertices.data);
    GL::enableClientState(GL_VERTEX_ARRAY);
    int n = components > 0 ? m_vertices.count / components : 0;
    if (n >= minimumVertices(primitive)) {
        if (m_colors.count > 0) {
            GL::colorPointer(4, GL_UNSIGNED_BYTE, 0, m_colors.data);
            GL::enableClientState(GL_COLOR_ARRAY);
            // Limits the draw to vertices that have a colour, as GL would otherwise read stale
            // array data: 6 vertices with 4 colours draw 4. Texture coordinates limit it further
            // below.
            n = std::min(n, m_colors.count / 4);
        } else {
            GL::disableClientState(GL_COLOR_ARRAY);
        }
        if (m_texCoords.count > 0) {
            GL::enableServerState(GL_TEXTURE_2D);
            GL::texCoordPointer(2, GL_FLOAT, 0, m_texCoords.data);
            GL::enableClientState(GL_TEXTURE_COORD_ARRAY);
            n = std::min(n, m_texCoords.count / 2);
        } else {
            GL::disableServerState(GL_TEXTURE_2D);
            GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (n > 0) glDrawArrays(static_cast<GLenum>(primitive), 0, n);
    }
    GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
    GL::disableClientState(GL_NORMAL_ARRAY);
    drawArray_clear(components);
}

// Counts go to zero before ensure, which may replace the arrays. At least 32 vertices fit
// afterwards, with 128 colour bytes and 64 texture floats to match.
void QelGraphics3D::drawArray_clear(int components) {
    m_vertices.count = m_texCoords.count = m_colors.count = 0;
    ensure(m_vertices, 32 * components);
    ensure(m_colors, 128);
    ensure(m_texCoords, 64);
    m_vertices.components = components;
    m_colors.components = 4;
    m_texCoords.components = 2;
}

// GL keeps the address and reads through it at draw time, so the caller's array must outlive the
// DrawArrays call. The same goes for the two setters below.
void QelGraphics3D::VertexPointer(const float* p) {
    QelcDevice::GL::vertexPointer(3, GL_FLOAT, 0, p);
}

void QelGraphics3D::ColorPointer(const uint8_t* p) {
    QelcDevice::GL::colorPointer(4, GL_UNSIGNED_BYTE, 0, p);
}

void QelGraphics3D::TexCoordPointer(const float* p) {
    QelcDevice::GL::texCoordPointer(2, GL_FLOAT, 0, p);
}

void QelGraphics3D::DrawArrays(int primitive, int n) {
    using GL = QelcDevice::GL;
    GL::enableClientState(GL_VERTEX_ARRAY);
    // Bit 2 stands for colours, bit 1 for texture coordinates and bit 4 for normals. A set bit
    // needs a valid pointer set beforehand, since GL will read n entries from it.
    GL::setClientState(GL_COLOR_ARRAY, (m_attr & 2) != 0);
    GL::setClientState(GL_TEXTURE_COORD_ARRAY, (m_attr & 1) != 0);
    GL::setClientState(GL_NORMAL_ARRAY, (m_attr & 4) != 0);
    glDrawArrays(static_cast<GLenum>(primitive), 0, n);
    GL::disableClientState(GL_COLOR_ARRAY);
    GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
    GL::disableClientState(GL_NORMAL_ARRAY);
}

void QelGraphics3D::SetLineWidth(float w) {
    // Widths up to 1 stay as they are, so hairlines remain thin on large screens; a width of 2 at
    // a multiple of 3 becomes 6.
    if (w > 1.0f) w *= m_screenMultiple;
    QelcDevice::GL::setLineWidth(w);
}

void QelGraphics3D::log(const QelDrawEvent& e) {
    if (m_drawLog != nullptr) m_drawLog->onDraw(e);
}
