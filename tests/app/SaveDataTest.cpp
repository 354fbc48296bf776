/*
 * Exercises the save data both as a memory image and as a file on disk. Most tests fill a set of
 * fields, let a separate writer turn them into an image, load that image into the save object, and
 * then check its members or build an image back for a byte comparison. Tests that need repairs or
 * new-player unlocks load master data first, because cleaning the route and granting initial
 * states depend on it. The file tests run inside a temporary save directory and need InitGameData
 * before SaveGameData, since nothing is written until then.
 */
#include "app/VeskSaveData.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/VeskAppMain.h"
#include "engine/host/VeskFile.h"
#include "tests/app/AppTestSupport.h"
#include "tests/files/FilesTestSupport.h"
#include "tools/content/formats/save_file.h"

using namespace vesk::content;
using vesk::test::TempDir;

namespace {

using Image = std::vector<unsigned char>;

// Reads four bytes as a little-endian word, whatever the host's byte order. Each byte is widened
// to uint32_t before its shift, so a top byte of 0x80 or more never reaches a sign bit. The caller
// must keep at + 3 inside the image.
uint32_t le32(const Image& b, int at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
           (uint32_t{b[at + 3]} << 24);
}

// Recomputes the checksum after a test has edited an image by hand. The sum covers byte 8 to the
// end and is stored little-endian in bytes 4 to 7, so it does not include itself. Call it after
// the last edit, or the load refuses the image for its checksum instead of reaching the rule under
// test.
void fixSum(Image& b) {
    const uint32_t sum = CalcSum(reinterpret_cast<const char*>(b.data() + 8), static_cast<int>(b.size()) - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(sum >> (8 * i));
}

// Builds the image in memory without touching storage, so tests can compare the whole saved state
// before and after a call.
Image build(const VeskSaveData& s) {
    Image b(kSaveDataSize);
    s.BuildSaveImage(b.data());
    return b;
}

// Passes the image's real length, so images one byte too short or too long reach the length check.
// This overload works on memory; the one without arguments reads the file and moves a refused one
// aside.
bool load(VeskSaveData& s, const Image& b) {
    return s.LoadGameData(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

// A fields with a distinctive value in every field of the image.
SaveFileFields everyField() {
    SaveFileFields s = seededSave(11);
    s.reserved[0] = 0x11111111;
    s.reserved[1] = -2;
    s.beginnerVersion = 5;
    // The three blocks get separate ranges, 1 to 16, 0x40 to 0x4F and 0x80 to 0x8F, so blocks
    // swapped or shifted against each other change the image.
    for (int i = 0; i < 16; ++i) {
        s.reservedBlock1[i] = static_cast<uint8_t>(i + 1);
        s.reservedBlock2[i] = static_cast<uint8_t>(0x40 + i);
        s.tabBar[i] = static_cast<uint8_t>(0x80 + i);
    }
    // resize only fills the entries it adds; those from seededSave keep their values. The added
    // version 3 and item count 42 lie inside the ranges that loading clamps to (1 to 3 and 0 to
    // 99), so they survive a round trip unchanged.
    s.players.resize(256, {0x22, 3, 7});
    s.items.resize(64, {3, 42, 9});
    s.skins.resize(32, {1, 5});
    s.achievements.resize(128, {1, 2, 3});
    s.reservedInt = 0x7A7A;
    s.contentUrl = "http://example.invalid/buy?x=1";
    s.contentKind = 2;
    s.contentId = 3;
    s.contentCount = 4;
    s.receiptUrl = "http://example.invalid/receipt";
    s.receiptBody = "body=1&sig=2";
    for (int i = 0; i < 64; ++i) s.reservedBlocks3to6[i] = static_cast<uint8_t>(i);
    return s;
}

// Gives each test its own directory, master data and save object. The save object holds pointers
// to m_directory and, after loadMaster, to m_master, so it is declared last and destroyed first.
class SaveData : public ::testing::Test {
  protected:
    void SetUp() override {
        files_test::pointSlots(m_dir, m_dir.path(), app_test::makeDir(m_dir.path() + "/save"), m_dir.path());
        // Only the source is attached here and no table is read yet, so a test can still replace
        // entries of m_source.m_files before it calls loadMaster.
        m_master.SetDataSource(&m_source);
        m_save->SetStorage(&m_directory);
    }
    std::string savePath(const char* name = "save.bin") const { return m_dir.path() + "/save/" + name; }
    // Reads the four tables and only then hands them to the save object. A failed ASSERT returns
    // from this helper alone: the test is marked as failed but its body goes on, without master
    // data in m_save.
    void loadMaster() {
        ASSERT_TRUE(m_master.LoadStageData("stage_param.dat"));
        ASSERT_TRUE(m_master.LoadPlayerData("player.dat"));
        ASSERT_TRUE(m_master.LoadItemData("item.dat"));
        ASSERT_TRUE(m_master.LoadSkinData("skin.dat"));
        m_save->SetMasterData(&m_master);
    }

    TempDir m_dir;
    app_test::MemorySource m_source = app_test::sampleSource();
    VeskMasterData m_master;
    VeskSaveDirectory m_directory;
    std::unique_ptr<VeskSaveData> m_save = std::make_unique<VeskSaveData>();
};

TEST_F(SaveData, ImageOfEveryFieldMatchesTheIndependentWriter) {
    const Image written = writeSaveFile(everyField());
    ASSERT_TRUE(load(*m_save, written));
    // No master data is set here, so the load has nothing to clean the route or repair records
    // against, and the image must come back byte for byte.
    EXPECT_EQ(build(*m_save), written);

    // A few offsets pinned by hand, apart from both writers.
    VeskSaveData& s = *m_save;
    // The bytes of this value all differ, so a wrong byte order or an offset that is off by one
    // shows in the check at 82560.
    s.m_sortKind = 0x01020304;
    s.m_lastEventId = -7;
    s.m_contentKind = 1;
    s.m_routeCount = 3;
    s.m_routeView = 2.0f;
    s.m_playerSave[1].m_version = 2;
    s.m_stageAchievement[607][11] = 0xAB;
    s.m_firstVisit = 0x5A;
    s.m_reservedBlocks3to6[63] = 0xC3;
    const Image b = build(s);
    EXPECT_EQ(std::memcmp(b.data(), "SV00", 4), 0);
    EXPECT_EQ(std::memcmp(b.data() + 8, "2004", 4), 0);
    EXPECT_EQ(le32(b, 4), CalcSum(reinterpret_cast<const char*>(b.data() + 8), kSaveDataSize - 8));
    EXPECT_EQ(le32(b, 82560), 0x01020304u);
    EXPECT_EQ(le32(b, 89860), static_cast<uint32_t>(-7));
    EXPECT_EQ(le32(b, 90892), 1u);
    EXPECT_EQ(le32(b, 82552), 3u);
    // 2.0f has the IEEE 754 bit pattern 0x40000000, so this checks that the float is stored as its
    // raw bits and not converted to an integer.
    EXPECT_EQ(le32(b, 80112), 0x40000000u);
    // Player records are 12 bytes long and the version sits 4 bytes into each, so record 1 has it
    // at 75584 + 12 + 4 = 75600.
    EXPECT_EQ(le32(b, 75584 + 12 + 4), 2u);
    // This is the last byte of the achievement table: 82564 + 607 * 12 + 11 = 89859, directly
    // before the event id at 89860. A table with one stage more or less would move everything
    // behind it.
    EXPECT_EQ(b[82564 + 607 * 12 + 11], 0xAB);
    EXPECT_EQ(b[96025], 0x5A);
    EXPECT_EQ(b[96028 + 63], 0xC3);
    // The reserved blocks end at 96028 + 63 = 96091, so this is the first byte after them and must
    // stay zero.
    EXPECT_EQ(b[96092], 0);
}

TEST_F(SaveData, FreshPlayerWithoutMasterDataMatchesTheWritersFreshSave) {
    m_save->InitGameData();
    // The writer's default fields and InitGameData describe a new player separately; a default
    // changed on one side only fails here.
    EXPECT_EQ(build(*m_save), writeSaveFile(SaveFileFields()));
}

TEST_F(SaveData, SavedFileReadBackAndSavedAgainIsByteIdentical) {
    loadMaster();
    m_save->InitGameData();
    ASSERT_TRUE(load(*m_save, writeSaveFile(everyField())));
    ASSERT_TRUE(m_save->SaveGameData());
    // The first file is kept in memory because the second save goes to the same path. The
    // comparison is between two saves, not with the writer's image, since loading against master
    // data may repair records; a second pass must find nothing more to change.
    const std::string first = files_test::readFile(savePath());
    ASSERT_EQ(first.size(), static_cast<size_t>(kSaveDataSize));

    auto again = std::make_unique<VeskSaveData>();
    again->SetStorage(&m_directory);
    again->SetMasterData(&m_master);
    again->InitGameData();
    ASSERT_TRUE(again->LoadGameData());
    ASSERT_TRUE(again->SaveGameData());
    EXPECT_EQ(files_test::readFile(savePath()), first);
}

TEST_F(SaveData, RefusedImagesChangeNothing) {
    const Image good = writeSaveFile(seededSave(3));
    struct Case {
        const char* name;
        Image image;
    };
    std::vector<Case> cases;
    Image shorter(good.begin(), good.end() - 1);
    Image longer = good;
    longer.push_back(0);
    cases.push_back({"98,303 bytes", shorter});
    cases.push_back({"98,305 bytes", longer});
    Image magic = good;
    magic[3] = '1';
    cases.push_back({"bad magic", magic});
    // The offsets run from the first summed byte to the last byte of the image. Flipping one bit
    // changes one word by a power of two, which can never cancel out in a 32-bit sum, so each of
    // these must be noticed.
    for (int at : {8, 12, 500, 89865, kSaveDataSize - 1}) {
        Image changed = good;
        changed[at] ^= 0x01;
        cases.push_back({"byte changed without the checksum", changed});
    }
    for (int at = 4; at < 8; ++at) {
        Image sum = good;
        sum[at] ^= 0x80;
        cases.push_back({"checksum byte changed", sum});
    }
    // "0002" lies just below "0003", the lowest word another test loads, and '/' is the character
    // just before '0'. The writer is given the version as a field, so the sum need not be repaired
    // by hand.
    for (const char* version : {"/003", "0002", "\0\0\0\0"}) {
        SaveFileFields fields = seededSave(3);
        // The explicit length of 4 is needed for the word made of zero bytes, which would
        // otherwise become an empty string.
        fields.version = std::string(version, 4);
        cases.push_back({"old version", writeSaveFile(fields)});
    }
    m_save->InitGameData();
    // A level that differs from a new player's 1 makes a reset visible as well as a partial load.
    // The same object goes through all cases, so a refusal must leave it fully untouched.
    m_save->m_level = 77;
    const Image before = build(*m_save);
    for (const Case& c : cases) {
        EXPECT_FALSE(load(*m_save, c.image)) << c.name;
        EXPECT_EQ(build(*m_save), before) << c.name;
    }
    EXPECT_FALSE(m_save->LoadGameData(nullptr, kSaveDataSize));
}

TEST_F(SaveData, VersionWordsAbove0004ReadTheTailAndOlderOnesKeepIt) {
    struct Row {
        const char* version;
        bool tail;
    };
    // The "2003" row shows that the word is not compared as a whole: it sorts above "0004" and
    // still does not read the tail.
    for (const Row& r : {Row{"0004", true}, Row{"2004", true}, Row{"0003", false}, Row{"2003", false}}) {
        SaveFileFields fields = seededSave(5);
        fields.version = r.version;
        fields.sortKind = 33;
        fields.contentCount = 6;
        fields.firstVisit = 1;
        fields.level = 12;
        auto s = std::make_unique<VeskSaveData>();
        // The preset 21 separates a kept value from one read from the image (33) and from one
        // reset to a default.
        s->m_sortKind = 21;
        ASSERT_TRUE(load(*s, writeSaveFile(fields))) << r.version;
        EXPECT_EQ(s->m_level, 12) << r.version;
        EXPECT_EQ(s->m_sortKind, r.tail ? 33 : 21) << r.version;
        EXPECT_EQ(s->m_contentCount, r.tail ? 6 : 0) << r.version;
        EXPECT_EQ(s->m_firstVisit, r.tail ? 1 : 0) << r.version;
    }
}

TEST_F(SaveData, Layout1004KeepsItsStagesAndGivesTheRestFreshRecords) {
    SaveFileFields fields = seededSave(9);
    fields.version = "1004";
    // Stage 511 is the last one the 1004 layout stores, so it catches a stage table that is read
    // too short or with the wrong record size.
    fields.stages[511].difficulty[2].score = 424242;
    fields.sortKind = 27;
    fields.contentCount = 5;
    fields.firstVisit = 1;
    fields.players.assign(256, {0x22, 2, 0});
    fields.stageAchievement[511][3] = 1;
    ASSERT_TRUE(load(*m_save, writeSaveFile(fields)));
    EXPECT_EQ(m_save->m_stageSave[511].m_difficulty[2].m_score, 424242);
    EXPECT_EQ(m_save->m_stageAchievement[511][3], 1);
    EXPECT_EQ(m_save->m_sortKind, 27);
    EXPECT_EQ(m_save->m_contentCount, 5);
    EXPECT_EQ(m_save->m_firstVisit, 1);
    // The player table lies behind the stage table, so its last record is right only if the load
    // uses the shorter layout's own offsets.
    EXPECT_EQ(m_save->m_playerSave[255].m_version, 2);
    EXPECT_EQ(m_save->m_routeCount, 12);
    // Fresh stages have EASY and NORMAL unlocked (flags 3) and HARD locked with no rating. ASSERT
    // stops at the first wrong stage instead of reporting every one of them.
    for (int i = 512; i < kStageMax; ++i) {
        const StageSaveParam& st = m_save->m_stageSave[i];
        ASSERT_EQ(st.m_flags, 0u) << i;
        ASSERT_EQ(st.m_difficulty[kDifficultyEasy].m_flags, 3u) << i;
        ASSERT_EQ(st.m_difficulty[kDifficultyNormal].m_flags, 3u) << i;
        ASSERT_EQ(st.m_difficulty[kDifficultyHard].m_flags, 0u) << i;
        ASSERT_EQ(st.m_difficulty[kDifficultyHard].m_rating, kRatingNone) << i;
        ASSERT_EQ(m_save->m_stageAchievement[i][0], 0) << i;
    }
}

TEST_F(SaveData, Layout1004ReadsEveryFieldFromItsOwnOffsets) {
    SaveFileFields old = everyField();
    old.version = "1004";
    ASSERT_TRUE(load(*m_save, writeSaveFile(old)));
    // The same progress in the current layout, stages 512-607 fresh.
    SaveFileFields now = everyField();
    now.stages.resize(512);
    now.stageAchievement.resize(512);
    // Building always writes the current layout, so the whole image is compared, including the
    // version word and the positions of all fields behind the longer stage table.
    EXPECT_EQ(build(*m_save), writeSaveFile(now));
}

TEST_F(SaveData, LoadAddsOnlyTheBitsOfCodes0To3AndRaisesAvatarsToTheirFirstVersion) {
    // Codes 4 and 5 turn into the single bits 8 and 16, code 1 into 3 and code 2 into 1. A new
    // player gets them even for stage 2, which is not available; a load skips both that stage and
    // the codes above 3.
    std::vector<MasterStage> stages(4);
    stages[1].initialState = 4;
    stages[2].initialState = 1;
    stages[2].availability = 0;
    stages[3].initialState = 2;
    m_source.m_files["stage_param.dat"] = writeStageFile(stages);
    std::vector<MasterPlayer> players(3);
    players[1].initialVersionMinusOne = 1;
    players[2].initialVersionMinusOne = 1;
    players[2].initialState = 5;
    m_source.m_files["player.dat"] = writePlayerFile(players);
    loadMaster();
    // A new player gets the bits of every code and the first versions.
    m_save->InitGameData();
    EXPECT_EQ(m_save->m_stageSave[1].m_flags, 8u);
    EXPECT_EQ(m_save->m_stageSave[2].m_flags, 3u);
    EXPECT_EQ(m_save->m_playerSave[1].m_version, 2);
    EXPECT_EQ(m_save->m_playerSave[2].m_flags, 16u);

    SaveFileFields fields;
    fields.route = {{0, 0, 0}};
    // The stored versions are 1, 1 and 3, while avatars 1 and 2 start at version 2. Avatar 1 is
    // raised to 2 and avatar 2 keeps its 3, so loading never lowers a version.
    fields.players = {{0, 1, 0}, {0, 1, 0}, {0, 3, 0}};
    ASSERT_TRUE(load(*m_save, writeSaveFile(fields)));
    EXPECT_EQ(m_save->m_stageSave[1].m_flags, 0u);  // code 4
    EXPECT_EQ(m_save->m_stageSave[2].m_flags, 0u);  // not available
    EXPECT_EQ(m_save->m_stageSave[3].m_flags, 1u);  // code 2
    // Stage 3 gained bit 0 from code 2 but did not join the route; only a stage newly unlocked by
    // code 1 is added, as the repair test below shows.
    EXPECT_EQ(m_save->m_routeCount, 1);
    EXPECT_EQ(m_save->m_playerSave[1].m_version, 2);
    EXPECT_EQ(m_save->m_playerSave[2].m_version, 3);
    EXPECT_EQ(m_save->m_playerSave[2].m_flags, 0u);  // code 5
}

TEST_F(SaveData, ValuesUsedAsIndexesAreClampedOnLoad) {
    SaveFileFields fields;
    fields.routeCount = 9999;
    // Versions are limited to 1 to 3, so 0, 7 and -3 become 1, 3 and 1. Item counts are limited to
    // 0 to 99, so 500 and -1 become 99 and 0.
    fields.players = {{2, 0, 0}, {2, 7, 0}, {2, -3, 0}};
    fields.items = {{3, 500, 0}, {3, -1, 0}};
    fields.beginnerVersion = 9;
    fields.contentKind = 7;
    fields.contentCount = 1000;
    fields.contentUrl = std::string(1023, 'u');
    Image image = writeSaveFile(fields);
    // A URL without its terminator.
    image[89865 + 1023] = 'u';
    fixSum(image);
    ASSERT_TRUE(load(*m_save, image));
    EXPECT_EQ(m_save->m_routeCount, kStageMax);
    EXPECT_EQ(m_save->m_playerSave[0].m_version, 1);
    EXPECT_EQ(m_save->m_playerSave[1].m_version, 3);
    EXPECT_EQ(m_save->m_playerSave[2].m_version, 1);
    EXPECT_EQ(m_save->m_itemSave[0].m_count, 99);
    EXPECT_EQ(m_save->m_itemSave[1].m_count, 0);
    EXPECT_EQ(m_save->m_beginnerVersion, 6);
    // An unknown kind is not moved to the nearest valid one, which would turn it into a different
    // purchase; it becomes -1, the value for no pending content.
    EXPECT_EQ(m_save->m_contentKind, -1);
    EXPECT_EQ(m_save->m_contentCount, 99);
    // The image holds 1,024 characters without a terminator. A length of 1,023 shows that the load
    // ends the string itself by giving up the last one.
    EXPECT_EQ(std::strlen(m_save->m_contentUrl), 1023u);

    // Starting again from default fields tests the lower bounds, which cannot share an image with
    // the upper ones for the same members.
    fields = SaveFileFields();
    fields.beginnerVersion = 0;
    fields.routeCount = -4;
    ASSERT_TRUE(load(*m_save, writeSaveFile(fields)));
    EXPECT_EQ(m_save->m_beginnerVersion, 1);
    EXPECT_EQ(m_save->m_routeCount, 0);
}

// Stages of the sample set: 0-3 available; stage 2 has initial-state code 1.
TEST_F(SaveData, RouteIsCleanedAgainstTheMasterData) {
    MasterStage hidden;
    hidden.availability = 0;
    std::vector<MasterStage> stages(4);
    stages.push_back(hidden);  // stage 4 is not available
    m_source.m_files["stage_param.dat"] = writeStageFile(stages);
    loadMaster();
    SaveFileFields fields;
    // Traced in order: 0 is kept, 4 is not available, 3 is kept, the second 0 is a duplicate, 700
    // is out of range, 1 is kept, -6 is negative and the last 3 is a duplicate. That leaves 0, 3,
    // 1 in their old order, each with the shape and direction of its first entry.
    fields.route = {{0, 1, 1},   {4, 0, 0}, {3, 2, 2},  {0, 5, 5},
                    {700, 0, 0}, {1, 3, 3}, {-6, 0, 0}, {3, 0, 0}};
    ASSERT_TRUE(load(*m_save, writeSaveFile(fields)));
    ASSERT_EQ(m_save->m_routeCount, 3);
    EXPECT_EQ(m_save->m_route[0].m_stageId, 0);
    EXPECT_EQ(m_save->m_route[0].m_shape, 1);
    EXPECT_EQ(m_save->m_route[1].m_stageId, 3);
    EXPECT_EQ(m_save->m_route[1].m_direction, 2);
    EXPECT_EQ(m_save->m_route[2].m_stageId, 1);
    EXPECT_TRUE(m_save->isExistRouteSaveParam(3));
    EXPECT_FALSE(m_save->isExistRouteSaveParam(4));
    // Entries past the count read as stage 0, which is also a real stage, so the route must be
    // read only up to m_routeCount.
    EXPECT_EQ(m_save->m_route[3].m_stageId, 0);
}

TEST_F(SaveData, LoadRepairsRecordsAgainstTheMasterData) {
    loadMaster();
    SaveFileFields fields;
    fields.stages.resize(4);
    for (SaveStageRecord& r : fields.stages) {
        r.difficulty[0].flags = 3;
        r.difficulty[1].flags = 3;
    }
    // Stage 1 lost NORMAL's unlock bits: its scores go with the reset.
    fields.stages[1].difficulty[1].flags = 0x0C;
    // The score and the 0x40 flag are set only to show the reach of the reset: missing bits on
    // NORMAL alone clear the whole stage record, HARD and the stage flags included.
    fields.stages[1].difficulty[2].score = 5000;
    fields.stages[1].flags = 0x40;
    fields.route = {{0, 0, 0}};
    fields.players = {{0, 1, 0}, {0, 1, 0}};
    ASSERT_TRUE(load(*m_save, writeSaveFile(fields)));
    EXPECT_EQ(m_save->m_stageSave[1].m_flags, 0u);
    EXPECT_EQ(m_save->m_stageSave[1].m_difficulty[2].m_score, 0);
    EXPECT_EQ(m_save->m_stageSave[1].m_difficulty[1].m_flags, 3u);
    // Stage 2 (code 1, not yet unlocked) joins the route and gets its bits.
    EXPECT_EQ(m_save->m_stageSave[2].m_flags, 3u);
    ASSERT_EQ(m_save->m_routeCount, 2);
    // The unlocked stage is appended behind the stored route, so the player's existing order stays
    // as it was.
    EXPECT_EQ(m_save->m_route[1].m_stageId, 2);
    // Avatar 1 (code 1) is owned; item 1 (code 2) gets bit 0.
    EXPECT_EQ(m_save->m_playerSave[1].m_flags, 3u);
    EXPECT_EQ(m_save->m_itemSave[1].m_flags, 1u);
}

TEST_F(SaveData, InitGameDataStartsANewPlayerFromTheMasterData) {
    loadMaster();
    // Coins and a held event are set beforehand to show that InitGameData also clears an object
    // already in use.
    m_save->m_coins = 50;
    m_save->m_heldEvent = MakeSmartPtr<EventInfo>();
    m_save->InitGameData();
    EXPECT_TRUE(m_save->IsSaveEnabled());
    EXPECT_EQ(m_save->m_coins, 0);
    EXPECT_EQ(m_save->m_level, 1);
    EXPECT_TRUE(m_save->m_heldEvent.IsNull());
    EXPECT_EQ(m_save->m_lastEventId, -1);
    EXPECT_EQ(m_save->m_reservedBlocks3to6[0], 0xff);
    EXPECT_EQ(m_save->m_stageSave[2].m_flags, 3u);
    // Stage 600 has no entry in the small sample table, yet its record is still set up, so a stage
    // added to the master data later starts with EASY and NORMAL unlocked.
    EXPECT_EQ(m_save->m_stageSave[600].m_difficulty[kDifficultyNormal].m_flags, 3u);
    // Route: stage 0 and the unlocked stage 2.
    ASSERT_EQ(m_save->m_routeCount, 2);
    EXPECT_EQ(m_save->m_route[1].m_stageId, 2);
    EXPECT_EQ(m_save->m_playerSave[1].m_flags, 3u);
    EXPECT_EQ(m_save->m_playerSave[0].m_version, 1);
}

TEST_F(SaveData, NothingIsWrittenBeforeInitGameData) {
    // Before InitGameData a save reports success and writes nothing, so true alone does not prove
    // that a file exists.
    EXPECT_TRUE(m_save->SaveGameData());
    EXPECT_FALSE(files_test::exists(savePath()));
    m_save->InitGameData();
    EXPECT_TRUE(m_save->SaveGameData());
    EXPECT_TRUE(files_test::exists(savePath()));
}

TEST_F(SaveData, AWriteThatFailsHalfWayKeepsTheOldFileAndReportsFailure) {
    m_save->InitGameData();
    m_save->m_level = 5;
    ASSERT_TRUE(m_save->SaveGameData());
    const std::string old = files_test::readFile(savePath());
    m_save->m_level = 6;
    // The size limit holds for the whole process and its hard value cannot be raised again without
    // privileges, so the failing save runs in a child with its own copy of m_save.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Files may not grow past 50,000 bytes: the write stops half-way.
        signal(SIGXFSZ, SIG_IGN);
        // The image has 98,304 bytes, so it crosses the limit part way. With the signal ignored
        // the write returns an error instead of ending the process, and SaveGameData gets to
        // handle it.
        struct rlimit limit = {50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips destructors and exit handlers, which belong to the parent's test run. Status
        // 0 means that the save reported its failure.
        _exit(m_save->SaveGameData() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "SaveGameData reported success";
    EXPECT_EQ(files_test::readFile(savePath()), old);
    std::vector<std::string> names;
    ASSERT_TRUE(vesk_getFilelistInDir((m_dir.path() + "/save").c_str(), names));
    // Unlike a killed process, a save that fails and returns must remove its own temporary file.
    for (const std::string& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

TEST_F(SaveData, ARefusedFileIsKeptAsideAndNeverOverwritten) {
    Image bad = writeSaveFile(seededSave(1));
    bad[100] ^= 1;
    files_test::writeFile(savePath(), std::string(bad.begin(), bad.end()));
    m_save->InitGameData();
    m_save->m_level = 3;
    EXPECT_FALSE(m_save->LoadGameData());
    EXPECT_EQ(m_save->m_level, 3);
    EXPECT_FALSE(files_test::exists(savePath()));
    // The refused file is moved with its exact bytes, not copied, so the save path is free again.
    // Later refusals take the next unused name, .1 and then .2, and leave the earlier ones alone.
    EXPECT_EQ(files_test::readFile(savePath("save.bin.rejected")), std::string(bad.begin(), bad.end()));

    files_test::writeFile(savePath(), "short");
    EXPECT_FALSE(m_save->LoadGameData());
    EXPECT_EQ(files_test::readFile(savePath("save.bin.rejected")), std::string(bad.begin(), bad.end()));
    EXPECT_EQ(files_test::readFile(savePath("save.bin.rejected.1")), "short");
    // An empty file is refused too, not taken for a missing one.
    files_test::writeFile(savePath(), "");
    EXPECT_FALSE(m_save->LoadGameData());
    EXPECT_FALSE(files_test::exists(savePath()));
    EXPECT_TRUE(files_test::exists(savePath("save.bin.rejected.2")));
    // A missing file is no refusal.
    EXPECT_FALSE(m_save->LoadGameData());
    // LoadGameData returns false for a missing file as well as for a refused one; only the absence
    // of a new rejected file tells them apart.
    EXPECT_FALSE(files_test::exists(savePath("save.bin.rejected.3")));
}

TEST_F(SaveData, TheApplicationRebuildsTheClearStatisticsWhenItLoadsTheSave) {
    SaveFileFields fields;
    fields.stages.resize(2);
    fields.stages[1].difficulty[2].flags = 0x0B;
    fields.stages[1].difficulty[2].rating = 256;
    const Image image = writeSaveFile(fields);
    files_test::writeFile(savePath(), std::string(image.begin(), image.end()));
    // The application gets no storage from the fixture. It finds the file through the slots that
    // SetUp pointed at the temporary directory.
    auto app = std::make_unique<VeskAppMain>();
    ASSERT_TRUE(app->LoadGameData());
    const int* c = app->GetProgress().getStageClearInformation();
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[5], 1);
}

class FakePurchaseHost : public VeskPendingContentHost {
  public:
    // Stores each URL as a string of its own, so it can still be checked after the save clears its
    // buffer. The code is filled in even when there is no reply: in the "no reply" row it is 0, so
    // a caller that looked only at the code would grant the content.
    bool RequestReplyCode(const char* url, int& code) override {
        m_urls.push_back(url);
        code = m_code;
        return m_replied;
    }
    void RegistAddStageEffect(int stage) override { m_stageEffects.push_back(stage); }
    void ResetStartMenuTab() override { ++m_tabResets; }
    bool m_replied = true;
    int m_code = 0;
    std::vector<std::string> m_urls;
    std::vector<int> m_stageEffects;
    int m_tabResets = 0;
};

TEST_F(SaveData, PendingContentIsGrantedOnlyOnCodeZeroAndForAnExistingEntry) {
    loadMaster();
    struct Row {
        const char* name;
        bool replied;
        int code, kind, id;
        bool granted, cleared;
    };
    const Row rows[] = {
        {"item", true, 0, 2, 1, true, true},
        {"avatar", true, 0, 1, 2, true, true},
        {"stage", true, 0, 0, 3, true, true},
        {"error code", true, 5, 2, 1, false, false},
        {"no reply", false, 0, 2, 1, false, false},
        {"item id past the table", true, 0, 2, 2, false, true},
        {"negative stage id", true, 0, 0, -3, false, true},
    };
    // Each row starts from a new save object and host, so a grant or a cleared URL cannot carry
    // over into the next one.
    for (const Row& r : rows) {
        auto s = std::make_unique<VeskSaveData>();
        s->SetStorage(&m_directory);
        s->SetMasterData(&m_master);
        s->InitGameData();
        std::strcpy(s->m_contentUrl, "http://example.invalid/content");
        s->m_contentKind = r.kind;
        s->m_contentId = r.id;
        // Item 1 already holds 5, so the grant would make 5 + 98 = 103 and must stop at 99.
        s->m_contentCount = 98;
        s->m_itemSave[1].m_count = 5;
        FakePurchaseHost host;
        host.m_replied = r.replied;
        host.m_code = r.code;
        s->CompletePendingContentPurchase(host);
        ASSERT_EQ(host.m_urls.size(), 1u) << r.name;
        // Item 1 starts with bit 0 from its initial state, so adding 0x22 gives 0x23, while avatar
        // 2 starts at 0 and ends at 0x22. A stage must also reach the host, as one effect for its
        // id and one tab reset.
        const bool granted = (r.kind == 2 && s->m_itemSave[1].m_flags == 0x23) ||
                             (r.kind == 1 && s->m_playerSave[2].m_flags == 0x22) ||
                             (r.kind == 0 && host.m_stageEffects == std::vector<int>{r.id} &&
                              (s->m_stageSave[3].m_flags & kFlagObtained) && host.m_tabResets == 1);
        EXPECT_EQ(granted, r.granted) << r.name;
        if (r.granted && r.kind == 2) {
            EXPECT_EQ(s->m_itemSave[1].m_count, 99) << r.name;
        }
        // Code 0 ends the purchase even if the id does not exist, so it is not asked for again. An
        // error code or a missing reply keeps the URL, and the purchase stays pending.
        EXPECT_EQ(s->m_contentUrl[0] == '\0', r.cleared) << r.name;
        if (r.cleared) {
            EXPECT_EQ(s->m_contentKind, -1) << r.name;
        }
    }
}

TEST(SaveChecksum, SumsLittleEndianWordsAndWraps) {
    const unsigned char words[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x09};
    const char* p = reinterpret_cast<const char*>(words);
    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits. The ninth byte does not fill a word and is left out,
    // just as three bytes alone give 0.
    EXPECT_EQ(CalcSum(p, 9), 1u);
    EXPECT_EQ(CalcSum(p + 4, 4), 2u);
    EXPECT_EQ(CalcSum(p, 3), 0u);
}

}  // namespace
