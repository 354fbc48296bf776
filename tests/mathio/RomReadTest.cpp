/*
 * Tests the reading of big- and little-endian values and counted strings from a byte buffer, and
 * the writing of them back. SetRomRead sets one cursor shared by the RomRead calls, with a start
 * and a size; each read moves it on, and CloseRomRead detaches it. Because that state is shared, a
 * test that reads through the cursor sets it up itself. A read past the size gives zero or an
 * empty string, parks the cursor at the end and raises a flag that lasts until the next
 * SetRomRead. The GetBuff, GetLittle and Set...ToBuff functions take the buffer and an offset
 * instead.
 */
#include "engine/framework/QelRomRead.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Frees a string returned by the reader with delete[], also when an assertion leaves the test
// early. Copying is disabled because two owners would free the same array; a null pointer is fine.
struct Owned {
    explicit Owned(char* s) : p(s) {}
    ~Owned() { delete[] p; }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    char* p;
};

// The expected value is a double because it holds each 32-bit integer and each float exactly, so
// one table can serve all the field kinds.
struct CursorCase {
    const char* name;
    Bytes bytes;
    std::function<double()> read;
    double expected;
};

TEST(RomReadCursor, DecodesEachFieldKindAndAdvancesByItsWidth) {
    // The byte order and the sign are both at stake: FF FE read as big-endian is 0xFFFE, which is
    // -2 as a signed short, while the little-endian read needs FE FF for the same value. Single
    // bytes stay unsigned, so FF is 255.
    const std::vector<CursorCase> cases = {
        {"ShortBig FF FE", {0xFF, 0xFE}, [] { return RomReadShortBig(); }, -2},
        {"ShortBig 7F FF", {0x7F, 0xFF}, [] { return RomReadShortBig(); }, 32767},
        {"Short little FE FF", {0xFE, 0xFF}, [] { return RomReadShort(); }, -2},
        {"Short little 34 12", {0x34, 0x12}, [] { return RomReadShort(); }, 0x1234},
        {"IntBig 80 00 00 00", {0x80, 0, 0, 0}, [] { return RomReadIntBig(); }, INT_MIN},
        {"IntBig 12 34 56 78", {0x12, 0x34, 0x56, 0x78}, [] { return RomReadIntBig(); }, 0x12345678},
        {"Int little 78 56 34 12", {0x78, 0x56, 0x34, 0x12}, [] { return RomReadInt(); }, 0x12345678},
        {"Int little FF FF FF FF", {0xFF, 0xFF, 0xFF, 0xFF}, [] { return RomReadInt(); }, -1},
        {"Float little 1.0", {0x00, 0x00, 0x80, 0x3F}, [] { return RomReadFloat(); }, 1.0},
        {"FloatBig 1.0", {0x3F, 0x80, 0x00, 0x00}, [] { return RomReadFloatBig(); }, 1.0},
        {"FloatBig -2.5", {0xC0, 0x20, 0x00, 0x00}, [] { return RomReadFloatBig(); }, -2.5},
        {"Byte FF is unsigned", {0xFF}, [] { return RomReadByte(); }, 255},
        {"UByte 80", {0x80}, [] { return RomReadUByte(); }, 128},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Read at an offset of 3 inside a larger buffer, so the position arithmetic shows.
        Bytes buf = {0xAA, 0xAA, 0xAA};
        buf.insert(buf.end(), c.bytes.begin(), c.bytes.end());
        // The spare byte after the field lets a read that takes too much move the position wrongly
        // instead of stopping at the end.
        buf.push_back(0xAA);
        SetRomRead(buf.data(), 3, static_cast<int>(buf.size()));
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_EQ(RomReadPosition(), 3 + static_cast<int>(c.bytes.size()));
        EXPECT_EQ(GetRomPoint(), RomReadPosition());
        EXPECT_EQ(GetRomBuffer(), buf.data() + RomReadPosition());
        EXPECT_FALSE(RomReadOverrun());
        CloseRomRead();
    }
}

