/*
 * Runs VeskProgress against small master tables and a real save: growth points, coins, play
 * counters, level bonuses, unlocks, statistics and the player texts made from messages. The
 * fixture loads the tables from images, starts a save from them and attaches a fake message source
 * and a fake window. VeskProgress is built on the same save, tables and MenuOutsideData that the
 * tests hold, so a test sets up a case by editing those directly and reads the outcome from them.
 * The replay flag and the event in MenuOutsideData change what some calls do.
 */
#include "app/VeskProgress.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"

using namespace vesk::content;

namespace {

// Answers from a map that each test fills with just the ids it needs. An unknown id gives null, so
// a test can also cover a message that does not exist. The returned pointer belongs to the map and
// lasts until that text is replaced.
class FakeMessages : public VeskMessageSource {
  public:
    const char* GetSystemMessage(int id) override {
        auto it = m_texts.find(id);
        return it == m_texts.end() ? nullptr : it->second.c_str();
    }
    std::map<int, std::string> m_texts;
};

// Keeps a copy of each text instead of showing it, since the caller's buffer need not outlive the
// call. The number of entries tells how often a window was opened.
class FakeWindow : public VeskMessageWindow {
  public:
    void StartMsgWindow(const char* text) override { m_opened.push_back(text); }
    std::vector<std::string> m_opened;
};

class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        // Stage 1 has AC charts through option flag 0x40, stage 2 has a title but no AC charts,
        // and stage 0 keeps the defaults. Ids from 3 on are past the table.
        std::vector<MasterStage> stages(3);
        stages[1].titleJa = "Song";
        stages[1].optionFlags = 0x40;
        for (int d = 0; d < 7; ++d) stages[1].maxScore[d] = 500000 + d;
        stages[2].titleJa = "Plain";
        load(writeStageFile(stages), &VeskMasterData::LoadStageImage);
        load(writePlayerFile(std::vector<MasterPlayer>(4)), &VeskMasterData::LoadPlayerImage);
        load(writeItemFile(std::vector<MasterItem>(3)), &VeskMasterData::LoadItemImage);
        load(writeSkinFile(std::vector<MasterSkin>(3)), &VeskMasterData::LoadSkinImage);
        // Both level records ask for 100 experience and give the same two bonuses: kind 1 unlocks
        // player 2 and kind 10 adds one of item 1. Behind the loader's zero entry they stand for
        // levels 1 and 2.
        MasterLevel level;
        level.exp = 100;
        level.bonusKind[0] = 1;
        level.bonusId[0] = 2;
        level.bonusKind[1] = 10;
        level.bonusId[1] = 1;
        load(writeLevelFile({level, level}), &VeskMasterData::LoadLevelImage);
        // The save needs the loaded tables before InitGameData, which takes its starting state
        // from them.
        m_save->SetMasterData(&m_master);
        m_save->InitGameData();
        m_progress.SetMessageSource(&m_messages);
        m_progress.SetMessageWindow(&m_window);
    }
    void load(const Bytes& b, bool (VeskMasterData::*f)(const void*, int)) {
        // Calls whichever loader was passed on the shared master data. A failed ASSERT_TRUE leaves
        // this helper only; the test is marked as failed but goes on.
        ASSERT_TRUE((m_master.*f)(b.data(), static_cast<int>(b.size())));
    }
    void loadPlayers(const std::vector<MasterPlayer>& players) {
        // Replaces the player table of SetUp. InitGameData does not run again, so the save keeps
        // the state it had.
        load(writePlayerFile(players), &VeskMasterData::LoadPlayerImage);
    }

    VeskMasterData m_master;
    std::unique_ptr<VeskSaveData> m_save = std::make_unique<VeskSaveData>();
    MenuOutsideData m_outside;
    FakeMessages m_messages;
    FakeWindow m_window;
    // Declared after the save, the tables and the outside data because it is built from them;
    // members are created in the order of declaration and destroyed in reverse.
    VeskProgress m_progress{*m_save, m_master, m_outside};
};

