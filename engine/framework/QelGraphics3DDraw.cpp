// The 2D drawing operations of the facade: lines, rectangles, circles,
// images, sprites and text.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/framework/QelDrawLog.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGeometry.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcString.h"

using qelc::QelcDevice;
using GL = qelc::QelcDevice::GL;

namespace {

// Turns the facade's 2D calls into OpenGL vertex arrays and, when m_drawLog is set, also describes
// lines, rectangles, images and text as draw events. Most shapes go through the drawArray calls in
// the fixed order clear, push, flush; the circle outline, the raw-array rectangle and UV text hand
// their own arrays to GL and so set the client state themselves. Sprites all end in DrawImageEx
// and UV strings in uvTextLine, so texturing is switched on and off again in those two places.
// Anchored text is measured first, because the anchor flags need a size, then moved and drawn.
QelDrawEvent rectEvent(QelDrawEvent::Kind kind, int x, int y, int w, int h, uint32_t colour) {
    QelDrawEvent e;
    e.kind = kind;
    e.x = static_cast<float>(x);
    e.y = static_cast<float>(y);
    e.w = static_cast<float>(w);
    e.h = static_cast<float>(h);
    e.colour = colour;
    return e;
}

// The first end goes into x, y, z and the second into x2, y2, z2, so w and h are not set for a
// line. The gradient overload of DrawLine adds its two colours to the event afterwards.
QelDrawEvent lineEvent(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour) {
    QelDrawEvent e;
    e.kind = QelDrawEvent::kLine;
    e.x = x0;
    e.y = y0;
    e.z = z0;
    e.x2 = x1;
    e.y2 = y1;
    e.z2 = z1;
    e.colour = colour;
    return e;
}

// The size field depends on the kind of event: system-font calls pass the font's pixel size,
// UV-font calls pass their kind argument. The calls that don't wrap pass width 0.
QelDrawEvent textEvent(QelDrawEvent::Kind kind, const char* text, int x, int y, int flags, int size,
                       uint32_t colour, int width) {
    QelDrawEvent e;
    e.kind = kind;
    e.text = text;
    e.x = static_cast<float>(x);
    e.y = static_cast<float>(y);
    e.anchor = flags;
    e.size = size;
    e.colour = colour;
    e.width = width;
    return e;
}

}  // namespace

// --- lines and rectangles ---

void QelGraphics3D::DrawLine(int x0, int y0, int x1, int y1) {
    // The test comes before the event is built, so drawing without a log costs one pointer
    // comparison. The 2D line is logged with z 0 at both ends.
    if (m_drawLog != nullptr)
        log(lineEvent(static_cast<float>(x0), static_cast<float>(y0), 0, static_cast<float>(x1),
                      static_cast<float>(y1), 0, m_color));
    SetMaterialColor();
    drawArray_clear(2);
    drawArray_pushVertex(static_cast<float>(x0), static_cast<float>(y0), 0.0f);
    drawArray_pushVertex(static_cast<float>(x1), static_cast<float>(y1), 0.0f);
    drawArray_flush(GL_LINES);
}

void QelGraphics3D::DrawLine(float x0, float y0, float z0, float x1, float y1, float z1) {
    if (m_drawLog != nullptr) log(lineEvent(x0, y0, z0, x1, y1, z1, m_color));
    SetMaterialColor();
    drawArray_clear(3);
    drawArray_pushVertex(x0, y0, z0);
    drawArray_pushVertex(x1, y1, z1);
    drawArray_flush(GL_LINES);
}

// Each end carries its own colour and GL blends between them, so m_color is neither sent nor
// logged here. The event's single colour field takes colourA, and the pair goes into colours[0]
// and colours[1].
void QelGraphics3D::DrawLine(const vector3& a, const vector3& b, int colourA, int colourB) {
    if (m_drawLog != nullptr) {
        QelDrawEvent e = lineEvent(a.x, a.y, a.z, b.x, b.y, b.z, static_cast<uint32_t>(colourA));
        e.gradient = true;
        e.colours[0] = static_cast<uint32_t>(colourA);
        e.colours[1] = static_cast<uint32_t>(colourB);
        log(e);
    }
    drawArray_clear(3);
    drawArray_pushVertex(a.x, a.y, a.z);
    drawArray_pushColor(colourA);
    drawArray_pushVertex(b.x, b.y, b.z);
    drawArray_pushColor(colourB);
    drawArray_flush(GL_LINES);
}

