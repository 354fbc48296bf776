// The glyph cache and text layout with a counting glyph source; no GL needed
// (entering a glyph only writes the page buffer and marks it for upload).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/QelFont.h"
#include "qelc/QelcFont.h"
#include "qelc/QelcTexture.h"
#include "tests/support/FakeGlyph.h"

namespace {

using qelc::QelcFont;
using vesk_test::FakeGlyph;

// UTF-8 of one code point.
std::string utf8(unsigned cp) {
    // Covers code points up to U+FFFF, which need at most three bytes. U+4E00 becomes E4 B8 80.
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The packed code of a 3-byte UTF-8 character (bytes little-endian).
int code3(unsigned cp) {
    // Needs a code point from U+0800 up, or there is no third byte to read. The casts stop bytes
    // of 0x80 and above from being sign-extended where char is signed. U+4E00 gives 0x80B8E4.
    const std::string s = utf8(cp);
    return static_cast<unsigned char>(s[0]) | (static_cast<unsigned char>(s[1]) << 8) |
           (static_cast<unsigned char>(s[2]) << 16);
}

// Swaps in the fake glyph source around each test. The fonts are locals of the test bodies, so
// they are gone before TearDown removes the source. The request list holds the codes asked for, in
// order, which shows when the cache had to fetch.
class FontCache : public ::testing::Test {
  protected:
    void SetUp() override { FakeGlyph::install(); }
    void TearDown() override { FakeGlyph::uninstall(); }
    std::vector<int>& requests() { return FakeGlyph::state().requests; }
};

TEST_F(FontCache, EvictsTheLeastRecentlyUsedCellsInOrder) {
    QelcFont font;
    // One page of 16 x 16 cells, each 64 pixels: 256 cells for the 300 characters below.
    ASSERT_TRUE(font.initialize(64, 16, 16, 1));
    ASSERT_EQ(font.getCellCount(), 256);
    std::string text;
    for (unsigned i = 0; i < 300; ++i) text += utf8(0x4E00 + i);
    font.entryString(text.c_str());
    EXPECT_EQ(requests().size(), 300u);
    // The first 44 went, in order, to make room for the last 44; a reused cell
    // is the one the evicted character had, starting at the page's top left.
    for (unsigned i = 0; i < 300; ++i) EXPECT_EQ(font.searchCode(code3(0x4E00 + i)) != nullptr, i >= 44) << i;
    // The 257th character is the first to find no free cell, so it takes over the one of character
    // 0 at (0, 0).
    const QelcFont::SCode* first = font.searchCode(code3(0x4E00 + 256));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->y, 0);

    // A character used again moves to the front and outlives older ones.
    QelcFont small;
    ASSERT_TRUE(small.initialize(8, 2, 1, 1));
    small.entryString("AB");
    // This lookup is more than a check: searchCode counts as a use and moves 'A' ahead of 'B'.
    // Without it 'A' would be the oldest of the two cells, and 'C' would evict it instead of 'B'.
    ASSERT_NE(small.searchCode('A'), nullptr);
    small.entryString("C");
    EXPECT_NE(small.searchCode('A'), nullptr);
    EXPECT_EQ(small.searchCode('B'), nullptr);
}

TEST_F(FontCache, DrawnTextAsksTheSourceOncePerCharacter) {
    QelcFont font;
    ASSERT_TRUE(font.initialize(64, 16, 16, 1));
    // Measuring needs glyph widths, so calcSize enters the characters into the cache just as
    // drawing would. The second call finds both there.
    font.calcSize(0, 0, 0, 0, 64, 0, "AB");
    font.calcSize(0, 0, 0, 0, 64, 0, "AB");
    EXPECT_EQ(requests(), (std::vector<int>{'A', 'B'}));
    // Characters without glyphs never reach the source.
    font.calcSize(0, 0, 0, 0, 64, 0, " \t\r\n");
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(FontCache, CellHoldsTheGlyphsAlphaClippedToTheCell) {
    // The value depends on the position, so a shifted or swapped copy is noticed, and it wraps at
    // 256: (31, 47) gives 358, stored as 102. The + 1 keeps the glyph's first pixel from being 0.
    FakeGlyph::state().alpha = [](int, int x, int y) { return static_cast<uint8_t>(10 * x + y + 1); };
    FakeGlyph::state().overrides['W'] = {80, 70, 0};  // taller and wider than a 64-pixel cell
    QelcFont font;
    ASSERT_TRUE(font.initialize(64, 2, 1, 1));
    qelc::QelcGLTBuffer& page = font.getPage(0)->getBuffer();
    // Something of an earlier glyph where the column right of 'A' will be.
    page.setPixelColor(32, 5, 0, 0, 0, 200);

    const qelc::QelcGlyphData* a = font.getGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 32);
    EXPECT_EQ(a->height, 48);
    EXPECT_EQ(a->yOffset, 8);
    EXPECT_EQ(a->bytesPerPixel, 1);
    // The pitch is that of the whole page, not of the glyph: 2 cells x 64 pixels x 1 byte.
    EXPECT_EQ(a->pitch, 128);
    uint8_t r = 0, g = 0, b = 0, alpha = 0;
    // Page pixel (3, 4) holds the glyph's own (3, 4), 30 + 4 + 1 = 35. The glyph sits at the top
    // of its cell, and its offset of 8 is only reported, not built into the pixels.
    ASSERT_TRUE(page.getPixelColor(3, 4, &r, &g, &b, &alpha));
    EXPECT_EQ(alpha, 35);
    ASSERT_TRUE(page.getPixelColor(31, 47, &r, &g, &b, &alpha));
    EXPECT_EQ(alpha, static_cast<uint8_t>(10 * 31 + 47 + 1));
    ASSERT_TRUE(page.getPixelColor(32, 5, &r, &g, &b, &alpha));
    EXPECT_EQ(alpha, 0) << "the column right of the glyph is cleared";

    // The oversized glyph fills its own cell (the second one) and no more.
    const qelc::QelcGlyphData* w = font.getGlyph('W');
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, 64);
    EXPECT_EQ(w->height, 64);
    ASSERT_TRUE(page.getPixelColor(10, 5, &r, &g, &b, &alpha));
    EXPECT_EQ(alpha, 10 * 10 + 5 + 1) << "the neighbouring cell keeps its glyph";
    ASSERT_TRUE(page.getPixelColor(64 + 63, 63, &r, &g, &b, &alpha));
    EXPECT_EQ(alpha, static_cast<uint8_t>(10 * 63 + 63 + 1));
}