TEST_F(Progress, GrowthPointsOfAScore) {
    // The rate falls in bands: one point per 10 up to 100, per 100 up to 10,100, per 1,000 up to
    // 110,100 and per 10,000 beyond, with fractions dropped. A score of 1,000,000 gives 10 + 100 +
    // 100 + 88 = 298. Negative scores stay in the first band, so -50 gives -5.
    const int rows[][2] = {{0, 0},        {9, 0},        {100, 10},      {101, 10},
                           {200, 11},     {10100, 110},  {10101, 110},   {11100, 111},
                           {110100, 210}, {120100, 211}, {1000000, 298}, {-50, -5}};
    for (const auto& r : rows) EXPECT_EQ(VeskProgress::CalcAddGP(r[0]), r[1]) << r[0];
}

TEST_F(Progress, GrowthPointsOfAnAcPlayAreRescaledToTheAcMaximum) {
    // AC-NORMAL of stage 1: maximum 500,001 on the normal scale.
    EXPECT_EQ(m_progress.CalcAddGP(1, kDifficultyAcNormal, 1000000, 1.0f), VeskProgress::CalcAddGP(500001));
    EXPECT_EQ(m_progress.CalcAddGP(1, kDifficultyAcEasy, 200000, 1.0f), VeskProgress::CalcAddGP(100000));
    // A normal difficulty is not rescaled: 110,100 gives 210 points, and the factor 1.5 makes them
    // 315.
    EXPECT_EQ(m_progress.CalcAddGP(1, kDifficultyNormal, 110100, 1.5f), 315);
    // Stage 99 is past the table, so there is no maximum to scale by and the result is 0.
    EXPECT_EQ(m_progress.CalcAddGP(99, kDifficultyAcHard, 1000000, 1.0f), 0);
}

TEST_F(Progress, CoinsAreClampedAndOnlyGainsCountTowardsTheTotal) {
    m_save->m_coins = 30;
    m_progress.AddMoneyPoint(-50);
    EXPECT_EQ(m_save->m_coins, 0);
    // Spending leaves the total alone; it only grows with gains.
    EXPECT_EQ(m_save->m_coinsTotal, 0);
    m_progress.AddMoneyPoint(20000);
    EXPECT_EQ(m_save->m_coins, kCoinMax);
    // The total takes the full gain even though the balance stops at kCoinMax, so the two can
    // drift apart.
    EXPECT_EQ(m_save->m_coinsTotal, 20000);
    // The largest int on top of a full balance: the addition has to be limited without wrapping
    // round to a negative number.
    m_progress.AddMoneyPoint(0x7FFFFFFF);
    EXPECT_EQ(m_save->m_coins, kCoinMax);
}

TEST_F(Progress, PlayCountersSkipReplaysAndKindsOutOfRange) {
    m_progress.AddMarkTapCount(16);
    m_progress.AddMarkTapGreatCount(0);
    m_progress.AddFreeTapCount(1);
    m_progress.AddFeverAppearCount();
    // 16 is the last valid mark kind and 17 the first one past it. Free taps have a smaller range,
    // so 17 is swapped for 2, the first value past that range.
    for (int bad : {-1, 17, 1000}) {
        m_progress.AddMarkTapCount(bad);
        m_progress.AddMarkTapGreatCount(bad);
        m_progress.AddFreeTapCount(bad == 17 ? 2 : bad);
    }
    // Repeats the four valid calls from the top during a replay. The counters below have to stay
    // at 1, not reach 2.
    m_outside.m_replay = true;
    m_progress.AddMarkTapCount(16);
    m_progress.AddMarkTapGreatCount(0);
    m_progress.AddFreeTapCount(1);
    m_progress.AddFeverAppearCount();
    EXPECT_EQ(m_progress.GetMarkTapCount(16), 1);
    EXPECT_EQ(m_progress.GetMarkTapGreatCount(0), 1);
    EXPECT_EQ(m_progress.GetMarkTapCount(17), 0);
    EXPECT_EQ(m_save->m_freeTapCount[1], 1);
    EXPECT_EQ(m_save->m_feverCount, 1);
}

