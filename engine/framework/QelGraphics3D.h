#pragma once
// The drawing facade handed to every Paint: shadow copies of the modelview
// and projection matrices (each change is uploaded at once, never read back),
// an 8-level push/pop of both, seven blend modes, an immediate-mode batch
// drawn from growable client arrays, and the 2D operations in logical-view
// units: lines, rectangles, circles, rings, textured quads, UV sprites,
// system-font and UV-font text. Colours are 0xRRGGBBAA.
//
// The attribute bits that End sets (colours, texture coordinates pushed) are
// never cleared by the facade itself: DrawArrays enables arrays by them, so
// a caller of DrawArrays sets them with SetAttr first.
//
// An optional draw log observes the 2D operations (null in production).
//
// Threads: rendering thread only.
#include <GLES/gl.h>

#include <cstddef>
#include <cstdint>

#include "engine/framework/QelMath.h"

class QelDrawLog;
struct QelDrawEvent;
class QelFont;
class QelTexture;
class QelView;
class UVList;

class QelGraphics3D {
  public:
    static constexpr int kStackLevels = 8;

    template <class T>
    struct Batch {
        T* data = nullptr;
        int capacity = 0;
        int components = 0;
        int count = 0;
    };

    QelGraphics3D();
    ~QelGraphics3D();
    QelGraphics3D(const QelGraphics3D&) = delete;
    QelGraphics3D& operator=(const QelGraphics3D&) = delete;

    // Frees and makes the arrays again, as construction does.
    void Init();

    // Destination and scale.
    void SetDefaultDestination(QelView* v);
    void SetDestinationView(QelView* v);
    void ResetDestination();
    void SetScreenScale();
    void ResetScreenScale();
    QelView* GetDefaultView() const { return m_defaultView; }
    QelView* GetDestinationView() const { return m_destinationView; }
    float GetDestinationViewScaleX() const;
    float GetDestinationViewScaleY() const;
    int GetDestinationWidth() const;
    int GetDestinationHeight() const;
    int GetDestinationDrawWidth() const;
    int GetDestinationDrawHeight() const;
    int GetBaseOffSetX() const;
    int GetBaseOffSetY() const;
    void SetFixViewPort();
    void SetCenterViewPort();
    void Flush();
    float GetViewScaleX() const { return m_viewScaleX; }
    float GetViewScaleY() const { return m_viewScaleY; }
    float GetScreenMultiple() const { return m_screenMultiple; }