// The far edges are x + w and y + h, added as integers before the conversion to float: x 10, y 20,
// w 30, h 40 gives corners (10, 20) and (40, 60).
void QelGraphics3D::FillRect(int x, int y, int w, int h) {
    if (m_drawLog != nullptr) log(rectEvent(QelDrawEvent::kFillRect, x, y, w, h, m_color));
    SetMaterialColor();
    drawArray_clear(3);
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    const float r = static_cast<float>(x + w), b = static_cast<float>(y + h);
    // A strip needs this zigzag order: the first three corners form one triangle and the last
    // three the other. Walking round the outline instead would leave part of the rectangle
    // uncovered.
    drawArray_pushVertex(l, t, 0.0f);
    drawArray_pushVertex(r, t, 0.0f);
    drawArray_pushVertex(l, b, 0.0f);
    drawArray_pushVertex(r, b, 0.0f);
    drawArray_flush(GL_TRIANGLE_STRIP);
}

// Colours belong to corners in strip order: c0 at (x, y), c1 at (x + w, y), c2 at (x, y + h), c3
// at (x + w, y + h). Each colour is pushed right after its vertex, and m_color plays no part.
void QelGraphics3D::FillRect(int x, int y, int w, int h, int c0, int c1, int c2, int c3) {
    if (m_drawLog != nullptr) {
        QelDrawEvent e = rectEvent(QelDrawEvent::kFillRect, x, y, w, h, static_cast<uint32_t>(c0));
        e.gradient = true;
        e.colours[0] = static_cast<uint32_t>(c0);
        e.colours[1] = static_cast<uint32_t>(c1);
        e.colours[2] = static_cast<uint32_t>(c2);
        e.colours[3] = static_cast<uint32_t>(c3);
        log(e);
    }
    drawArray_clear(3);
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    const float r = static_cast<float>(x + w), b = static_cast<float>(y + h);
    drawArray_pushVertex(l, t, 0.0f);
    drawArray_pushColor(c0);
    drawArray_pushVertex(r, t, 0.0f);
    drawArray_pushColor(c1);
    drawArray_pushVertex(l, b, 0.0f);
    drawArray_pushColor(c2);
    drawArray_pushVertex(r, b, 0.0f);
    drawArray_pushColor(c3);
    drawArray_flush(GL_TRIANGLE_STRIP);
}

// Expects four vertices of three floats (12 values) and four colours of four bytes (16 values), in
// triangle-strip order. A null array returns before the log is touched, so such a call leaves no
// event.
void QelGraphics3D::FillRect(const float* vertices, const uint8_t* colours) {
    if (vertices == nullptr || colours == nullptr) return;
    if (m_drawLog != nullptr) {
        QelDrawEvent e;
        e.kind = QelDrawEvent::kFillRect;
        e.x = vertices[0];
        e.y = vertices[1];
        // Index 9 is the x and index 10 the y of the fourth vertex, so the logged size is the span
        // from the first to the last corner. It describes the shape exactly only for an upright
        // rectangle in strip order; z is not logged.
        e.w = vertices[9] - vertices[0];
        e.h = vertices[10] - vertices[1];
        e.gradient = true;
        for (int i = 0; i < 4; ++i) {
            const uint8_t* c = colours + 4 * i;
            // Packs the bytes as 0xRRGGBBAA, the layout the other events use: 255, 128, 0, 255
            // becomes 0xFF8000FF.
            e.colours[i] = (uint32_t{c[0]} << 24) | (uint32_t{c[1]} << 16) | (uint32_t{c[2]} << 8) | c[3];
        }
        e.colour = e.colours[0];
        log(e);
    }
    // The arrays go straight to GL without the drawArray calls, so texturing and texture
    // coordinates left on by an earlier draw must be turned off here.
    GL::disableServerState(GL_TEXTURE_2D);
    GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
    GL::vertexPointer(3, GL_FLOAT, 0, vertices);
    GL::colorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    GL::enableClientState(GL_VERTEX_ARRAY);
    GL::enableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void QelGraphics3D::DrawRect(int x, int y, int w, int h) {
    if (m_drawLog != nullptr) log(rectEvent(QelDrawEvent::kDrawRect, x, y, w, h, m_color));
    SetMaterialColor();
    drawArray_clear(2);
    const float l = static_cast<float>(x), t = static_cast<float>(y);
    const float r = static_cast<float>(x + w), b = static_cast<float>(y + h);
    // The corners run round the outline, unlike the zigzag in FillRect, because GL_LINE_LOOP joins
    // neighbours and then the last to the first. The strip order would draw two diagonals.
    drawArray_pushVertex(l, t, 0.0f);
    drawArray_pushVertex(r, t, 0.0f);
    drawArray_pushVertex(r, b, 0.0f);
    drawArray_pushVertex(l, b, 0.0f);
    drawArray_flush(GL_LINE_LOOP);
}

// --- circles and rings ---

void QelGraphics3D::DrawCircle(int cx, int cy, float r, int n) {
    // The vector must stay alive until glDrawArrays returns, since vertexPointer receives only its
    // address.
    const std::vector<float> points =
        QelGeometry::circle(static_cast<float>(cx), static_cast<float>(cy), r, n);
    // When the geometry helper yields no points, the call ends before any GL state changes.
    if (points.empty()) return;
    GL::disableServerState(GL_TEXTURE_2D);
    GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
    GL::enableClientState(GL_VERTEX_ARRAY);
    GL::disableClientState(GL_COLOR_ARRAY);
    SetMaterialColor();
    GL::vertexPointer(3, GL_FLOAT, 0, points.data());
    // Three floats make one vertex, so 36 floats are drawn as 12 points. The loop closes itself
    // from the last point back to the first.
    glDrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(points.size() / 3));
}

