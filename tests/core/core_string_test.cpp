/*
 * Pins the edge rules of the bounded string and memory helpers, the string formatter and the UTF-8
 * and Shift-JIS character functions. Most tests walk a table of cases that gives the input, the
 * return value and the bytes expected afterwards. The bounded string tests write into a guarded
 * destination, so that a correct-looking string with a stray write behind it still fails. The
 * character tests check length and code together, because callers step through a text by the
 * length returned.
 */
#include "qelc/QelcLibUtil.h"
#include "qelc/QelcString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qelc::CLibUtil;

// A destination of `size` bytes inside a larger buffer of guard bytes, so
// that a write past the size shows.
struct Dest {
    static constexpr unsigned char kGuard = 0xEE;
    // Leaves the destination as a terminated string, cut to sz - 1 characters if needed, with 'X'
    // behind it and guard bytes after that: Dest(4, "") holds a NUL and three 'X'. A size of 0
    // leaves guard bytes only. sz must not exceed the 64 bytes of buf.
    explicit Dest(size_t sz, const char* initial = "") : size(sz) {
        std::memset(buf, kGuard, sizeof buf);
        if (sz > 0) {
            std::memset(buf, 'X', sz);
            size_t n = std::strlen(initial) < sz ? std::strlen(initial) : sz - 1;
            std::memcpy(buf, initial, n);
            buf[n] = '\0';
        }
    }
    bool guardIntact() const {
        for (size_t i = size; i < sizeof buf; ++i)
            if (static_cast<unsigned char>(buf[i]) != kGuard) return false;
        return true;
    }
    size_t size;
    char buf[64];
};

struct CopyCase {
    size_t size;
    const char* src;
    bool ok;
    const char* result;  // null: nothing may be written
};

// A text that fits with its terminator is copied whole and gives true. Otherwise the result is
// false and the text is cut to size - 2 characters, one fewer than would fit: "abcdef" is whole in
// 7 bytes but becomes "abcd" in 6. Sizes 1 and 2 therefore leave an empty string.
TEST(BoundedStrings, StrCopyCutsToSizeMinusTwo) {
    const CopyCase cases[] = {
        {0, "abc", false, nullptr},    {1, "abc", false, ""},
        {2, "abc", false, ""},         {4, "abcdef", false, "ab"},
        {6, "abcdef", false, "abcd"},  {7, "abcdef", true, "abcdef"},
        {8, "abcdef", true, "abcdef"}, {1, "", true, ""},
        {4, "abc", true, "abc"},
    };
    for (const CopyCase& c : cases) {
        Dest d(c.size, "");
        // Wipes the terminator set by the constructor, so an empty result must have been written
        // by strCopy itself.
        if (c.size > 0) std::memset(d.buf, 'X', c.size);
        bool ok = CLibUtil::strCopy(d.buf, c.size, c.src);
        EXPECT_EQ(ok, c.ok) << c.size << " " << c.src;
        if (c.result != nullptr) {
            EXPECT_STREQ(d.buf, c.result) << c.size << " " << c.src;
        } else {
            EXPECT_EQ(d.buf[0], static_cast<char>(Dest::kGuard)) << "size 0 must write nothing";
        }
        EXPECT_TRUE(d.guardIntact()) << c.size << " " << c.src;

        Dest e(c.size, "");
        EXPECT_EQ(qelc_strcpy(e.buf, c.size, c.src), e.buf);
        // All 64 bytes are compared, including the leftover 'X' and the guards, so both functions
        // must write the same bytes and not merely equal strings.
        EXPECT_EQ(std::memcmp(d.buf, e.buf, sizeof d.buf), 0) << "qelc_strcpy differs at " << c.size;
        Dest f(c.size, "");
        // The path function is held to the same success rule as strCopy; its output is not
        // compared here.
        EXPECT_EQ(qelc::CFileManager::adjust_file_path(f.buf, c.size, c.src), c.ok);
    }
    char one[1] = {'Q'};
    EXPECT_FALSE(CLibUtil::strCopy(nullptr, 4, "a"));
    EXPECT_FALSE(CLibUtil::strCopy(one, 1, nullptr));
    EXPECT_EQ(one[0], 'Q');
}

