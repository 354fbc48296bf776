/*
 * Text becomes placed quads in two stages: each character is found in, or rasterised into, a fixed
 * pool of cells, then its step moves a pen held in a Layout. Drawing and measuring share that one
 * walk, so both break lines alike, and measuring simply makes no matrix, colour or draw call. Even
 * measuring reorders the usage chain and may overwrite the oldest cell, so a glyph pointer holds
 * only until its cell is reused. Before initialize there are no cells, and layout then leaves a
 * size of 0 x 0.
 */
#include "qelc/QelcFont.h"

#include <algorithm>

#include "qelc/QelcDevice.h"
#include "qelc/QelcString.h"
#include "qelc/QelcTexture.h"

namespace qelc {
namespace {

constexpr int kTab = 9;
constexpr int kLineFeed = 10;
constexpr int kReturn = 13;
constexpr int kSpace = 32;
constexpr int kIdeographicSpaceUTF8 = 0x8080E3;  // E3 80 80 packed little-endian
constexpr int kIdeographicSpaceSJIS = 0x8140;

// No charset is needed to test both codes: a Shift_JIS character has at most two bytes, so it
// stays below 0x8080E3, and 0x40 is never the lead byte of a multi-byte UTF-8 character.
bool isWideSpace(int code) {
    return code == kIdeographicSpaceUTF8 || code == kIdeographicSpaceSJIS;
}

// A carriage return is not in this set, so it stays inside a word.
bool endsWord(int code) {
    return code == kSpace || code == kTab || code == kLineFeed || isWideSpace(code);
}

}  // namespace

// State of one layout run, kept across the words of a wrapped text. Everything but x and y is in
// cell units, spacing included: at size 16 with 32-pixel cells a charSpace of 2 shows as 1 pixel.
struct QelcFont::Layout {
    bool draw = false;
    int x = 0;
    int y = 0;
    int charSpace = 0;
    int lineSpace = 0;
    // 0 means lines are never broken for width.
    int limit = 0;
    float scale = 1.0f;
    int charset = QELC_CHARCODE_UTF8;
    // lineX places the next glyph and lineWidth is tested against limit; both restart at 0 on each
    // new line.
    int lineX = 0;
    int lineY = 0;
    int lineWidth = 0;
    int width = 0;
    int height = 0;
    // Set once the matrix has been pushed and base computed, which tells layout that a pop is
    // owed.
    bool drawn = false;
    MATRIX saved;
    MATRIX base;
};

QelcFont::~QelcFont() {
    finalize();
}

// 256 cells of 32 pixels on one 512 x 512 page.
bool QelcFont::initialize() {
    return initialize(32, 16, 16, 1);
}

bool QelcFont::initialize(int cellSize, int across, int down, int pages) {
    finalize();
    // Cell corners are stored in 16 bits; with a side of at most 65536 the last corner, 65536 -
    // cellSize, still fits.
    if (cellSize <= 0 || across <= 0 || down <= 0 || pages <= 0 || cellSize * across > 65536 ||
        cellSize * down > 65536)
        return false;
    m_cellSize = cellSize;
    m_across = across;
    m_down = down;
    m_pageCount = pages;
    m_source = qelc_glyphCreate();
    if (m_source != nullptr) m_source->initialize(cellSize);

    m_pages = new QelcTexture[pages];
    bool ok = true;
    // createEmpty stands before "&& ok" so that the remaining pages are still created after one
    // fails. A failure gives false, but what was allocated stays until finalize.
    for (int i = 0; i < pages; ++i)
        ok = m_pages[i].createEmpty(cellSize * across, cellSize * down, QELC_TEXFORMAT_A8) && ok;

    m_cells = new SCode[static_cast<size_t>(pages) * across * down];
    SCode* c = m_cells;
    for (int p = 0; p < pages; ++p) {
        for (int row = 0; row < down; ++row) {
            for (int col = 0; col < across; ++col, ++c) {
                c->page = p;
                c->x = static_cast<uint16_t>(col * cellSize);
                c->y = static_cast<uint16_t>(row * cellSize);
                // Pushing to the front leaves the first cell of page 0 at the end of the chain,
                // where entryCode takes cells, so a new font fills its pages in reading order.
                m_chain.pushFront(c);
            }
        }
    }
    return ok;
}

void QelcFont::finalize() {
    // The links live inside the cells, so the chain has to let go of them before m_cells is
    // deleted. Colour, proportional and word wrap settings survive finalize.
    m_chain.detachAll();
    delete[] m_pages;
    m_pages = nullptr;
    if (m_source != nullptr) m_source->finalize();
    delete m_source;
    m_source = nullptr;
    delete[] m_cells;
    m_cells = nullptr;
    m_cellSize = m_across = m_down = m_pageCount = 0;
}

QelcTexture* QelcFont::getPage(int i) const {
    return (m_pages != nullptr && i >= 0 && i < m_pageCount) ? &m_pages[i] : nullptr;
}

// A hit moves the cell to the front, which is what makes the chain's end the least recently used
// cell. Used cells always precede unused ones, so the first cell with code 0 ends the search.
QelcFont::SCode* QelcFont::searchCode(int code) {
    for (SCode* c = m_chain.first(); c != nullptr && c->code != 0; c = c->chainLinks.next) {
        if (c->code != code) continue;
        m_chain.unchain(c);
        m_chain.pushFront(c);
        return c;
    }
    return nullptr;
}

QelcFont::SCode* QelcFont::entryCode(int code) {
    // These codes never take a cell; callers get null and fall back on a fixed step.
    if (code == kTab || code == kLineFeed || code == kReturn || code == kSpace || code == 0) return nullptr;
    if (SCode* found = searchCode(code)) return found;
    if (m_source == nullptr || m_pages == nullptr) return nullptr;
    // The glyph is fetched before a cell is taken, so a character the source lacks evicts nothing.
    const QelcGlyphData* rec = m_source->getGlyph(code);
    if (rec == nullptr) return nullptr;

    // The last cell is either unused or holds the glyph untouched for longest, which is
    // overwritten here.
    SCode* cell = m_chain.last();
    if (cell == nullptr) return nullptr;
    m_chain.unchain(cell);
    m_chain.pushFront(cell);
    cell->code = code;
    QelcTexture& page = m_pages[cell->page];
    page.markForUpload();

    // A host bitmap larger than the cell would spill into the neighbouring
    // cells: only the part inside the cell is kept.
    const int w = std::clamp<int>(rec->width, 0, m_cellSize);
    const int h = std::clamp<int>(rec->height, 0, m_cellSize);
    // pitch counts bytes and the source has 4 bytes per pixel: width 20 with pitch 96 gives a
    // stride of 24 pixels. A pitch too small for the width is ignored and rows are taken as
    // packed.
    const int stride = rec->pitch >= rec->width * 4 && rec->width > 0 ? rec->pitch / 4 : rec->width;
    cell->glyph = *rec;
    cell->glyph.width = static_cast<int16_t>(w);
    cell->glyph.height = static_cast<int16_t>(h);
    cell->glyph.bytesPerPixel = 1;
    // A8 has one byte per pixel, so the page width is also its pitch. pixels points to the start
    // of the page, not to the cell; the cell's x and y are still needed to find the glyph.
    cell->glyph.pitch = page.getBuffer().getTextureWidth();
    cell->glyph.pixels = page.getBuffer().getBuffer();

    QelcGLTBuffer& buffer = page.getBuffer();
    const uint32_t* src = static_cast<const uint32_t*>(rec->pixels);
    for (int y = 0; y < h && src != nullptr; ++y) {
        for (int x = 0; x < w; ++x)
            buffer.setPixelColor(cell->x + x, cell->y + y, 0, 0, 0,
                                 static_cast<uint8_t>(src[y * stride + x] >> 24));
        // Clears the column right of the glyph, so that remains of the cell's former glyph do not
        // touch its edge when the quad is scaled.
        if (w < m_cellSize) buffer.setPixelColor(cell->x + w, cell->y + y, 0, 0, 0, 0);
    }
    return cell;
}

const QelcGlyphData* QelcFont::getGlyph(int code) {
    SCode* c = entryCode(code);
    return c != nullptr ? &c->glyph : nullptr;
}

void QelcFont::entryString(const char* text) {
    if (text == nullptr) return;
    const int charset = qelc_checkCharCode(text);
    for (const char* p = text; *p != 0;) {
        const int n = qelc_getCharByte(charset, p);
        // A length of 0 ends the walk, since p could not move on.
        if (n == 0) break;
        entryCode(static_cast<int>(qelc_getCharCode(charset, p)));
        p += n;
    }
}

// Cached cells and pages stay as they are; only the glyph source is told.
void QelcFont::clean() {
    if (m_source != nullptr) m_source->clean();
}

void QelcFont::setColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    m_color = uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16) | (uint32_t{a} << 24);
}