void QelGraphics3D::FillCircle(int cx, int cy, float r, int n) {
    const std::vector<float> points =
        QelGeometry::filledCircle(static_cast<float>(cx), static_cast<float>(cy), r, n);
    if (points.empty()) return;
    SetMaterialColor();
    drawArray_clear(3);
    // The bound i + 2 < size reads whole x, y, z triples only. Order matters: in a triangle fan
    // the first point is shared by every triangle.
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        drawArray_pushVertex(points[i], points[i + 1], points[i + 2]);
    drawArray_flush(GL_TRIANGLE_FAN);
}

// The ring helper supplies both position and colour for each vertex, so the colour argument takes
// the place of m_color. An empty result returns before Begin, which keeps Begin and End paired.
void QelGraphics3D::DrawBoldCircle(const vector3& centre, float r, int colour, int n, float thickness) {
    const std::vector<QelGeometry::ColourVertex> v = QelGeometry::ring(centre, r, colour, n, thickness);
    if (v.empty()) return;
    Begin(GL_TRIANGLE_STRIP, 2 * n, 3);
    for (const QelGeometry::ColourVertex& p : v) {
        Vertex3f(p.x, p.y, p.z);
        Color4d(p.r, p.g, p.b, p.a);
    }
    End();
}

// Works as DrawBoldCircle does, but over the span from..to. The fade flag is used by the geometry
// helper alone; its effect reaches GL only through the vertex colours copied below.
void QelGraphics3D::DrawBoldCircleArc(const vector3& centre, float r, float from, float to, int colour, int n,
                                      float thickness, bool fade) {
    const std::vector<QelGeometry::ColourVertex> v =
        QelGeometry::arc(centre, r, from, to, colour, n, thickness, fade);
    if (v.empty()) return;
    Begin(GL_TRIANGLE_STRIP, 2 * n, 3);
    for (const QelGeometry::ColourVertex& p : v) {
        Vertex3f(p.x, p.y, p.z);
        Color4d(p.r, p.g, p.b, p.a);
    }
    End();
}

// --- images and sprites ---