struct CatCase {
    size_t size;
    const char* initial;
    const char* src;
    bool ok;
    const char* result;
};

// The append needs strlen(initial) + strlen(src) + 1 bytes: 3 + 4 + 1 = 8 fits a size of 8 but not
// 7. On refusal the old text stays as it was, with no partial append.
TEST(BoundedStrings, StrCatAppendsAllOrNothing) {
    const CatCase cases[] = {
        {8, "abc", "defg", true, "abcdefg"},  // exact fit
        {7, "abc", "defg", false, "abc"},     // one short
        {4, "abc", "", true, "abc"},         {1, "", "", true, ""}, {2, "", "ab", false, ""},
        {16, "", "hello", true, "hello"},
    };
    for (const CatCase& c : cases) {
        Dest d(c.size, c.initial);
        EXPECT_EQ(qelc_strcat(d.buf, c.size, c.src), c.ok) << c.initial << "+" << c.src << " in " << c.size;
        EXPECT_STREQ(d.buf, c.result);
        EXPECT_TRUE(d.guardIntact());
    }
    // A destination without a terminator inside its size is refused, not scanned.
    Dest full(4, "");
    // Overwrites the constructor's terminator, so that no NUL lies within the four bytes and a
    // plain strlen would run into the guards.
    std::memset(full.buf, 'Z', 4);
    EXPECT_FALSE(qelc_strcat(full.buf, 4, "a"));
    EXPECT_TRUE(full.guardIntact());
    EXPECT_FALSE(qelc_strcat(nullptr, 4, "a"));
    EXPECT_FALSE(qelc_strcat(full.buf, 4, nullptr));
    Dest zero(0, "");
    // Appending nothing still fails at size 0, since there is no room even for a terminator.
    EXPECT_FALSE(qelc_strcat(zero.buf, 0, ""));
    EXPECT_TRUE(zero.guardIntact());
}

struct NCopyCase {
    size_t size;
    const char* src;
    size_t n;
    bool ok;
    const char* result;  // null: destination unchanged
};

// Success needs n above 0, size of at least n + 1 and size of at least strlen(src) + 1. The last
// rule holds even when fewer characters are wanted: "abcdefgh" with n = 4 would need only 5 bytes,
// yet is refused in 8 because the whole source needs 9.
TEST(BoundedStrings, StrNCopyRefusesWhatDoesNotFitAndAlwaysTerminates) {
    const NCopyCase cases[] = {
        {8, "abc", 5, true, "abc"},          // src shorter than n
        {8, "abcdef", 3, true, "abc"},       // n characters, terminated
        {4, "abc", 3, true, "abc"},          // exact fit
        {3, "ab", 3, false, nullptr},        // size < n + 1
        {8, "abcdefgh", 4, false, nullptr},  // size < strlen(src) + 1
        {8, "abc", 0, false, nullptr},       // n == 0
        {0, "", 1, false, nullptr},
    };
    for (const NCopyCase& c : cases) {
        Dest d(c.size, "");
        if (c.size > 0) std::memset(d.buf, 'X', c.size);
        // The explicit length keeps all 64 bytes, NULs and guards included, so any write made by a
        // refused call shows up.
        std::string before(d.buf, sizeof d.buf);
        EXPECT_EQ(qelc_strncpy(d.buf, c.size, c.src, c.n), c.ok)
            << c.src << " n=" << c.n << " size=" << c.size;
        if (c.result != nullptr) {
            EXPECT_STREQ(d.buf, c.result);
        } else {
            EXPECT_EQ(std::string(d.buf, sizeof d.buf), before) << c.src;
        }
        EXPECT_TRUE(d.guardIntact());
    }
    char b[4] = "xy";
    EXPECT_FALSE(qelc_strncpy(nullptr, 4, "a", 1));
    EXPECT_FALSE(qelc_strncpy(b, 4, nullptr, 1));
    EXPECT_STREQ(b, "xy");
}