TEST_F(Progress, LevelBonusKinds) {
    // One bonus, the expected return value and a check on the save. Kinds 1 to 4 set the flags of
    // a player, item, skin or stage to 3 and kinds 5 to 8 set them to 1 in the same order; 9 sets
    // a player version and 10 adds an item. A true result does not prove a change: version 4, a
    // player or stage id out of range and the unknown kind 11 return true and leave the save as it
    // was.
    struct Row {
        int kind, id, value;
        bool result;
        std::function<bool(const VeskSaveData&)> check;
    };
    // A row without a check changes nothing in the save.
    const std::vector<Row> rows = {
        {0, 1, 0, false, nullptr},
        {1, 2, 0, true, [](const VeskSaveData& s) { return s.m_playerSave[2].m_flags == 3; }},
        {2, 1, 0, true, [](const VeskSaveData& s) { return s.m_itemSave[1].m_flags == 3; }},
        {3, 2, 0, true, [](const VeskSaveData& s) { return s.m_skinSave[2].m_flags == 3; }},
        {4, 2, 0, true, [](const VeskSaveData& s) { return s.m_stageSave[2].m_flags == 3; }},
        {5, 2, 0, true, [](const VeskSaveData& s) { return s.m_playerSave[2].m_flags == 1; }},
        {6, 1, 0, true, [](const VeskSaveData& s) { return s.m_itemSave[1].m_flags == 1; }},
        {7, 2, 0, true, [](const VeskSaveData& s) { return s.m_skinSave[2].m_flags == 1; }},
        {8, 2, 0, true, [](const VeskSaveData& s) { return s.m_stageSave[2].m_flags == 1; }},
        {9, 3, 3, true, [](const VeskSaveData& s) { return s.m_playerSave[3].m_version == 3; }},
        {9, 3, 4, true, nullptr},
        {10, 1, 0, true, [](const VeskSaveData& s) { return s.m_itemSave[1].m_count == 99; }},
        {10, 3, 0, false, nullptr},
        {1, 0, 0, true, nullptr},
        {1, 4, 0, true, nullptr},
        {4, 3, 0, true, nullptr},
        {11, 1, 0, true, nullptr},
    };
    // Hold the whole save as bytes, so that a row without a check notices a change anywhere, not
    // only in the expected record.
    std::vector<unsigned char> before(kSaveDataSize), after(kSaveDataSize);
    for (const Row& r : rows) {
        m_save->InitGameData();
        // With 0x22 set beforehand, a result of 3 or 1 shows that the bonus replaces the flags;
        // adding bits would give 0x23. On player 0 it shows that id 0 is left untouched.
        m_save->m_playerSave[0].m_flags = 0x22;
        m_save->m_playerSave[2].m_flags = 0x22;
        // The item is already at its limit, so the bonus of kind 10 has to leave it at 99 and
        // still return true.
        m_save->m_itemSave[1].m_count = 99;
        const LevelParam saved = m_master.m_levels[1];
        m_master.m_levels[1].m_bonus[0] = LevelBonus{r.kind, r.id, r.value};
        // The bonus is read from the entry of the current level, here the one edited above. That
        // entry is put back at the end of each row.
        m_save->m_level = 1;
        m_save->BuildSaveImage(before.data());
        EXPECT_EQ(m_progress.GetLevelUpBonus(0), r.result) << "kind " << r.kind << " id " << r.id;
        if (r.check) {
            EXPECT_TRUE(r.check(*m_save)) << "kind " << r.kind << " id " << r.id;
        } else {
            m_save->BuildSaveImage(after.data());
            EXPECT_EQ(before, after) << "kind " << r.kind << " id " << r.id;
        }
        m_master.m_levels[1] = saved;
    }
    // An entry has the two bonus slots 0 and 1, so 2 is refused.
    EXPECT_FALSE(m_progress.GetLevelUpBonus(2));
}

TEST_F(Progress, LevelUpRaisesOneLevelAtATimeUpToTheTable) {
    m_save->m_exp = 5000;
    EXPECT_TRUE(m_progress.LevelUpPlayer());
    EXPECT_EQ(m_save->m_level, 2);
    // Experience beyond the 100 needed is dropped, not carried over: 5000 pays for one level and
    // leaves 0, which is why the second call below fails. Both bonuses of the entry for level 1
    // have been given by the same call.
    EXPECT_EQ(m_save->m_exp, 0);
    EXPECT_EQ(m_save->m_playerSave[2].m_flags, 3u);
    EXPECT_EQ(m_save->m_itemSave[1].m_count, 1);
    EXPECT_FALSE(m_progress.LevelUpPlayer());
    // Exactly the amount asked for is enough to reach the next level.
    m_save->m_exp = 100;
    EXPECT_TRUE(m_progress.LevelUpPlayer());
    m_save->m_exp = 100;
    EXPECT_FALSE(m_progress.LevelUpPlayer());  // level 3 has no entry
    EXPECT_EQ(m_save->m_level, 3);
}