    // Matrices: every change of the current matrix is uploaded at once.
    void SetMatrixMode(int mode);
    int GetMatrixMode() const { return m_matrixMode; }
    void LoadIdentiry();
    void LoadMatrix(const matrix44& m);
    void SetMatrix(const matrix44& m);
    void Mul(const matrix44& m);
    void Ortho(float l, float r, float b, float t, float n, float f);
    void Perspective(float fovy, float aspect, float zNear, float zFar);
    void LookAt(const vector3& eye, const vector3& target, const vector3& up);
    void LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                float upY, float upZ);
    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z, float w);
    void RotateRad(const vector3& axis, float angle);
    void RotateHPBRad(float h, float p, float b);
    void SetTransposeMatrix(float x, float y, float z, const matrix44& m);
    matrix44 CalcTransposeMatrix() const;
    matrix44* GetMatrix() { return &m_matrix[m_matrixMode == 1 ? 1 : 0]; }
    matrix44* GetMatrix(int i) { return &m_matrix[i == 1 ? 1 : 0]; }
    void PushMatrix();
    void PopMatrix();
    int GetStackDepth() const { return m_stackDepth; }

    // Blending, colour, textures.
    void SetBlendMode(int mode);
    int GetBlendMode() const { return m_blendMode; }
    void SetAlphaTest(bool on);
    void SetMaterialColor();
    static int CalcRGBAColor(int r, int g, int b, int a);
    static int CalcRGBAColorf(float r, float g, float b, float a);
    void SetTexture(QelTexture& t);
    void BindTexture(QelTexture& t);
    void BindTexture(GLuint name);
    void ResetTexture();
    void ResetBindTexture() { m_boundTexture = 0; }
    int GetFontSize() const;

    // Fonts.
    void SetFont(QelFont* f) { m_font = f; }
    QelFont* GetFont() const { return m_font; }
    void SetSystemFont(QelFont* f) { m_systemFont = f; }
    QelFont* GetSystemFont() const { return m_systemFont; }

    // Batch.
    void SetAttr(int bits) { m_attr = bits; }
    void ResetAttr() { m_attr = 0; }
    int GetAttr() const { return m_attr; }
    void Begin(int primitive, int count, int components);
    void Begin(int primitive, int count) { Begin(primitive, count, 3); }
    void Vertex3f(float x, float y, float z) { drawArray_pushVertex(x, y, z); }
    void Vertex3f(const vector3& v) { drawArray_pushVertex(v.x, v.y, v.z); }
    void TexCoord2f(float u, float v) { drawArray_pushTexCoord(u, v); }
    void Color4d(int r, int g, int b, int a) { drawArray_pushColor(r, g, b, a); }
    bool drawArray_pushVertex(float x, float y, float z);
    bool drawArray_pushTexCoord(float u, float v);
    bool drawArray_pushColor(int r, int g, int b, int a);
    bool drawArray_pushColor(int rgba);
    void End();
    void drawArray_flush(int primitive);
    void drawArray_clear(int components);
    void VertexPointer(const float* p);
    void ColorPointer(const uint8_t* p);
    void TexCoordPointer(const float* p);
    void DrawArrays(int primitive, int n);
    void SetLineWidth(float w);
    const Batch<float>& GetVertexBatch() const { return m_vertices; }
    const Batch<float>& GetTexCoordBatch() const { return m_texCoords; }
    const Batch<uint8_t>& GetColorBatch() const { return m_colors; }

    // Lines and rectangles.
    void DrawLine(int x0, int y0, int x1, int y1);
    void DrawLine(float x0, float y0, float z0, float x1, float y1, float z1);
    void DrawLine(const vector3& a, const vector3& b, int colourA, int colourB);
    void FillRect(int x, int y, int w, int h);
    void FillRect(int x, int y, int w, int h, int c0, int c1, int c2, int c3);
    void FillRect(const float* vertices, const uint8_t* colours);
    void DrawRect(int x, int y, int w, int h);

    // Circles and rings.
    void DrawCircle(int cx, int cy, float r, int n);
    void FillCircle(int cx, int cy, float r, int n);
    void DrawBoldCircle(const vector3& centre, float r, int colour, int n, float thickness);
    void DrawBoldCircleArc(const vector3& centre, float r, float from, float to, int colour, int n,
                           float thickness, bool fade);

    // Images and sprites.
    void DrawImageEx(QelTexture& t, float x, float y, float w, float h, float sx, float sy, float sw,
                     float sh, int orientation, int colour);
    void DrawImage(QelTexture& t, float x, float y, float w, float h, float sx, float sy, float sw, float sh,
                   int orientation, int alpha);
    // Nothing when the list has no texture or i is outside the list.
    void DrawUVData(UVList& list, int i, int x, int y, int flags, int alpha);
    void DrawUVDataEx(UVList& list, int i, float x, float y, float w, float h, int orientation, float r,
                      float g, float b, float a);

    // System-font text through the current font (0 and nothing drawn without one).
    int DrawString(const char* text, int x, int y, int flags);
    int GetStringWidth(const char* text);
    int DrawStringR(const char* text, int x, int y, int flags, int width);
    int GetStringWidthR(const char* text, int width);
    int GetStringHeightR(const char* text, int width);
    void DrawNumberString(int value, int x, int y, int flags, int digits, bool zeroPad);

    // UV-font text.
    void GetUVDataStringSize(UVList& list, int kind, const char* text, int& w, int& h);
    int DrawUVDataString(UVList& list, int kind, const char* text, int x, int y, int colour, int flags);
    int _DrawUVDataString(UVList& list, int kind, const char* text, int x, int y, int colour, bool draw);
    void GetUVDataStringSizeR(UVList& list, int kind, const char* text, bool draw, int x, int y, int colour,
                              int& w, int& h, int width);
    void DrawUVDataStringR(UVList& list, int kind, const char* text, int x, int y, int colour, int flags,
                           int width);

    void SetDrawLog(QelDrawLog* log) { m_drawLog = log; }
    QelDrawLog* GetDrawLog() const { return m_drawLog; }

    // Public as callers set them directly.
    uint32_t m_color = 0;       // current colour
    bool m_effectFlip = false;  // effects drawn upside down

  private:
    struct StackLevel {
        matrix44 modelview;
        matrix44 projection;
    };

    void upload(int i);
    void changed();
    void screenMultipleFromScreen();
    void sendColour(uint32_t rgba);
    template <class T>
    static void ensure(Batch<T>& b, int size);
    int uvTextLine(UVList& list, int kind, const char* text, size_t length, int x, int y, int colour,
                   bool draw);
    void log(const QelDrawEvent& e);

    QelView* m_defaultView = nullptr;
    QelView* m_destinationView = nullptr;
    QelTexture* m_destinationTexture = nullptr;
    int m_matrixMode = 0;
    matrix44 m_matrix[2];
    int m_stackDepth = 0;
    StackLevel m_stack[kStackLevels];
    int m_blendMode = 0;
    QelFont* m_font = nullptr;
    QelFont* m_systemFont = nullptr;
    int m_boundTexture = 0;
    int m_attr = 0;
    int m_primitive = 0;
    int m_requestedCount = 0;
    float m_viewScaleX = 1.0f;
    float m_viewScaleY = 1.0f;
    float m_screenMultiple = 1.0f;
    Batch<float> m_vertices;
    Batch<float> m_texCoords;
    Batch<uint8_t> m_colors;
    QelDrawLog* m_drawLog = nullptr;
};