void QelGraphics3D::DrawImageEx(QelTexture& t, float x, float y, float w, float h, float sx, float sy,
                                float sw, float sh, int orientation, int colour) {
    // Logged before the texture size is checked, so an image whose texture never loaded still
    // appears in the log although nothing is drawn.
    if (m_drawLog != nullptr) {
        QelDrawEvent e;
        e.kind = QelDrawEvent::kImage;
        e.texture = &t;
        e.x = x;
        e.y = y;
        e.w = w;
        e.h = h;
        e.sx = sx;
        e.sy = sy;
        e.sw = sw;
        e.sh = sh;
        e.orientation = orientation;
        e.colour = static_cast<uint32_t>(colour);
        log(e);
    }
    // A texture that never loaded has no size to divide by.
    if (t.GetTextureWidth() <= 0 || t.GetTextureHeight() <= 0) return;
    // The helper returns four corners as x, y pairs in q.v and the matching texture coordinates in
    // q.t. Source rectangle, orientation and UV scale are all resolved there, so the loop below
    // only copies.
    const QelGeometry::Quad q =
        QelGeometry::image(x, y, w, h, sx, sy, sw, sh, orientation, static_cast<float>(t.GetTextureWidth()),
                           static_cast<float>(t.GetTextureHeight()), t.GetUVScale());
    GL::enableServerState(GL_TEXTURE_2D);
    t.Bind();
    // The tint comes from the colour argument; m_color is not consulted for images.
    sendColour(static_cast<uint32_t>(colour));
    drawArray_clear(2);
    for (int i = 0; i < 4; ++i) {
        drawArray_pushVertex(q.v[2 * i], q.v[2 * i + 1], 0.0f);
        drawArray_pushTexCoord(q.t[2 * i], q.t[2 * i + 1]);
    }
    drawArray_flush(GL_TRIANGLE_STRIP);
    // Texturing is undone after the flush so that a later untextured shape, such as a FillRect,
    // does not pick up this texture.
    GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
    GL::disableServerState(GL_TEXTURE_2D);
}

void QelGraphics3D::DrawImage(QelTexture& t, float x, float y, float w, float h, float sx, float sy, float sw,
                              float sh, int orientation, int alpha) {
    // White with the given alpha leaves the texture's own colours unchanged: alpha 128 gives
    // 0xFFFFFF80. Only the low eight bits count, so 256 acts as 0 and does not spill into the
    // colour.
    DrawImageEx(t, x, y, w, h, sx, sy, sw, sh, orientation, static_cast<int>(0xFFFFFF00u | (alpha & 255)));
}

// Draws entry i at its natural size, with the same w and h for source and destination. The anchor
// is applied before DrawImageEx, so the logged image position is the anchored one. A list without
// a texture or a missing entry draws and logs nothing.
void QelGraphics3D::DrawUVData(UVList& list, int i, int x, int y, int flags, int alpha) {
    const UVData* r = list.GetUVData(i);
    if (list.GetTexture() == nullptr || r == nullptr) return;
    QelGeometry::anchor(x, y, r->w, r->h, flags);
    DrawImageEx(*list.GetTexture(), static_cast<float>(x), static_cast<float>(y), static_cast<float>(r->w),
                static_cast<float>(r->h), static_cast<float>(r->x), static_cast<float>(r->y),
                static_cast<float>(r->w), static_cast<float>(r->h), 0,
                static_cast<int>(0xFFFFFF00u | (alpha & 255)));
}

// Unlike DrawUVData, this takes no anchor flags and lets the destination size differ from the
// entry's, so it can stretch the sprite. The float colour is packed by CalcRGBAColorf before it is
// passed on.
void QelGraphics3D::DrawUVDataEx(UVList& list, int i, float x, float y, float w, float h, int orientation,
                                 float r, float g, float b, float a) {
    const UVData* d = list.GetUVData(i);
    if (list.GetTexture() == nullptr || d == nullptr) return;
    DrawImageEx(*list.GetTexture(), x, y, w, h, static_cast<float>(d->x), static_cast<float>(d->y),
                static_cast<float>(d->w), static_cast<float>(d->h), orientation, CalcRGBAColorf(r, g, b, a));
}

// --- system-font text ---

int QelGraphics3D::DrawString(const char* text, int x, int y, int flags) {
    if (m_font == nullptr || text == nullptr) return 0;
    // Logged before the anchor moves x and y, so the event holds the caller's point together with
    // the flags needed to interpret it.
    if (m_drawLog != nullptr)
        log(textEvent(QelDrawEvent::kString, text, x, y, flags, m_font->GetPixelSize(), m_color, 0));
    const int w = m_font->GetStringWidth(text);
    // The box for a single line is the measured width by the font's pixel size. Measuring must
    // come first, since right or centre alignment depends on the width.
    QelGeometry::anchor(x, y, w, m_font->GetPixelSize(), flags);
    return m_font->DrawString(text, x, y, static_cast<int>(m_color));
}