TEST(RomReadCursor, ReadsAMixedRecordInOrderWithoutASize) {
    // The record is a byte 1, a short 2, an int 3, the string "hi", the string "abc" and a byte 5.
    // With no size given, nothing stops a read at the end, so the reads must match this layout
    // exactly.
    const Bytes buf = {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x02, 'h', 'i', 0x03, 'a', 'b', 'c', 0x05};
    EXPECT_EQ(SetRomRead(buf.data(), 0, kRomReadUnbounded), buf.data());
    EXPECT_EQ(RomReadUByte(), 1);
    EXPECT_EQ(RomReadShortBig(), 2);
    EXPECT_EQ(RomReadIntBig(), 3);
    Owned s(RomReadString());
    ASSERT_NE(s.p, nullptr);
    EXPECT_STREQ(s.p, "hi");
    RomSkipString();
    // Skip returns 0 here and not the position, which is 14 by now.
    EXPECT_EQ(RomReadSkip(0), 0);
    EXPECT_EQ(RomReadUByte(), 5);
    EXPECT_EQ(RomReadPosition(), static_cast<int>(buf.size()));
    CloseRomRead();
}

TEST(RomReadCursor, StringsAreTerminatedCopiesOfTheirCountedBytes) {
    // Empty short string.
    Bytes empty = {0x00, 0x41};
    // The byte after the zero count must stay unread: the position moves by 1, over the count
    // alone.
    SetRomRead(empty.data(), 0, 2);
    Owned e(RomReadString());
    ASSERT_NE(e.p, nullptr);
    EXPECT_STREQ(e.p, "");
    EXPECT_EQ(RomReadPosition(), 1);

    // Long string of 256 bytes: length bytes 01 00.
    Bytes longer = {0x01, 0x00};
    for (int i = 0; i < 256; ++i) longer.push_back(static_cast<uint8_t>('a' + i % 26));
    longer.push_back(0x7E);
    SetRomRead(longer.data(), 0, static_cast<int>(longer.size()));
    // The two length bytes are big-endian, 01 00 = 256, which a single length byte couldn't
    // express. The next byte is 7E and not zero, so a strlen of 256 shows that the copy adds its
    // own terminator.
    Owned l(RomReadString2());
    ASSERT_NE(l.p, nullptr);
    EXPECT_EQ(std::strlen(l.p), 256u);
    EXPECT_EQ(std::memcmp(l.p, longer.data() + 2, 256), 0);
    EXPECT_EQ(RomReadPosition(), 258);
    EXPECT_EQ(RomReadUByte(), 0x7E);

    // The UTF-8 form copies the bytes unchanged; the copy is not the buffer.
    const Bytes utf8 = {0x03, 0xE3, 0x81, 0x82};
    SetRomRead(utf8.data(), 0, 4);
    Owned u(RomReadStringUTF8());
    ASSERT_NE(u.p, nullptr);
    EXPECT_STREQ(u.p, "\xE3\x81\x82");
    EXPECT_NE(static_cast<const void*>(u.p), static_cast<const void*>(utf8.data() + 1));
    EXPECT_EQ(RomReadPosition(), 4);
    EXPECT_FALSE(RomReadOverrun());
    CloseRomRead();
}

// Once closed, the cursor gives zeros and null strings and stays at -1. None of this counts as an
// overrun, so the flag can't be used to detect a reader that was not open.
TEST(RomReadCursor, ClosedCursorReadsNothing) {
    const Bytes buf = {1, 2, 3, 4};
    SetRomRead(buf.data(), 2, 4);
    CloseRomRead();
    EXPECT_EQ(RomReadPosition(), -1);
    EXPECT_EQ(GetRomBuffer(), nullptr);
    EXPECT_EQ(RomReadIntBig(), 0);
    EXPECT_EQ(RomReadInt(), 0);
    EXPECT_EQ(RomReadShortBig(), 0);
    EXPECT_EQ(RomReadUByte(), 0);
    EXPECT_EQ(RomReadFloatBig(), 0.0f);
    EXPECT_EQ(RomReadString(), nullptr);
    EXPECT_EQ(RomReadString2(), nullptr);
    EXPECT_EQ(RomReadStringUTF8(), nullptr);
    RomSkipString();
    RomReadSkip(3);
    EXPECT_EQ(RomReadPosition(), -1);
    EXPECT_FALSE(RomReadOverrun());
}

// size is the limit told to the reader and is smaller than the real buffer; start is where the
// cursor begins. The read function makes its own checks on the returned value.
struct OverrunCase {
    const char* name;
    int size;
    int start;
    std::function<void()> read;
};

