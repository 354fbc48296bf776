/*
 * Builds binary master data tables, with the content writers or byte by byte, loads them into
 * VeskMasterData and compares the resulting records, counts and strings. Some tests pass an image
 * straight to a loader; others go through a data source, either a real pack file or files held in
 * memory, which is how a player table gets its names. tableCases describes one small valid file
 * per table, shared by the truncation test and the count test. The last test follows a loaded
 * record further, into the flags of a fresh save.
 */
#include "app/VeskMasterData.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/VeskSaveData.h"
#include "engine/framework/QelFileManager.h"
#include "tests/files/FilesTestSupport.h"
#include "tools/content/PackWriter.h"
#include "tests/app/AppTestSupport.h"

using namespace vesk::content;
using app_test::MemorySource;

namespace {

// Makes a stage whose texts all carry the number i behind a prefix of their own, so a value from
// the wrong record or the wrong field can be told at once. Fields not set here keep the defaults
// of MasterStage.
MasterStage stage(int i) {
    MasterStage s;
    const std::string n = std::to_string(i);
    s.titleJa = "ja" + n;
    s.titleEn = "en" + n;
    s.artistJa = "aja" + n;
    s.artistEn = "aen" + n;
    s.sortJa = "sja" + n;
    s.sortEn = "sen" + n;
    s.pack = "pack" + n;
    s.chart[0] = "e" + n;
    s.chart[1] = "n" + n;
    s.chart[2] = "h" + n;
    // Seven values for six difficulties: the seventh, 7000, is not a difficulty's maximum and
    // comes back as m_valueD.
    for (int d = 0; d < 7; ++d) s.maxScore[d] = 1000 * (d + 1);
    return s;
}

// Compares the fields of a record, in order, with the values written.
void expectFields(const char* what, std::initializer_list<int> got, std::initializer_list<int> want) {
    // Guards the indexing of g below. ASSERT_EQ leaves only this helper when it fails, so the
    // calling test still runs on.
    ASSERT_EQ(got.size(), want.size()) << what;
    const int* g = got.begin();
    int i = 0;
    for (int w : want) {
        EXPECT_EQ(g[i], w) << what << " field " << i;
        ++i;
    }
}

TEST(MasterData, TitleAndArtistFollowTheLanguageAndSortTextIsAlwaysTheSecond) {
    const Bytes file = writeStageFile({stage(0)});
    struct Row {
        int language;
        const char* title;
        const char* artist;
    };
    // Language 0 takes the first text of each pair, while 1, 2 and 3 all take the second. The
    // language is set before the load, so the records are built under it.
    for (const Row& r :
         {Row{0, "ja0", "aja0"}, Row{1, "en0", "aen0"}, Row{2, "en0", "aen0"}, Row{3, "en0", "aen0"}}) {
        VeskMasterData m;
        m.SetLanguage(r.language);
        ASSERT_TRUE(m.LoadStageImage(file.data(), static_cast<int>(file.size())));
        EXPECT_STREQ(m.m_stages[0].m_title, r.title) << r.language;
        EXPECT_STREQ(m.m_stages[0].m_artist, r.artist) << r.language;
        EXPECT_STREQ(m.m_stages[0].m_sortText, "sen0");
        // Both "ja0" and "en0" have three characters, so one expected length serves all four rows.
        EXPECT_EQ(m.m_stages[0].m_titleLength, 3);
    }
}

TEST(MasterData, StageFileAnnouncingMoreThanTheTableLoads608AndReadsNoFurther) {
    std::vector<MasterStage> stages;
    for (int i = 0; i < 608; ++i) stages.push_back(stage(i));
    // 700 announced, only 608 present: reading stopped at the cap, so the
    // missing rest is no overrun.
    const Bytes file = writeStageFile(stages, 700);
    VeskMasterData m;
    ASSERT_TRUE(m.LoadStageImage(file.data(), static_cast<int>(file.size())));
    EXPECT_EQ(m.m_stageCount, kStageMax);
    // The last slot must hold its own record, which shows that the cap drops nothing below 608.
    EXPECT_STREQ(m.m_stages[607].m_packName, "pack607");
}

TEST(MasterData, ChartNamesAndStageQueries) {
    // The texts say 4 but the record sits at index 1, so mixing up the number in a name with the
    // table index would show.
    MasterStage s = stage(4);
    // This bit gives the stage its AC charts. stage(0) does not set it and serves as the stage
    // without them.
    s.optionFlags = 0x40;
    const Bytes file = writeStageFile({stage(0), s});
    VeskMasterData m;
    ASSERT_TRUE(m.LoadStageImage(file.data(), static_cast<int>(file.size())));
    const StageParam& p = m.m_stages[1];
    const char* charts[6] = {"e4", "n4", "h4", "ac_e4", "ac_n4", "ac_h4"};
    // The writer is given three chart names only; the AC names are those same three with "ac_" in
    // front.
    for (int d = 0; d < 6; ++d) EXPECT_STREQ(p.m_chartName[d], charts[d]);
    EXPECT_EQ(p.getMaximumScore(0, true), 1000);
    // The flag chooses the half of the table: true reads entries 0 to 2, false entries 3 to 5.
    // Index 2 with false is therefore entry 5, or 6000. The indexes 3 and -1 lie outside a half
    // and give 0 instead of reaching into a neighbouring entry.
    EXPECT_EQ(p.getMaximumScore(2, false), 6000);
    EXPECT_EQ(p.getMaximumScore(3, false), 0);
    EXPECT_EQ(p.getMaximumScore(-1, true), 0);
    EXPECT_EQ(p.m_valueD, 7000);
    EXPECT_EQ(p.getModeDifficulty(5), 6);
    EXPECT_EQ(p.getModeDifficulty(6), 0);

    StageSaveParam save;
    // Without a save nothing counts as new. With a fresh save the stage is new until one of the
    // difficulties that count has been played.
    EXPECT_FALSE(p.isEnableNew(nullptr));
    EXPECT_TRUE(p.isEnableNew(&save));
    save.m_difficulty[kDifficultyNormal].m_flags |= kFlagPlayed;
    EXPECT_FALSE(p.isEnableNew(&save));
    // Once AC is bought only the AC difficulties count.
    save.m_flags |= kFlagAcBought;
    EXPECT_TRUE(p.isPurchasedAC(&save));
    // NORMAL was played above, yet the stage is new again, because none of the AC difficulties has
    // been played so far.
    EXPECT_TRUE(p.isEnableNew(&save));
    // A stage without AC charts looks at EASY..HARD whatever the save says.
    EXPECT_FALSE(m.m_stages[0].isEnableNew(&save));
    save.m_difficulty[kDifficultyAcHard].m_flags |= kFlagPlayed;
    EXPECT_FALSE(p.isEnableNew(&save));

    int index = -1;
    EXPECT_EQ(m.getStageParamFromTitleImageName("pack4", &index), &p);
    EXPECT_EQ(index, 1);
    // "pack" begins both stored names but equals neither, so the lookup compares whole names. The
    // index pointer may be null when the caller does not need the position.
    EXPECT_EQ(m.getStageParamFromTitleImageName("pack", nullptr), nullptr);
}

TEST(MasterData, LoadsTheWholeSetFromADataPack) {
    vesk::test::TempDir dir;
    PackWriter pack;
    for (const MasterFile& f : sampleMasterSet()) {
        // Leaves out one name file on purpose: the player load has to succeed all the same and
        // fill name slot 3 with "NONE", as checked below.
        if (f.name != "player_name_it.dat") {
            ASSERT_TRUE(pack.add(f.name, f.bytes.data(), f.bytes.size()));
        }
    }
    std::string error;
    ASSERT_TRUE(pack.writeFile(dir.path() + "/veskFile.pak", error)) << error;
    // The slots must point at the temporary directory before SetFileData, which is given the bare
    // pack name without a path.
    files_test::pointSlots(dir, dir.path(), dir.path(), dir.path());
    QelFileManager files;
    ASSERT_TRUE(files.SetFileData("veskFile.pak"));
    VeskPackDataSource source(files);
    VeskMasterData m;
    m.SetDataSource(&source);
    EXPECT_TRUE(m.LoadStageData("stage_param.dat"));
    EXPECT_TRUE(m.LoadPlayerData("player.dat"));
    EXPECT_TRUE(m.LoadItemData("item.dat"));
    EXPECT_TRUE(m.LoadSkinData("skin.dat"));
    EXPECT_TRUE(m.LoadLevelData("level.dat"));
    EXPECT_TRUE(m.LoadMyAchievementParam("achieve.dat"));
    // A load that finds no file also leaves the stage count at 0, so old stages cannot be taken
    // for the result. The tables filled by the other calls keep their records.
    EXPECT_FALSE(m.LoadStageData("missing.dat"));
    EXPECT_EQ(m.m_stageCount, 0);
    EXPECT_EQ(m.m_playerCount, 3);
    EXPECT_STREQ(m.m_players[1].m_name[2], "p1-fr");
    EXPECT_STREQ(m.m_players[1].m_name[3], "NONE");
    EXPECT_EQ(m.m_levelCount, 4);
    EXPECT_STREQ(m.m_achievements[1].m_text1, "second");
    // Drops the tables together with their counts: the pointer goes back to null and the count to
    // 0, so a loop over the count finds nothing to read.
    m.ReleaseAll();
    EXPECT_EQ(m.m_achievementCount, 0);
    EXPECT_EQ(m.m_players, nullptr);
}

TEST(MasterData, SaleIdsMapToStageIndexes) {
    // Ids below 1000 stay as they are, ids from 1000 lose 792 and ids from 2000 lose 1760, so 2367
    // becomes 607, the last stage. The result is not limited to the table: 1999 gives 1207 and -5
    // stays -5, so a caller has to check the range before using it as an index.
    const int rows[][2] = {{0, 0}, {999, 999}, {1000, 208}, {1999, 1207}, {2000, 240}, {2367, 607}, {-5, -5}};
    for (const auto& r : rows) EXPECT_EQ(CalcSaleIdToStageSaveIdx(r[0]), r[1]) << r[0];
}

// LoadPlayerData also reads the name files from the same source, into the slots 0 to 3 in the
// order ja, en, fr, it. Trouble with a name file does not fail the load: a missing file puts
// "NONE" into the slot of each player, while a file that ends early leaves null for the players it
// did not reach. Code that reads m_name therefore has to expect null.
TEST(MasterData, NameFilesMissingGiveNoneAndShortOnesLeaveTheRestEmpty) {
    MemorySource src;
    src.m_files["player.dat"] = writePlayerFile(std::vector<MasterPlayer>(3));
    src.m_files["player_name_ja.dat"] = writePlayerNameFile({"a", "b", "c"});
    src.m_files["player_name_en.dat"] = writePlayerNameFile({"one"});
    // A name that runs past the end: the names before it stay.
    Bytes broken = writePlayerNameFile({"x", "yyyy"});
    // Takes the last letter of "yyyy" away while its announced length stays, so the second name no
    // longer fits and only "x" is kept.
    broken.pop_back();
    src.m_files["player_name_fr.dat"] = broken;
    VeskMasterData m;
    m.SetDataSource(&src);
    ASSERT_TRUE(m.LoadPlayerData("player.dat"));
    EXPECT_STREQ(m.m_players[2].m_name[0], "c");
    EXPECT_STREQ(m.m_players[0].m_name[1], "one");
    EXPECT_EQ(m.m_players[1].m_name[1], nullptr);
    EXPECT_STREQ(m.m_players[0].m_name[2], "x");
    EXPECT_EQ(m.m_players[1].m_name[2], nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(m.m_players[i].m_name[3], "NONE");
    // A missing table file, unlike a missing name file, does fail the load.
    EXPECT_FALSE(m.LoadItemData("item.dat"));
    EXPECT_EQ(m.m_itemCount, 0);
}

TEST(MasterData, PlayerRecordKeepsColourStatsAndVersionSteps) {
    MasterPlayer p;
    p.iconId = 107;
    p.color[0] = 255;
    p.color[1] = 0;
    p.stat[3] = 77;
    p.initialVersionMinusOne = 1;
    p.step[0] = MasterStep{5, 61, 32, 2, 41, 9, 8, 123};
    p.step[2].messageA = 99;
    p.step[1] = MasterStep{6, 62, 33, 3, 42, 10, 11, 12};
    p.valueP0 = -51;
    p.nameMessage = 52;
    p.kind = 2;
    for (int f = 0; f < 6; ++f) p.file[f] = "file" + std::to_string(f);
    p.valueP1 = 53;
    p.flags = 0x10;
    p.saleKind = 54;
    p.saleAmount = 55;
    p.initialState = 7;
    p.stat[0] = 74;
    p.stat[1] = 75;
    p.stat[2] = 76;
    const Bytes file = writePlayerFile({p});
    VeskMasterData m;
    ASSERT_TRUE(m.LoadPlayerImage(file.data(), static_cast<int>(file.size())));
    const PlayerParam& r = m.m_players[0];
    EXPECT_EQ(r.m_iconId, 107);
    // The file stores a colour part as a byte and the record as a float from 0 to 1, so 255
    // becomes 1.0.
    EXPECT_FLOAT_EQ(r.m_color[0], 1.0f);
    EXPECT_FLOAT_EQ(r.m_color[1], 0.0f);
    EXPECT_EQ(r.m_stat[3], 77);
    EXPECT_EQ(r.m_initialVersionMinusOne, 1);
    EXPECT_EQ(r.m_step[0].m_skillKind, 5);
    EXPECT_EQ(r.m_step[0].m_skillValue, 61);
    EXPECT_EQ(r.m_step[0].m_messageB, 32);
    EXPECT_EQ(r.m_step[0].m_displayKind, 2);
    EXPECT_EQ(r.m_step[0].m_messageA, 41);
    EXPECT_EQ(r.m_step[0].m_conditionKind, 9);
    // The eighth value of step 0 comes back in m_valueP2 of the player, whereas that of step 1
    // comes back in m_conditionValue2 of the step itself.
    EXPECT_EQ(r.m_valueP2, 123);
    EXPECT_EQ(r.m_step[2].m_messageA, 99);
    EXPECT_TRUE(r.isAvailable());
    // The twenty values are all different, so two fields read in swapped order fail at both of
    // their positions.
    expectFields("player",
                 {r.m_valueP0,
                  r.m_nameMessage,
                  r.m_kind,
                  r.m_valueP1,
                  r.m_flags,
                  r.m_saleKind,
                  r.m_saleAmount,
                  r.m_initialState,
                  r.m_stat[0],
                  r.m_stat[1],
                  r.m_stat[2],
                  r.m_step[0].m_conditionValue,
                  r.m_step[1].m_skillKind,
                  r.m_step[1].m_skillValue,
                  r.m_step[1].m_messageB,
                  r.m_step[1].m_displayKind,
                  r.m_step[1].m_messageA,
                  r.m_step[1].m_conditionKind,
                  r.m_step[1].m_conditionValue,
                  r.m_step[1].m_conditionValue2},
                 {-51, 52, 2, 53, 0x10, 54, 55, 7, 74, 75, 76, 8, 6, 62, 33, 3, 42, 10, 11, 12});
    for (int f = 0; f < 6; ++f) EXPECT_EQ(std::string(r.m_fileName[f]), "file" + std::to_string(f));
}

TEST(MasterData, LevelFileByHandPinsTheLayoutAndCountZeroGivesOneEmptyEntry) {
    // i16 1; exp 0x00000102; bonus {kind 4, id 7, value -1}, {kind 10, id 2, value 3}.
    const Bytes bytes = {0x00, 0x01, 0x00, 0x00, 0x01, 0x02, 4, 7, 0xFF, 0xFF, 0xFF, 0xFF, 10, 2, 0, 0, 0, 3};
    VeskMasterData m;
    ASSERT_TRUE(m.LoadLevelImage(bytes.data(), static_cast<int>(bytes.size())));
    // The file announces one record but the table has two entries: the loader puts a zero entry in
    // front, so the first record lands at index 1. The index is thus the level itself, and level 0
    // needs no special case.
    ASSERT_EQ(m.m_levelCount, 2);
    EXPECT_EQ(m.m_levels[0].m_exp, 0);
    // Numbers are stored with the most significant byte first: 00 00 01 02 is 0x102, and the four
    // bytes FF below are read as signed and give -1.
    EXPECT_EQ(m.m_levels[1].m_exp, 0x102);
    EXPECT_EQ(m.m_levels[1].m_bonus[0].m_kind, 4);
    EXPECT_EQ(m.m_levels[1].m_bonus[0].m_id, 7);
    EXPECT_EQ(m.m_levels[1].m_bonus[0].m_value, -1);
    EXPECT_EQ(m.m_levels[1].m_bonus[1].m_value, 3);
    const Bytes empty = writeLevelFile({});
    ASSERT_TRUE(m.LoadLevelImage(empty.data(), static_cast<int>(empty.size())));
    // Loading again replaces the earlier table: the count goes from 2 to 1, the zero entry alone.
    EXPECT_EQ(m.m_levelCount, 1);
}

TEST(MasterData, ItemFileByHandPinsTheLayout) {
    // count 1; name "ab"; second text "x" (skipped); icon 7; I1 256; I2 -2; sale {3, 100};
    // effect {5, 65536}; initial-state code 2; I3 9; flags 0x81.
    const Bytes bytes = {0x00, 0x01, 2,    'a',  'b',  1,    'x',  7,    0x00, 0x00, 0x01,
                         0x00, 0xFF, 0xFF, 0xFF, 0xFE, 3,    0x00, 0x00, 0x00, 0x64, 5,
                         0x00, 0x01, 0x00, 0x00, 2,    0x00, 0x00, 0x00, 0x09, 0x81};
    VeskMasterData m;
    ASSERT_TRUE(m.LoadItemImage(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_EQ(m.m_itemCount, 1);
    const ItemParam& it = m.m_items[0];
    EXPECT_STREQ(it.m_name, "ab");
    // Each string is one length byte followed by its letters, with no terminator. The second text
    // is not kept but must still be stepped over by its length, or the icon and all fields after
    // it would be read from the wrong bytes.
    expectFields("item",
                 {it.m_icon, it.m_valueI1, it.m_valueI2, it.m_saleKind, it.m_saleAmount, it.m_effectKind,
                  it.m_effectValue, it.m_initialState, it.m_valueI3, it.m_flags},
                 {7, 256, -2, 3, 100, 5, 65536, 2, 9, 0x81});
}

TEST(MasterData, EveryFieldOfStageSkinAndAchievementRecordsKeepsItsValue) {
    // Distinct values in every field, so that two fields read in the wrong order show.
    MasterStage s = stage(3);
    // Negative here and in valueE, so that reading either field as unsigned would show.
    s.artwork = -300;
    for (int d = 0; d < 6; ++d) s.level[d] = 11 + d;
    s.textS1 = "s1";
    s.textS2 = "s2";
    s.valueC0 = 21;
    s.valueC1 = 22;
    s.defaultSkin = 23;
    s.saleKind = 24;
    s.saleAmount = 25000;
    s.initialState = 5;
    s.valueE = -26;
    s.musicStoreId = "list27";
    s.optionFlags = 0x41;
    s.valueF = 28000;
    s.availability = 0x03;
    const Bytes stageFile = writeStageFile({s});
    VeskMasterData m;
    ASSERT_TRUE(m.LoadStageImage(stageFile.data(), static_cast<int>(stageFile.size())));
    const StageParam& p = m.m_stages[0];
    EXPECT_EQ(p.m_artwork, -300);
    for (int d = 0; d < 6; ++d) EXPECT_EQ(p.getModeDifficulty(d), 11 + d) << d;
    for (int d = 0; d < 6; ++d) EXPECT_EQ(p.m_maxScore[d], 1000 * (d + 1)) << d;
    EXPECT_EQ(p.m_valueD, 7000);
    EXPECT_STREQ(p.m_textS1, "s1");
    EXPECT_STREQ(p.m_textS2, "s2");
    EXPECT_STREQ(p.m_packName, "pack3");
    EXPECT_STREQ(p.m_musicStoreId, "list27");
    expectFields("stage",
                 {p.m_valueC0, p.m_valueC1, p.m_defaultSkin, p.m_saleKind, p.m_saleAmount, p.m_initialState,
                  p.m_valueE, p.m_optionFlags, p.m_valueF, p.m_availability},
                 {21, 22, 23, 24, 25000, 5, -26, 0x41, 28000, 0x03});
    // The 0x40 bit within 0x41 is what turns the AC charts on.
    EXPECT_TRUE(p.isEnableAC());
    EXPECT_TRUE(p.isAvailable());

    // name, icon, K0, folder, K1, K2, sale kind and amount, initial-state code, K3, flags.
    const MasterSkin k{"skin", 31, -32, "dir", 33, 34000, 35, 36, 6, 37, 38};
    const Bytes skinFile = writeSkinFile({k});
    ASSERT_TRUE(m.LoadSkinImage(skinFile.data(), static_cast<int>(skinFile.size())));
    const SkinParam& r = m.m_skins[0];
    EXPECT_STREQ(r.m_name, "skin");
    EXPECT_STREQ(r.m_folder, "dir");
    expectFields("skin",
                 {r.m_icon, r.m_valueK0, r.m_valueK1, r.m_valueK2, r.m_saleKind, r.m_saleAmount,
                  r.m_initialState, r.m_valueK3, r.m_flags},
                 {31, -32, 33, 34000, 35, 36, 6, 37, 38});

    const Bytes achievementFile = writeAchievementFile({{"t0", "t1", 41, -42, "t2"}});
    ASSERT_TRUE(m.LoadMyAchievementImage(achievementFile.data(), static_cast<int>(achievementFile.size())));
    const MyAchievementParam& a = m.m_achievements[0];
    EXPECT_STREQ(a.m_text0, "t0");
    EXPECT_STREQ(a.m_text1, "t1");
    EXPECT_EQ(a.m_value0, 41);
    EXPECT_EQ(a.m_value1, -42);
    EXPECT_STREQ(a.m_text2, "t2");
}

// One table with a valid file, the loader for it and a way to read its count, so that one loop can
// put all six tables through the same checks.
struct TableCase {
    const char* name;
    Bytes file;
    std::function<bool(VeskMasterData&, const Bytes&)> load;
    std::function<int(const VeskMasterData&)> count;
};

std::vector<TableCase> tableCases() {
    // The loaders below capture this helper by value, since they are called after this function
    // has returned.
    auto size = [](const Bytes& b) { return static_cast<int>(b.size()); };
    MasterItem item;
    item.name = "it";
    // The loader does not keep this text, but giving it letters makes the truncation test cut
    // inside the skipped part too.
    item.second = "skipped";
    MasterSkin skin;
    skin.name = "sk";
    skin.folder = "dir";
    MasterAchievement ach{"t0", "t1", 1, 2, "t2"};
    return {
        {"stage", writeStageFile({stage(0), stage(1)}),
         [size](VeskMasterData& m, const Bytes& b) { return m.LoadStageImage(b.data(), size(b)); },
         [](const VeskMasterData& m) { return m.m_stageCount; }},
        {"player", writePlayerFile(std::vector<MasterPlayer>(2)),
         [size](VeskMasterData& m, const Bytes& b) { return m.LoadPlayerImage(b.data(), size(b)); },
         [](const VeskMasterData& m) { return m.m_playerCount; }},
        {"item", writeItemFile({item, item}),
         [size](VeskMasterData& m, const Bytes& b) { return m.LoadItemImage(b.data(), size(b)); },
         [](const VeskMasterData& m) { return m.m_itemCount; }},
        {"skin", writeSkinFile({skin, skin}),
         [size](VeskMasterData& m, const Bytes& b) { return m.LoadSkinImage(b.data(), size(b)); },
         [](const VeskMasterData& m) { return m.m_skinCount; }},
        {"level", writeLevelFile(std::vector<MasterLevel>(2)),
         [size](VeskMasterData& m, const Bytes& b) { return m.LoadLevelImage(b.data(), size(b)); },
         [](const VeskMasterData& m) { return m.m_levelCount; }},
        {"achievement", writeAchievementFile({ach, ach}),
         [size](VeskMasterData& m, const Bytes& b) { return m.LoadMyAchievementImage(b.data(), size(b)); },
         [](const VeskMasterData& m) { return m.m_achievementCount; }},
    };
}

TEST(MasterData, EveryTruncationOfEveryFileIsRefusedWithAnEmptyTable) {
    for (const TableCase& c : tableCases()) {
        VeskMasterData m;
        // The whole file is loaded first. This shows that the file is valid, and the first refused
        // prefix then has to clear a table that is really filled.
        ASSERT_TRUE(c.load(m, c.file)) << c.name;
        EXPECT_GT(c.count(m), 0) << c.name;
        // Starts at 0, the empty file, for which data() may be null, and stops one byte short of
        // the whole file. A cut can fall into the count, a number, a string or the space between
        // the two records.
        for (size_t cut = 0; cut < c.file.size(); ++cut) {
            // Each prefix in a block of its own size, so ASan sees any read past it.
            const Bytes shorter(c.file.begin(), c.file.begin() + static_cast<long>(cut));
            EXPECT_FALSE(c.load(m, shorter)) << c.name << " cut at " << cut;
            EXPECT_EQ(c.count(m), 0) << c.name << " cut at " << cut;
        }
    }
}

TEST(MasterData, NegativeCountsGiveEmptyTablesAndLargeOnesAreCutToTheSaveTables) {
    for (const TableCase& c : tableCases()) {
        Bytes negative = c.file;
        // The first two bytes are the count. FF FE is -2 as a signed 16-bit number but 65534 as an
        // unsigned one, which would run far past the end of the file. A negative count is no
        // error: the load succeeds and takes no record.
        negative[0] = 0xFF;
        negative[1] = 0xFE;
        VeskMasterData m;
        EXPECT_TRUE(c.load(m, negative)) << c.name;
        // The level table keeps its zero entry.
        EXPECT_EQ(c.count(m), std::string(c.name) == "level" ? 1 : 0) << c.name;
    }
    struct Cap {
        const char* name;
        Bytes file;
        int cap;
        // Gives the count after a successful load and -1 after a refused one, so that a refusal
        // cannot pass for an empty table.
        std::function<int(VeskMasterData&, const Bytes&)> load;
    };
    auto size = [](const Bytes& b) { return static_cast<int>(b.size()); };
    // Each file holds more records than its table may take: 300 players, 70 items, 40 skins and
    // 130 achievements. The load has to succeed and stop at the cap. The stage table has a test of
    // its own above.
    const std::vector<Cap> caps = {
        {"player", writePlayerFile(std::vector<MasterPlayer>(300)), kPlayerMax,
         [size](VeskMasterData& m, const Bytes& b) {
             return m.LoadPlayerImage(b.data(), size(b)) ? m.m_playerCount : -1;
         }},
        {"item", writeItemFile(std::vector<MasterItem>(70)), kItemMax,
         [size](VeskMasterData& m, const Bytes& b) {
             return m.LoadItemImage(b.data(), size(b)) ? m.m_itemCount : -1;
         }},
        {"skin", writeSkinFile(std::vector<MasterSkin>(40)), kSkinMax,
         [size](VeskMasterData& m, const Bytes& b) {
             return m.LoadSkinImage(b.data(), size(b)) ? m.m_skinCount : -1;
         }},
        {"achievement", writeAchievementFile(std::vector<MasterAchievement>(130)), kAchievementMax,
         [size](VeskMasterData& m, const Bytes& b) {
             return m.LoadMyAchievementImage(b.data(), size(b)) ? m.m_achievementCount : -1;
         }},
    };
    for (const Cap& c : caps) {
        VeskMasterData m;
        EXPECT_EQ(c.load(m, c.file), c.cap) << c.name;
    }
}

TEST(MasterData, InitialStateCodesMapToSaveFlagsAndCodesAbove7GiveNone) {
    // Indexed by the code. 1 gives 3, 2 gives 1, and 6 and 7 share 32; 0 and 3 give no flags, just
    // like the codes past 7.
    const uint32_t expected[] = {0, 3, 1, 0, 8, 16, 32, 32, 0, 0};
    for (int code = 0; code < 10; ++code) EXPECT_EQ(vesk_initialStateBits(code), expected[code]) << code;
    EXPECT_EQ(vesk_initialStateBits(255), 0u);

    MemorySource src;
    MasterStage s = stage(0);
    s.initialState = 9;
    MasterStage t = stage(1);
    t.initialState = 4;
    src.m_files["stage_param.dat"] = writeStageFile({s, t});
    VeskMasterData m;
    m.SetDataSource(&src);
    ASSERT_TRUE(m.LoadStageData("stage_param.dat"));
    auto save = std::make_unique<VeskSaveData>();
    save->SetMasterData(&m);
    // The order matters: the stages are loaded and attached first, because InitGameData takes the
    // starting flags from their codes. Code 9 is out of range and gives 0, code 4 gives 8.
    save->InitGameData();
    EXPECT_EQ(save->m_stageSave[0].m_flags, 0u);
    EXPECT_EQ(save->m_stageSave[1].m_flags, 8u);
}

}  // namespace