TEST_F(Progress, LockFlagsAndVersionsCheckTheirIds) {
    EXPECT_TRUE(m_progress.SetPlayerVersion(3, 2));
    EXPECT_EQ(m_save->m_playerSave[3].m_version, 2);
    // Versions end at 3. Player 0 is refused although it is in the table, and 4 is the first id
    // past the four loaded players.
    EXPECT_FALSE(m_progress.SetPlayerVersion(3, 4));
    EXPECT_FALSE(m_progress.SetPlayerVersion(0, 2));
    EXPECT_FALSE(m_progress.SetPlayerVersion(4, 2));
    EXPECT_TRUE(m_progress.SetStageLockFlag(2, 0x23));
    // The value is stored as given, including bit 0x20, and not reduced to the lock bits.
    EXPECT_EQ(m_save->m_stageSave[2].m_flags, 0x23u);
    EXPECT_FALSE(m_progress.SetStageLockFlag(3, 1));
    EXPECT_FALSE(m_progress.SetItemLockFlag(-1, 1));
    EXPECT_FALSE(m_progress.SetSkinLockFlag(3, 1));
    EXPECT_TRUE(m_progress.SetSkinLockFlag(1, 7));
    EXPECT_FALSE(m_progress.SetPlayerLockFlag(kPlayerMax, 1));
}

TEST_F(Progress, UnlockingADifficultyAfterAPlay) {
    // Each difficulty has a text of its own, so the opened message tells which one was unlocked.
    m_messages.m_texts = {
        {9, "HARD of %s"}, {579, "AC-EASY of %s"}, {580, "AC-NORMAL of %s"}, {581, "AC-HARD of %s"}};
    // Difficulties unlocked before the call, by bit.
    constexpr unsigned kHard = 1u << kDifficultyHard, kAcEasy = 1u << kDifficultyAcEasy,
                       kAcNormal = 1u << kDifficultyAcNormal, kAcHard = 1u << kDifficultyAcHard;
    // The state before the call, the expected result and message, and the AC flags expected
    // afterwards. A call unlocks one step at most. Type 1 goes through HARD, AC-EASY and AC-NORMAL
    // in that order and needs the AC purchase for the last two; AC-HARD comes only from type 4.
    struct Row {
        const char* name;
        int stage, type;
        unsigned open;
        bool acBought;
        bool result;
        const char* message;  // null: none
        uint32_t acEasy, acNormal, acHard;
    };
    const Row rows[] = {
        {"HARD locked", 1, 1, 0, true, true, "HARD of Song", 0, 0, 0},
        {"HARD open, AC bought", 1, 1, kHard, true, true, "AC-EASY of Song", 3, 0, 0},
        {"AC-EASY open", 1, 1, kHard | kAcEasy, true, true, "AC-NORMAL of Song", 3, 3, 0},
        {"AC-EASY and AC-NORMAL open", 1, 1, kHard | kAcEasy | kAcNormal, true, false, nullptr, 3, 3, 0},
        {"HARD open, AC not bought", 1, 1, kHard, false, false, nullptr, 3, 3, 0},
        {"no AC charts", 2, 1, kHard, true, false, nullptr, 3, 3, 0},
        {"type 4 with AC", 1, 4, kHard, true, true, "AC-HARD of Song", 0, 0, 3},
        {"type 4, AC-HARD open", 1, 4, kHard | kAcHard, true, false, nullptr, 0, 0, 3},
        {"type 4 without AC", 1, 4, kHard, false, false, nullptr, 0, 0, 3},
        {"other type", 1, 2, 0, true, false, nullptr, 0, 0, 0},
        {"stage past the table", 7, 1, 0, true, false, nullptr, 0, 0, 0},
    };
    for (const Row& r : rows) {
        m_save->InitGameData();
        m_window.m_opened.clear();
        // Stage 7 is past the three loaded records. The preparation then falls on stage 0, and the
        // flag checks at the end of the loop are left out.
        const int at = r.stage < 3 ? r.stage : 0;
        StageSaveParam& s = m_save->m_stageSave[at];
        // Writes the same value 3 that an unlock writes. The loop starts at HARD because the rows
        // have no bit for EASY or NORMAL.
        for (int d = kDifficultyHard; d < kDifficultyCount; ++d)
            if (r.open & (1u << d)) s.m_difficulty[d].m_flags = 3;
        if (r.acBought) s.m_flags |= kFlagAcBought;
        EXPECT_EQ(m_progress.tryUnlockDifficultyOne(r.stage, r.type, true), r.result) << r.name;
        if (r.message) {
            ASSERT_EQ(m_window.m_opened.size(), 1u) << r.name;
            EXPECT_EQ(m_window.m_opened[0], r.message) << r.name;
        } else {
            EXPECT_TRUE(m_window.m_opened.empty()) << r.name;
        }
        if (r.stage < 3) {
            EXPECT_EQ(s.m_difficulty[kDifficultyAcEasy].m_flags, r.acEasy) << r.name;
            EXPECT_EQ(s.m_difficulty[kDifficultyAcNormal].m_flags, r.acNormal) << r.name;
            EXPECT_EQ(s.m_difficulty[kDifficultyAcHard].m_flags, r.acHard) << r.name;
        }
    }
    // While an event is held the unlock happens without a message.
    m_save->InitGameData();
    m_window.m_opened.clear();
    m_outside.m_event = MakeSmartPtr<EventInfo>();
    m_outside.m_event->m_eventId = 4;
    EXPECT_TRUE(m_progress.tryUnlockDifficultyOne(1, 1, true));
    EXPECT_TRUE(m_window.m_opened.empty());
    // An event with id -1 counts as no event, so the message comes back although the object is
    // still there.
    m_outside.m_event->m_eventId = -1;
    EXPECT_TRUE(m_progress.tryUnlockDifficultyOne(2, 1, true));
    EXPECT_EQ(m_window.m_opened.size(), 1u);
    EXPECT_FALSE(m_progress.tryExistUnlockDifficulty());
}

