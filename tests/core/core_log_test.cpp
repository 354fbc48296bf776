/*
 * Checks what the printing helpers hand to the Android log, by keeping a capture open while they
 * run and comparing the priority, tag and text it gathered. The debug forms obey an on/off flag
 * and cut long texts, whereas qelc_logPrint passes its text on whole. Further tests pin the log
 * functions used here, in their stderr format and in collecting from two threads, and the file
 * size helper.
 */
#include "qelc/QelcLibUtil.h"

#include <android/log.h>
#include <android_log_capture.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace {

using qelc::CLibUtil;

struct DebugCase {
    size_t length;     // characters of input
    bool endsInLf;     // input already ends in a line feed
    size_t loggedLen;  // characters handed to the log
    bool lfAppended;
};

// The line feed is added up to 509 characters, giving 510. A text of 510 goes out unchanged, and
// one of 600 is cut to 511 with no line feed.
TEST(DebugPrint, CutsAt511AndAddsALineFeedOnlyToShortTexts) {
    const DebugCase cases[] = {
        {0, false, 1, true},      {5, false, 6, true},      {509, false, 510, true}, {510, false, 510, false},
        {511, false, 511, false}, {600, false, 511, false}, {5, true, 5, false},
    };
    for (const DebugCase& c : cases) {
        std::string text(c.length, 'x');
        // The length check matters because back() on an empty string is undefined.
        if (c.endsInLf && c.length > 0) text.back() = '\n';
        android_log::Capture cap;
        CLibUtil::debugPrint(1, "%s", text.c_str());
        auto got = cap.entries();
        ASSERT_EQ(got.size(), 1u) << c.length;
        EXPECT_EQ(got[0].priority, ANDROID_LOG_INFO);
        EXPECT_EQ(got[0].tag, "debugPrint");
        EXPECT_EQ(got[0].text.size(), c.loggedLen) << c.length;
        // Only the part shared with the input is compared, at most 511 characters, so an appended
        // line feed does not disturb the result.
        EXPECT_EQ(
            got[0].text.compare(0, std::min(c.length, size_t(511)), text, 0, std::min(c.length, size_t(511))),
            0);
        if (c.lfAppended) {
            EXPECT_EQ(got[0].text.back(), '\n') << c.length;
        }
    }
}

TEST(DebugPrint, DisabledPrintsNothingAndTaggedFormUsesItsTag) {
    android_log::Capture cap;
    CLibUtil::debugPrint(0, "hidden %d", 1);
    CLibUtil::debugPrintA(0, "T", "hidden");
    EXPECT_TRUE(cap.entries().empty());

    CLibUtil::debugPrintA(1, "Sound", "player %d of %s", 3, "8");
    auto got = cap.entries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tag, "Sound");
    EXPECT_EQ(got[0].text, "player 3 of 8\n");
}

TEST(LogPrint, WritesTheWholeTextAtInfo) {
    android_log::Capture cap;
    // 2000 characters is well past the 511 limit of the debug form. The expected text also shows
    // that no line feed is added here.
    std::string longText(2000, 'y');
    qelc_logPrint("%s|%d", longText.c_str(), 7);
    auto got = cap.entries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].priority, ANDROID_LOG_INFO);
    EXPECT_EQ(got[0].tag, "debugPrint");
    EXPECT_EQ(got[0].text, longText + "|7");
}

TEST(LogStandIn, WritesPriorityTagAndTextToStderr) {
    testing::internal::CaptureStderr();
    __android_log_write(ANDROID_LOG_INFO, "debugPrint", "hello\n");
    __android_log_print(ANDROID_LOG_ERROR, "net", "code %d", 503);
    // A null tag and a null text are written as empty. The expected output also shows that a line
    // feed is added only where the text lacks one: "hello\n" does not gain a second.
    __android_log_write(ANDROID_LOG_WARN, nullptr, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "I/debugPrint: hello\nE/net: code 503\nW/: \n");
}

TEST(LogStandIn, CaptureCollectsFromSeveralThreads) {
    android_log::Capture cap;
    auto writer = [](const char* tag) {
        for (int i = 0; i < 200; ++i) __android_log_print(ANDROID_LOG_DEBUG, tag, "%d", i);
    };
    // Keep stderr quiet for the 400 lines.
    testing::internal::CaptureStderr();
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    testing::internal::GetCapturedStderr();
    auto got = cap.entries();
    ASSERT_EQ(got.size(), 400u);
    int nextA = 0;
    int nextB = 0;
    for (const auto& e : got) {
        // The reference picks the counter of the thread that wrote the entry, so the two threads
        // may interleave freely while each one's numbers must still run 0, 1, 2 and so on.
        int& next = e.tag == "a" ? nextA : nextB;
        EXPECT_EQ(e.text, std::to_string(next));  // each thread's lines stay in order
        ++next;
    }
    EXPECT_EQ(nextA, 200);
    EXPECT_EQ(nextB, 200);
    cap.clear();
    EXPECT_TRUE(cap.entries().empty());
}

TEST(FileSize, ReportsTheSizeOrFailure) {
    vesk::test::TempDir dir;
    const std::string path = dir.file("ten.bin");
    // The temporary stream closes at the end of this statement, so the ten bytes are in the file
    // before its size is asked for.
    std::ofstream(path, std::ios::binary) << "0123456789";
    long size = -1;
    EXPECT_TRUE(CLibUtil::getFileSize(path.c_str(), &size));
    EXPECT_EQ(size, 10);
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_FALSE(CLibUtil::getFileSize(path.c_str(), &size));
    EXPECT_FALSE(CLibUtil::getFileSize(nullptr, &size));
    // Set back to -1 so that the last check can show that a failed call leaves the output
    // untouched.
    size = -1;
    EXPECT_FALSE(CLibUtil::getFileSize(dir.path().c_str(), &size)) << "a directory has no file size";
    EXPECT_EQ(size, -1);
}

}  // namespace
