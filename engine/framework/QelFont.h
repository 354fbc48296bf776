#pragma once
// The font the graphics facade holds as its system and current font: a
// nominal size, the pixel size text is laid out at, and one owned glyph
// cache of 64-pixel cells (one 1024 x 1024 page, proportional spacing).
//
// Threads: rendering thread only.

class QelGraphics3D;

namespace qelc {
class QelcFont;
}

class QelFont {
  public:
    QelFont() = default;
    explicit QelFont(int size);
    ~QelFont();
    QelFont(const QelFont&) = delete;
    QelFont& operator=(const QelFont&) = delete;

    void Init();
    // The second argument is not used.
    bool Create(int size, int);
    // Changes the pixel size only; SetSize(GetSize()) restores the nominal one.
    void SetSize(int size);
    // Word wrap for every language but 0 (Japanese).
    void SetLanguageType(int type);
    // colour 0xRRGGBBAA; returns the drawn width.
    int DrawString(const char* text, int x, int y, int colour);
    int DrawStringR(const char* text, int x, int y, int colour, int width);
    int GetStringWidth(const char* text);
    void GetStringSizeR(const char* text, int& w, int& h, int width);
    void Release();

    int GetSize() const { return m_size; }
    int GetPixelSize() const { return m_pixelSize; }
    int GetLanguageType() const { return m_languageType; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    QelGraphics3D* GetOwner() const { return m_owner; }
    void SetOwner(QelGraphics3D* owner) { m_owner = owner; }
    qelc::QelcFont* GetGlyphCache() const { return m_font; }

  private:
    int m_size = 0;
    int m_languageType = 0;
    qelc::QelcFont* m_font = nullptr;
    int m_pixelSize = 0;
    QelGraphics3D* m_owner = nullptr;
    float m_scale = 1.0f;
};
