/*
 * Checks the ZIP reader against archives made by Info-ZIP and by ZipWriter, and the writer against
 * Info-ZIP's unzip. The fixture lays out source files; infoZip or writeOwn packs an archive, and
 * load reads one entry back for comparison. Other tests change bytes of a finished archive to see
 * that damaged data, impossible sizes and names that leave the directory are refused. The zip and
 * unzip commands have to be installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/host/VeskDeployment.h"
#include "qelc/QelcHeap.h"
#include "qelc/ZipDeflate.h"
#include "qelc/ZipFile.h"
#include "qelc/kpUnzipCpp.h"
#include "tests/files/FilesTestSupport.h"
#include "tools/content/ZipWriter.h"

using files_test::quote;
using files_test::run;
using vesk::test::TempDir;

namespace {

// The -P options in the tables below repeat this text, so both must be changed together.
const char* const kPassword = "Zt9aT8lU7tZ9yH6p";

// Loads one entry through a ZipFile and returns it as a string; *ok tells
// whether a buffer came back.
std::string load(const std::string& zip, const char* password, const char* name, bool* ok) {
    qelc::ZipFile file(zip.c_str(), password);
    // Starts at a value other than 0, so that the check below shows a failed load sets the length
    // itself.
    int len = -1;
    void* data = file.loadFile(name, &len);
    *ok = data != nullptr;
    std::string out;
    if (data) {
        out.assign(static_cast<const char*>(data), static_cast<size_t>(len));
    } else {
        EXPECT_EQ(len, 0);
    }
    // The buffer belongs to the caller and goes back through qelc_free, not free or delete.
    qelc_free(data);
    return out;
}

// An archive made by Info-ZIP from the files of a fixture directory.
std::string infoZip(const TempDir& dir, const std::string& archive, const std::string& options) {
    // Changing into src first makes the entry names relative to it, such as Dir/File.txt. options
    // stays unquoted because it may hold several words.
    const std::string zip = dir.path() + "/" + archive;
    EXPECT_EQ(run("cd " + quote(dir.path() + "/src") + " && zip -q -r " + options + " " + quote(zip) + " ."),
              0);
    return zip;
}

// Adds the entries in the order given, which the entry walk test relies on. A null password writes
// them without encryption.
std::string writeOwn(const TempDir& dir, const std::string& archive, const char* password, bool deflate,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string zip = dir.path() + "/" + archive;
    vesk::content::ZipWriter writer;
    EXPECT_TRUE(writer.open(zip));
    for (const auto& e : entries)
        EXPECT_TRUE(writer.add(e.first, e.second.data(), e.second.size(), password, deflate));
    EXPECT_TRUE(writer.close());
    return zip;
}

class FilesZipArchive : public ::testing::Test {
  protected:
    void SetUp() override {
        // The three files cover different paths: text that deflates well, noise that hardly
        // shrinks, and an entry without data.
        text_ = std::string(3000, 'a') + "tail";
        binary_ = files_test::noise(5000, 7);
        files_test::writeFile(dir_.file("src/Dir/File.txt"), text_);
        files_test::writeFile(dir_.file("src/bin/noise.bin"), binary_);
        files_test::writeFile(dir_.file("src/empty.dat"), "");
    }

    TempDir dir_;
    std::string text_;
    std::string binary_;
};

TEST_F(FilesZipArchive, ReadsInfoZipArchivesStoredDeflatedPlainAndEncrypted) {
    // The option -0 makes zip store the data instead of deflating it, so both methods are read
    // with and without encryption.
    const struct {
        const char* archive;
        const char* options;
        const char* password;  // given to the reader
    } cases[] = {
        {"plain.zip", "", nullptr},
        {"stored.zip", "-0", nullptr},
        {"plain_pw.zip", "", kPassword},  // a password does not hurt a plain entry
        {"enc.zip", "-P Zt9aT8lU7tZ9yH6p", kPassword},
        {"enc_stored.zip", "-0 -P Zt9aT8lU7tZ9yH6p", kPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string zip = infoZip(dir_, c.archive, c.options);
        bool ok = false;
        EXPECT_EQ(load(zip, c.password, "Dir/File.txt", &ok), text_);
        EXPECT_TRUE(ok);
        EXPECT_EQ(load(zip, c.password, "bin/noise.bin", &ok), binary_);
        EXPECT_TRUE(ok);
        EXPECT_EQ(load(zip, c.password, "empty.dat", &ok), "");
        EXPECT_TRUE(ok);
    }
}

TEST_F(FilesZipArchive, EncryptedEntryNeedsTheRightPassword) {
    const std::string zip = infoZip(dir_, "enc.zip", "-P Zt9aT8lU7tZ9yH6p");
    for (const char* password : {"wrong-password!!", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(password ? password : "(null)");
        // Starts as true, so a false below has to come from load.
        bool ok = true;
        load(zip, password, "bin/noise.bin", &ok);
        EXPECT_FALSE(ok);
        load(zip, password, "Dir/File.txt", &ok);
        EXPECT_FALSE(ok);
    }
}

TEST_F(FilesZipArchive, LookupIsExactAndCaseSensitive) {
    const std::string zip = infoZip(dir_, "plain.zip", "");
    qelc::ZipFile file(zip.c_str(), nullptr);
    EXPECT_TRUE(file.isExistFile("Dir/File.txt"));
    // The near misses differ in case, lack the directory, are one character short or long, or
    // begin with a slash; none may match.
    for (const char* name :
         {"dir/file.txt", "DIR/FILE.TXT", "File.txt", "Dir/File.tx", "Dir/File.txt2", "", "/Dir/File.txt"})
        EXPECT_FALSE(file.isExistFile(name)) << name;
}

TEST_F(FilesZipArchive, AccessorWithoutPathFailsEveryLookup) {
    // With the slots empty the ObbFile below has no archive path, the same state that a null path
    // gives the ZipFile at the end.
    files_test::pointSlots(dir_, "", "", "", "");
    qelc::ObbFile obb;
    int len = 5;
    EXPECT_EQ(obb.loadFile("Dir/File.txt", &len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_FALSE(obb.isExistFile("Dir/File.txt"));
    qelc::ZipFile none(nullptr, nullptr);
    EXPECT_FALSE(none.isExistFile("Dir/File.txt"));
}

TEST_F(FilesZipArchive, ObbFileUsesHostPathAndDeploymentPassword) {
    const std::string password = vesk::deployment::archivePassword();
    const std::string zip = writeOwn(dir_, "main.obb", password.c_str(), true, {{"veskFile.pak", binary_}});
    // ObbFile is given neither a path nor a password: it finds the archive through this slot, and
    // the entry above is encrypted with the deployment's password to match. The slot is therefore
    // set before the object is made.
    files_test::pointSlots(dir_, "", "", "", zip);
    qelc::ObbFile obb;
    int len = 0;
    void* data = obb.loadFile("veskFile.pak", &len);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(len)), binary_);
    qelc_free(data);
}

TEST_F(FilesZipArchive, DamagedOrTruncatedArchiveGivesNothing) {
    const struct {
        const char* archive;
        const char* options;
        const char* password;
    } cases[] = {
        {"plain.zip", "", nullptr},
        {"stored.zip", "-0", nullptr},
        {"enc.zip", "-P Zt9aT8lU7tZ9yH6p", kPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string zip = dir_.path() + "/x_" + c.archive;
        {
            // A directory of its own gives an archive with a single entry, so the local header at
            // byte 0 is the one of noise.bin.
            TempDir one;
            files_test::writeFile(one.file("src/noise.bin"), binary_);
            EXPECT_EQ(run("cd " + quote(one.path() + "/src") + " && zip -q " + c.options + " " + quote(zip) +
                          " noise.bin"),
                      0);
        }
        std::string bytes = files_test::readFile(zip);
        ASSERT_GT(bytes.size(), 2000u);
        // The data of the only entry follows its local header.
        const size_t nameLen =
            static_cast<unsigned char>(bytes[26]) | (static_cast<unsigned char>(bytes[27]) << 8);
        const size_t extraLen =
            static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8);
        // The local header has 30 fixed bytes, then the name and the extra field, whose lengths
        // stand low byte first at 26 and 28. The 9 characters of noise.bin put the data at 39 or
        // later, depending on the extra field.
        const size_t data = 30 + nameLen + extraLen;
        std::string damaged = bytes;
        // The headers stay as they were, so the entry is still found and the damage lies in its
        // data alone. The noise hardly shrinks, so byte 1000 is well inside it.
        damaged[data + 1000] = static_cast<char>(damaged[data + 1000] ^ 0x5A);
        files_test::writeFile(zip, damaged);
        bool ok = true;
        load(zip, c.password, "noise.bin", &ok);
        EXPECT_FALSE(ok);

        // Cut from the undamaged copy. The central directory stands at the end of an archive, so
        // the first half has lost it.
        files_test::writeFile(zip, bytes.substr(0, bytes.size() / 2));
        load(zip, c.password, "noise.bin", &ok);
        EXPECT_FALSE(ok);
    }
}

TEST_F(FilesZipArchive, OverlongEntryNameIsSkippedSafely) {
    // 150 + 1 + 150 = 301 characters. Neither this name nor its first 259 characters may find the
    // entry, while the entry after it must still load.
    const std::string longName = std::string(150, 'd') + "/" + std::string(150, 'f');
    const std::string cut = longName.substr(0, 259);
    const std::string zip =
        writeOwn(dir_, "long.zip", nullptr, true, {{longName, "long"}, {"after.txt", "after"}});
    bool ok = false;
    load(zip, nullptr, longName.c_str(), &ok);
    EXPECT_FALSE(ok);
    load(zip, nullptr, cut.c_str(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(load(zip, nullptr, "after.txt", &ok), "after");
    EXPECT_TRUE(ok);
}

// Sizes in the central directory decide the allocation before anything is
// read: ones the archive cannot hold make the entry unusable up front.
TEST_F(FilesZipArchive, SizesTheArchiveCannotHoldAreRefusedBeforeReading) {
    // A value or method of 0 leaves that field alone, so "true sizes" changes the method only and
    // "unchanged" is the control case. Deflate expands at most about 1032 to 1, so some 5000
    // compressed bytes can give around 5 MB, far below the 0x3FFFFFFF declared. A stored entry has
    // to have two equal sizes.
    const struct {
        const char* what;
        bool deflate;
        size_t field;  // offset in the central header: 20 compressed, 24 uncompressed size
        uint32_t value;
        uint16_t method;  // written at offset 10 when not 0
    } cases[] = {
        {"stored, uncompressed grown", false, 24, 0x3FFFFFFFu, 0},
        {"deflated, uncompressed beyond any deflate ratio", true, 24, 0x3FFFFFFFu, 0},
        {"compressed past the archive's end", true, 20, 0x7FFFFFFFu, 0},
        // No ratio bounds a method that cannot be read at all.
        {"unreadable method, 1 GiB declared", false, 24, 0x40000000u, 0xFFFF},
        {"unreadable method, true sizes", false, 24, 0, 0xFFFF},
        {"unchanged", true, 24, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = files_test::readFile(writeOwn(
            dir_, "sizes.zip", nullptr, c.deflate, {{"bin/noise.bin", binary_}, {"after.txt", "after"}}));
        // The end record names where the central directory starts.
        const size_t end = bytes.rfind("PK\x05\x06");
        ASSERT_NE(end, std::string::npos);
        size_t central = 0;
        // The offset is stored low byte first, so the loop starts at the highest byte: 10 27 00 00
        // becomes 0x2710.
        for (int i = 3; i >= 0; --i)
            central = (central << 8) | static_cast<unsigned char>(bytes[end + 16 + i]);
        ASSERT_EQ(bytes.compare(central, 4, "PK\x01\x02"), 0);
        // Written low byte first: 0x3FFFFFFF becomes FF FF FF 3F. The change is made in the
        // central directory alone; the local header keeps the true values.
        if (c.value != 0)
            for (int i = 0; i < 4; ++i) bytes[central + c.field + i] = static_cast<char>(c.value >> (8 * i));
        if (c.method != 0)
            for (int i = 0; i < 2; ++i) bytes[central + 10 + i] = static_cast<char>(c.method >> (8 * i));
        const bool unusable = c.value != 0 || c.method != 0;
        const std::string zip = dir_.path() + "/patched.zip";
        files_test::writeFile(zip, bytes);

        qelc::ZipDeflate raw;
        ASSERT_TRUE(raw.openFile(zip.c_str()));
        ASSERT_TRUE(raw.searchFile("bin/noise.bin"));
        bool ok = false;
        if (unusable) {
            // The entry is still found by name; the size of -1 is what marks it as unusable.
            EXPECT_EQ(raw.getCurrentSize(), -1);
            load(zip, nullptr, "bin/noise.bin", &ok);
            EXPECT_FALSE(ok);
        } else {
            EXPECT_EQ(raw.getCurrentSize(), static_cast<int>(binary_.size()));
            EXPECT_EQ(load(zip, nullptr, "bin/noise.bin", &ok), binary_);
        }
        // One bad entry must not spoil the others in the same archive.
        EXPECT_EQ(load(zip, nullptr, "after.txt", &ok), "after");
        EXPECT_TRUE(ok);
    }
}

TEST_F(FilesZipArchive, OwnWriterOutputOpensWithInfoZipAndOurReader) {
    for (const bool deflate : {true, false}) {
        for (const char* password : {static_cast<const char*>(nullptr), kPassword}) {
            SCOPED_TRACE(std::string(deflate ? "deflated" : "stored") + (password ? " encrypted" : " plain"));
            const std::string zip =
                writeOwn(dir_, "own.zip", password, deflate,
                         {{"BGM/x.ogg", binary_}, {"Dir/File.txt", text_}, {"empty.dat", ""}});
            const std::string out = dir_.path() + "/unzipped.bin";
            const std::string pw = password ? std::string("-P ") + password + " " : std::string();
            // unzip -p writes just the entry's bytes to standard output, so the file can be
            // compared directly. The -t run below checks the stored checksums of all entries.
            EXPECT_EQ(run("unzip -p " + pw + quote(zip) + " BGM/x.ogg > " + quote(out)), 0);
            EXPECT_EQ(files_test::readFile(out), binary_);
            EXPECT_EQ(run("unzip -tq " + pw + quote(zip) + " > /dev/null"), 0);
            if (password) {
                EXPECT_NE(run("unzip -tq -P wrongpassword " + quote(zip) + " > /dev/null 2>&1"), 0);
            }

            bool ok = false;
            EXPECT_EQ(load(zip, password, "BGM/x.ogg", &ok), binary_);
            EXPECT_EQ(load(zip, password, "Dir/File.txt", &ok), text_);
            EXPECT_EQ(load(zip, password, "empty.dat", &ok), "");
            // The flag belongs to the last load. The empty entry is the one that needs it, since a
            // failed load returns an empty string too; the other two are proved by their content.
            EXPECT_TRUE(ok);
            // The next pass uses the same file name and should start without the old archive.
            std::remove(zip.c_str());
        }
    }
}

TEST_F(FilesZipArchive, EntryWalkVisitsEveryEntry) {
    const std::string zip =
        writeOwn(dir_, "walk.zip", nullptr, true, {{"a", "1"}, {"b/c", "22"}, {"d", "333"}});
    qelc::ZipDeflate walk;
    ASSERT_TRUE(walk.openFile(zip.c_str()));
    std::string seen;
    // openFile already stands on the first entry, so its name is read before nextFile is called; a
    // null name would mean there is no entry to visit.
    for (bool ok = walk.getCurrentName() != nullptr; ok; ok = walk.nextFile())
        seen += std::string(walk.getCurrentName()) + ":" + std::to_string(walk.getCurrentSize()) + " ";
    // The sizes are those of the unpacked data, in the order in which the entries were added.
    EXPECT_EQ(seen, "a:1 b/c:2 d:3 ");
    EXPECT_FALSE(walk.openFile((dir_.path() + "/missing.zip").c_str()));
    // A failed openFile also gives up the archive that was open before.
    EXPECT_FALSE(walk.isOpen());
}

TEST_F(FilesZipArchive, UnzipToolRefusesEntryNamesThatLeaveTheDirectory) {
    TempDir res;
    // Unzip takes no target directory; it extracts into the resource slot, which is why first.txt
    // turns up there.
    files_test::pointSlots(res, res.path(), "", "");
    // A harmless archive goes first, so the refusal further down cannot come from extraction
    // failing in general.
    const std::string good = writeOwn(dir_, "good.zip", kPassword, true, {{"first.txt", "first"}});
    EXPECT_TRUE(kpUnzipCpp::Unzip(good.c_str(), kPassword));
    EXPECT_EQ(files_test::readFile(res.path() + "/first.txt"), "first");

    // Stored without a password, so the name and data stand in the file as plain bytes. The
    // replacement has the same length, which keeps the offsets and name lengths right, and the
    // entry's checksum covers its data, not its name.
    std::string bytes =
        files_test::readFile(writeOwn(dir_, "evil.zip", nullptr, false, {{"xx/evil.txt", "evil"}}));
    // Our writer refuses such names, so the name is rewritten in both headers:
    // "xx/evil.txt" becomes "../evil.txt".
    for (size_t at = bytes.find("xx/evil.txt"); at != std::string::npos;
         at = bytes.find("xx/evil.txt", at + 1))
        bytes.replace(at, 2, "..");
    const std::string evil = dir_.path() + "/evil2.zip";
    files_test::writeFile(evil, bytes);
    EXPECT_FALSE(kpUnzipCpp::Unzip(evil.c_str(), nullptr));
    // This is where the entry would land if its name were followed: beside the resource directory,
    // not in it.
    EXPECT_FALSE(files_test::exists(res.path() + "/../evil.txt"));
}

}  // namespace
