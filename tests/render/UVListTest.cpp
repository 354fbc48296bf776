// UV banks and the character map of the bitmap fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "tools/content/formats/image_writers.h"

namespace {

using vesk::content::UvListDesc;

// Points into the vector without copying; the vector must stay alive and keep its size while the
// view is used.
bytearray viewOf(std::vector<uint8_t>& bytes) {
    bytearray b;
    b.data = bytes.data();
    b.size = static_cast<int>(bytes.size());
    return b;
}

TEST(UVBank, ListsGoToTheirSlotsAndPointAtTheirTextures) {
    std::vector<uint8_t> bank = vesk::content::buildUvBank(
        {{3, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}}, {0, {{0, 0, 32, 32}}}});
    std::vector<UVList> lists(30);
    std::vector<QelTexture> textures(30);
    // The lists go to slots 22 and up, with room for 8 of them. Texture indexes count from the
    // texture base, also 22, so index 3 is textures[25] and index 0 is textures[22].
    EXPECT_EQ(UVList::LoadListData(lists.data(), 22, 8, viewOf(bank), textures.data(), 22, 30), 2);
    EXPECT_EQ(lists[22].GetCount(), 4);
    EXPECT_EQ(lists[22].GetTexture(), &textures[25]);
    EXPECT_EQ(lists[22].GetUVData(3)->x, 13);
    EXPECT_EQ(lists[22].GetUVData(3)->h, 16);
    EXPECT_EQ(lists[23].GetTexture(), &textures[22]);
    EXPECT_EQ(lists[23].GetUVData(0)->w, 32);
    // The bank has two lists, so the slot after them stays empty.
    EXPECT_EQ(lists[24].GetCount(), 0);
}

// A hand-made bank, independent of our writer: one list on texture 1 with one
// rectangle (0x0102, 3, 4, 0xFFFF).
TEST(UVBank, ReadsTheLayoutBigEndian) {
    // Bytes 4 and 5 hold the list count and the next four the offset of list 0, which is 6 + 4 x 1
    // = 10. There the list has two bytes each for its texture and its number of rectangles, then 8
    // bytes per rectangle.
    std::vector<uint8_t> bank = {0, 0, 0, 0, 0, 1, 0, 0, 0, 10, 0, 1, 0, 1, 1, 2, 0, 3, 0, 4, 0xFF, 0xFF};
    UVList list;
    // The last argument is the byte offset at which the list starts.
    ASSERT_TRUE(list.Load(bank.data(), static_cast<int>(bank.size()), 10));
    EXPECT_EQ(list.GetTextureIndex(), 1);
    EXPECT_EQ(list.GetUVData(0)->x, 0x0102);
    // Fields are unsigned: 0xFFFF is 65535 as a height, though as a texture index it means none.
    EXPECT_EQ(list.GetUVData(0)->h, 0xFFFF);
    std::vector<UVList> lists(1);
    // With no texture array the rectangles still load.
    EXPECT_EQ(UVList::LoadListData(lists.data(), 0, 1, viewOf(bank), nullptr, 0, 0), 1);
    EXPECT_EQ(lists[0].GetCount(), 1);
}