TEST_F(Progress, ClearStatisticsCountOverEveryStageAndDifficulty) {
    auto& st = m_save->m_stageSave;
    st[0].m_difficulty[0].m_flags |= kFlagCleared;
    st[0].m_difficulty[1].m_flags |= kFlagCleared;
    st[600].m_difficulty[5].m_flags |= kFlagCleared;
    st[0].m_difficulty[0].m_rating = 0;
    st[1].m_difficulty[0].m_rating = 256;
    st[2].m_difficulty[0].m_rating = 512;
    st[3].m_difficulty[0].m_rating = 3;
    m_save->m_stageAchievement[5][0] = 1;
    m_save->m_stageAchievement[5][11] = 1;
    m_save->m_stageAchievement[6][3] = 2;
    st[7].m_difficulty[2].m_playCount = 4;
    // Stage 607 is the last one of the save and far past the three stages loaded, yet its plays
    // are counted: 4 + 3 = 7.
    st[607].m_difficulty[5].m_playCount = 3;
    m_progress.updateStageClearInformation();
    const int* c = m_progress.getStageClearInformation();
    const int expected[8] = {3, 2, 1, 2, 3, 2, 1, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], expected[i]) << i;
    EXPECT_EQ(m_progress.GetStagePlayCountAll(), 7);
}

// An avatar whose steps override the stats in the order they are applied.
MasterPlayer statAvatar() {
    MasterPlayer p;
    p.stat[0] = 10;
    p.stat[1] = 20;
    p.stat[2] = 30;
    p.stat[3] = 40;
    // The values are, in order, skill kind, skill value, message B, display kind and message A,
    // followed by three values left at 0.
    p.step[0] = MasterStep{5, 55, 33, 5, 50, 0, 0, 0};  // kind 5: the fourth extra stat
    p.step[1] = MasterStep{8, 88, 36, 8, 51, 0, 0, 0};  // kind 8: the first extra stat
    p.step[2] = MasterStep{3, 70, 32, 3, 52, 0, 0, 0};  // kind 3: S2
    return p;
}

