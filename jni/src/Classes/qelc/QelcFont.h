#pragma once
// The glyph-cache font: character bitmaps from a glyph source, cached in
// square cells on A8 texture pages and reused least recently used first;
// text laid out (optionally proportional and word-wrapped), measured and
// drawn with the device layer's textured unit quad. Glyphs are rasterised
// once at the cell size and scaled when drawn.
//
// Text is NUL-terminated UTF-8 or Shift_JIS, detected per string. Advances
// and the layout run in cell units; results are scaled back to the asked
// size.
//
// Threads: rendering thread only.
#include <cstdint>

#include "qelc/QelcChain.h"
#include "qelc/QelcGlyph.h"

namespace qelc {

class QelcTexture;

class QelcFont {
  public:
    struct SCode {
        int code = 0;  // 0: never used
        int page = 0;
        uint16_t x = 0;  // top-left of the cell in the page
        uint16_t y = 0;
        QelcGlyphData glyph;
        CChainLinks<SCode> chainLinks;
    };

    QelcFont() = default;
    virtual ~QelcFont();
    QelcFont(const QelcFont&) = delete;
    QelcFont& operator=(const QelcFont&) = delete;

    bool initialize();
    bool initialize(int cellSize, int across, int down, int pages);
    void finalize();

    SCode* searchCode(int code);
    SCode* entryCode(int code);
    const QelcGlyphData* getGlyph(int code);
    void entryString(const char* text);
    void clean();

    void setColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void setProportional(bool on) { m_proportional = on; }
    void setWardWrap(bool on) { m_wordWrap = on; }
    bool isWardWrap() const { return m_wordWrap; }

    // Word-wrapped layout when width > 0 and word wrap is on, else plain.
    void drawString(int x, int y, int charSpace, int lineSpace, int size, int width, const char* text);
    void calcSize(int x, int y, int charSpace, int lineSpace, int size, int width, const char* text);
    // Measures one word from text against limit (cell units); see the .cpp.
    bool checkWardLength(const char* text, int charset, int charSpace, int& bytes, int& wordWidth, int limit);

    // Advance and layout step of a character in cell units.
    int advanceOf(int code, int charBytes);
    int stepOf(int code, int charBytes);

    int getLastWidth() const { return m_lastWidth; }
    int getLastHeight() const { return m_lastHeight; }
    int getCellSize() const { return m_cellSize; }
    int getPageCount() const { return m_pageCount; }
    QelcTexture* getPage(int i) const;
    int getCellCount() const { return m_pageCount * m_across * m_down; }
    // The chain from most to least recently used (for tests).
    const CChainHead<SCode>& getChain() const { return m_chain; }

  private:
    struct Layout;
    void layout(bool draw, int x, int y, int charSpace, int lineSpace, int size, int width, const char* text);
    void placeCharacters(Layout& l, const char* p, int bytes);

    QelcGlyph* m_source = nullptr;
    int m_cellSize = 0;
    int m_across = 0;
    int m_down = 0;
    int m_pageCount = 0;
    uint32_t m_color = 0xFFFFFFFFu;  // r bits 0-7, g 8-15, b 16-23, a 24-31
    bool m_proportional = false;
    bool m_wordWrap = false;
    SCode* m_cells = nullptr;
    CChainHead<SCode> m_chain;
    QelcTexture* m_pages = nullptr;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
};

}  // namespace qelc