TEST(UVBank, DamagedBanksAndIndexesOutOfRangeGiveEmptyListsAndNoTexture) {
    // The table ends at 6 + 3 x 4 = 18. List 0 takes 18 to 30, list 1 takes 30 to 42 and list 2,
    // with two rectangles, 42 to 62. The cuts and the changed offset below are chosen against
    // these positions.
    const std::vector<uint8_t> good = vesk::content::buildUvBank(
        {{0, {{1, 1, 1, 1}}}, {UVList::kNoTexture, {{2, 2, 2, 2}}}, {9, {{3, 3, 3, 3}, {4, 4, 4, 4}}}});
    std::vector<QelTexture> textures(4);
    {
        std::vector<uint8_t> b = good;
        std::vector<UVList> lists(3);
        EXPECT_EQ(UVList::LoadListData(lists.data(), 0, 3, viewOf(b), textures.data(), 0, 4), 3);
        EXPECT_EQ(lists[0].GetTexture(), &textures[0]);
        EXPECT_EQ(lists[1].GetTexture(), nullptr) << "0xFFFF is no texture";
        EXPECT_EQ(lists[1].GetTextureIndex(), -1);
        EXPECT_EQ(lists[1].GetCount(), 1);
        EXPECT_EQ(lists[2].GetTexture(), nullptr) << "an index past the textures is none";
    }
    {
        std::vector<uint8_t> b = good;
        // The first rectangle of list 2 is still whole, yet the list comes out empty: a list loads
        // complete or not at all. The result stays 3, so it counts the slots handled, not the
        // lists that hold something.
        b.resize(b.size() - 4);  // the last rectangle is cut
        std::vector<UVList> lists(3);
        EXPECT_EQ(UVList::LoadListData(lists.data(), 0, 3, viewOf(b), textures.data(), 0, 4), 3);
        EXPECT_EQ(lists[1].GetCount(), 1);
        EXPECT_EQ(lists[2].GetCount(), 0);
    }
    {
        std::vector<uint8_t> b = good;
        // Byte 9 is the low byte of the first offset, which goes from 18 to 240 in a bank of 62
        // bytes.
        b[9] = 0xF0;  // list 0 starts past the end
        std::vector<uint8_t> before = good;
        std::vector<UVList> lists(3);
        // The good bank is loaded first so that the slots hold something for the second load to
        // clear.
        UVList::LoadListData(lists.data(), 0, 3, viewOf(before), textures.data(), 0, 4);
        UVList::LoadListData(lists.data(), 0, 3, viewOf(b), textures.data(), 0, 4);
        EXPECT_EQ(lists[0].GetCount(), 0) << "what the slot held before is gone";
        EXPECT_EQ(lists[0].GetTexture(), nullptr);
        EXPECT_EQ(lists[2].GetCount(), 2);
    }
    {
        std::vector<uint8_t> b = good;
        // Twelve bytes cannot hold the 18 of header and table, so no list is handled and the
        // result is 0.
        b.resize(12);  // the table runs past the end
        std::vector<UVList> lists(3);
        EXPECT_EQ(UVList::LoadListData(lists.data(), 0, 3, viewOf(b), textures.data(), 0, 4), 0);
        EXPECT_EQ(lists[0].GetCount(), 0);
    }
    {
        std::vector<uint8_t> b = good;
        std::vector<UVList> lists(2);
        EXPECT_EQ(UVList::LoadListData(lists.data(), 0, 2, viewOf(b), textures.data(), 0, 4), 2)
            << "no more lists than the array takes";
        EXPECT_EQ(lists[1].GetCount(), 1);
    }
}

// A font sheet: rectangle i is (i, 1000 + i, 7, 9) except the cells the kinds
// name: O = (100, 200, W = 16, H = 20), S 160 wide (n = 10), G = (300, 400,
// 14, 18).
void fontSheet(UVList& list, int count = 256) {
    std::vector<UvListDesc> desc(1);
    for (int i = 0; i < count; ++i) desc[0].rects.push_back({i, 1000 + i, 7, 9});
    // Cells past count are left out, so a short sheet really lacks them.
    auto set = [&](int i, std::array<int, 4> r) {
        if (i < count) desc[0].rects[static_cast<size_t>(i)] = r;
    };
    // Each of the seven kinds has its own O cell, S strip and G cell, the last at 58 + kind. The
    // kinds share one geometry here, so the expected positions can be worked out the same way for
    // all of them.
    for (int kind = 0; kind < 7; ++kind) {
        static const int kO[7] = {0, 7, 10, 13, 16, 19, 21};
        static const int kS[7] = {1, 8, 11, 14, 17, 20, 22};
        set(kO[kind], {100, 200, 16, 20});
        set(kS[kind], {0, 0, 160, 20});
        set(58 + kind, {300, 400, 14, 18});
    }
    set(2, {2, 1002, 7, 9});  // also kind 0's exclamation mark
    std::vector<uint8_t> bank = vesk::content::buildUvBank(desc);
    EXPECT_TRUE(list.Load(bank.data(), static_cast<int>(bank.size()), 10));
}