// The room is what the existing text leaves, and the whole source must fit in it, whatever n is.
// "ab" in 8 bytes leaves 6, so "cdefgh", which needs 7, is refused although n is only 3, while
// "cde" needs 4 and is appended.
TEST(BoundedStrings, StrNCatWorksInTheRoomLeft) {
    const CatCase cases[] = {
        {8, "ab", "cdefgh", false, "ab"},  // only 5 characters of room
        {8, "ab", "cde", true, "abcde"},
    };
    for (const CatCase& c : cases) {
        Dest d(c.size, c.initial);
        EXPECT_EQ(qelc_strncat(d.buf, c.size, c.src, 3), c.ok) << c.src;
        EXPECT_STREQ(d.buf, c.result);
        EXPECT_TRUE(d.guardIntact());
    }
    Dest d(10, "abc");
    // "abc" leaves 7 of the 10 bytes and "defgh" needs 6, so the call is accepted and appends just
    // the two characters asked for.
    EXPECT_TRUE(qelc_strncat(d.buf, 10, "defgh", 2));
    EXPECT_STREQ(d.buf, "abcde");
    // strlen(dst) at or past size: refused before any arithmetic on the room.
    Dest full(4, "");
    std::memset(full.buf, 'Z', 4);
    EXPECT_FALSE(qelc_strncat(full.buf, 4, "a", 1));
    EXPECT_TRUE(full.guardIntact());
}

TEST(MemoryHelpers, NullAndZeroLengthRules) {
    char a[4] = "abc";
    char b[4] = "abd";
    EXPECT_FALSE(CLibUtil::memCopy(nullptr, a, 3));
    EXPECT_FALSE(CLibUtil::memCopy(b, nullptr, 3));
    EXPECT_FALSE(CLibUtil::memCopy(b, a, 0));
    EXPECT_FALSE(CLibUtil::memSet(nullptr, 0, 3));
    EXPECT_FALSE(CLibUtil::memSet(a, 0, 0));
    EXPECT_FALSE(CLibUtil::memMove(a, nullptr, 1));
    // A null pointer or a length of 0 compares as 1, that is, as different. This departs from
    // memcmp, where a length of 0 means equal.
    EXPECT_EQ(CLibUtil::memComp(nullptr, a, 3), 1);
    EXPECT_EQ(CLibUtil::memComp(a, b, 0), 1);
    EXPECT_LT(CLibUtil::memComp(a, b, 3), 0);
    EXPECT_EQ(CLibUtil::memComp(a, b, 2), 0);
    EXPECT_FALSE(CLibUtil::freeMemory(nullptr));
    EXPECT_EQ(CLibUtil::strLen(nullptr), 0u);
    EXPECT_EQ(qelc_strlen(nullptr), 0u);

    char m[8] = "1234567";
    // Source and target overlap by three bytes. Copying "1234" one place up must give "1" + "1234"
    // + "67"; a plain forward byte copy would smear the first character instead.
    EXPECT_TRUE(CLibUtil::memMove(m + 1, m, 4));
    EXPECT_STREQ(m, "1123467");

    char small[4] = {'.', '.', '.', '.'};
    const char src[8] = "abcdefg";
    // The copy is limited to the smaller of the two sizes, 3 of 8 bytes, so the fourth element
    // keeps its '.'. No terminator is added, which is why the check builds a string of fixed
    // length.
    EXPECT_EQ(qelc_memcpy_s(small, 3, src, 8), small);
    EXPECT_EQ(std::string(small, 4), "abc.");
    EXPECT_EQ(qelc_memclear(small, 2), small);
    EXPECT_EQ(small[1], 0);
    EXPECT_EQ(small[2], 'c');
}