// With 32-pixel cells a one-byte glyph 10 wide advances 16, or 10 + xOffset when proportional. A
// missing glyph takes the fixed 16, or 32 for a multi-byte character. The lookup may rasterise the
// glyph.
int QelcFont::advanceOf(int code, int charBytes) {
    const int cellRule = charBytes == 1 ? m_cellSize / 2 : m_cellSize;
    const QelcGlyphData* g = getGlyph(code);
    if (g == nullptr) return cellRule;
    if (m_proportional) return g->width + g->xOffset;
    return std::max<int>(g->width, cellRule);
}

// Settles blanks without asking for a glyph. The 0 for a line feed also keeps placeCharacters from
// adding spacing or height for it.
int QelcFont::stepOf(int code, int charBytes) {
    if (code == kSpace) return m_proportional ? m_cellSize / 4 : m_cellSize / 2;
    if (code == kTab || isWideSpace(code)) return m_cellSize;
    if (code == kLineFeed) return 0;
    return advanceOf(code, charBytes);
}

// Walks characters from text, adding each advance and the spacing; stops
// after a space, full-width space, tab or line feed (counted in bytes). With
// a positive limit, a character whose advance would take the word to the
// limit is left out and the result is false.
bool QelcFont::checkWardLength(const char* text, int charset, int charSpace, int& bytes, int& wordWidth,
                               int limit) {
    bytes = 0;
    wordWidth = 0;
    if (text == nullptr) return true;
    for (const char* p = text; *p != 0;) {
        const int n = qelc_getCharByte(charset, p);
        if (n == 0) break;
        const int code = static_cast<int>(qelc_getCharCode(charset, p));
        const int adv = advanceOf(code, n);
        // On false, bytes and wordWidth describe only the part that fitted.
        if (limit > 0 && wordWidth + adv >= limit) return false;
        if (adv != 0) wordWidth += adv + charSpace;
        bytes += n;
        p += n;
        if (endsWord(code)) break;
    }
    return true;
}

