/*
 * Checks the host's helpers for names, text, versions, platform answers and threads, largely by
 * running tables of inputs against expected results. The version order is also compared with the C
 * library on generated strings. The platform test changes the locale and the screen density, which
 * outlive a single call, and puts the density back at its end. The thread test shares a Counter
 * with the running thread and reads it under its mutex.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "engine/host/JNILib.h"
#include "engine/host/QelThread.h"
#include "engine/host/SystemClass.h"
#include "engine/host/VeskSafeName.h"
#include "engine/host/VeskText.h"
#include "qelc/QelcDevice.h"

namespace {

// Two dots are refused just where they form a whole path component: "a..b/..c" passes, "a/.." does
// not. Absolute paths, backslashes, empty components and control characters are refused too, while
// UTF-8 bytes pass.
TEST(FilesSafeRelativeName, RefusesNamesThatLeaveTheirDirectory) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"setting.cfg", true}, {"BGM/x.ogg", true}, {"a..b/..c", true},
        {".hidden", true},     {"./x", true},       {"\xE3\x81\x82.dat", true},
        {nullptr, false},      {"", false},         {"/etc/passwd", false},
        {"..", false},         {"../x", false},     {"a/../../x", false},
        {"a/..", false},       {"a\\b", false},     {"a//b", false},
        {"a/", false},         {"a\nb", false},     {"a\tb", false},
        {"a\x7F", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vesk_isSafeRelativeName(c.name), c.safe) << (c.name ? c.name : "(null)");
}

TEST(FilesMemoryFgets, ReadsLinesWithinBufferAndText) {
    char text[] = "abcdef\nxy\n\nlast";
    char* cursor = text;
    int remaining = static_cast<int>(std::strlen(text));
    char buf[4];
    // Four bytes hold three characters and the terminator, so a longer line comes in pieces and
    // the cursor stops at the first character not yet handed out.
    ASSERT_NE(vesk_memory_fgets(&cursor, &remaining, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(*cursor, 'd');
    // A newline stays with its line when it fits, as in "xy\n", and otherwise comes alone on the
    // next call, as after "def". The last line has no newline and ends as "las" and "t".
    const char* expected[] = {"def", "\n", "xy\n", "\n", "las", "t"};
    for (const char* e : expected) {
        ASSERT_NE(vesk_memory_fgets(&cursor, &remaining, buf, sizeof buf), nullptr) << e;
        EXPECT_STREQ(buf, e);
    }
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(vesk_memory_fgets(&cursor, &remaining, buf, sizeof buf), nullptr);

    // A NUL ends the text even with bytes remaining; bad arguments read nothing.
    char withNul[] = {'a', 'b', '\0', 'c'};
    cursor = withNul;
    remaining = 4;
    char big[16];
    ASSERT_NE(vesk_memory_fgets(&cursor, &remaining, big, sizeof big), nullptr);
    EXPECT_STREQ(big, "ab");
    // Two of the four bytes were read. The cursor now stands on the NUL, which still counts as
    // remaining together with the 'c' behind it.
    EXPECT_EQ(remaining, 2);
    char* none = nullptr;
    EXPECT_EQ(vesk_memory_fgets(&none, &remaining, big, sizeof big), nullptr);
    EXPECT_EQ(vesk_memory_fgets(&cursor, &remaining, nullptr, 4), nullptr);
    EXPECT_EQ(vesk_memory_fgets(&cursor, &remaining, big, 0), nullptr);
    // The cursor has not moved from the NUL, so a size of 1 succeeds even where no text is left.
    char one[1];
    ASSERT_NE(vesk_memory_fgets(&cursor, &remaining, one, 1), nullptr);  // size 1: only the terminator
    EXPECT_STREQ(one, "");
}

// The key is passed with its '='. An empty value counts as found and empties the output, while a
// missing key or a null URI leaves the output as it was.
TEST(FilesUriQuery, FindsValueUpToTheNextAmpersand) {
    const struct {
        const char* uri;
        const char* key;
        int found;
        const char* value;
    } cases[] = {
        {"a?cnt_id=12&x=1", "cnt_id=", 1, "12"},   {"a?cnt_id=12&x=1", "x=", 1, "1"},
        {"a?cnt_id=12&x=1", "y=", 0, "unchanged"}, {"a?k=&z=2", "k=", 1, ""},
        {nullptr, "k=", 0, "unchanged"},
    };
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(vesk_uri_get_query(c.uri, c.key, out), c.found) << c.key;
        EXPECT_EQ(out, c.value);
    }
}

// Runs of digits compare as numbers, so 9 comes before 10. A run with a leading zero compares like
// a fraction instead, which puts "1.01" before "1.1" and "000" before "00". A null on either side
// gives 0.
TEST(FilesVersionCompare, OrdersLikeStrverscmp) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"2.0.9", "2.0.10", -1}, {"2.0.9", "2.0.9", 0}, {"1.01", "1.1", -1},
        {"2.1.0", "2.0.9", 1},   {"000", "00", -1},     {"a", "b", -1},
        {"", "1", -1},           {nullptr, "1", 0},     {"1", nullptr, 0},
    };
    for (const auto& c : cases) {
        const int r = vesk_version_compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, as the size of a nonzero result has no meaning.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
    }
    const char* same = "3.2";
    EXPECT_EQ(vesk_version_compare(same, same), 0);

    // The C library's strverscmp is an independent oracle of the same order.
    std::mt19937 rng(1234);
    // Three of the nine characters are zeros, so runs with leading zeros, where the order is least
    // obvious, come up often. The fixed seed above repeats the same strings on each run.
    const char alphabet[] = "0001239.a";
    for (int i = 0; i < 20000; ++i) {
        std::string a, b;
        // Lengths run from 0 to 6, so empty strings are compared as well.
        for (int n = static_cast<int>(rng() % 7); n > 0; --n) a += alphabet[rng() % 9];
        for (int n = static_cast<int>(rng() % 7); n > 0; --n) b += alphabet[rng() % 9];
        if (rng() % 3 == 0) b = a.substr(0, a.size() / 2) + b;  // common prefixes
        const int ours = vesk_version_compare(a.c_str(), b.c_str());
        const int libc = strverscmp(a.c_str(), b.c_str());
        ASSERT_EQ((ours > 0) - (ours < 0), (libc > 0) - (libc < 0)) << "\"" << a << "\" vs \"" << b << "\"";
    }
}

TEST(FilesPlatformAnswers, RandomLanguageAndFixedTexts) {
    for (int i = 0; i < 100; ++i) {
        // The upper bound is excluded: GetRand(6) stays within 0 to 5, 1 leaves 0 as the sole
        // result, and 0 is answered with 0 too.
        EXPECT_EQ(GetRand(1), 0);
        EXPECT_EQ(GetRand(0), 0);
        const int r = GetRand(6);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 6);
    }
    // "de", "jp" and the empty locale get the same answer as "en", 1; Japanese is "ja".
    const struct {
        const char* locale;
        int language;
    } cases[] = {{"ja", 0}, {"en", 1}, {"fr", 2}, {"it", 3}, {"de", 1}, {"jp", 1}, {"", 1}};
    for (const auto& c : cases) {
        JNILib::setLocale(c.locale);
        EXPECT_EQ(GetLanguageType(), c.language) << c.locale;
    }
    JNILib::setLocale("jp");
    EXPECT_STREQ(vesk_getAppVersion(), "2.0.9");
    EXPECT_STREQ(vesk_getMacAddress(), "02:00:00:00:00:00");
    EXPECT_GE(GetCurrentTimeDoubleNS(), GetCurrentTimeNS());
    // The density is shared state, so the old value is kept and set again below. At 2.0, 10 dp are
    // 20 px.
    const float density = qelc::QelcDevice::getDensity();
    qelc::QelcDevice::setDensity(2.0f);
    EXPECT_FLOAT_EQ(vesk_dp2px(10.0f), 20.0f);
    EXPECT_FLOAT_EQ(vesk_px2dp(20.0f), 10.0f);
    qelc::QelcDevice::setDensity(density);
}

// Shared by the test and the thread. calls is touched under m alone, and cv reports each change to
// the waiting test.
struct Counter {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
};

void countCall(void* p) {
    Counter* c = static_cast<Counter*>(p);
    std::lock_guard<std::mutex> lock(c->m);
    ++c->calls;
    c->cv.notify_all();
}

TEST(FilesQelThread, CallsItsFunctionUntilDestroyed) {
    // Declared before the thread and so destroyed after it, which keeps the pointer given to
    // Create valid as long as the thread object exists.
    Counter counter;
    QelThread thread;
    EXPECT_FALSE(thread.Create(nullptr, nullptr, 10.0));
    // A rate of 0 is accepted but raised to 0.0001, as the next check shows.
    ASSERT_TRUE(thread.Create(countCall, &counter, 0.0));
    EXPECT_DOUBLE_EQ(thread.getRate(), 0.0001);
    ASSERT_TRUE(thread.Create(countCall, &counter, 1000.0));
    ASSERT_TRUE(thread.Run());
    {
        std::unique_lock<std::mutex> lock(counter.m);
        // The condition is tested under the lock before sleeping, so calls made before this point
        // are counted and no wakeup is missed.
        counter.cv.wait(lock, [&] { return counter.calls >= 3; });
    }
    thread.Destroy();
    EXPECT_FALSE(thread.isRunning());
    // Taken after Destroy has returned, so a call that still came later would make the last
    // comparison differ.
    int after = 0;
    {
        std::lock_guard<std::mutex> lock(counter.m);
        after = counter.calls;
    }
    thread.Destroy();  // twice is harmless
    std::lock_guard<std::mutex> lock(counter.m);
    EXPECT_EQ(counter.calls, after);  // joined: no call after Destroy
}

}  // namespace
