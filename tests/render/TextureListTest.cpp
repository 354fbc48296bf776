// Framework textures: texture banks into the application's array, and loads
// through a data pack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelTexture.h"
#include "qelc/QelcDevice.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/PackWriter.h"
#include "tools/content/formats/image_writers.h"

namespace {

// A w x 1 grey TGA: entries of a bank are told apart by their width.
std::vector<uint8_t> tgaOfWidth(int w) {
    // Type 3 is uncompressed grey, so the file takes 18 header bytes plus w pixels: 19 bytes for
    // width 1, 20 for width 2. The offsets written by hand in the damaged banks rest on these
    // sizes.
    vesk::content::TgaImage t;
    t.type = 3;
    t.width = w;
    t.height = 1;
    t.depth = 8;
    t.pixels.assign(static_cast<size_t>(w), 0x80);
    return vesk::content::buildTga(t);
}

// The table takes 6 + 4 x 6 = 30 bytes, as five entries need six offsets. The entries then start
// at 30, 49, 69, 90 and 112, and the last offset, 135, is the end of the bank.
std::vector<uint8_t> bankOfFive() {
    std::vector<std::vector<uint8_t>> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(tgaOfWidth(i + 1));
    return vesk::content::buildTextureBank(entries);
}

// The view points into the vector and copies nothing, so the vector must outlive it and must not
// be resized while it is in use.
bytearray viewOf(std::vector<uint8_t>& bytes) {
    bytearray b;
    b.data = bytes.data();
    b.size = static_cast<int>(bytes.size());
    return b;
}

// Writes big-endian, the byte order of the bank's offsets. The caller must leave four bytes from
// at.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}

class TextureList : public ::testing::Test {
  protected:
    void SetUp() override {
        vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
        // GTEST_SKIP returns from SetUp and the test body is not run, so a machine without a
        // context skips these tests and never reaches the device.
        if (!gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << gl->failure();
        qelc::QelcDevice::initialize();
    }
};

// Which slots of a 10-slot array (base 2) hold which entry, for each call.
TEST_F(TextureList, LoadsTheEntriesTheRangeAndTheCapacityAllow) {
    struct Row {
        const char* name;
        int first, count, capacity;
        // The index one past the last entry of the range, not the number loaded: first 1 with no
        // limit gives 5 although four entries load.
        int result;
        std::vector<int> widths;  // slot i -> image width (0 empty), slots 0..9
    };
    // Entry i goes to slot 2 + i, whatever first is, so first 3 fills slots 5 and 6. A count of -1
    // means up to the last entry. Capacity counts slots from the start of the array: 5 leaves
    // slots 2, 3 and 4, so three entries load.
    const Row rows[] = {
        {"first 1, all", 1, -1, 10, 5, {0, 0, 0, 2, 3, 4, 5, 0, 0, 0}},
        {"first 5", 5, -1, 10, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"first 0, two", 0, 2, 10, 2, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0}},
        {"count past the end", 3, 9, 10, 5, {0, 0, 0, 0, 0, 4, 5, 0, 0, 0}},
        {"clamped by capacity", 0, -1, 5, 3, {0, 0, 1, 2, 3, 0, 0, 0, 0, 0}},
    };
    std::vector<uint8_t> bank = bankOfFive();
    for (const Row& r : rows) {
        std::vector<QelTexture> slots(10);
        EXPECT_EQ(QelTexture::LoadListData(slots.data(), 2, viewOf(bank), r.first, r.count, r.capacity),
                  r.result)
            << r.name;
        // All ten slots are checked, so a picture written below the base or past the range shows
        // up too.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(slots[i].IsEnable(), r.widths[i] != 0) << r.name << " slot " << i;
            EXPECT_EQ(slots[i].GetImageWidth(), r.widths[i]) << r.name << " slot " << i;
        }
    }
}

