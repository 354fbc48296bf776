/*
 * Tests the base64 codec in its two forms, and the CRC that lives in the same class. The object
 * form keeps its result inside the codec: Encode and Decode return a pointer to it, GetLength
 * tells the byte count, and the next call replaces it. The static stream form breaks lines on
 * output and skips the breaks on input, which the object form does not.
 */
#include "net/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Vector {
    const char* plain;
    const char* text;
};

// RFC 4648 section 10.
const Vector kRfc[] = {{"", ""},
                       {"f", "Zg=="},
                       {"fo", "Zm8="},
                       {"foo", "Zm9v"},
                       {"foob", "Zm9vYg=="},
                       {"fooba", "Zm9vYmE="},
                       {"foobar", "Zm9vYmFy"}};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    base64 codec;
    for (const Vector& v : kRfc) {
        SCOPED_TRACE(v.plain);
        // With -1 the codec measures the zero-terminated string itself.
        EXPECT_STREQ(codec.Encode(v.plain, -1), v.text);
        // After Encode the length is that of the plain bytes, not of the text: 3 for "foo", though
        // "Zm9v" has 4 characters.
        EXPECT_EQ(codec.GetLength(), static_cast<int>(std::strlen(v.plain)));
        const char* back = codec.Decode(v.text);  // the second call replaces the first result
        ASSERT_EQ(codec.GetLength(), static_cast<int>(std::strlen(v.plain)));
        EXPECT_EQ(std::string(back, static_cast<size_t>(codec.GetLength())), v.plain);
        EXPECT_EQ(back[codec.GetLength()], '\0');
    }
}

TEST(Base64, RoundTripsEveryLengthWithZeroBytes) {
    std::mt19937 rng(3);
    base64 enc;
    base64 dec;
    for (int n = 0; n <= 300; ++n) {
        std::vector<unsigned char> data(static_cast<size_t>(n));
        // At least a quarter of the bytes are zero, so a codec that stopped at a terminator would
        // be caught.
        for (auto& b : data) b = static_cast<unsigned char>(rng() % 4 == 0 ? 0 : rng());
        const char* text = enc.Encode(data.data(), n);
        // Whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
        ASSERT_EQ(std::strlen(text), static_cast<size_t>((n + 2) / 3 * 4)) << n;
        const unsigned char* back = reinterpret_cast<const unsigned char*>(dec.Decode(text));
        ASSERT_EQ(dec.GetLength(), n);
        EXPECT_EQ(std::vector<unsigned char>(back, back + n), data) << n;
    }
}

TEST(Base64, MalformedTextDecodesWithinItsBuffer) {
    // Four characters give three bytes less one for each "=", so "Zg==Zg==" gives 1 + 1. In the
    // last row the line break takes a digit's place: 63, 24, 38, 5 give FD 89 85, and the single
    // "y" left over gives nothing.
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"Zm9", "fo"},  // short tail: as far as its characters go
        {"Zg", "f"},
        {"Z", ""},
        {"Zm=v", "f`"},  // "=" in the middle still takes a byte off
        {"====", ""},
        {"Zg==Zg==", "ff"},                 // padding inside the text
        {"!!!!", "\xff\xff\xff"},           // outside the alphabet counts as 63
        {"Zm9v\nYmFy", "foo\xfd\x89\x85"},  // a line break is no digit either
    };
    base64 codec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* out = codec.Decode(c.text);
        ASSERT_EQ(codec.GetLength(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes);
        EXPECT_EQ(out[c.bytes.size()], '\0');
    }
}

TEST(Base64, FindsIndexesOfTheTableOnly) {
    // The table is the 64 digits followed by "=", hence index 64 and the length of 65. Its
    // terminator must not be found as an entry, and the URL-safe "-" and "_" do not belong to it.
    const struct {
        char c;
        int index;
    } cases[] = {{'A', 0},  {'Z', 25}, {'a', 26}, {'0', 52},  {'+', 62},   {'/', 63},
                 {'=', 64}, {'-', -1}, {'_', -1}, {'\0', -1}, {'\xff', -1}};
    for (const auto& c : cases) EXPECT_EQ(base64::FindIndexInB64(c.c), c.index) << int(c.c);
    EXPECT_EQ(std::strlen(base64::szB64), 65u);
}

TEST(Base64, StreamFormsBreakLinesAndReadTheirOwnOutput) {
    // A line length of -1 leaves just the final break, and empty input gets none. Length 3 cuts
    // through the groups of four, so the stream decoder has to drop breaks before it groups
    // digits.
    const struct {
        const char* plain;
        int lineLength;
        const char* text;
    } cases[] = {
        {"foobar", -1, "Zm9vYmFy\n"},
        {"foobar", 4, "Zm9v\nYmFy\n"},
        {"foobar", 3, "Zm9\nvYm\nFy\n"},
        {"fooba", 76, "Zm9vYmE=\n"},
        {"", 76, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.plain);
        std::ostringstream out;
        base64::Encode(in, out, c.lineLength);
        EXPECT_EQ(out.str(), c.text);
        std::istringstream text(out.str());
        std::ostringstream back;
        base64::Decode(text, back);
        EXPECT_EQ(back.str(), c.plain);
    }
}

TEST(Base64, Crc2IsTheStandardCrc32) {
    const unsigned char check[] = "123456789";
    // CBF43926 is the well-known CRC-32 check value of these nine digits.
    EXPECT_EQ(base64::crc2(9, check), 0xCBF43926u);
    EXPECT_EQ(base64::crc2(1, check), 0x83DCEFB7u);
    EXPECT_EQ(base64::crc2(0, check), 0u);
    // A negative count is treated like an empty input.
    EXPECT_EQ(base64::crc2(-1, check), 0u);
}

}  // namespace