// Lays out (and draws) the characters of p, at most `bytes` bytes (all of
// them when negative), never past the NUL.
void QelcFont::placeCharacters(Layout& l, const char* p, int bytes) {
    const char* end = bytes >= 0 ? p + bytes : nullptr;
    while (*p != 0 && (end == nullptr || p < end)) {
        const int n = qelc_getCharByte(l.charset, p);
        if (n == 0) break;
        const int code = static_cast<int>(qelc_getCharCode(l.charset, p));
        p += n;
        int s = stepOf(code, n);
        // Reaching the limit exactly already breaks: with limit 192 and steps of 32, the sixth
        // character (160 + 32) starts a new line. A line feed breaks whatever the width.
        if (code == kLineFeed || (l.limit > 0 && l.lineWidth + s >= l.limit)) {
            l.lineX = 0;
            l.lineWidth = 0;
            l.lineY += m_cellSize + l.lineSpace;
        }
        SCode* cell = l.draw ? entryCode(code) : nullptr;
        if (cell != nullptr && cell->glyph.width > 0 && cell->glyph.height > 0) {
            // The push waits for the first visible glyph, so blank text leaves the matrix stack
            // alone.
            if (!l.drawn) {
                l.drawn = true;
                QelcDevice::GL::pushMatrix();
                // saved x translate(x, y) x scale(scale, scale, 1)
                l.base = l.saved;
                float* m = l.base.m;
                for (int r = 0; r < 4; ++r) {
                    // The translation uses columns 0 and 1 before the next two lines scale them,
                    // so x and y stay in the caller's units.
                    m[12 + r] += m[r] * static_cast<float>(l.x) + m[4 + r] * static_cast<float>(l.y);
                    m[r] *= l.scale;
                    m[4 + r] *= l.scale;
                }
            }
            // Reloading base for each glyph keeps the translations from adding up.
            QelcDevice::GL::loadMatrix(l.base);
            // Half of xOffset goes before the glyph; the proportional advance counts all of it, so
            // the rest follows.
            QelcDevice::GL::multTranslate(VEC3{static_cast<float>(l.lineX + cell->glyph.xOffset / 2),
                                               static_cast<float>(l.lineY + cell->glyph.yOffset), 0.0f});
            RECT_ src{cell->x, cell->y, cell->x + cell->glyph.width, cell->y + cell->glyph.height};
            QelcDevice::GL::drawTexture(cell->glyph.width, cell->glyph.height, nullptr, &m_pages[cell->page],
                                        &src);
        }
        if (s != 0) {
            s += l.charSpace;
            l.lineX += s;
            l.lineWidth += s;
            // The width includes the spacing after the last character. Height grows only with a
            // character that advances, so a trailing line feed adds no line.
            l.width = std::max(l.width, l.lineX);
            l.height = std::max(l.height, l.lineY + m_cellSize);
        }
    }
}