TEST_F(Progress, BottomInfoHeaderVariantsAndStatOverrides) {
    MasterPlayer early = statAvatar();
    // The field holds the starting version less one, so this avatar starts at version 3.
    early.initialVersionMinusOne = 2;
    loadPlayers({statAvatar(), statAvatar(), early});
    const std::string names[] = {"Ann", "Bob", "Cid"};
    for (int i = 0; i < 3; ++i) {
        // Names come from the name files, which an image load does not read, so they are put in by
        // hand. Four bytes hold three letters and the terminator. The array is handed to the
        // player record and not deleted here.
        m_master.m_players[i].m_name[0] = new char[4];
        std::snprintf(m_master.m_players[i].m_name[0], 4, "%s", names[i].c_str());
    }
    m_messages.m_texts = {{23, "[23 %s]"}, {27, "[27 %s v%d]"}, {28, "[28 %s]"}, {44, "S1 %d S0 %d X4 %d"},
                          {50, "A5 %d"},   {51, "A8 %d"},       {52, "A3 %d"},   {33, "B4 %d"},
                          {36, "B7 %d"},   {32, "B3 %d"}};
    // With full set, the text is the header, message A of the current step with the stat of its
    // display kind, and message 44. Without it, the header is followed by message B, whose id
    // decides which stat is shown. Steps add up over the versions: at version 2 the fourth extra
    // stat is still 55 from step 0.
    struct Row {
        int avatar, version;
        bool full;
        const char* expected;
    };
    const Row rows[] = {
        // v1: step 0 sets the fourth extra stat to 55; display kind 5 shows it.
        {0, 1, true, "[23 Ann]\nA5 55\nS1 20 S0 10 X4 55"},
        // Not full: message B 33 gives display kind 4 (S3).
        {0, 1, false, "[23 Ann]\nB4 40"},
        // v2: step 1 (kind 8) sets the first extra stat; display kind 8 shows it.
        {1, 2, true, "[27 Bob v2]\nA8 88\nS1 20 S0 10 X4 55"},
        {1, 2, false, "[27 Bob v2]\nB7 100"},
        // v3: step 2 sets S2 to 70; display kind 3 shows 100 - S2.
        {1, 3, true, "[28 Bob]\nA3 30\nS1 20 S0 10 X4 55"},
        {1, 3, false, "[28 Bob]\nB3 30"},
        // An avatar that starts above version 2 keeps header 23.
        {2, 3, false, "[23 Cid]\nB3 30"},
    };
    for (const Row& r : rows) {
        m_save->m_playerSave[r.avatar].m_version = r.version;
        char out[kPlayerTextSize];
        m_progress.GetPlayerBottomInfo(out, r.avatar, r.full);
        EXPECT_STREQ(out, r.expected) << r.avatar << " v" << r.version << (r.full ? " full" : "");
    }
    char tiny[6];
    m_save->m_playerSave[0].m_version = 1;
    m_progress.GetPlayerBottomInfo(tiny, 0, false, sizeof tiny);
    // Six bytes hold five characters and the terminator, so the header is cut after "A".
    EXPECT_STREQ(tiny, "[23 A");
    // An avatar past the table gives an empty text and does not leave the earlier one in the
    // buffer.
    m_progress.GetPlayerBottomInfo(tiny, 99, false, sizeof tiny);
    EXPECT_STREQ(tiny, "");
}