int QelGraphics3D::GetStringWidth(const char* text) {
    return m_font != nullptr ? m_font->GetStringWidth(text) : 0;
}

int QelGraphics3D::DrawStringR(const char* text, int x, int y, int flags, int width) {
    if (m_font == nullptr || text == nullptr) return 0;
    if (m_drawLog != nullptr)
        log(textEvent(QelDrawEvent::kString, text, x, y, flags, m_font->GetPixelSize(), m_color, width));
    int w = 0;
    int h = 0;
    // Wrapping decides both dimensions, so the whole block is measured with the same width limit
    // that is then used to draw it. A different limit here would misplace the block.
    m_font->GetStringSizeR(text, w, h, width);
    QelGeometry::anchor(x, y, w, h, flags);
    return m_font->DrawStringR(text, x, y, static_cast<int>(m_color), width);
}

// Shares one measuring call with GetStringHeightR and keeps only the width. A caller that needs
// both values measures the text twice.
int QelGraphics3D::GetStringWidthR(const char* text, int width) {
    if (m_font == nullptr) return 0;
    int w = 0;
    int h = 0;
    m_font->GetStringSizeR(text, w, h, width);
    return w;
}

int QelGraphics3D::GetStringHeightR(const char* text, int width) {
    if (m_font == nullptr) return 0;
    int w = 0;
    int h = 0;
    m_font->GetStringSizeR(text, w, h, width);
    return h;
}

// Formats the number, then follows the DrawString path, so the current font, m_color, anchoring
// and logging all apply as for ordinary text.
void QelGraphics3D::DrawNumberString(int value, int x, int y, int flags, int digits, bool zeroPad) {
    const std::string text = QelGeometry::numberText(value, digits, zeroPad);
    DrawString(text.c_str(), x, y, flags);
}

// --- UV-font text ---

void QelGraphics3D::GetUVDataStringSize(UVList& list, int kind, const char* text, int& w, int& h) {
    // Null text is passed on with length 0, so strlen never sees a null pointer. The other UV-font
    // calls guard it the same way.
    QelGeometry::uvTextSize(list, kind, text, text != nullptr ? std::strlen(text) : 0, w, h);
}

int QelGraphics3D::DrawUVDataString(UVList& list, int kind, const char* text, int x, int y, int colour,
                                    int flags) {
    if (m_drawLog != nullptr)
        log(textEvent(QelDrawEvent::kUVString, text, x, y, flags, kind, static_cast<uint32_t>(colour), 0));
    int w = 0;
    int h = 0;
    // Measures without drawing, anchors the box, then draws from the moved corner. The result is
    // the width returned by uvTextLine.
    GetUVDataStringSize(list, kind, text, w, h);
    QelGeometry::anchor(x, y, w, h, flags);
    return uvTextLine(list, kind, text, text != nullptr ? std::strlen(text) : 0, x, y, colour, true);
}

// Neither logs nor anchors: x and y are the start of the line itself. With draw false it only
// returns the width.
int QelGraphics3D::_DrawUVDataString(UVList& list, int kind, const char* text, int x, int y, int colour,
                                     bool draw) {
    return uvTextLine(list, kind, text, text != nullptr ? std::strlen(text) : 0, x, y, colour, draw);
}