void QelcFont::layout(bool draw, int x, int y, int charSpace, int lineSpace, int size, int width,
                      const char* text) {
    m_lastWidth = 0;
    m_lastHeight = 0;
    if (text == nullptr) return;
    entryString(text);
    // Size 0 (a font never created) would divide by zero below.
    if (size <= 0 || m_cellSize <= 0) return;

    Layout l;
    l.draw = draw;
    l.x = x;
    l.y = y;
    l.charSpace = charSpace;
    l.lineSpace = lineSpace;
    l.scale = static_cast<float>(size) / static_cast<float>(m_cellSize);
    // The width in cell units: 100 at size 16 with 32-pixel cells gives 200.
    l.limit = width > 0 ? static_cast<int>(static_cast<double>(width) * m_cellSize / size) : 0;
    l.charset = qelc_checkCharCode(text);
    if (draw) {
        // Right after the cache is reset its matrix mode is unknown; ask GL.
        if (QelcDevice::GL::getCurrentMatrix(l.saved) == nullptr) {
            GLint mode = GL_MODELVIEW;
            glGetIntegerv(GL_MATRIX_MODE, &mode);
            QelcDevice::GL::setMatrixMode(static_cast<GLenum>(mode));
            QelcDevice::GL::getCurrentMatrix(l.saved);
        }
        QelcDevice::GL::setColor(static_cast<uint8_t>(m_color), static_cast<uint8_t>(m_color >> 8),
                                 static_cast<uint8_t>(m_color >> 16), static_cast<uint8_t>(m_color >> 24));
    }

    if (l.limit > 0 && m_wordWrap) {
        for (const char* p = text; *p != 0;) {
            int bytes = 0;
            int wordWidth = 0;
            // With limit 200 and 160 used, room is 40: a word of three 16-wide letters fails at 48
            // and moves down. The test for room > 0 is needed because checkWardLength takes 0 or
            // less as no limit.
            const int room = l.limit - l.lineWidth;
            const bool fits = room > 0 && checkWardLength(p, l.charset, charSpace, bytes, wordWidth, room);
            if (l.lineWidth > 0 && !fits) {
                l.lineX = 0;
                l.lineWidth = 0;
                l.lineY += m_cellSize + lineSpace;
            }
            // The whole word, which breaks between characters when it is
            // longer than a line; a first character wider than the whole line
            // still moves on (to the next line, by the character rule).
            checkWardLength(p, l.charset, charSpace, bytes, wordWidth, 0);
            // No progress means an undecodable character; without this the loop would never end.
            if (bytes == 0) break;
            placeCharacters(l, p, bytes);
            p += bytes;
        }
    } else {
        placeCharacters(l, text, -1);
    }
    if (l.drawn) QelcDevice::GL::popMatrix();

    // Back from cell units, dropping fractions: a width of 192 at size 16 with 32-pixel cells
    // becomes 96.
    m_lastWidth = static_cast<int>(static_cast<double>(size) * l.width / m_cellSize);
    m_lastHeight = static_cast<int>(static_cast<double>(size) * l.height / m_cellSize);
}

void QelcFont::drawString(int x, int y, int charSpace, int lineSpace, int size, int width, const char* text) {
    layout(true, x, y, charSpace, lineSpace, size, width, text);
}

// x and y have no effect on the result, which is read through getLastWidth and getLastHeight.
void QelcFont::calcSize(int x, int y, int charSpace, int lineSpace, int size, int width, const char* text) {
    layout(false, x, y, charSpace, lineSpace, size, width, text);
}

}  // namespace qelc
