/*
 * Checks how QelFileManager finds and loads named entries of a pack, both from a plain file in the
 * resource directory and from an image inside the password-protected archive. A test builds the
 * pack bytes in memory with PackWriter, writes them below a temporary directory, points the file
 * slots there, then initializes a manager, opens the pack and asks for names. The slots come
 * before the opening because the directory and the archive are found through them. Damaged packs
 * are made by patching finished bytes at fixed offsets, so the offsets here have to follow the
 * pack layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/QelFileManager.h"
#include "engine/host/VeskDeployment.h"
#include "tests/files/FilesTestSupport.h"
#include "tools/content/PackWriter.h"
#include "tools/content/ZipWriter.h"

using vesk::test::TempDir;

namespace {

// Takes over the loaded bytes: the buffer is freed here, so call sites pass a fresh LoadFile
// result and don't use it again. Null data becomes an empty string, which is why missing files are
// checked through data instead.
std::string str(bytearray b) {
    std::string out;
    if (b.data) out.assign(reinterpret_cast<char*>(b.data), static_cast<size_t>(b.size));
    b.free();
    return out;
}

// The checks are EXPECT because gtest's ASSERT macros need a function that returns void. After a
// failure the caller still gets the vector and goes on with whatever it holds.
std::vector<unsigned char> buildPack(const std::vector<std::pair<std::string, std::string>>& entries) {
    vesk::content::PackWriter writer;
    for (const auto& e : entries) EXPECT_TRUE(writer.add(e.first, e.second));
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(writer.build(bytes, error)) << error;
    return bytes;
}

// Writes big-endian and never resizes, so the vector must already reach at + 3.
void putU32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    b[at] = static_cast<unsigned char>(v >> 24);
    b[at + 1] = static_cast<unsigned char>(v >> 16);
    b[at + 2] = static_cast<unsigned char>(v >> 8);
    b[at + 3] = static_cast<unsigned char>(v);
}

// Offsets of the fields of table record i in the pack file.
size_t record(int i) {
    // A 13-byte header holds the table length at 4 and a flag at 12; then come a 2-byte count and
    // 13-byte records, so record(0) is 15 and record(1) is 28. Inside a record the name offset is
    // at 0, the data offset at 4 and a flag at 12. One extra record follows the last entry: with
    // two entries, record(2) at 41 marks where the data of entry 1 ends.
    return 13 + 2 + 13 * static_cast<size_t>(i);
}

class FilesDataPack : public ::testing::Test {
  protected:
    void SetUp() override { dir_.file("res/x"); }
    std::string res() const { return dir_.path() + "/res"; }
    std::string obb() const { return dir_.path() + "/main.obb"; }
    void writePack(const std::string& name, const std::vector<unsigned char>& bytes) {
        files_test::writeFile(dir_.file("res/" + name), std::string(bytes.begin(), bytes.end()));
    }
    // A failing ASSERT leaves only this helper; the calling test carries on and fails later for
    // lack of the archive.
    void writeObb(const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string password = vesk::deployment::archivePassword();
        vesk::content::ZipWriter zip;
        ASSERT_TRUE(zip.open(obb()));
        for (const auto& e : entries)
            ASSERT_TRUE(zip.add(e.first, e.second.data(), e.second.size(), password.c_str()));
        ASSERT_TRUE(zip.close());
    }
    static std::string asString(const std::vector<unsigned char>& b) {
        return std::string(b.begin(), b.end());
    }

    TempDir dir_;
};

TEST_F(FilesDataPack, LookupFromFileAndFromArchiveImage) {
    // The input is unsorted but the built table is not: a, ab, b, img/..., so index 2 further down
    // is "b".
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"b", "bee"},
        {"a", "ay"},
        {"ab", "ay-bee"},
        {"img/\xC3\xA9t\xC3\xA9.png", files_test::noise(700, 1)}};
    const std::vector<unsigned char> pack = buildPack(entries);
    writePack("veskFile.pak", pack);
    writeObb({{"image.pak", asString(pack)}});
    files_test::pointSlots(dir_, res(), "", "", obb());

    QelFileManager fromFile, fromImage;
    fromFile.Initialize();
    fromImage.Initialize();
    ASSERT_TRUE(fromFile.SetFileData("veskFile.pak", 0));
    ASSERT_TRUE(fromImage.SetObbData("image.pak"));
    EXPECT_EQ(fromFile.getSource(), QelFileManager::kSourceFile);
    EXPECT_EQ(fromImage.getSource(), QelFileManager::kSourceImage);
    for (QelFileManager* m : {&fromFile, &fromImage}) {
        for (const auto& e : entries) {
            EXPECT_TRUE(m->isExistFile(e.first.c_str())) << e.first;
            EXPECT_EQ(str(m->LoadFile(e.first.c_str())), e.second) << e.first;
        }
        // These misses probe the search around real entries: "aa" falls between "a" and "ab",
        // "img" is only a prefix, and "a\xFF" sorts after "ab" only when bytes compare as
        // unsigned.
        for (const char* name : {"aa", "", "c", "A", "img", "a\xFF"})
            EXPECT_FALSE(m->isExistFile(name)) << name;
    }
    // Table order is byte order.
    QelFileManager::Entry e;
    ASSERT_TRUE(fromFile.getEntry(0, e));
    EXPECT_EQ(e.name, "a");
    ASSERT_TRUE(fromFile.getEntry(2, e));
    EXPECT_EQ(e.name, "b");
    // A failed open also drops the pack that was open before, so the manager isn't left answering
    // from the old one.
    EXPECT_FALSE(fromImage.SetObbData("missing.pak"));
    EXPECT_FALSE(fromImage.isReady());
}

TEST_F(FilesDataPack, ArchiveFilesWinAndMissingNamesFallBack) {
    writePack("veskFile.pak",
              buildPack({{"tex.png", "from pack"}, {"only.dat", "pack only"}, {"zero.dat", ""}}));
    files_test::writeFile(dir_.file("res/loose.dat"), "loose file");
    files_test::writeFile(dir_.file("res/tex.png"), "loose tex");
    writeObb({{"tex.png", "from obb"}});
    files_test::pointSlots(dir_, res(), "", "", obb());

    QelFileManager pack;
    pack.Initialize();
    ASSERT_TRUE(pack.SetFileData("veskFile.pak"));
    EXPECT_EQ(str(pack.LoadFile("tex.png")), "from obb");
    EXPECT_EQ(str(pack.LoadFile("only.dat")), "pack only");
    EXPECT_EQ(str(pack.LoadFile("loose.dat")), "loose file");
    EXPECT_TRUE(pack.isExistFile("zero.dat"));
    // An empty entry exists but loads as null data, just like a missing name; only isExistFile
    // tells the two apart.
    EXPECT_EQ(pack.LoadFile("zero.dat").data, nullptr);
    EXPECT_EQ(pack.LoadFile("nowhere.dat").data, nullptr);

    QelFileManager never;
    never.Initialize();
    EXPECT_FALSE(never.isExistFile("only.dat"));
    // Without an open pack LoadFile still reaches the loose files, while names that live only in a
    // pack stay unknown.
    EXPECT_EQ(str(never.LoadFile("loose.dat")), "loose file");
    EXPECT_EQ(never.LoadFile("only.dat").data, nullptr);
}

TEST_F(FilesDataPack, TwoPacksAnswerIndependently) {
    writePack("veskFile.pak", buildPack({{"common.dat", "common"}}));
    writePack("skin.pak", buildPack({{"skin.dat", "skin"}}));
    files_test::pointSlots(dir_, res(), "", "");
    QelFileManager common, skin;
    common.Initialize();
    skin.Initialize();
    ASSERT_TRUE(common.SetFileData("veskFile.pak"));
    ASSERT_TRUE(skin.SetFileData("skin.pak"));
    EXPECT_FALSE(common.isExistFile("skin.dat"));
    EXPECT_FALSE(skin.isExistFile("common.dat"));
    // The open pack belongs to the instance: releasing one manager must leave the other's entries
    // loadable.
    skin.Release();
    EXPECT_FALSE(skin.isReady());
    EXPECT_FALSE(skin.isExistFile("skin.dat"));
    EXPECT_EQ(str(common.LoadFile("common.dat")), "common");
}

TEST_F(FilesDataPack, StoredFormFlagsAreNotRead) {
    std::vector<unsigned char> tableFlag = buildPack({{"a.dat", "aaa"}});
    // With the header flag set the pack still opens but names no entries, so a.dat comes from the
    // loose file.
    tableFlag[12] = 1;
    writePack("flagged.pak", tableFlag);
    std::vector<unsigned char> entryFlag = buildPack({{"a.dat", "aaa"}, {"b.dat", "bbb"}});
    entryFlag[record(0) + 12] = 1;
    writePack("entry.pak", entryFlag);
    files_test::writeFile(dir_.file("res/a.dat"), "loose a");
    files_test::pointSlots(dir_, res(), "", "");

    QelFileManager pack;
    pack.Initialize();
    ASSERT_TRUE(pack.SetFileData("flagged.pak"));
    EXPECT_FALSE(pack.isExistFile("a.dat"));
    EXPECT_EQ(str(pack.LoadFile("a.dat")), "loose a");
    ASSERT_TRUE(pack.SetFileData("entry.pak"));
    EXPECT_TRUE(pack.isExistFile("a.dat"));
    // The flagged entry is still named by the table, and its failed load doesn't fall back to the
    // loose a.dat. Fallback depends on the name being absent from the pack, not on the load
    // failing.
    EXPECT_EQ(pack.LoadFile("a.dat").data, nullptr);
    EXPECT_EQ(str(pack.LoadFile("b.dat")), "bbb");
}

TEST_F(FilesDataPack, DamagedPacksAreRefusedOrYieldNothing) {
    const std::vector<unsigned char> good = buildPack({{"a.dat", "aaaa"}, {"b.dat", "bbbb"}});
    const uint32_t length = (good[4] << 24) | (good[5] << 16) | (good[6] << 8) | good[7];
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool tableOk;  // the pack opens, but entries may still be refused
    };
    std::vector<Case> cases;
    // Each case patches its own copy of the good pack, so damage doesn't add up from one case to
    // the next.
    auto mutate = [&](const char* what, bool tableOk, auto f) {
        Case c{what, good, tableOk};
        f(c.bytes);
        cases.push_back(c);
    };
    mutate("count too large for the table", false, [](std::vector<unsigned char>& b) { b[13] = 0x40; });
    mutate("name offset past the table", false,
           [&](std::vector<unsigned char>& b) { putU32(b, record(1), length + 1); });
    mutate("name offsets going back", false, [](std::vector<unsigned char>& b) { putU32(b, record(1), 3); });
    mutate("table length past the file", false, [](std::vector<unsigned char>& b) { putU32(b, 4, 0x10000); });
    // Added to the 13 header bytes in 32 bits, this length wraps around to 5, which would pass a
    // bounds check done on the sum.
    mutate("huge table length", false, [](std::vector<unsigned char>& b) { putU32(b, 4, 0xFFFFFFF8u); });
    mutate("zero table length", false, [](std::vector<unsigned char>& b) { putU32(b, 4, 0); });
    mutate("truncated header", false, [](std::vector<unsigned char>& b) { b.resize(10); });
    mutate("truncated table", false, [&](std::vector<unsigned char>& b) { b.resize(13 + length - 1); });
    // Both offsets move, so b.dat keeps a believable size of 0xF0 = 240 bytes and has to be
    // refused for its position.
    mutate("data offset past the end", true, [](std::vector<unsigned char>& b) {
        putU32(b, record(1) + 4, 0x7FFFFF00u);
        putU32(b, record(2) + 4, 0x7FFFFFF0u);
    });
    mutate("data cut short", true, [](std::vector<unsigned char>& b) { b.resize(b.size() - 2); });
    // The start of b.dat now lies above its end, and as a signed number it is negative.
    mutate("negative entry size", true,
           [](std::vector<unsigned char>& b) { putU32(b, record(1) + 4, 0x80000000u); });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePack("bad.pak", c.bytes);
        writeObb({{"bad.pak", asString(c.bytes)}});
        files_test::pointSlots(dir_, res(), "", "", obb());
        QelFileManager fromFile, fromImage;
        fromFile.Initialize();
        fromImage.Initialize();
        EXPECT_EQ(fromFile.SetFileData("bad.pak"), c.tableOk);
        EXPECT_EQ(fromImage.SetObbData("bad.pak"), c.tableOk);
        for (QelFileManager* m : {&fromFile, &fromImage}) {
            // Whatever opened, nothing past the end comes back and "b.dat" is damaged; a table that opened
            // still names its entries.
            EXPECT_EQ(m->LoadFile("b.dat").data, nullptr);
            EXPECT_EQ(m->isExistFile("a.dat"), c.tableOk);
            EXPECT_FALSE(m->isExistFile("zzz"));
        }
    }
}

}  // namespace
