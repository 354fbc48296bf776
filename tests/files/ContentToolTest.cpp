/*
 * Runs the content program as a separate process and judges it by its exit status, its output and
 * the files it leaves. The fixture writes a small input tree and keeps the same bytes in a map.
 * Archives made from that tree are read back by the library, by unzip or by the program's own dump
 * command, and compared with the map. Damaged archives are made by changing a few bytes of a good
 * one, so each has a single known fault. A refused command has to give a reason, and where it
 * would have written a file, that file must not exist.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/framework/QelFileManager.h"
#include "engine/host/VeskDeployment.h"
#include "qelc/QelcHeap.h"
#include "qelc/ZipFile.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/support/BuildProgram.h"

using files_test::quote;
using files_test::readFile;
using files_test::run;
using vesk::test::TempDir;

namespace {

using Result = files_test::ToolResult;

Result tool(const TempDir& dir, const std::string& args) {
    return files_test::runTool(dir, VESK_CONTENT_EXE, args);
}

class FilesContentTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The set covers a short text, a name outside ASCII in a subdirectory, data that is not
        // text, and an empty file. As bytes, b sorts before the accented name, so the order in the
        // map is also the order in a pack.
        files_["a.txt"] = "alpha";
        files_["img/\xC3\xA9t\xC3\xA9.png"] = files_test::noise(2000, 4);
        files_["img/b.bin"] = files_test::noise(100, 5);
        files_["zero.dat"] = "";
        for (const auto& f : files_) files_test::writeFile(dir_.file("in/" + f.first), f.second);
    }
    // The path is already quoted for the shell, so it can be put into a command line as it is.
    std::string in() const { return quote(dir_.path() + "/in"); }

    TempDir dir_;
    std::map<std::string, std::string> files_;
};

TEST_F(FilesContentTool, PackIsReadBackByTheLibrary) {
    const std::string pak = dir_.path() + "/res/veskFile.pak";
    // The returned path is dropped. The call is there for the directory res, which has to exist
    // before the program writes into it.
    dir_.file("res/x");
    ASSERT_EQ(tool(dir_, "pack " + in() + " " + quote(pak)).status, 0);
    // The library opens files by name in the directories set here, so this has to come before
    // SetFileData, which gets only a bare file name.
    files_test::pointSlots(dir_, dir_.path() + "/res", "", "");
    QelFileManager pack;
    pack.Initialize();
    ASSERT_TRUE(pack.SetFileData("veskFile.pak"));
    EXPECT_EQ(pack.getEntryCount(), static_cast<int>(files_.size()));
    for (const auto& f : files_) {
        EXPECT_TRUE(pack.isExistFile(f.first.c_str())) << f.first;
        bytearray b = pack.LoadFile(f.first.c_str());
        // The size is passed along, so zero bytes in the data are compared too, and the empty file
        // gives an empty string.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), static_cast<size_t>(b.size)), f.second);
        // The loaded buffer belongs to the caller and is released once it has been compared.
        b.free();
    }

    const Result dump = tool(dir_, "dump " + quote(pak));
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("\"format\":\"pack\""), std::string::npos);
    EXPECT_NE(dump.out.find("{\"name\":\"a.txt\",\"offset\":"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("\"name\":\"img/\xC3\xA9t\xC3\xA9.png\""), std::string::npos);
    EXPECT_NE(dump.out.find("\"size\":2000"), std::string::npos);
    EXPECT_EQ(dump.out.back(), '\n');
}

TEST_F(FilesContentTool, EncryptedZipOpensWithTheDeploymentPassword) {
    const std::string zip = dir_.path() + "/stage.zip";
    ASSERT_EQ(tool(dir_, "zip --encrypt " + in() + " " + quote(zip)).status, 0);
    const std::string password = vesk::deployment::archivePassword();
    const std::string out = dir_.path() + "/b.bin";
    // An independent program opens the archive first, so a mistake shared by the writer and the
    // library's reader cannot hide.
    EXPECT_EQ(run("unzip -p -P " + quote(password) + " " + quote(zip) + " img/b.bin > " + quote(out)), 0);
    EXPECT_EQ(readFile(out), files_["img/b.bin"]);
    // A wrong password has to fail. If it did not, the members would have been stored without
    // encryption and the check above would prove little.
    EXPECT_NE(run("unzip -tq -P wrongpassword " + quote(zip) + " > /dev/null 2>&1"), 0);

    qelc::ZipFile reader(zip.c_str(), password.c_str());
    for (const auto& f : files_) {
        int len = 0;
        // The empty file has to give a pointer as well, since null stands for a member that could
        // not be loaded. The data is released with qelc_free.
        void* data = reader.loadFile(f.first.c_str(), &len);
        ASSERT_NE(data, nullptr) << f.first;
        EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(len)), f.second);
        qelc_free(data);
    }
    const Result dump = tool(dir_, "dump " + quote(zip));
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("{\"name\":\"img/b.bin\",\"size\":100,\"encrypted\":true"), std::string::npos)
        << dump.out;
    // Dump output may be shown or stored, so the password must not appear in it.
    EXPECT_EQ(dump.out.find(password), std::string::npos);

    const std::string plain = dir_.path() + "/plain.zip";
    ASSERT_EQ(tool(dir_, "zip " + in() + " " + quote(plain)).status, 0);
    // No password is given here, so this succeeds only if the plain archive really is unencrypted.
    EXPECT_EQ(run("unzip -p " + quote(plain) + " a.txt > " + quote(out)), 0);
    EXPECT_EQ(readFile(out), "alpha");
}

TEST_F(FilesContentTool, DumpRefusesDamagedFilesWithOneLine) {
    const std::string pak = dir_.path() + "/p.pak";
    const std::string zip = dir_.path() + "/z.zip";
    ASSERT_EQ(tool(dir_, "pack " + in() + " " + quote(pak)).status, 0);
    ASSERT_EQ(tool(dir_, "zip --encrypt " + in() + " " + quote(zip)).status, 0);
    const std::string pakBytes = readFile(pak);
    std::string zipBytes = readFile(zip);

    const std::string cutPak = dir_.path() + "/cut.pak";
    // 40 bytes end in the middle of the entry records, which run from 15 to 80.
    files_test::writeFile(cutPak, pakBytes.substr(0, 40));
    const std::string shortPak = dir_.path() + "/short.pak";
    // Here the table is whole and only the end of the data is gone, so the fault shows when the
    // entries are compared with the file size.
    files_test::writeFile(shortPak, pakBytes.substr(0, pakBytes.size() - 10));
    const std::string badZip = dir_.path() + "/bad.zip";
    const size_t at = zipBytes.find("img/b.bin");  // first local header of that name
    ASSERT_NE(at, std::string::npos);
    // 9 skips the name and 20 more bytes reach into what follows it. XOR with a value other than
    // zero changes the byte whatever it was. The directory at the end stays intact, so the member
    // is still listed but fails when it is read.
    zipBytes[at + 9 + 20] = static_cast<char>(zipBytes[at + 9 + 20] ^ 0x55);
    files_test::writeFile(badZip, zipBytes);
    // Table of the four entries: records from file offset 15, names after them.
    const size_t firstName = 13 + 2 + 13 * 5;
    // If the layout of a pack changes, the test stops here and does not go on to damage some other
    // byte.
    ASSERT_EQ(pakBytes.substr(firstName, 5), "a.txt");
    std::string unsorted = pakBytes;
    unsorted[firstName] = 'z';  // "z.txt" now comes before "img/..."
    const std::string unsortedPak = dir_.path() + "/unsorted.pak";
    files_test::writeFile(unsortedPak, unsorted);
    std::string backwards = pakBytes;
    // The terminator is the fifth record, at 15 + 52 = 67, and its offset field covers 71 to 74.
    // An entry's size is the distance to the next offset, so with 0 there the last entry ends
    // before it starts.
    for (size_t i = 0; i < 4; ++i) backwards[13 + 2 + 13 * 4 + 4 + i] = 0;  // terminator's data offset
    const std::string backwardsPak = dir_.path() + "/backwards.pak";
    files_test::writeFile(backwardsPak, backwards);
    const std::string plainZip = dir_.path() + "/plain.zip";
    ASSERT_EQ(tool(dir_, "zip " + in() + " " + quote(plainZip)).status, 0);
    const std::string plainBytes = readFile(plainZip);
    // Cut inside the end record (the directory is still found) and before it.
    const std::string cutZip = dir_.path() + "/cut.zip";
    // The end record of a zip without a comment is 22 bytes long, so 12 of them remain, including
    // the signature it is found by.
    files_test::writeFile(cutZip, plainBytes.substr(0, plainBytes.size() - 10));
    const std::string headZip = dir_.path() + "/head.zip";
    files_test::writeFile(headZip, plainBytes.substr(0, plainBytes.size() / 2));
    // The game's file reader takes paths of 255 characters at most.
    std::string deep = dir_.path() + "/";
    // The 6 leaves room for "/x.pak", so the whole path comes to 255 whatever the length of the
    // temporary directory. Adding one letter to the file name then gives 256.
    deep += std::string(255 - deep.size() - 6, 'd');
    const std::string longPak = deep + "/x.pak";  // 255 characters: still read
    const std::string tooLongPak = deep + "/xy.pak";
    ASSERT_EQ(longPak.size(), 255u);
    // The directory helper takes a path relative to its root, so the root and its slash are cut
    // off. The second file goes into the same directory, which exists by then.
    files_test::writeFile(dir_.file(longPak.substr(dir_.path().size() + 1)), pakBytes);
    files_test::writeFile(tooLongPak, pakBytes);
    EXPECT_EQ(tool(dir_, "dump " + quote(longPak)).status, 0);
    const std::string junk = dir_.path() + "/junk.bin";
    files_test::writeFile(junk, "this is not any kind of file the game reads");

    // The sound zip with a forced pack format shows that the option overrides recognition by
    // content. The missing file and the unknown format fail before any content is judged.
    const struct {
        std::string args;
        const char* reason;  // part of the one-line message
    } cases[] = {
        {"dump " + quote(cutPak), "not a data pack"},
        {"dump " + quote(shortPak), "runs past the end"},
        {"dump " + quote(unsortedPak), "not sorted"},
        {"dump " + quote(backwardsPak), "negative size"},
        {"dump " + quote(badZip), "does not read back"},
        {"dump " + quote(cutZip), "end record lists 4 entries, 0 can be read"},
        {"dump " + quote(headZip), "not a zip archive"},
        {"dump " + quote(tooLongPak), "path of 256 characters: the game opens files by paths of 255"},
        {"dump " + quote(junk), "unknown kind of file"},
        {"dump " + quote(zip) + " --format pack", "not a data pack"},
        {"dump " + quote(dir_.path() + "/missing.pak"), "cannot read"},
        {"dump " + quote(pak) + " --format nosuch", "unknown format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = tool(dir_, c.args);
        EXPECT_NE(r.status, 0);
        // Nothing may reach stdout, so a script that reads it does not get half a listing.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
    }
}

TEST_F(FilesContentTool, PackRefusesNamesTheGameWouldRefuse) {
    // The name is legal on the file system, so the refusal has to come from the pack command. The
    // message must name the file, or a user with a large tree could not find it.
    files_test::writeFile(dir_.file("in/back\\slash.txt"), "x");
    const Result r = tool(dir_, "pack " + in() + " " + quote(dir_.path() + "/p.pak"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("back\\slash.txt"), std::string::npos) << r.err;
    EXPECT_FALSE(files_test::exists(dir_.path() + "/p.pak"));
}

// Bytes that are not UTF-8 must not read as the character of the same code:
// "caf\xE9" and "café" dump differently.
TEST_F(FilesContentTool, DumpShowsBytesThatAreNotUtf8AsEscapes) {
    files_test::writeFile(dir_.file("latin/caf\xE9"), "1");
    files_test::writeFile(dir_.file("latin/caf\xC3\xA9"), "2");
    const std::string pak = dir_.path() + "/latin.pak";
    // Both names go into the same pack, so they must also stay distinct as entries.
    ASSERT_EQ(tool(dir_, "pack " + quote(dir_.path() + "/latin") + " " + quote(pak)).status, 0);
    const Result dump = tool(dir_, "dump " + quote(pak));
    ASSERT_EQ(dump.status, 0) << dump.err;
    // The output holds two backslashes, which a JSON reader turns into one, so the name is read as
    // the text caf\xE9.
    EXPECT_NE(dump.out.find("\"name\":\"caf\\\\xE9\""), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("\"name\":\"caf\xC3\xA9\""), std::string::npos) << dump.out;
    // This escape would be read back as the accented letter and make the two names equal.
    EXPECT_EQ(dump.out.find("\\u00e9"), std::string::npos) << dump.out;
}

TEST_F(FilesContentTool, ZipOfADirectoryWithoutFilesIsRefusedWithTheReason) {
    // The directory is not empty, it holds another directory, so the refusal has to count files
    // and not entries.
    ASSERT_EQ(run("mkdir -p " + quote(dir_.path() + "/empty/sub")), 0);
    const std::string zip = dir_.path() + "/empty.zip";
    const Result r = tool(dir_, "zip " + quote(dir_.path() + "/empty") + " " + quote(zip));
    // Status 1 is for input that is refused. A wrong option gives 2, as the next test checks.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("holds no files"), std::string::npos) << r.err;
    EXPECT_FALSE(files_test::exists(zip));
}

TEST_F(FilesContentTool, EveryCommandHasHelpAndRefusesUnknownOptions) {
    const struct {
        const char* command;
        const char* detail;  // a line of its help that a user needs
    } commands[] = {
        {"dump", "\\xHH"},
        {"pack", "sorted by name"},
        {"zip", "deployment settings"},
        {"messages", "u16 big-endian length"},
        {"option-preset", "i16 record count, then per record: u8 length and the bytes of the model name"},
        {"preferences", "XML name"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        Result r = tool(dir_, std::string(c.command) + " --help");
        EXPECT_EQ(r.status, 0) << r.err;
        // rfind with position 0 looks only at the start, so this tests for a prefix and the usage
        // line has to come first.
        EXPECT_EQ(r.out.rfind(std::string("usage: vesk-content ") + c.command + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.detail), std::string::npos) << r.out;
        // The option comes after a valid file name, so a command that starts work before it has
        // read all its arguments would leave out.bin behind.
        r = tool(dir_, std::string(c.command) + " out.bin --verbose");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("unknown option \"--verbose\""), std::string::npos) << r.err;
    }
    // A command that took --help for an output name would have created this file.
    EXPECT_FALSE(files_test::exists(dir_.path() + "/--help"));
    EXPECT_FALSE(files_test::exists(dir_.path() + "/out.bin"));

    // The single quotes keep the key and its space together as one argument. A valid pair comes
    // first, so the keys have to be checked before the file is written.
    const Result bad = tool(dir_, "preferences prefs.xml A=1 'bad key=2'");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("\"bad key\" is not an XML name"), std::string::npos) << bad.err;
    EXPECT_FALSE(files_test::exists(dir_.path() + "/prefs.xml"));
}

}  // namespace