TEST(MemoryHelpers, AllocMemoryRoundsToThePowerOfTwoAlignment) {
    for (size_t alignment : {size_t(1), size_t(8), size_t(16), size_t(64), size_t(4096)}) {
        void* p = CLibUtil::allocMemory(10, alignment);
        ASSERT_NE(p, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        std::memset(p, 1, 10);
        void* q = CLibUtil::reallocMemory(p, 100);
        ASSERT_NE(q, nullptr);
        // Byte 9 is the last of the original ten, so it shows that the whole old block was carried
        // over.
        EXPECT_EQ(static_cast<unsigned char*>(q)[9], 1);
        EXPECT_TRUE(CLibUtil::freeMemory(q));
    }
    // Neither 0 nor 24 is a power of two, so both are refused.
    EXPECT_EQ(CLibUtil::allocMemory(10, 0), nullptr);
    EXPECT_EQ(CLibUtil::allocMemory(10, 24), nullptr);
    // Rounding this size up to a multiple of 16 would wrap around to a tiny value, so it has to
    // fail rather than return a block that is far too small.
    EXPECT_EQ(CLibUtil::allocMemory(SIZE_MAX - 2, 16), nullptr);
}

TEST(StandardStringOps, CaseFoldingAndSearch) {
    EXPECT_EQ(qelc_stricmp("Stage.ZIP", "stage.zip"), 0);
    EXPECT_NE(qelc_stricmp("a", "b"), 0);
    // Plain byte order: bytes above 0x7F sort after ASCII (unsigned).
    EXPECT_LT(qelc_strcmp("z", "\xE3"), 0);
    EXPECT_EQ(qelc_strncmp("abcX", "abcY", 3), 0);
    const char* path = "a/b/c.dat";
    EXPECT_EQ(qelc_strchr(path, '/'), path + 1);
    EXPECT_EQ(qelc_strrchr(path, '/'), path + 3);
    EXPECT_EQ(qelc_strstr(path, "c.d"), path + 4);
    EXPECT_EQ(qelc_strstr(path, "zz"), nullptr);
}

TEST(StringSprintf, FormatsIntoTheStringOfAnyLength) {
    std::string out = "old";
    EXPECT_EQ(qelc_stringSprintf(out, "%d", 12), 2);
    EXPECT_EQ(out, "12");

    // The length is far beyond any small fixed buffer: 1 + 10000 + 1 + 5 = 10007 characters, and
    // the return value leaves out the terminator.
    std::string big(10000, 'q');
    big[5000] = 'M';
    EXPECT_EQ(qelc_stringSprintf(out, "<%s>%05d", big.c_str(), 42), 10007);
    EXPECT_EQ(out, "<" + big + ">00042");

    EXPECT_EQ(qelc_stringSprintf(out, "%s", ""), 0);
    EXPECT_EQ(out, "");

    // A conversion that fails (a wide character the "C" locale cannot encode)
    // reports the error and leaves the string as it was.
    out = "kept";
    EXPECT_LT(qelc_stringSprintf(out, "x%lsy", L"\u3042"), 0);
    EXPECT_EQ(out, "kept");
}

// --- character codes -------------------------------------------------------

struct CharCase {
    // The bytes are read under both encodings. The UTF-8 code is not a code point: it packs the
    // raw bytes with the first one lowest, so C3 A9 gives 0xA9C3. The Shift-JIS code puts the
    // first byte highest, so 82 A0 gives 0x82A0.
    const char* bytes;
    int utf8Bytes;
    uint32_t utf8Code;
    int sjisBytes;
    uint32_t sjisCode;
};

// Length and code are separate answers. The five- and six-byte UTF-8 forms report their length but
// give code 0, as they do not fit in 32 bits. A length of 0 marks a lead byte that the encoding
// does not accept, and a sequence cut short by the terminator reports just the bytes present.
TEST(CharacterCodes, LeadByteClassesAndCodes) {
    const CharCase cases[] = {
        {"A", 1, 0x41, 1, 0x41},
        {"\x7F", 1, 0x7F, 1, 0x7F},
        {"\xC3\xA9", 2, 0xA9C3, 1, 0xC3},  // C3 is half-width katakana in SJIS
        {"\xE3\x81\x82", 3, 0x008281E3, 2, 0xE381},
        {"\xF0\x9F\x8E\xB5", 4, 0xB58E9FF0, 0, 0},
        {"\x82\xA0", 2, 0xA082, 2, 0x82A0},  // stray UTF-8 byte, bounded by the NUL
        {"\x80\x80\x80\x80\x80", 4, 0x80808080, 2, 0x8080},
        {"\xB1", 1, 0xB1, 1, 0xB1},  // half-width katakana in SJIS
        {"\xDF\xBF", 2, 0xBFDF, 1, 0xDF},
        {"\xF8\x80\x80\x80\x80", 5, 0, 0, 0},
        {"\xFC\x80\x80\x80\x80\x80", 6, 0, 0, 0},
        {"\xFE\x80", 0, 0, 0, 0},
        {"\xFF", 0, 0, 0, 0},
        {"\xEF\x80", 2, 0x80EF, 2, 0xEF80},  // truncated: never past the terminator
        {"\xF0", 1, 0xF0, 0, 0},
        {"", 1, 0, 1, 0},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(qelc_getCharByteUTF8(c.bytes), c.utf8Bytes);
        EXPECT_EQ(qelc_getCharCodeUTF8(c.bytes), c.utf8Code);
        EXPECT_EQ(qelc_getCharByteSJIS(c.bytes), c.sjisBytes);
        EXPECT_EQ(qelc_getCharCodeSJIS(c.bytes), c.sjisCode);
        EXPECT_EQ(qelc_getCharByte(QELC_CHARCODE_SJIS, c.bytes), c.sjisBytes);
        EXPECT_EQ(qelc_getCharCode(QELC_CHARCODE_SJIS, c.bytes), c.sjisCode);
        EXPECT_EQ(qelc_getCharByte(QELC_CHARCODE_UTF8, c.bytes), c.utf8Bytes);
        // QELC_CHARCODE_NONE is read as UTF-8.
        EXPECT_EQ(qelc_getCharCode(QELC_CHARCODE_NONE, c.bytes), c.utf8Code);
    }
    // Null gives length 0, whereas the empty string in the table gives 1.
    EXPECT_EQ(qelc_getCharByteUTF8(nullptr), 0);
    EXPECT_EQ(qelc_getCharCodeUTF8(nullptr), 0u);
    EXPECT_EQ(qelc_getCharByteSJIS(nullptr), 0);
    EXPECT_EQ(qelc_getCharCodeSJIS(nullptr), 0u);
}

TEST(CharacterCodes, EveryLeadByteStaysInsideAShortBuffer) {
    // Each lead byte followed directly by the terminator, in a buffer of
    // exactly two bytes: the sanitizer build catches any read past it.
    for (int b = 1; b < 256; ++b) {
        char* buf = new char[2];
        buf[0] = static_cast<char>(b);
        buf[1] = '\0';
        EXPECT_LE(qelc_getCharByteUTF8(buf), 1) << b;
        EXPECT_LE(qelc_getCharByteSJIS(buf), 1) << b;
        // A lead byte with nothing after it yields its own value as the code, for example 0xE3.
        // From 0xF8 up the code is 0; in Shift-JIS that already begins at 0xF0.
        EXPECT_EQ(qelc_getCharCodeUTF8(buf), (b >= 0xF8 ? 0u : static_cast<uint32_t>(b))) << b;
        EXPECT_EQ(qelc_getCharCodeSJIS(buf), (b >= 0xF0 ? 0u : static_cast<uint32_t>(b))) << b;
        EXPECT_EQ(qelc_isUTF8(buf), b < 0x80 ? 1 : 0) << b;
        // Alone, a byte is valid Shift-JIS if it is ASCII or lies in the single-byte range A0 to
        // DF. UTF-8 accepts only ASCII alone.
        EXPECT_EQ(qelc_isSJIS(buf), (b < 0x80 || (b >= 0xA0 && b <= 0xDF)) ? 1 : 0) << b;
        delete[] buf;
    }
}

TEST(CharacterCodes, WalkingATextByCharacters) {
    // The literal is split because 'b' is a hex digit: written in one piece, "\x82b" would be read
    // as a single escape.
    const char* text =
        "a\xE3\x81\x82"
        "b\xC3\xA9";
    std::vector<uint32_t> codes;
    // The terminator has to be tested before each step, since the length function returns 1 for an
    // empty string and would walk on past the end. A length of 0 would keep the loop in place, so
    // this walk suits well-formed text only.
    for (const char* p = text; *p != '\0'; p += qelc_getCharByteUTF8(p))
        codes.push_back(qelc_getCharCodeUTF8(p));
    EXPECT_EQ(codes, (std::vector<uint32_t>{0x61, 0x008281E3, 0x62, 0xA9C3}));

    const char* sjis = "A\x82\xA0\xB1z";
    codes.clear();
    // The steps are 1, 2, 1 and 1 bytes; B1 stands alone although its high bit is set.
    for (const char* p = sjis; *p != '\0'; p += qelc_getCharByteSJIS(p))
        codes.push_back(qelc_getCharCodeSJIS(p));
    EXPECT_EQ(codes, (std::vector<uint32_t>{0x41, 0x82A0, 0xB1, 0x7A}));
}

struct TypeCase {
    const char* text;
    int utf8;
    int sjis;
    int type;
};

// UTF-8 is preferred, then Shift-JIS, then none. The third text shows why the order matters: its
// six bytes are two UTF-8 characters but also the three valid pairs E3 81, 82 E3 and 81 84.
TEST(CharacterCodes, TextTypeClassification) {
    const TypeCase cases[] = {
        {"", 1, 1, QELC_CHARCODE_UTF8},
        {"plain ascii 123", 1, 1, QELC_CHARCODE_UTF8},
        {"\xE3\x81\x82\xE3\x81\x84", 1, 1, QELC_CHARCODE_UTF8},  // both readings; UTF-8 wins
        {"\x82\xA0", 0, 1, QELC_CHARCODE_SJIS},
        {"ab\x82\xA0\xB1\x88\x9F", 0, 1, QELC_CHARCODE_SJIS},
        {"\xFF", 0, 0, QELC_CHARCODE_NONE},
        {"\xE3\x81", 0, 1, QELC_CHARCODE_SJIS},  // cut UTF-8; E3 81 is a valid SJIS pair
        {"\xE3", 0, 0, QELC_CHARCODE_NONE},      // lone lead byte
        {"\x82\x40", 0, 0, QELC_CHARCODE_NONE},  // second byte below 0x41
        {"\x82\x7E", 0, 0, QELC_CHARCODE_NONE},  // 0x7E is not a second byte
        {"\x82\xFC", 0, 0, QELC_CHARCODE_NONE},  // above 0xFB
        {"\xF0\x9F\x8E\xB5", 1, 0, QELC_CHARCODE_UTF8},
        {"\xF8\x88\x80\x80\x80", 1, 0, QELC_CHARCODE_UTF8},  // five-byte form counts as well-formed
        {"caf\xE9", 0, 0, QELC_CHARCODE_NONE},               // Latin-1
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(qelc_isUTF8(c.text), c.utf8);
        EXPECT_EQ(qelc_isSJIS(c.text), c.sjis);
        EXPECT_EQ(qelc_checkCharCode(c.text), c.type);
    }
    // Null is classed like the empty text, as valid UTF-8.
    EXPECT_EQ(qelc_isUTF8(nullptr), 1);
}

}  // namespace
