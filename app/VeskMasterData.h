#pragma once
// The master data: what the game offers (stages, avatars, items, skins, player
// levels, achievements), read once at boot from big-endian files into tables
// that every scene reads in place, and the save records that hold the player's
// state of each entry.
//
// Threads: rendering thread only.
#include <cstdint>

// Difficulty indices of the six charts of a stage.
enum DifficultyIndex {
    kDifficultyEasy = 0,
    kDifficultyNormal = 1,
    kDifficultyHard = 2,
    kDifficultyAcEasy = 3,
    kDifficultyAcNormal = 4,
    kDifficultyAcHard = 5,
    kDifficultyCount = 6,
};

// Sizes of the save tables; the loaded tables never hold more.
constexpr int kStageMax = 608;
constexpr int kPlayerMax = 256;
constexpr int kItemMax = 64;
constexpr int kSkinMax = 32;
constexpr int kAchievementMax = 128;
constexpr int kItemCountMax = 99;

// Save flags of an entry.
constexpr uint32_t kFlagUnlockMask = 0x03;
constexpr uint32_t kFlagUnlocked = 0x02;
constexpr uint32_t kFlagPlayed = 0x04;
constexpr uint32_t kFlagCleared = 0x08;
constexpr uint32_t kFlagReplay = 0x10;
constexpr uint32_t kFlagObtained = 0x20;
constexpr uint32_t kFlagAcBought = 0x40;

// Save-flag bits of an initial-state code; codes above 7 give none.
uint32_t vesk_initialStateBits(int code);

constexpr int kRatingNone = 6;

struct StageDifficultyParam {
    int32_t m_score = 0;
    int32_t m_maxChain = 0;
    int32_t m_rating = kRatingNone;
    int32_t m_playCount = 0;
    uint32_t m_flags = 0;

    void Initialize() { *this = StageDifficultyParam(); }
};

struct StageSaveParam {
    uint32_t m_flags = 0;
    StageDifficultyParam m_difficulty[kDifficultyCount];

    void Initialize() { *this = StageSaveParam(); }
};

struct PlayerSaveParam {
    uint32_t m_flags = 0;
    int32_t m_version = 1;
    int32_t m_value2 = 0;

    void Initialize() { *this = PlayerSaveParam(); }
};

struct ItemSaveParam {
    uint32_t m_flags = 0;
    int32_t m_count = 0;
    int32_t m_value2 = 0;

    void Initialize() { *this = ItemSaveParam(); }
};

struct SkinSaveParam {
    uint32_t m_flags = 0;
    int32_t m_value1 = 0;

    void Initialize() { *this = SkinSaveParam(); }
};

struct MyAchievementSaveParam {
    uint8_t m_value[3] = {0, 0, 0};

    void Initialize() { *this = MyAchievementSaveParam(); }
};

// Texts are NUL-terminated copies owned by the table (new[]); they are freed by
// the releasers of VeskMasterData.
struct StageParam {
    int m_saleKind = 0;
    int m_saleAmount = 0;
    int m_initialState = 0;
    int m_valueE = 0;
    int m_optionFlags = 0;
    int m_valueF = 0;
    char* m_title = nullptr;
    int m_artwork = 0;
    char* m_artist = nullptr;
    char* m_sortText = nullptr;
    int m_level[kDifficultyCount] = {};
    // AC-EASY, AC-NORMAL, AC-HARD on the normal scale, then EASY, NORMAL, HARD.
    int m_maxScore[6] = {};
    char* m_textS1 = nullptr;
    int m_availability = 0;
    char* m_textS2 = nullptr;
    char* m_packName = nullptr;
    int m_valueC0 = 0;
    int m_valueC1 = 0;
    int m_defaultSkin = 0;
    char* m_chartName[kDifficultyCount] = {};
    int m_valueD = 0;
    char* m_musicStoreId = nullptr;
    int m_titleLength = 0;

    bool isEnableAC() const { return (m_optionFlags & 0x40) != 0; }
    bool isPurchasedAC(const StageSaveParam* s) const { return s != nullptr && (s->m_flags & kFlagAcBought); }
    int getModeDifficulty(int d) const;
    bool isAvailable() const { return (m_availability & 0x02) != 0; }
    int getMaximumScore(int d, bool ac) const;
    bool isEnableNew(const StageSaveParam* s) const;
};

struct PlayerVersionStep {
    // Condition shown for the version.
    int m_conditionKind = 0;
    int m_conditionValue = 0;
    int m_conditionValue2 = 0;
    // Skill the version brings.
    int m_skillKind = 0;
    int m_skillValue = 0;
    int m_displayKind = 0;
    int m_messageA = 0;  // shown for an owned avatar
    int m_messageB = 0;  // shown for a locked one
};

constexpr int kLanguageCount = 4;

struct PlayerParam {
    int m_saleKind = 0;
    int m_saleAmount = 0;
    int m_initialState = 0;
    int m_valueP2 = 0;
    int m_valueP0 = 0;
    int m_iconId = 0;
    int m_nameMessage = 0;
    int m_kind = 0;  // 1 sprite avatar, 2 model
    char* m_fileName[6] = {};
    int m_valueP1 = 0;
    float m_color[4] = {};
    int m_flags = 0;
    int m_stat[4] = {};
    int m_initialVersionMinusOne = 0;
    PlayerVersionStep m_step[3];
    int m_availability = 0;
    char* m_name[kLanguageCount] = {};