TEST(UVFont, CharacterMapGivesTheCellOfEachKind) {
    UVList sheet;
    fontSheet(sheet);
    // Marks an output that was not written; no rectangle of the sheet has negative values.
    const UVData unchanged{-1, -2, -3, -4};
    // The fallback takes its position from O and its size from G.
    const UVData def{100, 200, 14, 18};
    struct Row {
        const char* name;
        int code, kind;
        bool result, skip;
        UVData out;
    };
    // The strip is 160 / 16 = 10 cells of 16 x 20, starting at G. Digit 7 is column 7 of row 0: x
    // = 300 + 112. Capitals start one row lower, so M, number 12, is column 2 of row 2. Z ends at
    // column 5 of row 3, and the first marks follow from column 6: hyphen at 300 + 96, y = 460.
    // The next marks fill row 4. Percent uses rectangle 204 + kind, moved by G minus O. Codes
    // beyond ASCII are UTF-8 bytes, lowest byte first: C2 A9 gives 0xA9C2.
    const Row rows[] = {
        {"digit 7", '7', 0, true, false, {300 + 112, 400, 14, 18}},
        {"capital M", 'M', 0, true, false, {300 + 32, 400 + 20 + 20, 14, 18}},
        {"capital in kind 5 (no capitals)", 'M', 5, false, false, def},
        {"colon kind 0", ':', 0, true, false, {4, 1004, 7, 9}},
        {"colon kind 3", ':', 3, true, false, unchanged},
        {"small q", 'q', 3, false, false, def},
        {"space", ' ', 2, true, true, def},
        {"ideographic space", 0x8080E3, 6, true, true, def},
        {"exclamation kind 0", '!', 0, true, false, {2, 1002, 7, 9}},
        {"exclamation kind 3 moves down", '!', 3, true, false, {15, 1017, 7, 9}},
        {"exclamation kind 6", '!', 6, true, false, unchanged},
        {"quotation kind 0", '"', 0, true, false, {3, 1003, 7, 9}},
        {"quotation kind 1", '"', 1, true, false, unchanged},
        {"percent kind 1", '%', 1, true, false, {205 + 300 - 100, 1205 + 400 - 200, 14, 18}},
        {"plus kind 6", '+', 6, true, false, {23, 1023, 7, 9}},
        {"copyright kind 0", 0xA9C2, 0, true, false, {5, 1005, 7, 9}},
        {"hyphen kind 0", '-', 0, true, false, {300 + 6 * 16, 400 + 60, 14, 18}},
        {"slash kind 4", '/', 4, true, false, {300 + 7 * 16, 400 + 60, 14, 18}},
        {"left parenthesis kind 2", '(', 2, true, false, {160, 400, 14, 18}},
        {"greater-than kind 2", '>', 2, true, false, {168, 400, 14, 18}},
        {"question mark kind 4", '?', 4, true, false, {300 + 16, 400 + 80, 14, 18}},
        {"apostrophe kind 4 is a mark", '\'', 4, true, false, {300 + 48, 400 + 80, 14, 18}},
        {"apostrophe kind 1", '\'', 1, true, false, {108, 1108, 7, 9}},
        {"apostrophe kind 3", '\'', 3, false, false, def},
        {"kind out of range", '7', 7, false, false, unchanged},
        {"negative kind", '7', -1, false, false, unchanged},
    };
    for (const Row& r : rows) {
        // Reset for each row, so a lookup that writes nothing can be told from one that writes the
        // default.
        UVData out = unchanged;
        bool skip = false;
        EXPECT_EQ(GetUniCharToUVData(sheet, r.code, r.kind, out, &skip), r.result) << r.name;
        EXPECT_EQ(skip, r.skip) << r.name;
        EXPECT_EQ(out.x, r.out.x) << r.name;
        EXPECT_EQ(out.y, r.out.y) << r.name;
        EXPECT_EQ(out.w, r.out.w) << r.name;
        EXPECT_EQ(out.h, r.out.h) << r.name;
    }
}