TEST_F(Progress, BottomInfoShowsTheStatThatEachKindNames) {
    // Version 1: step 0's skill overrides one stat and its display kind picks the value shown.
    // Base stats S0-S3 are 10, 20, 30, 40, the four extra stats 100; message 44 shows S1, S0
    // and the fourth extra stat.
    MasterPlayer p = statAvatar();
    loadPlayers({p});
    m_messages.m_texts = {{23, "h"}, {40, "%d"}, {44, "%d %d %d"}};
    m_save->m_playerSave[0].m_version = 1;
    struct Row {
        int skill, display;
        const char* expected;
    };
    // Kind 1 stands for S1 and kind 2 for S0, for skill and display alike. Display kind 3 shows
    // 100 minus S2, so skill 3 with value 63 gives 37. Display kinds 0 and 9 show 0, and skill
    // kind 9 changes no stat. Rows with unequal kinds, such as 6 and 7, show that an override
    // reaches its own stat only.
    const Row rows[] = {
        {0, 1, "h\n20\n20 10 100"},  {0, 2, "h\n10\n20 10 100"},  {0, 3, "h\n70\n20 10 100"},
        {0, 4, "h\n40\n20 10 100"},  {0, 5, "h\n100\n20 10 100"}, {0, 0, "h\n0\n20 10 100"},
        {0, 9, "h\n0\n20 10 100"},   {1, 1, "h\n61\n61 10 100"},  {2, 2, "h\n62\n20 62 100"},
        {3, 3, "h\n37\n20 10 100"},  {4, 4, "h\n64\n20 10 100"},  {5, 5, "h\n65\n20 10 65"},
        {5, 8, "h\n100\n20 10 65"},  {6, 6, "h\n66\n20 10 100"},  {6, 7, "h\n100\n20 10 100"},
        {7, 7, "h\n67\n20 10 100"},  {7, 6, "h\n100\n20 10 100"}, {8, 8, "h\n68\n20 10 100"},
        {8, 5, "h\n100\n20 10 100"}, {9, 1, "h\n20\n20 10 100"},
    };
    for (const Row& r : rows) {
        // The step is changed inside the loaded table, so the next call uses it without another
        // load.
        PlayerVersionStep& step = m_master.m_players[0].m_step[0];
        step.m_skillKind = r.skill;
        // Makes the overriding value name its kind: 64 can only have come from skill 4.
        step.m_skillValue = 60 + r.skill;
        step.m_displayKind = r.display;
        step.m_messageA = 40;
        char out[kPlayerTextSize];
        m_progress.GetPlayerBottomInfo(out, 0, true);
        EXPECT_STREQ(out, r.expected) << "skill " << r.skill << " display " << r.display;
    }
}

TEST_F(Progress, PlayerInfoAndNamesAreBuiltSafelyFromMessages) {
    MasterPlayer p = statAvatar();
    // The first line of the info text comes from this message, not from the name files.
    p.nameMessage = 100;
    p.step[1].skillKind = 2;
    p.step[1].skillValue = 66;
    loadPlayers({p, p});
    // Message 31 asks for %s and %n although only a number is passed for it, so both have to stay
    // in the text as they stand while %d is filled.
    m_messages.m_texts = {{100, "Name"}, {31, "%s%n%d up"}, {34, "next %d"}, {39, "locked %d"}};
    char out[kPlayerTextSize];
    // Owned at version 1: the upgrade of step 1 (kind 2 → message 34).
    m_save->m_playerSave[0].m_flags = 3;
    m_save->m_playerSave[0].m_version = 1;
    m_progress.GetPlayerInfo(out, 0);
    EXPECT_STREQ(out, "Name\nnext 66");
    // Version 3 is the last one, so no further step exists and the text ends after the name,
    // without a line break.
    m_save->m_playerSave[0].m_version = 3;
    m_progress.GetPlayerInfo(out, 0);
    EXPECT_STREQ(out, "Name");
    // Locked at version 1: step 0 (kind 5 → message 39).
    m_save->m_playerSave[1].m_flags = 0;
    m_progress.GetPlayerInfo(out, 1);
    EXPECT_STREQ(out, "Name\nlocked 55");
    // A message id past the table renders as empty; a hostile format stays text.
    m_master.m_players[1].m_step[0].m_skillKind = 1;
    m_progress.GetPlayerInfo(out, 1);
    EXPECT_STREQ(out, "Name\n%s%n55 up");
    m_master.m_players[1].m_step[0].m_skillKind = 40;
    m_progress.GetPlayerInfo(out, 1);
    // The line break is written before the skill text is looked up, so it remains when kind 40 has
    // no message.
    EXPECT_STREQ(out, "Name\n");
    m_progress.GetPlayerName(out, 0);
    // No name was loaded for this player, and the missing name is shown as an empty text.
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetPlayerAvatarUV(5), 3);
    EXPECT_EQ(GetPlayerAvatarUV(150), 20);
    EXPECT_EQ(GetPlayerAvatarUV(250), 3);
    EXPECT_EQ(GetPlayerAvatarIconIndex(150), 50);
}

}  // namespace