TEST_F(FontCache, AdvancesAndSteps) {
    FakeGlyph::state().missing = {'m', 0x9E81};
    FakeGlyph::state().overrides['i'] = {10, 40, 0};
    struct Row {
        const char* name;
        int code;
        int bytes;
        bool proportional;
        int step;
    };
    const int kWideSpaceUTF8 = code3(0x3000);
    // Apart from tab and line feed, a fixed step depends on the byte count alone: half a cell (32)
    // for one byte, a full cell (64) for more. Proportional text uses the glyph's width, 10 for
    // 'i', and falls back to the fixed step when the glyph is missing. A proportional space is a
    // quarter of a cell.
    const Row rows[] = {
        {"space, proportional", ' ', 1, true, 16},
        {"space, fixed", ' ', 1, false, 32},
        {"U+3000 in UTF-8", kWideSpaceUTF8, 3, true, 64},
        {"U+3000 in Shift_JIS", 0x8140, 2, false, 64},
        {"tab", '\t', 1, true, 64},
        {"line feed", '\n', 1, false, 0},
        {"missing single-byte", 'm', 1, true, 32},
        {"missing double-byte", 0x9E81, 2, true, 64},
        {"narrow glyph, proportional", 'i', 1, true, 10},
        {"narrow glyph, fixed: half a cell", 'i', 1, false, 32},
        {"wide glyph, fixed", code3(0x4E00), 3, false, 64},
    };
    for (const Row& r : rows) {
        QelcFont font;
        ASSERT_TRUE(font.initialize(64, 4, 4, 1));
        font.setProportional(r.proportional);
        EXPECT_EQ(font.stepOf(r.code, r.bytes), r.step) << r.name;
    }
}