// Damaged banks: only what fits is read; a bad entry leaves its slot empty and
// the others still load.
TEST_F(TextureList, DamagedBanksLoadOnlyWhatFits) {
    const std::vector<uint8_t> good = bankOfFive();
    struct Row {
        const char* name;
        std::vector<uint8_t> bank;
        std::vector<bool> loaded;  // entries 0..4
    };
    std::vector<Row> rows;
    {
        std::vector<uint8_t> b = good;
        // Ten bytes hold the header and one offset of the 30-byte table, so no entry can be
        // trusted to have bounds.
        b.resize(10);  // the table runs past the end
        rows.push_back({"table cut", b, {false, false, false, false, false}});
    }
    {
        std::vector<uint8_t> b = good;
        // Entry i runs from offset i to offset i + 1, so one bad offset spoils two neighbours.
        // Entry 4 uses offsets 4 and 5 and still loads.
        set32(b, 6 + 4 * 3,
              static_cast<uint32_t>(good.size() + 100));  // entry 2 ends and entry 3 starts past the end
        rows.push_back({"offset past the end", b, {true, true, false, false, true}});
    }
    {
        std::vector<uint8_t> b = good;
        // Entry 0 now runs from 30 to 69 and entry 2 from 49 to 90. Each still starts at a whole
        // image with spare bytes behind it, and both load.
        set32(b, 6 + 4 * 1, 69);  // offsets 1 and 2 swapped: entry 1 ends before it starts
        set32(b, 6 + 4 * 2, 49);
        rows.push_back({"offsets backwards", b, {true, false, true, true, true}});
    }
    {
        std::vector<uint8_t> b = good;
        // Both offsets become 30 + 19 = 49, which leaves entry 1 with no bytes. Entry 2 then
        // starts at the image of width 2 and still loads; only IsEnable is checked, not which
        // picture it is.
        set32(b, 6 + 4 * 2, static_cast<uint32_t>(6 + 4 * 6 + 19));  // entry 1 empty
        set32(b, 6 + 4 * 1, static_cast<uint32_t>(6 + 4 * 6 + 19));
        rows.push_back({"empty entry", b, {true, false, true, true, true}});
    }
    // Not const, because viewOf takes a modifiable vector.
    for (Row& r : rows) {
        std::vector<QelTexture> slots(5);
        QelTexture::LoadListData(slots.data(), 0, viewOf(r.bank), 0, -1, 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(slots[i].IsEnable(), r.loaded[i]) << r.name << " entry " << i;
    }
}

TEST_F(TextureList, AMissingNameKeepsThePreviousPicture) {
    vesk::test::TempDir dir;
    vesk::content::PackWriter writer;
    const std::vector<uint8_t> image = tgaOfWidth(3);
    ASSERT_TRUE(writer.add("img0.bin", image.data(), image.size()));
    ASSERT_TRUE(writer.add("broken.bin", "not an image"));
    std::string error;
    ASSERT_TRUE(writer.writeFile(dir.file("common.pak"), error)) << error;
    files_test::pointSlots(dir, dir.path(), dir.path(), dir.path());
    QelFileManager pack;
    pack.Initialize();
    ASSERT_TRUE(pack.SetFileData("common.pak"));

    QelTexture t;
    ASSERT_TRUE(t.LoadTextureForFileManager("img0.bin", &pack));
    // A scale other than the default 1 shows whether a later load kept or reset it.
    t.SetUVScale(2.0f);
    EXPECT_EQ(t.GetImageWidth(), 3);
    // The image is 3 wide but its texture is rounded up to the power of two, 4.
    EXPECT_EQ(t.GetTextureWidth(), 4);
    // A name that is not in the pack fails before the texture is touched: picture, width and scale
    // all stay.
    EXPECT_FALSE(t.LoadTextureForFileManager("img9.bin", &pack));
    EXPECT_TRUE(t.IsEnable());
    EXPECT_EQ(t.GetImageWidth(), 3);
    EXPECT_EQ(t.GetUVScale(), 2.0f);

    EXPECT_FALSE(t.LoadTextureForFileManager("broken.bin", &pack));
    EXPECT_FALSE(t.IsEnable()) << "a file that is there but does not decode replaces the picture";
    EXPECT_EQ(t.GetImageWidth(), 0);
    EXPECT_EQ(t.GetUVScale(), 1.0f);
}

TEST_F(TextureList, LoadingFromPngKeepsTheUvScaleAndCreateTextureIsEmptyRgba) {
    std::vector<uint8_t> bytes = tgaOfWidth(5);
    QelTexture t;
    t.SetUVScale(4.0f);
    bytearray view = viewOf(bytes);
    // The bytes are a TGA in spite of the method's name. This load keeps the scale, while
    // LoadTextureForBuffer below puts it back to 1 for the same bytes.
    ASSERT_TRUE(t.LoadTextureFromPNG(view));
    EXPECT_EQ(t.GetUVScale(), 4.0f);
    EXPECT_EQ(t.GetTextureWidth(), 8);
    ASSERT_TRUE(t.LoadTextureForBuffer(view, 0));
    EXPECT_EQ(t.GetUVScale(), 1.0f);
    ASSERT_TRUE(t.CreateTexture(3, 5));
    EXPECT_EQ(t.GetTexture()->getBuffer().getFormat(), qelc::QELC_TEXFORMAT_RGBA8888);
    // The height of 5 is rounded up to 8.
    EXPECT_EQ(t.GetTextureHeight(), 8);
    bytearray none;
    // Empty input fails and also drops the texture that CreateTexture made.
    EXPECT_FALSE(t.LoadTextureForBuffer(none, 0));
    EXPECT_FALSE(t.IsEnable());
}

}  // namespace