int QelGraphics3D::uvTextLine(UVList& list, int kind, const char* text, size_t length, int x, int y,
                              int colour, bool draw) {
    QelTexture* t = list.GetTexture();
    // A list without a texture (or one that never loaded) is measured only.
    if (!draw || t == nullptr || t->GetTextureWidth() <= 0 || t->GetTextureHeight() <= 0) {
        // A draw request that cannot be textured still leaves GL_TEXTURE_2D off, the same state
        // the drawing path ends in.
        if (draw) GL::disableServerState(GL_TEXTURE_2D);
        // With a null quad target and a zero texture size, the helper only works out the width, so
        // callers get a usable result even without a texture.
        return QelGeometry::uvText(list, kind, text, length, static_cast<float>(x), static_cast<float>(y), 0,
                                   0, 0, nullptr);
    }
    QelGeometry::UVText quads;
    QelGeometry::uvText(list, kind, text, length, static_cast<float>(x), static_cast<float>(y),
                        static_cast<float>(t->GetTextureWidth()), static_cast<float>(t->GetTextureHeight()),
                        t->GetUVScale(), &quads);
    GL::enableServerState(GL_TEXTURE_2D);
    t->Bind();
    // Text that yields no glyphs skips the draw but still runs the texture cleanup and returns its
    // width.
    if (quads.glyphs > 0) {
        sendColour(static_cast<uint32_t>(colour));
        GL::vertexPointer(2, GL_FLOAT, 0, quads.positions.data());
        GL::texCoordPointer(2, GL_FLOAT, 0, quads.texCoords.data());
        GL::enableClientState(GL_VERTEX_ARRAY);
        GL::enableClientState(GL_TEXTURE_COORD_ARRAY);
        GL::disableClientState(GL_COLOR_ARRAY);
        // Each glyph is two separate triangles, hence six vertices: 10 glyphs draw 60. The quads
        // object must outlive this call because GL was given pointers into its vectors.
        glDrawArrays(GL_TRIANGLES, 0, 6 * quads.glyphs);
        GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    GL::disableServerState(GL_TEXTURE_2D);
    return quads.width;
}

// Walks the text once, cutting it into lines, and serves both for measuring and for drawing. On
// return w is the widest line and h the sum of line heights; both are reset first, so null or
// empty text gives 0 by 0.
void QelGraphics3D::GetUVDataStringSizeR(UVList& list, int kind, const char* text, bool draw, int x, int y,
                                         int colour, int& w, int& h, int width) {
    w = 0;
    h = 0;
    if (text == nullptr || *text == 0) return;
    const size_t length = std::strlen(text);
    size_t lineStart = 0;
    size_t i = 0;
    int running = 0;
    while (i < length) {
        const int n = qelc_getCharByteUTF8(text + i);
        if (n == 0 || i + static_cast<size_t>(n) > length) break;
        const int code = static_cast<int>(qelc_getCharCodeUTF8(text + i));
        UVData g;
        bool skip = false;
        GetUniCharToUVData(list, code, kind, g, &skip);
        // The glyph is added before the width test, so a line ends after the glyph that crosses
        // the limit. With width 20 and glyphs 8 wide, the total runs 8, 16, 24 and the third glyph
        // still belongs to this line.
        running += g.w;
        i += static_cast<size_t>(n);
        // Looks one character ahead. If the next one has length 0, the line must be finished now,
        // because the loop would otherwise stop at its top with this line still pending.
        const bool last = i >= length || qelc_getCharByteUTF8(text + i) == 0;
        // A width of 0 or less turns wrapping off, leaving only newlines as breaks. The slice
        // includes its newline, so "AB\nC" is handled as "AB\n" and then "C".
        if (code == '\n' || (width > 0 && running > width) || last) {
            int lw = 0;
            int lh = 0;
            QelGeometry::uvTextSize(list, kind, text + lineStart, i - lineStart, lw, lh);
            // h still excludes this line, which makes y + h its top: the first line lands at y,
            // the second one line height lower. Adding lh before this call would shift every line
            // down.
            if (draw) uvTextLine(list, kind, text + lineStart, i - lineStart, x, y + h, colour, true);
            w = std::max(w, lw);
            h += lh;
            running = 0;
            lineStart = i;
        }
        if (last) break;
    }
}

void QelGraphics3D::DrawUVDataStringR(UVList& list, int kind, const char* text, int x, int y, int colour,
                                      int flags, int width) {
    if (m_drawLog != nullptr)
        log(textEvent(QelDrawEvent::kUVString, text, x, y, flags, kind, static_cast<uint32_t>(colour),
                      width));
    int w = 0;
    int h = 0;
    // The first pass only measures, the second draws. Line breaks depend on the text and width,
    // not on position, so both passes wrap alike and the anchored box fits what is drawn. Lines
    // all start at the same x; the flags place the block as a whole.
    GetUVDataStringSizeR(list, kind, text, false, x, y, colour, w, h, width);
    QelGeometry::anchor(x, y, w, h, flags);
    GetUVDataStringSizeR(list, kind, text, true, x, y, colour, w, h, width);
}
