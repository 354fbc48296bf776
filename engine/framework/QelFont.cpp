/*
 * Draws and measures text through one glyph cache that the font owns, at a pixel size made from a
 * nominal size and a scale. Each call has the cache lay the text out and then reads the last width
 * or height back from it, so nothing may use the cache in between. Without a cache the results are
 * 0.
 */
#include "engine/framework/QelFont.h"

#include "qelc/QelcFont.h"

namespace {

constexpr int kCellSize = 64;
constexpr int kCellsAcross = 16;
constexpr int kCellsDown = 16;

}  // namespace

QelFont::QelFont(int size) {
    Create(size, 0);
}

QelFont::~QelFont() {
    Release();
}

void QelFont::Init() {
    m_size = 0;
    m_languageType = 0;
    m_font = nullptr;
    m_pixelSize = 0;
    m_owner = nullptr;
    m_scale = 1.0f;
}

bool QelFont::Create(int size, int) {
    delete m_font;
    m_font = new qelc::QelcFont();
    const bool ok = m_font->initialize(kCellSize, kCellsAcross, kCellsDown, 1);
    m_font->setProportional(true);
    // A new cache knows nothing of an earlier SetLanguageType, so the wrap setting is applied
    // again.
    m_font->setWardWrap(m_languageType != 0);
    m_size = size;
    // Size 24 at scale 1.5 gives 36. SetScale does not redo this; the next SetSize or Create does.
    m_pixelSize = static_cast<int>(static_cast<float>(size) * m_scale);
    return ok;
}

void QelFont::SetSize(int size) {
    m_pixelSize = static_cast<int>(static_cast<float>(size) * m_scale);
}

void QelFont::SetLanguageType(int type) {
    m_languageType = type;
    if (m_font != nullptr) m_font->setWardWrap(type != 0);
}

namespace {

void setColour(qelc::QelcFont& f, int colour) {
    // As unsigned, 0xFF8000C0 splits into 255, 128, 0 and 192.
    const unsigned c = static_cast<unsigned>(colour);
    f.setColor(static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
               static_cast<uint8_t>(c));
}

}  // namespace

int QelFont::DrawString(const char* text, int x, int y, int colour) {
    return DrawStringR(text, x, y, colour, 0);
}

int QelFont::DrawStringR(const char* text, int x, int y, int colour, int width) {
    if (m_font == nullptr) return 0;
    setColour(*m_font, colour);
    m_font->drawString(x, y, 0, 0, m_pixelSize, width, text);
    return m_font->getLastWidth();
}

int QelFont::GetStringWidth(const char* text) {
    if (m_font == nullptr) return 0;
    m_font->calcSize(0, 0, 0, 0, m_pixelSize, 0, text);
    return m_font->getLastWidth();
}

void QelFont::GetStringSizeR(const char* text, int& w, int& h, int width) {
    w = 0;
    h = 0;
    if (m_font == nullptr) return;
    m_font->calcSize(0, 0, 0, 0, m_pixelSize, width, text);
    w = m_font->getLastWidth();
    h = m_font->getLastHeight();
}

void QelFont::Release() {
    delete m_font;
    // Also resets the scale, language type and owner.
    Init();
}