TEST(RomReadBounds, ReadPastTheEndGivesZeroStopsAtTheEndAndFlags) {
    // Every buffer holds plausible data past its stated size, so a read that
    // ignored the size would return something other than zero.
    const Bytes buf = {0x05, 0x01, 0x02, 0x03, 0x04, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};
    // The first byte is 5, so a string at 0 asks for five bytes when three are left. A skip by
    // INT_MAX from 1 would overflow an int if simply added, and a start beyond the end must raise
    // the flag with no read at all.
    const std::vector<OverrunCase> cases = {
        {"IntBig with 2 left", 4, 2, [] { EXPECT_EQ(RomReadIntBig(), 0); }},
        {"Int with 3 left", 4, 1, [] { EXPECT_EQ(RomReadInt(), 0); }},
        {"FloatBig with 0 left", 4, 4, [] { EXPECT_EQ(RomReadFloatBig(), 0.0f); }},
        {"ShortBig with 1 left", 4, 3, [] { EXPECT_EQ(RomReadShortBig(), 0); }},
        {"UByte at the end", 3, 3, [] { EXPECT_EQ(RomReadUByte(), 0); }},
        {"String longer than the rest", 4, 0,
         [] {
             Owned s(RomReadString());
             // A string cut off by the end is an empty string to be freed, not nullptr as with a
             // closed cursor.
             ASSERT_NE(s.p, nullptr);
             EXPECT_STREQ(s.p, "");
         }},
        {"String2 length cut off", 1, 0,
         [] {
             Owned s(RomReadString2());
             ASSERT_NE(s.p, nullptr);
             EXPECT_STREQ(s.p, "");
         }},
        {"SkipString longer than the rest", 4, 0, [] { RomSkipString(); }},
        {"Skip past the end", 4, 1, [] { RomReadSkip(4); }},
        {"Skip before the start", 4, 1, [] { RomReadSkip(-2); }},
        {"Skip by INT_MAX", 4, 1, [] { RomReadSkip(INT_MAX); }},
        {"Start beyond the end", 4, 5, [] {}},
    };
    for (const OverrunCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetRomRead(buf.data(), c.start, c.size);
        c.read();
        EXPECT_TRUE(RomReadOverrun());
        // Whichever way the read failed, even a skip to before the start, the cursor ends at the
        // size. A partial read must not leave it halfway.
        EXPECT_EQ(RomReadPosition(), c.size);
        // Sticky: later reads stay at the end and keep the flag.
        EXPECT_EQ(RomReadUByte(), 0);
        EXPECT_EQ(RomReadPosition(), c.size);
        EXPECT_TRUE(RomReadOverrun());
        CloseRomRead();
        // A caller can therefore read a whole record, close, and check the flag once at the end.
        EXPECT_TRUE(RomReadOverrun()) << "the flag outlives CloseRomRead";
    }
    SetRomRead(buf.data(), 0, 4);
    EXPECT_FALSE(RomReadOverrun()) << "SetRomRead starts a clean stream";
    CloseRomRead();
}

TEST(RomReadBounds, ReadsThatEndExactlyAtTheEndAreWhole) {
    const Bytes buf = {0x03, 'a', 'b', 'c', 0x00, 0x00, 0x00, 0x09};
    SetRomRead(buf.data(), 0, static_cast<int>(buf.size()));
    // One count byte and three letters leave exactly four bytes for the int, so the last read ends
    // at 8, the size, without raising the flag.
    Owned s(RomReadString());
    EXPECT_STREQ(s.p, "abc");
    EXPECT_EQ(RomReadIntBig(), 9);
    EXPECT_FALSE(RomReadOverrun());
    Owned tail(RomReadString());  // nothing left: not even a length byte
    EXPECT_TRUE(RomReadOverrun());
    CloseRomRead();
}

