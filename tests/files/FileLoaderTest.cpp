/*
 * Exercises the loading and saving functions that look a name up in the cache, resource and save
 * directories and then in the password-protected archive. A test fills a temporary tree, tells the
 * engine through pointSlots where the directories and the archive are, and then calls the
 * functions by relative name. Loaded buffers belong to the caller, so they go through takeString
 * or bytearray's free. Lengths often start at -1, so that a 0 after a failed load proves the
 * function wrote it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/host/VeskDeployment.h"
#include "engine/host/VeskFile.h"
#include "qelc/QelcHeap.h"
#include "tests/files/FilesTestSupport.h"
#include "tools/content/ZipWriter.h"

using vesk::test::TempDir;

namespace {

// Frees the buffer with qelc_free after copying it, so the pointer is dead afterwards. Null data
// gives an empty string and len is then ignored.
std::string takeString(void* data, int len) {
    std::string out;
    if (data) out.assign(static_cast<const char*>(data), static_cast<size_t>(len));
    qelc_free(data);
    return out;
}

// Entries are encrypted with the deployment's archive password, the one the loader has to open
// them with. A failing ASSERT returns from this helper only, not from the test.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string password = vesk::deployment::archivePassword();
    vesk::content::ZipWriter zip;
    ASSERT_TRUE(zip.open(path));
    for (const auto& e : entries)
        ASSERT_TRUE(zip.add(e.first, e.second.data(), e.second.size(), password.c_str()));
    ASSERT_TRUE(zip.close());
}

// loadFileNS and the bytes it returned (the length is read after the call).
std::string loadNS(const char* name, int& len) {
    // The call stands on its own line because C++ leaves the order of argument evaluation open:
    // nested in takeString's arguments, len could be copied before loadFileNS has set it. On entry
    // len is the number of bytes wanted, with 0 for the whole file; on return it is the number
    // loaded.
    void* data = loadFileNS(name, len);
    return takeString(data, len);
}

std::string loadNS(const char* name, int offset, int& len) {
    void* data = loadFileNS(name, offset, len);
    return takeString(data, len);
}

class FilesLoader : public ::testing::Test {
  protected:
    std::string cache() const { return root_.path() + "/cache"; }
    std::string res() const { return root_.path() + "/res"; }
    std::string save() const { return root_.path() + "/save"; }
    std::string obb() const { return root_.path() + "/main.obb"; }
    // Turns the absolute directory back into a path relative to root_: with root /t, dir /t/cache
    // and name all.txt, rel is cache/all.txt. The dir must be root_ itself or lie below it,
    // because the prefix is cut by length without being compared.
    void put(const std::string& dir, const std::string& name, const std::string& content) {
        const std::string rel = dir == root_.path() ? name : dir.substr(root_.path().size() + 1) + "/" + name;
        files_test::writeFile(root_.file(rel), content);
    }
    void SetUp() override {
        // The paths are dropped; the calls are there to create the three directories. No file
        // named x appears, which the directory listing in FailedSaveWriteKeepsTheOldFile relies
        // on.
        root_.file("cache/x");
        root_.file("res/x");
        root_.file("save/x");
    }

    TempDir root_;
};

TEST_F(FilesLoader, SearchOrderAndFlags) {
    put(cache(), "all.txt", "cache");
    put(res(), "all.txt", "resource");
    put(save(), "all.txt", "save");
    put(res(), "sub/res_only.txt", "resource");
    // The same name gets different content in all four places, so the bytes that come back tell
    // which place answered.
    writeZip(obb(), {{"all.txt", "obb"}, {"obb_only.txt", "obb"}});
    files_test::pointSlots(root_, res(), save(), cache(), obb());

    const struct {
        const char* name;
        // Switches for cache, resource, save and archive, in search order. With the first two off,
        // all.txt comes from save even though copies exist in cache and resource.
        bool c, r, s, o;
        const char* expected;  // null: nothing found
    } cases[] = {
        {"all.txt", true, true, true, true, "cache"},
        {"all.txt", false, true, true, true, "resource"},
        {"all.txt", false, false, true, true, "save"},
        {"all.txt", false, false, false, true, "obb"},
        {"all.txt", false, false, false, false, nullptr},
        {"obb_only.txt", true, true, true, true, "obb"},
        {"sub/res_only.txt", true, true, true, true, "resource"},
        {"sub/res_only.txt", true, false, true, true, nullptr},
        {"missing.txt", true, true, true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.c) + std::to_string(c.r) +
                     std::to_string(c.s) + std::to_string(c.o));
        int len = -1;
        void* data = vesk_try_loadFile(c.name, &len, 0, 0, c.c, c.r, c.s, c.o);
        if (c.expected) {
            EXPECT_EQ(takeString(data, len), c.expected);
        } else {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(len, 0);
        }
        std::string found = "unchanged";
        EXPECT_EQ(vesk_try_isExistFile(c.name, c.c, c.r, c.s, c.o, &found), c.expected != nullptr);
    }
    std::string found;
    ASSERT_TRUE(vesk_try_isExistFile("all.txt", false, true, true, true, &found));
    // The reported path belongs to the first enabled place that has the file, here the resource
    // directory because cache is off.
    EXPECT_EQ(found, res() + "/all.txt");

    bytearray b = loadFile("all.txt");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), static_cast<size_t>(b.size)), "cache");
    // Buffers from loadFile carry owned 0, while those from loadSaveFile carry 1; callers call
    // free() either way.
    EXPECT_EQ(b.owned, 0);
    b.free();
    b = loadFile("missing.txt");
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0);
}

TEST_F(FilesLoader, RangesOfFilesAndArchiveEntries) {
    const std::string content = files_test::noise(100, 9);
    put(res(), "data.bin", content);
    writeZip(obb(), {{"entry.bin", content}});
    files_test::pointSlots(root_, res(), save(), cache(), obb());

    int len = 0;
    EXPECT_EQ(loadNS("data.bin", len), content);
    EXPECT_EQ(len, 100);
    len = 16;
    EXPECT_EQ(loadNS("data.bin", len), content.substr(0, 16));
    EXPECT_EQ(len, 16);
    // Offset 90 plus 10 bytes ends exactly at the end of the 100-byte file, so the whole range is
    // granted.
    len = 10;
    EXPECT_EQ(loadNS("data.bin", 90, len), content.substr(90));
    bytearray part = loadFile("data.bin", 4, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(part.data), static_cast<size_t>(part.size)),
              content.substr(4, 8));
    part.free();

    // A length of 0 or less means up to the end. The last byte can be read (99, 1), but a start at
    // the end (100, 0) is refused rather than giving an empty result, and a range that runs over
    // is refused rather than shortened. In the last row the sum wraps to -32 in 32 bits, so a
    // plain offset + length <= size test would let it through.
    const struct {
        int offset, length;
        bool ok;
    } obbRanges[] = {{0, 0, true},
                     {4, 0, true},
                     {4, -1, true},
                     {10, 20, true},
                     {0, 100, true},
                     {99, 1, true},
                     {100, 0, false},
                     {99, 2, false},
                     {0, 101, false},
                     {-1, 0, false},
                     {0x7FFFFFF0, 0x7FFFFFF0, false}};
    for (const auto& r : obbRanges) {
        SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.length));
        len = -1;
        void* data = vesk_obbLoadFile("entry.bin", &len, r.offset, r.length);
        if (r.ok) {
            const size_t n = r.length > 0 ? static_cast<size_t>(r.length) : std::string::npos;
            EXPECT_EQ(takeString(data, len), content.substr(static_cast<size_t>(r.offset), n));
        } else {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(len, 0);
        }
    }
    // Plain files refuse ranges that leave the file the same way.
    for (const auto& r : {std::make_pair(100, 0), std::make_pair(90, 11), std::make_pair(-1, 4)}) {
        len = -1;
        EXPECT_EQ(vesk_try_loadFile("data.bin", &len, r.first, r.second, false, true, false, false), nullptr);
        EXPECT_EQ(len, 0);
    }
    // An empty file gives the same null and 0 as a refused range.
    put(res(), "empty.bin", "");
    len = -1;
    EXPECT_EQ(vesk_try_loadFile("empty.bin", &len, 0, 0, false, true, false, false), nullptr);
    EXPECT_EQ(len, 0);
}

TEST_F(FilesLoader, UnsetDirectoriesAndUnsafeNamesFindNothing) {
    // Lies one level above the directories in use, where "../secret.txt" would lead if the dots
    // were followed.
    put(root_.path(), "secret.txt", "secret");
    put(res(), "ok.txt", "ok");
    {
        // Nothing set: "etc/passwd" must not turn into "/etc/passwd".
        files_test::pointSlots(root_, "", "", "");
        // Were this file absent, the lookups below would fail for that reason alone and prove
        // nothing.
        ASSERT_TRUE(files_test::exists("/etc/passwd"));
        int len = -1;
        EXPECT_EQ(vesk_try_loadFile("etc/passwd", &len, 0, 0, true, true, true, true), nullptr);
        EXPECT_FALSE(vesk_try_isExistFile("etc/passwd", true, true, true, true, nullptr));
        EXPECT_FALSE(isFileExistOnLibrary("etc/passwd"));
        // The old text must be cleared, so that a caller who skips the check doesn't go on with a
        // stale path.
        std::string out = "old";
        EXPECT_STREQ(vesk_makeResourcePath(out, "etc/passwd"), "");
    }
    files_test::pointSlots(root_, res(), save(), cache());
    // A name is refused for climbing out, even by way of a subdirectory, for being absolute or
    // empty, and for holding a backslash, a trailing slash or a control character. "ok.txt/" fails
    // although ok.txt exists.
    for (const char* name :
         {"../secret.txt", "sub/../../secret.txt", "/etc/passwd", "..", "a\\b", "ok.txt/", "", "ok\n.txt"}) {
        SCOPED_TRACE(name);
        int len = -1;
        EXPECT_EQ(vesk_try_loadFile(name, &len, 0, 0, true, true, true, true), nullptr);
        EXPECT_FALSE(vesk_try_isExistFile(name, true, true, true, true, nullptr));
        EXPECT_FALSE(saveSaveFileNS(name, "x", 1));
        std::string out;
        EXPECT_STREQ(vesk_makeSavePath(out, name), "");
    }
    // The loop also tried to save "x" under these names; the unchanged content shows that no write
    // got out of the save directory.
    EXPECT_EQ(files_test::readFile(root_.path() + "/secret.txt"), "secret");
    int len = 0;
    // A plain name still loads with the same slots, so the refusals above come from the names and
    // not from the setup.
    EXPECT_EQ(loadNS("ok.txt", len), "ok");
}

TEST_F(FilesLoader, PathBuilders) {
    files_test::pointSlots(root_, res(), save(), cache());
    std::string out;
    EXPECT_EQ(std::string(vesk_makeResourcePath(out, "a/b.dat")), res() + "/a/b.dat");
    EXPECT_EQ(std::string(vesk_makeCachePath(out, "c")), cache() + "/c");
    EXPECT_EQ(std::string(vesk_makeSavePath(out, "save.bin")), save() + "/save.bin");
    EXPECT_STREQ(NSHomeDirectory(), save().c_str());
    // "/save/save.bin" alone is 14 characters, so the path can't fit in 8 bytes. The builder then
    // reports false and leaves an empty string instead of a cut-off path.
    char small[8];
    EXPECT_FALSE(vesk_makeSavePath(small, sizeof small, "save.bin"));
    EXPECT_STREQ(small, "");
    char big[512];
    EXPECT_TRUE(vesk_makeSavePath(big, sizeof big, "save.bin"));
    EXPECT_EQ(std::string(big), save() + "/save.bin");
}

TEST_F(FilesLoader, SaveDirectoryRoundTrip) {
    files_test::pointSlots(root_, res(), save(), cache());
    bytearray missing = loadSaveFile("save.bin");
    EXPECT_EQ(missing.data, nullptr);
    EXPECT_EQ(missing.owned, 0);
    EXPECT_FALSE(isFileExistOnLibrary("save.bin"));

    const std::string content = files_test::noise(3000, 5);
    ASSERT_TRUE(saveSaveFileNS("save.bin", content.data(), static_cast<int>(content.size())));
    EXPECT_TRUE(isFileExistOnLibrary("save.bin"));
    bytearray b = loadSaveFile("save.bin");
    EXPECT_EQ(b.owned, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), static_cast<size_t>(b.size)), content);
    b.free();
    // Replay files share the save directory's naming: what saveFileToLibrary writes is found by
    // the replay functions under the same name.
    ASSERT_TRUE(saveFileToLibrary("rep01.dat", "replay", 6));
    EXPECT_TRUE(isReplayDataFileExist("rep01.dat"));
    b = loadReplayDataFile("rep01.dat");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), static_cast<size_t>(b.size)), "replay");
    b.free();

    // Saving zero bytes succeeds, yet loading the file gives null, so a null result doesn't prove
    // that the file is missing.
    ASSERT_TRUE(saveSaveFileNS("empty.bin", "", 0));
    int len = -1;
    EXPECT_EQ(loadSaveFileNS("empty.bin", len), nullptr);
    EXPECT_EQ(len, 0);
    // A null buffer with a positive length and a negative length are both refused.
    EXPECT_FALSE(saveSaveFileNS("bad.bin", nullptr, 4));
    EXPECT_FALSE(saveSaveFileNS("bad.bin", "x", -1));
}

TEST_F(FilesLoader, FailedSaveWriteKeepsTheOldFile) {
    files_test::pointSlots(root_, res(), save(), cache());
    ASSERT_TRUE(saveSaveFileNS("save.bin", "old save", 8));
    // A full disk, simulated by a file-size limit below the new content.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write fails with an error the save code can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, because a process without privileges couldn't raise the hard
    // limit again.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(5000, 'n');
    const bool written = saveSaveFileNS("save.bin", big.data(), static_cast<int>(big.size()));
    // The limit and the signal handler are put back before anything is checked, so later writes by
    // the process aren't cut off.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    // The 5000 new bytes break off at 1000, so the old save survives only if the new content goes
    // somewhere other than save.bin until it is complete.
    EXPECT_EQ(files_test::readFile(save() + "/save.bin"), "old save");
    std::vector<std::string> names;
    ASSERT_TRUE(vesk_getFilelistInDir(save().c_str(), names));
    EXPECT_EQ(names, std::vector<std::string>({"save.bin"}));  // no temporary left behind
}

TEST_F(FilesLoader, SoundLookupOrder) {
    const struct {
        bool plain, inObb, inZip;
        const char* expected;
    } cases[] = {
        {true, true, true, "plain"},
        {false, true, true, "obb"},
        {false, false, true, "zip"},
        {false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        // A new tree for each case keeps the files of one row from answering the next.
        TempDir dir;
        const std::string resDir = dir.path() + "/res";
        if (c.plain) files_test::writeFile(dir.file("res/BGM/x.ogg"), "plain");
        // Creates the BGM directory even when there is no plain file, since the zip is written
        // into it.
        dir.file("res/BGM/y");
        const std::string obbPath = dir.path() + "/main.obb";
        // The archive exists in every case; without the sound it holds an unrelated entry, so the
        // lookup misses inside an archive that opens.
        writeZip(obbPath, {{c.inObb ? "BGM/x.ogg" : "other", "obb"}});
        // The zip beside the sound is searched by the full requested name, BGM/x.ogg; a match on
        // the bare file name would return "wrong".
        if (c.inZip) writeZip(resDir + "/BGM/x.ogg.zip", {{"BGM/x.ogg", "zip"}, {"x.ogg", "wrong"}});
        files_test::pointSlots(dir, resDir, "", "", obbPath);
        SCOPED_TRACE(c.expected ? c.expected : "(none)");
        EXPECT_EQ(vesk_try_isExistFileSound("BGM/x.ogg"), c.expected != nullptr);
        int len = -1;
        void* data = vesk_try_loadFileSound("BGM/x.ogg", &len);
        if (c.expected) {
            EXPECT_EQ(takeString(data, len), c.expected);
        } else {
            EXPECT_EQ(data, nullptr);
        }
    }
}

TEST(FilesByteArrays, AllocateAndFree) {
    bytearray b;
    b.new_byte(32);
    ASSERT_NE(b.data, nullptr);
    EXPECT_EQ(b.size, 32);
    EXPECT_EQ(b.owned, 1);
    // free() also resets the pointer and the size, so the object can be used again.
    b.free();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0);
    // A negative size allocates nothing and leaves the array empty.
    b.new_byte(-1);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0);
    intarray a;
    a.new_int(5);
    ASSERT_NE(a.data, nullptr);
    EXPECT_EQ(a.count, 5);
    // Index 4 is the last of five: count is in ints, so the block must hold 5 * sizeof(int) bytes.
    a.data[4] = 7;
    a.free();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
}

}  // namespace
