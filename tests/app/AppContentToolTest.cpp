// vesk-content writes the master set and save files and dumps them through the
// library's readers.
#include <gtest/gtest.h>

#include <string>

#include "tests/files/FilesTestSupport.h"
#include "tools/content/formats/save_file.h"

using files_test::quote;
using files_test::readFile;
using vesk::test::TempDir;

namespace {

using Result = files_test::ToolResult;

// Runs the content tool with the given arguments and returns its exit status, standard output and
// error output. Paths inside args have to be quoted by the caller.
Result tool(const TempDir& dir, const std::string& args) {
    return files_test::runTool(dir, VESK_CONTENT_EXE, args);
}

TEST(AppContentTool, DumpsEveryMasterFileOfTheSampleSet) {
    TempDir dir;
    ASSERT_EQ(tool(dir, "master " + quote(dir.path())).status, 0);
    struct Row {
        const char* file;
        const char* format;
        const char* fragment;
    };
    // Each row pairs a file with the format name the dump must report and a piece of its decoded
    // content. No --format is passed, so the tool has to settle on the format itself.
    const Row rows[] = {
        {"stage_param.dat", "stage-param", "\"charts\":[\"s1_e\",\"s1_n\",\"s1_h\",\"ac_s1_e\""},
        {"player.dat", "player", "\"count\":3"},
        {"player_name_fr.dat", "player-names", "\"names\":[\"p0-fr\",\"p1-fr\",\"p2-fr\"]"},
        {"item.dat", "item", "\"name\":\"item-1\""},
        {"skin.dat", "skin", "\"folder\":\"skin1\""},
        {"level.dat", "level", "\"entries\":4"},
        {"achieve.dat", "achievements", "\"text1\":\"second\""},
    };
    for (const Row& r : rows) {
        const Result res = tool(dir, "dump " + quote(dir.path() + "/" + r.file));
        ASSERT_EQ(res.status, 0) << r.file << ": " << res.err;
        EXPECT_NE(res.out.find(std::string("\"format\":\"") + r.format + "\""), std::string::npos) << r.file;
        EXPECT_NE(res.out.find(r.fragment), std::string::npos) << r.file << ": " << res.out.substr(0, 400);
    }
    // A master file cut short is refused with the reason.
    const std::string item = readFile(dir.path() + "/item.dat");
    // The shortened copy keeps the name item.dat in a directory of its own, as this dump passes no
    // --format either.
    files_test::writeFile(dir.file("cut/item.dat"), item.substr(0, item.size() - 3));
    const Result cut = tool(dir, "dump " + quote(dir.path() + "/cut/item.dat"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("run past the end"), std::string::npos) << cut.err;
}

TEST(AppContentTool, WritesAndDumpsSavesOfEveryLayoutAndRefusesABrokenOne) {
    TempDir dir;
    // The same seed is used here and on the tool's command line, so the expected values are
    // computed and not written out by hand.
    const vesk::content::SaveFileFields seeded = vesk::content::seededSave(4);
    for (const char* layout : {"2004", "1004", "0004", "0003"}) {
        const std::string path = dir.path() + "/" + layout + ".bin";
        ASSERT_EQ(tool(dir, "save " + quote(path) + " --layout " + layout + " --seed 4").status, 0) << layout;
        const Result res = tool(dir, "dump " + quote(path) + " --format save");
        ASSERT_EQ(res.status, 0) << layout << ": " << res.err;
        EXPECT_NE(res.out.find(std::string("\"version\":\"") + layout + "\""), std::string::npos) << layout;
        // The trailing comma belongs to the search: without it a level of 1 would also match 12.
        EXPECT_NE(res.out.find("\"level\":" + std::to_string(seeded.level) + ","), std::string::npos)
            << layout;
        const auto& d = seeded.stages[0].difficulty[0];
        // The dump's first stage opens with its flags, followed by score and longest chain of the
        // first difficulty, so this one fragment checks order as well as values in every layout.
        const std::string stage0 = "\"stages\":[[" + std::to_string(seeded.stages[0].flags) + "," +
                                   std::to_string(d.score) + "," + std::to_string(d.maxChain) + ",";
        EXPECT_NE(res.out.find(stage0), std::string::npos) << layout;
    }
    // Without --layout and --seed the tool writes a save with no coins.
    ASSERT_EQ(tool(dir, "save " + quote(dir.path() + "/save.bin")).status, 0);
    EXPECT_NE(tool(dir, "dump " + quote(dir.path() + "/save.bin")).out.find("\"coins\":0"),
              std::string::npos);

    std::string broken = readFile(dir.path() + "/2004.bin");
    // Flips a single bit of the save written in the loop above; the length stays the same, so only
    // the checksum can give it away.
    broken[1000] ^= 0x10;
    files_test::writeFile(dir.path() + "/broken.dat", broken);
    const Result refused = tool(dir, "dump " + quote(dir.path() + "/broken.dat") + " --format save");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("checksum does not match"), std::string::npos) << refused.err;
    // A refused save must not leave a partial dump on standard output.
    EXPECT_TRUE(refused.out.empty());
}

}  // namespace