TEST_F(FontCache, LayoutMeasures) {
    // Cells of 64 at size 64 (scale 1): 'A' advances 32, a space 16.
    struct Row {
        const char* name;
        const char* text;
        // 0 means no limit. Otherwise a line breaks before a character whose step would reach the
        // limit: at 96 the third 'A' (64 + 32) already moves down, at 100 only the fourth does.
        int limit;
        // With wrap on, a word that does not fit moves down whole. In "A AAA" the first word and
        // space take 48, and 48 + 96 = 144 passes 130, so the widest line is the 96 of "AAA".
        bool wrap;
        // Width of the widest line, and 64 for each line; text without any characters to place
        // measures 0 x 0.
        int w, h;
    };
    // In the "AB" row the break comes before a character even on an empty line, so 'A' lands on
    // line two and 'B' on line three: 3 x 64 = 192. Each is placed after its break whatever its
    // width, so the layout always moves on. The cut character counts as a single byte, 64 + 32 =
    // 96.
    const Row rows[] = {
        {"one line", "AAAA", 0, false, 128, 64},
        {"breaks when the next step reaches the limit", "AAAA", 96, false, 64, 128},
        {"just under the limit stays", "AAAA", 100, false, 96, 128},
        {"line feed", "AA\nA", 0, false, 64, 128},
        {"empty", "", 100, true, 0, 0},
        {"only line feeds", "\n\n\n", 0, false, 0, 0},
        {"plain layout breaks inside the second word", "A AAA", 130, false, 112, 128},
        {"word wrap moves the second word", "A AAA", 130, true, 96, 128},
        {"a word longer than a line breaks between characters", "AAAAAA", 100, true, 96, 128},
        {"a character wider than the line still moves on", "AB", 20, true, 32, 192},
        {"a character cut by the end of the text ends there", "AA\xE3", 0, false, 96, 64},
    };
    for (const Row& r : rows) {
        QelcFont font;
        ASSERT_TRUE(font.initialize(64, 16, 16, 1));
        font.setProportional(true);
        font.setWardWrap(r.wrap);
        font.calcSize(0, 0, 0, 0, 64, r.limit, r.text);
        EXPECT_EQ(font.getLastWidth(), r.w) << r.name;
        EXPECT_EQ(font.getLastHeight(), r.h) << r.name;
    }
}

TEST_F(FontCache, ResultsScaleToTheAskedSize) {
    QelcFont font;
    ASSERT_TRUE(font.initialize(64, 16, 16, 1));
    font.setProportional(true);
    font.calcSize(0, 0, 0, 0, 19, 0, "AAA");  // 96 x 64 cell units
    EXPECT_EQ(font.getLastWidth(), 28);       // int(19 x 96 / 64)
    EXPECT_EQ(font.getLastHeight(), 19);
    // The limit is in pixels of the asked size: 30 px are 101 cell units.
    font.calcSize(0, 0, 0, 0, 19, 30, "AAAA");
    // Three characters take 96 of the 101 units and the fourth would reach 128, so there are two
    // lines: 128 x 19 / 64 = 38 high.
    EXPECT_EQ(font.getLastWidth(), 28);
    EXPECT_EQ(font.getLastHeight(), 38);
    font.calcSize(0, 0, 0, 0, 0, 0, "AAA");
    EXPECT_EQ(font.getLastWidth(), 0) << "size 0 measures nothing instead of dividing by zero";
}

TEST_F(FontCache, WordLengthMeasure) {
    QelcFont font;
    ASSERT_TRUE(font.initialize(64, 16, 16, 1));
    font.setProportional(true);
    int bytes = -1;
    int width = -1;
    // A limit of 0 measures without one. The extra spacing of 2 is added after each character, the
    // space included. The space counts 32 here, not the 16 that stepOf gives for proportional
    // text.
    EXPECT_TRUE(font.checkWardLength("AB CD", 1, 2, bytes, width, 0));
    EXPECT_EQ(bytes, 3) << "the space ends the word and is counted";
    EXPECT_EQ(width, 3 * (32 + 2));
    // False means the limit came first. The outputs then describe the part that fits: 'C' would
    // reach 32 x 3 = 96, so two bytes and 64 units remain.
    EXPECT_FALSE(font.checkWardLength("ABCD", 1, 0, bytes, width, 96));
    EXPECT_EQ(bytes, 2);
    EXPECT_EQ(width, 64);
    // The outputs still hold 2 and 64 from the call before, so the zeros show that empty text
    // writes them too.
    EXPECT_TRUE(font.checkWardLength("", 1, 0, bytes, width, 10));
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(width, 0);
}

TEST_F(FontCache, SystemFontSizesAndLanguages) {
    QelFont font;
    EXPECT_EQ(font.GetStringWidth("AB"), 0) << "a font never created measures nothing";
    EXPECT_EQ(font.DrawString("AB", 0, 0, -1), 0);
    ASSERT_TRUE(font.Create(19, 0));
    EXPECT_EQ(font.GetPixelSize(), 19);
    EXPECT_EQ(font.GetStringWidth("AB"), 19);  // 64 cell units at 19/64
    // SetSize changes the scale of drawing and measuring, 64 x 38 / 64 = 38, while GetSize goes on
    // reporting the size given to Create.
    font.SetSize(38);
    EXPECT_EQ(font.GetSize(), 19);
    EXPECT_EQ(font.GetStringWidth("AB"), 38);
    font.SetSize(0);
    EXPECT_EQ(font.GetStringWidth("AB"), 0);
    // The language decides how lines break: type 0 breaks between characters, types 1 to 3 keep
    // words together.
    for (int language = 0; language < 4; ++language) {
        font.SetLanguageType(language);
        EXPECT_EQ(font.GetGlyphCache()->isWardWrap(), language != 0) << language;
    }
}

}  // namespace