TEST(UVFont, ARectangleBeyondTheListOrABadGridGivesFalse) {
    UVList small;
    // With 100 rectangles the glyph cells from 58 on exist, but the single marks at 204 and 109 do
    // not. The lookup then fails and leaves the output alone. The null last argument shows that
    // the skip flag is optional.
    fontSheet(small, 100);
    UVData out{-1, -2, -3, -4};
    EXPECT_FALSE(GetUniCharToUVData(small, '%', 0, out, nullptr)) << "rectangle 204 is past the list";
    EXPECT_EQ(out.x, -1);
    EXPECT_FALSE(GetUniCharToUVData(small, '\'', 2, out, nullptr)) << "rectangle 109 is past the list";
    EXPECT_EQ(out.x, -1);
    UVList tiny;
    fontSheet(tiny, 20);
    EXPECT_FALSE(GetUniCharToUVData(tiny, '7', 0, out, nullptr)) << "the glyph cell 58 is past the list";
    EXPECT_EQ(out.x, -1);
    EXPECT_TRUE(GetUniCharToUVData(tiny, ':', 3, out, nullptr)) << "a row that changes nothing needs no cell";
    EXPECT_EQ(out.x, -1);

    // Cells of width 0, or wider than the strip: digits and capitals give the
    // default and false instead of dividing by zero.
    std::vector<UvListDesc> desc(1);
    // Every O cell has width 0 while kind 0's strip is 10 wide, so its column count would be 10 /
    // 0. Rectangle 58 is the G cell, and its width of 7 is how the default is recognised below.
    for (int i = 0; i < 70; ++i) desc[0].rects.push_back({0, 0, 0, 5});
    desc[0].rects[1] = {0, 0, 10, 5};
    desc[0].rects[58] = {50, 60, 7, 8};
    std::vector<uint8_t> bank = vesk::content::buildUvBank(desc);
    UVList zero;
    ASSERT_TRUE(zero.Load(bank.data(), static_cast<int>(bank.size()), 10));
    EXPECT_FALSE(GetUniCharToUVData(zero, '3', 0, out, nullptr));
    EXPECT_EQ(out.w, 7);
    EXPECT_FALSE(GetUniCharToUVData(zero, 'B', 0, out, nullptr));
    // Cleared again, as the 7 left by the digit lookup would otherwise satisfy the check after the
    // comma.
    out = UVData{-1, -2, -3, -4};
    EXPECT_FALSE(GetUniCharToUVData(zero, ',', 0, out, nullptr));
    EXPECT_EQ(out.w, 7);
}

TEST(UVFont, MarkColumns) {
    // The three groups are numbered apart, and -1 means the character is not in that group.
    // Brackets are in two of them: '(' and '<' share column 6 of the second and column 0 of the
    // third, which is why the kind 2 rows of the character map place them differently from the
    // other marks.
    const struct {
        int c, m1, m2, m3;
    } rows[] = {{',', 2, -1, -1}, {'-', 0, -1, -1},  {'.', 3, -1, -1}, {'/', 1, -1, -1}, {'?', -1, 1, -1},
                {':', -1, 2, -1}, {'\'', -1, 3, -1}, {'"', -1, 4, -1}, {'(', -1, 6, 0},  {'<', -1, 6, 0},
                {')', -1, 7, 1},  {'>', -1, 7, 1},   {'a', -1, -1, -1}};
    for (const auto& r : rows) {
        EXPECT_EQ(GetMark1Index(r.c), r.m1) << static_cast<char>(r.c);
        EXPECT_EQ(GetMark2Index(r.c), r.m2) << static_cast<char>(r.c);
        EXPECT_EQ(GetMark3Index(r.c), r.m3) << static_cast<char>(r.c);
    }
}

}  // namespace
