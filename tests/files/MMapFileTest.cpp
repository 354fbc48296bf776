/*
 * Maps ranges of a generated file through QelMMapFile and compares the mapped bytes with the
 * content kept in memory. The fixture writes the file, sets up a map with two slots and points it
 * at the file. The tests then go from openHandle to closeHandle or closeHandleAll and watch
 * getUsedSlotCount to see when a slot is taken, shared or given back. A separate test covers which
 * paths setFile takes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "qelc/QelMMapFile.h"
#include "tests/files/FilesTestSupport.h"

using vesk::test::TempDir;

namespace {

class FilesMMap : public ::testing::Test {
  protected:
    void SetUp() override {
        // Three whole pages and a bit, so the file ends inside a page. With 4096-byte pages it has
        // 12411 bytes, and the highest range tested, 3 * 4096 + 5 plus 100, ends at 12393.
        content_ = files_test::noise(3 * pageSize() + 123, 3);
        path_ = dir_.file("data.bin");
        files_test::writeFile(path_, content_);
        // The 2 is the number of slots; the test that runs out of slots depends on it.
        ASSERT_TRUE(map_.init(0, 2));
        ASSERT_TRUE(map_.setFile(path_.c_str()));
    }
    static uint32_t pageSize() { return static_cast<uint32_t>(sysconf(_SC_PAGESIZE)); }

    TempDir dir_;
    std::string content_;
    std::string path_;
    QelMMapFile map_;
};

TEST_F(FilesMMap, HandleStartsInsideThePageOfItsOffset) {
    // Offsets on 4 K boundaries that a larger page does not share, and both sides of a page boundary.
    const uint32_t page = pageSize();
    for (uint32_t offset :
         {page + 904, 4096u + 10, 8192u + 100, 3 * 4096u + 5, page - 1, page, 2 * page + 1}) {
        SMMapHandle h;
        ASSERT_TRUE(map_.openHandle(offset, 100, h)) << offset;
        // A mapping has to start on a page boundary, so the handle keeps the distance from there
        // to the wanted byte. With 4096-byte pages offset 5000 gives 904, and offset 4095 gives
        // 4095, with 99 of its 100 bytes on the next page.
        EXPECT_EQ(h.offsetInPage, offset % page) << offset;
        EXPECT_EQ(h.size, 100u);
        EXPECT_EQ(h.owner, &map_);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data), 100), content_.substr(offset, 100))
            << offset;
        map_.closeHandle(h, false);
        EXPECT_EQ(h.data, nullptr);
        EXPECT_EQ(map_.getUsedSlotCount(), 0);
    }
}

// The page size is the running system's: 4 K or 16 K on arm64 phones. The cross-build's tests run this
// file once more under an emulated 16 K page, with VESK_EXPECT_PAGE_SIZE naming it.
TEST_F(FilesMMap, UsesThePageSizeOfTheRunningSystem) {
    EXPECT_EQ(static_cast<uint32_t>(map_.getPageSize()), pageSize());
    // The variable brings in a number from outside the process, so the result does not rest on
    // sysconf alone.
    if (const char* expected = std::getenv("VESK_EXPECT_PAGE_SIZE")) {
        EXPECT_EQ(map_.getPageSize(), std::atoi(expected));
    }
}

TEST_F(FilesMMap, SizeZeroMapsToTheEnd) {
    SMMapHandle h;
    ASSERT_TRUE(map_.openHandle(10, 0, h));
    // Size 0 asks for the rest of the file, and the handle reports the real length: 12411 - 10 =
    // 12401 with 4096-byte pages.
    EXPECT_EQ(h.size, content_.size() - 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data), h.size), content_.substr(10));
    map_.closeHandle(h, false);
}

TEST_F(FilesMMap, SameRangeSharesOneSlotUntilBothClose) {
    SMMapHandle a, b;
    ASSERT_TRUE(map_.openHandle(5000, 100, a));
    // The same offset and size again, so this handle joins the first one's slot and the count
    // stays at 1.
    ASSERT_TRUE(map_.openHandle(5000, 100, b));
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(map_.getUsedSlotCount(), 1);
    map_.closeHandle(a, false);
    EXPECT_EQ(map_.getUsedSlotCount(), 1);
    EXPECT_EQ(b.data[0], static_cast<unsigned char>(content_[5000]));  // still mapped
    map_.closeHandle(b, false);
    EXPECT_EQ(map_.getUsedSlotCount(), 0);
}

TEST_F(FilesMMap, ForcedCloseUnmapsSharedSlot) {
    SMMapHandle a, b;
    ASSERT_TRUE(map_.openHandle(0, 64, a));
    ASSERT_TRUE(map_.openHandle(0, 64, b));
    // The forced close frees the slot although b still refers to it, so b.data must not be read
    // from here on.
    map_.closeHandle(a, true);
    EXPECT_EQ(map_.getUsedSlotCount(), 0);
    map_.closeHandle(b, false);  // its slot is gone: nothing happens
    EXPECT_EQ(map_.getUsedSlotCount(), 0);
}

TEST_F(FilesMMap, RefusesRangesOutsideTheFileAndRunsOutOfSlots) {
    const uint32_t size = static_cast<uint32_t>(content_.size());
    // The last range wraps in 32 bits: 0xFFFFFFF0 + 0x20 is 0x10, which a plain sum would place
    // inside the file. {size, 0} asks for the rest of the file where nothing is left.
    const struct {
        uint32_t offset, size;
    } bad[] = {{size, 0}, {size, 1}, {size - 10, 11}, {0, size + 1}, {0xFFFFFFF0u, 0x20}};
    for (const auto& r : bad) {
        SMMapHandle h;
        EXPECT_FALSE(map_.openHandle(r.offset, r.size, h)) << r.offset << "+" << r.size;
        EXPECT_EQ(h.data, nullptr);
    }
    SMMapHandle a, b, c;
    ASSERT_TRUE(map_.openHandle(0, 10, a));
    // The offset is the same but the size differs, so this range is not shared and takes the
    // second slot.
    ASSERT_TRUE(map_.openHandle(0, 20, b));
    EXPECT_FALSE(map_.openHandle(0, 30, c));  // two slots only
    map_.closeHandleAll();
    EXPECT_EQ(map_.getUsedSlotCount(), 0);
    EXPECT_TRUE(map_.openHandle(0, 30, c));
}

TEST(FilesMMapSetFile, RefusesEmptyMissingAndOverlongPaths) {
    TempDir dir;
    const std::string empty = dir.file("empty.bin");
    files_test::writeFile(empty, "");
    QelMMapFile map;
    ASSERT_TRUE(map.init(0, 1));
    // Setting an empty file succeeds; it is the mapping below that fails, as there is no byte to
    // map.
    ASSERT_TRUE(map.setFile(empty.c_str()));
    SMMapHandle h;
    EXPECT_FALSE(map.openHandle(0, 0, h));
    EXPECT_FALSE(map.setFile((dir.path() + "/missing").c_str()));
    EXPECT_FALSE(map.setFile(dir.path().c_str()));  // a directory
    // A path that does not fit must not be cut down to another file's name.
    std::string longPath = dir.path() + "/" + std::string(300, 'x');
    // This is the name a cut to kPathSize - 1 characters would leave. The file is created so that
    // a shortened path would open and fail the test.
    std::string prefix = longPath.substr(0, QelMMapFile::kPathSize - 1);
    files_test::writeFile(prefix, "not me");
    EXPECT_FALSE(map.setFile(longPath.c_str()));
}

}  // namespace