    bool isAvailable() const { return (m_availability & 0x02) != 0; }
};

struct ItemParam {
    int m_saleKind = 0;
    int m_saleAmount = 0;
    int m_initialState = 0;
    int m_valueI3 = 0;
    int m_flags = 0;
    char* m_name = nullptr;
    int m_icon = 0;
    int m_valueI1 = 0;
    int m_valueI2 = 0;
    int m_effectKind = 0;
    int m_effectValue = 0;
};

struct SkinParam {
    int m_saleKind = 0;
    int m_saleAmount = 0;
    int m_initialState = 0;
    int m_valueK3 = 0;
    int m_flags = 0;
    char* m_name = nullptr;
    int m_icon = 0;
    int m_valueK0 = 0;
    char* m_folder = nullptr;
    int m_valueK1 = 0;
    int m_valueK2 = 0;
};

struct LevelBonus {
    int m_kind = 0;
    int m_id = 0;
    int m_value = 0;
};

struct LevelParam {
    int m_exp = 0;  // experience needed to leave this level
    LevelBonus m_bonus[2];
};

struct MyAchievementParam {
    char* m_text0 = nullptr;
    char* m_text1 = nullptr;
    int m_value0 = 0;
    int m_value1 = 0;
    char* m_text2 = nullptr;
};

// Where the master files come from (the common data pack at boot).
class VeskDataSource {
  public:
    virtual ~VeskDataSource() = default;
    // The whole file in a block of the engine heap (freed by the caller with
    // qelc_free), or null when it is missing.
    virtual void* LoadData(const char* name, int& size) = 0;
};

class QelFileManager;

// The master files of a data pack (the common pack at boot).
class VeskPackDataSource : public VeskDataSource {
  public:
    explicit VeskPackDataSource(const QelFileManager& pack) : m_pack(pack) {}
    void* LoadData(const char* name, int& size) override;

  private:
    const QelFileManager& m_pack;
};

// Maps a sale id to a stage index. The result can lie outside the stage table
// (ids 1,400-1,999, ids of 2,368 and up, negative ids); callers check it.
int CalcSaleIdToStageSaveIdx(int id);

class VeskMasterData {
  public:
    VeskMasterData() = default;
    ~VeskMasterData();
    VeskMasterData(const VeskMasterData&) = delete;
    VeskMasterData& operator=(const VeskMasterData&) = delete;

    void SetDataSource(VeskDataSource* source) { m_source = source; }
    // 0 Japanese, 1 English, 2 French, 3 Italian: picks titles and names.
    void SetLanguage(int language) { m_language = language; }
    int GetLanguage() const { return m_language; }

    // False when the file is missing or damaged; the table is then empty.
    bool LoadStageData(const char* name);
    bool LoadPlayerData(const char* name);  // also "player_name_<ja|en|fr|it>.dat"
    bool LoadItemData(const char* name);
    bool LoadSkinData(const char* name);
    bool LoadLevelData(const char* name);
    bool LoadMyAchievementParam(const char* name);

    // The same from a file image (null: missing).
    bool LoadStageImage(const void* data, int size);
    bool LoadPlayerImage(const void* data, int size);
    // One language's name file on top of the loaded avatars (null: missing).
    void LoadPlayerNameImage(int language, const void* data, int size);
    // The first limit names of a name file into names (new[] copies); the
    // number read. Stops at a name that runs past the end.
    static int ReadNameFile(const void* data, int size, int limit, char** names);
    bool LoadItemImage(const void* data, int size);
    bool LoadSkinImage(const void* data, int size);
    bool LoadLevelImage(const void* data, int size);
    bool LoadMyAchievementImage(const void* data, int size);

    void ReleaseStageData();
    void ReleasePlayerData();
    void ReleaseItemData();
    void ReleaseSkinData();
    void ReleaseLevelData();
    void RealeaseMyAchievementParam();
    void ReleaseAll();

    // The first stage whose pack name is name; its index through index.
    const StageParam* getStageParamFromTitleImageName(const char* name, int* index) const;

    int m_stageCount = 0;
    StageParam* m_stages = nullptr;
    int m_playerCount = 0;
    PlayerParam* m_players = nullptr;
    int m_itemCount = 0;
    ItemParam* m_items = nullptr;
    int m_skinCount = 0;
    SkinParam* m_skins = nullptr;
    int m_levelCount = 0;  // entries: N + 1 for a file of N levels (entry 0 stays zero)
    LevelParam* m_levels = nullptr;
    int m_achievementCount = 0;
    MyAchievementParam* m_achievements = nullptr;

  private:
    void* load(const char* name, int& size);

    VeskDataSource* m_source = nullptr;
    int m_language = 0;
};

// Language codes of the name files: "ja", "en", "fr", "it".
const char* vesk_languageCode(int language);
