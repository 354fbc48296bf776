// The host glyph source against the reference host's getFontDrawData in a
// real JVM under -Xcheck:jni (fixed glyphs unless a test says otherwise).
#include <gtest/gtest.h>

#include <string>

#include "qelc/QelcGlyphAndroid.h"
#include "tests/support/TestJvm.h"

namespace {

using qelc::QelcGlyphAndroid;

// Runs the glyph source against a Java host whose answers can be scripted, then checks the array
// parser on its own. The source gets its JNIEnv from a function handed to its constructor, which
// lets one test use the real JVM and another pretend that the thread has none. A request turns a
// character code into a Java string, calls the host's getFontDrawData and describes the returned
// int array as a glyph record. The host's settings and recorded calls are shared by the process,
// so the fixture resets them on both sides of a test.
JNIEnv* noEnv() {
    return nullptr;
}

class GlyphSource : public ::testing::Test {
  protected:
    void SetUp() override {
        if (vesk::test::javaVM() == nullptr) GTEST_SKIP() << "no JVM";
        vesk::test::resetHost();
    }
    void TearDown() override { vesk::test::resetHost(); }
};

TEST_F(GlyphSource, HandsTheHostTheCharacterAsAJavaString) {
    struct Row {
        const char* name;
        int code;
        const char* sent;
    };
    // A code holds the character's UTF-8 bytes with the first one lowest: 0xA9C3 is C3 A9. In
    // 0x82A0 the first byte is therefore A0, which cannot start a character, so the host receives
    // U+FFFD.
    const Row rows[] = {
        {"1 byte", 'A', "A"},
        {"2 bytes", 0xA9C3, "\xC3\xA9"},
        {"3 bytes", 0x8281E3, "\xE3\x81\x82"},
        // The recorder reads the string back as modified UTF-8: a surrogate pair.
        {"4 bytes (outside the BMP)", static_cast<int>(0x80989FF0u), "\xED\xA0\xBD\xED\xB8\x80"},
        {"Shift_JIS", 0x82A0, "\xEF\xBF\xBD"},
        {"stray continuation byte", 0x80, "\xEF\xBF\xBD"},
    };
    QelcGlyphAndroid source(&vesk::test::jniEnv);
    ASSERT_TRUE(source.initialize(64));
    for (const Row& r : rows) {
        vesk::test::clearHostCalls();
        EXPECT_NE(source.getGlyph(r.code), nullptr) << r.name;
        const auto calls = vesk::test::hostCalls("getFontDrawData");
        ASSERT_EQ(calls.size(), 1u) << r.name;
        EXPECT_EQ(calls[0].args[0], r.sent) << r.name;
        EXPECT_EQ(calls[0].args[1], "64") << r.name;
    }
    EXPECT_FALSE(vesk::test::takeJavaException());
}

TEST_F(GlyphSource, RecordDescribesTheHostBitmap) {
    QelcGlyphAndroid source(&vesk::test::jniEnv);
    source.initialize(32);
    const qelc::QelcGlyphData* g = source.getGlyph('A');
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 16);
    EXPECT_EQ(g->height, 24);
    EXPECT_EQ(g->yOffset, 4);
    EXPECT_EQ(g->bytesPerPixel, 4);
    // The pitch is in bytes: 16 pixels of 4 bytes.
    EXPECT_EQ(g->pitch, 64);
    const uint32_t* p = static_cast<const uint32_t*>(g->pixels);
    EXPECT_EQ(p[0] >> 24, 0u) << "inset edge";
    // Row 5, column 5 lies inside the glyph; alpha is the top byte of each pixel.
    EXPECT_EQ(p[16 * 5 + 5] >> 24, 255u);
    source.clean();
    // Many glyphs in a row: each call lets go of the previous array.
    for (int i = 0; i < 2000; ++i) ASSERT_NE(source.getGlyph('a' + i % 26), nullptr) << i;
}

TEST_F(GlyphSource, NoRecordWhenTheHostFails) {
    QelcGlyphAndroid source(&vesk::test::jniEnv);
    source.initialize(32);
    struct Row {
        const char* key;
        const char* value;
    };
    const Row rows[] = {{"glyph", "none"}, {"glyph", "short"}, {"throw", "getFontDrawData"}};
    for (const Row& r : rows) {
        // Without a reset the "short" answer would still be set when the row that throws runs.
        vesk::test::resetHost();
        ASSERT_TRUE(vesk::test::setHostAnswer(r.key, r.value));
        EXPECT_EQ(source.getGlyph('A'), nullptr) << r.value;
        EXPECT_FALSE(vesk::test::takeJavaException()) << r.value << ": no exception is left pending";
    }
    vesk::test::resetHost();
    // The same source is used without another initialize, so a failed call must not leave it
    // unusable.
    EXPECT_NE(source.getGlyph('A'), nullptr) << "and it works again";

    QelcGlyphAndroid unattached(&noEnv);
    EXPECT_EQ(unattached.getGlyph('A'), nullptr);
}

TEST(GlyphHostArray, SizesMustFitTheArray) {
    // The layout is width, height, y offset, then one int per pixel. Here 3 + 2 * 1 = 5 ints are
    // just enough, and pixels points at the fourth.
    const int32_t ok[] = {2, 1, 3, 7, 8};
    qelc::QelcGlyphData g;
    EXPECT_TRUE(qelc::qelc_glyphFromHostArray(ok, 5, g));
    EXPECT_EQ(g.width, 2);
    EXPECT_EQ(g.yOffset, 3);
    EXPECT_EQ(static_cast<const int32_t*>(g.pixels)[1], 8);
    struct Row {
        const char* name;
        int32_t w, h, yOffset;
        long length;
    };
    // Most rows break one rule only. A 2 x 2 glyph needs 7 ints and gets 6; the height of 40000
    // comes with width 0, so the pixel count fits and only the int16 range can refuse it; the
    // offset of 70000 likewise comes with exactly the 4 ints a 1 x 1 glyph needs.
    const Row rows[] = {
        {"shorter than its pixels", 2, 2, 0, 6},
        {"no header", 0, 0, 0, 2},
        {"negative width", -1, 2, 0, 100},
        {"height beyond int16", 0, 40000, 0, 3},
        {"y offset beyond int16", 1, 1, 70000, 4},
        {"sizes whose product passes the array", 32767, 32767, 0, 8},
    };
    for (const Row& r : rows) {
        int32_t a[8] = {r.w, r.h, r.yOffset, 0, 0, 0, 0, 0};
        // The length passed on is held to 8, the real size of the local array, so the parser is
        // never told of more ints than exist.
        EXPECT_FALSE(qelc::qelc_glyphFromHostArray(a, r.length < 8 ? r.length : 8, g)) << r.name;
    }
    const int32_t empty[] = {0, 0, 0};
    EXPECT_TRUE(qelc::qelc_glyphFromHostArray(empty, 3, g)) << "an empty bitmap is a glyph";
}

}  // namespace