TEST(RomReadOffsets, DecodeAtAnExplicitPosition) {
    const Bytes buf = {0x00, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01, 0x3F, 0x80, 0x00, 0x00, 0x02, 'o', 'k'};
    EXPECT_EQ(GetBuffToUByte(buf.data(), 1), 0xFF);
    EXPECT_EQ(GetBuffToWord(buf.data(), 1), 65534);
    EXPECT_EQ(GetBuffToLong(buf.data(), 3), static_cast<int>(0x80000001u));
    EXPECT_EQ(GetBuffToFloat(buf.data(), 7), 1.0f);
    EXPECT_EQ(GetLittleWord(buf.data(), 1), 0xFEFF);
    // Bytes 80 00 00 01 with the lowest first give 0x01000080, while the big-endian read of the
    // same place gives 0x80000001.
    EXPECT_EQ(GetLittleLong(buf.data(), 3), 0x01000080u);
    EXPECT_EQ(GetLittleLong(buf.data(), 1), 0x0080FEFFu);
    Owned s(GetBuffToString(buf.data(), 11));
    EXPECT_STREQ(s.p, "ok");
    Owned bounded(GetBuffToString(buf.data(), 11, static_cast<int>(buf.size())));
    EXPECT_STREQ(bounded.p, "ok");
    // The string needs a count byte and two letters from offset 11, so a size of 14 is just enough
    // and 13 is refused. Refusal here is nullptr, unlike the empty string that the cursor gives.
    EXPECT_EQ(GetBuffToString(buf.data(), 11, static_cast<int>(buf.size()) - 1), nullptr);
    EXPECT_EQ(GetBuffToString(buf.data(), static_cast<int>(buf.size()), static_cast<int>(buf.size())),
              nullptr);
    EXPECT_EQ(GetBuffToString(nullptr, 0), nullptr);
}

TEST(RomReadWriters, WrittenValuesReadBackAndTouchOnlyTheirBytes) {
    std::mt19937 rng(1234);
    for (int i = 0; i < 200; ++i) {
        const int value = static_cast<int>(rng());
        uint8_t buf[12];
        std::memset(buf, 0xCC, sizeof buf);
        // Written right to left, so a writer that spills corrupts the value after it.
        SetLongToBuff(value, buf, 6);
        SetInt3ToBuff(value, buf, 3);
        SetWordToBuff(value, buf, 1);
        EXPECT_EQ(buf[0], 0xCC);
        EXPECT_EQ(buf[10], 0xCC);
        EXPECT_EQ(GetBuffToWord(buf, 1), static_cast<unsigned short>(value & 0xFFFF));
        // There is no three-byte reader here, so a long is read from one byte earlier and the mask
        // drops byte 2, which belongs to the word.
        EXPECT_EQ((GetBuffToLong(buf, 2) & 0xFFFFFF), value & 0xFFFFFF);
        EXPECT_EQ(GetBuffToLong(buf, 6), value);
        SetRomRead(buf, 1, sizeof buf);
        EXPECT_EQ(RomReadShortBig(), static_cast<short>(value & 0xFFFF));
        RomReadSkip(3);
        EXPECT_EQ(RomReadIntBig(), value);
        EXPECT_FALSE(RomReadOverrun());
        CloseRomRead();
    }
}

TEST(RomReadWriters, StringsRoundTripAndLongTextsAreCutTo255) {
    struct Case {
        std::string text;
        size_t stored;
    };
    const std::vector<Case> cases = {
        {"", 0}, {"abc", 3}, {std::string(255, 'x'), 255}, {std::string(300, 'y'), 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        // Large enough for the whole 300-character text with its count and a terminator, so even
        // an uncut write would stay inside the array and show up in the checks.
        std::vector<uint8_t> buf(2 + 301, 0xCC);
        SetStringToBuff(c.text.c_str(), buf.data(), 1);
        EXPECT_EQ(buf[0], 0xCC);
        // The count is one byte, so 255 is the longest text it can describe; the 300-character
        // case keeps its first 255.
        EXPECT_EQ(buf[1], c.stored);
        EXPECT_EQ(buf[2 + c.stored], 0xCC) << "nothing written past the counted bytes";
        SetRomRead(buf.data(), 1, static_cast<int>(buf.size()));
        Owned back(RomReadString());
        EXPECT_EQ(std::string(back.p), c.text.substr(0, c.stored));
        EXPECT_EQ(RomReadPosition(), 2 + static_cast<int>(c.stored));
        CloseRomRead();
    }
}

TEST(RomReadCopies, StrdupAndUtf8CopyAreNewTerminatedCopies) {
    const char* text = "caf\xC3\xA9";
    // Owned frees both copies with delete[], so these functions have to allocate with new[];
    // memory from malloc would not match.
    Owned a(STRDUP(text));
    Owned b(ChangeFormatCStringToUTF8NS(text));
    ASSERT_NE(a.p, nullptr);
    ASSERT_NE(b.p, nullptr);
    EXPECT_STREQ(a.p, text);
    EXPECT_STREQ(b.p, text);
    EXPECT_NE(a.p, text);
    EXPECT_NE(b.p, text);
    EXPECT_EQ(STRDUP(nullptr), nullptr);
    EXPECT_EQ(ChangeFormatCStringToUTF8NS(nullptr), nullptr);
}

}  // namespace
