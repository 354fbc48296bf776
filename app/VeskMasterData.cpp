/*
 * Loads the game's tables from binary files into arrays that VeskMasterData owns, and answers
 * small lookups on them. A load by name fetches the file through the data source, hands its bytes
 * to the matching image method and frees them; the image method releases the old table and parses
 * the new one. The RomRead functions share one read position, so one image is parsed at a time and
 * fields are read in file order. Texts are separate heap strings belonging to their records. A
 * missing or damaged main file leaves its table empty.
 */
#include "app/VeskMasterData.h"

#include <cstdio>
#include <cstring>

#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelRomRead.h"
#include "qelc/QelcHeap.h"
#include "qelc/QelcLibUtil.h"

namespace {

constexpr uint32_t kInitialStateMap[8] = {0, 3, 1, 0, 8, 16, 32, 32};
const char* const kLanguageCodes[kLanguageCount] = {"ja", "en", "fr", "it"};

// The count at the head of a master file: negative counts are empty tables,
// larger ones are cut to the size of the save table.
int cappedCount(int count, int cap) {
    // With a cap of 100, a count of 120 becomes 100 and -1 becomes 0; records beyond the cap stay
    // unread.
    if (count < 0) return 0;
    return count > cap ? cap : count;
}

// Each of these short readers moves the shared read position. Call them in separate statements,
// since the evaluation order of function arguments is not fixed.
int u8() {
    return RomReadUByte();
}
int i32() {
    return RomReadIntBig();
}
// The string returned belongs to the record that stores it and is freed with delete[].
char* text() {
    return RomReadString();
}

void freeText(char*& s) {
    // delete[] accepts null, and clearing the pointer lets the same record be released twice.
    delete[] s;
    s = nullptr;
}

// Has to free each text that readStage stores, so a new text field needs a line here as well.
void releaseStage(StageParam& s) {
    freeText(s.m_title);
    freeText(s.m_artist);
    freeText(s.m_sortText);
    freeText(s.m_textS1);
    freeText(s.m_textS2);
    freeText(s.m_packName);
    for (char*& c : s.m_chartName) freeText(c);
    freeText(s.m_musicStoreId);
}

void releasePlayer(PlayerParam& p) {
    for (char*& f : p.m_fileName) freeText(f);
    for (char*& n : p.m_name) freeText(n);
}

// Chooses the text of the language and frees the other.
char* chooseByLanguage(char* japanese, char* english, int language) {
    // Language 0 keeps the Japanese text and any other index the English one, so French and
    // Italian read English here. Both arguments must be separate heap strings, as one is deleted.
    if (language == 0) {
        delete[] english;
        return japanese;
    }
    delete[] japanese;
    return english;
}

// Allocates with new[] so that freeText can release the result. A null name counts as empty; "ac_"
// with "song" takes 3 + 4 + 1 = 8 bytes.
char* prefixed(const char* prefix, const char* name) {
    const size_t a = std::strlen(prefix);
    const size_t b = name ? std::strlen(name) : 0;
    char* s = new char[a + b + 1];
    std::memcpy(s, prefix, a);
    if (b) std::memcpy(s + a, name, b);
    s[a + b] = '\0';
    return s;
}

// The order of the statements is the layout of the record. Both languages are read although one is
// kept, because the reader has to step over each field.
void readStage(StageParam& s, int language) {
    char* titleJa = text();
    char* titleEn = text();
    s.m_title = chooseByLanguage(titleJa, titleEn, language);
    s.m_titleLength = static_cast<int>(std::strlen(s.m_title));
    s.m_artwork = RomReadShortBig();
    char* artistJa = text();
    char* artistEn = text();
    s.m_artist = chooseByLanguage(artistJa, artistEn, language);
    // Steps over a text that is not kept; without this call m_sortText and everything after it
    // would be read from the wrong place.
    RomSkipString();
    s.m_sortText = text();
    for (int& l : s.m_level) l = u8();
    s.m_textS1 = text();
    s.m_textS2 = text();
    s.m_packName = text();
    s.m_valueC0 = u8();
    s.m_valueC1 = u8();
    s.m_defaultSkin = u8();
    for (int d = 0; d < 3; ++d) s.m_chartName[d] = text();
    // These names are not in the file: slots 3 to 5 are built from slots 0 to 2, so the loop above
    // must have filled those first.
    for (int d = 0; d < 3; ++d) s.m_chartName[d + 3] = prefixed("ac_", s.m_chartName[d]);
    for (int& m : s.m_maxScore) m = i32();
    s.m_valueD = i32();
    s.m_saleKind = u8();
    s.m_saleAmount = i32();
    s.m_initialState = u8();
    s.m_valueE = i32();
    s.m_musicStoreId = text();
    s.m_optionFlags = u8();
    s.m_valueF = i32();
    s.m_availability = u8();
}

void readPlayer(PlayerParam& p) {
    p.m_valueP0 = i32();
    p.m_iconId = u8();
    p.m_nameMessage = i32();
    p.m_kind = u8();
    for (char*& f : p.m_fileName) f = text();
    p.m_valueP1 = i32();
    // Scales a byte to the range 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
    for (float& c : p.m_color) c = static_cast<float>(u8()) / 255.0f;
    p.m_flags = u8();
    p.m_saleKind = u8();
    p.m_saleAmount = i32();
    p.m_initialState = u8();
    p.m_availability = u8();
    for (int& st : p.m_stat) st = i32();
    p.m_initialVersionMinusOne = u8();
    for (PlayerVersionStep& step : p.m_step) {
        step.m_skillKind = u8();
        step.m_skillValue = i32();
        step.m_messageB = i32();
        step.m_displayKind = u8();
        step.m_messageA = i32();
        step.m_conditionKind = u8();
        step.m_conditionValue = i32();
        step.m_conditionValue2 = i32();
    }
    // A copy of a value the first step has already read, not a further field of the file.
    p.m_valueP2 = p.m_step[0].m_conditionValue2;
}

void readItem(ItemParam& it) {
    it.m_name = text();
    RomSkipString();
    it.m_icon = u8();
    it.m_valueI1 = i32();
    it.m_valueI2 = i32();
    it.m_saleKind = u8();
    it.m_saleAmount = i32();
    it.m_effectKind = u8();
    it.m_effectValue = i32();
    it.m_initialState = u8();
    it.m_valueI3 = i32();
    it.m_flags = u8();
}

void readSkin(SkinParam& s) {
    s.m_name = text();
    s.m_icon = u8();
    s.m_valueK0 = i32();
    s.m_folder = text();
    s.m_valueK1 = u8();
    s.m_valueK2 = i32();
    s.m_saleKind = u8();
    s.m_saleAmount = i32();
    s.m_initialState = u8();
    s.m_valueK3 = i32();
    s.m_flags = u8();
}

void readLevel(LevelParam& l) {
    l.m_exp = i32();
    for (LevelBonus& b : l.m_bonus) {
        b.m_kind = u8();
        b.m_id = u8();
        b.m_value = i32();
    }
}

void readAchievement(MyAchievementParam& a) {
    a.m_text0 = text();
    a.m_text1 = text();
    a.m_value0 = u8();
    a.m_value1 = i32();
    a.m_text2 = text();
}

void releaseItem(ItemParam& it) {
    freeText(it.m_name);
}
void releaseSkin(SkinParam& s) {
    freeText(s.m_name);
    freeText(s.m_folder);
}
void releaseAchievement(MyAchievementParam& a) {
    freeText(a.m_text0);
    freeText(a.m_text1);
    freeText(a.m_text2);
}

// Reads count records of a file image into a new table. A file that ends
// before its last record is damaged: nothing is kept.
template <typename T, typename Read, typename Free>
bool loadTable(const void* data, int size, int cap, T*& table, int& count, Read read, Free release,
               const char* what) {
    // Returning here leaves table and count as they were; the callers release their old table
    // first, so the result is an empty one.
    if (data == nullptr || size < 0) return false;
    SetRomRead(data, 0, size);
    const int announced = RomReadShortBig();
    const int n = cappedCount(announced, cap);
    // A file of zero records succeeds with a null table and a count of 0.
    T* records = n > 0 ? new T[n] : nullptr;
    // The overrun is tested before each record, so the record in which the data ran out is partly
    // filled; the check after the loop catches that case.
    for (int i = 0; i < n && !RomReadOverrun(); ++i) read(records[i]);
    // Taken before CloseRomRead, while the reader still stands on this image.
    const bool overrun = RomReadOverrun();
    CloseRomRead();
    if (overrun) {
        // Goes over all n records, including those never reached, which requires a record type
        // whose text pointers start as null.
        for (int i = 0; i < n; ++i) release(records[i]);
        delete[] records;
        qelc_logPrint("master data: %s refused, it ends inside its records", what);
        return false;
    }
    // Table and count are handed over together, only after the whole image has been read.
    table = records;
    count = n;
    return true;
}

}  // namespace

// Turns the state code of a record into flag bits. Codes may share a result: 0 and 3 both give 0,
// 6 and 7 both give 32. A code outside 0 to 7 gives 0.
uint32_t vesk_initialStateBits(int code) {
    return code >= 0 && code < 8 ? kInitialStateMap[code] : 0;
}

const char* vesk_languageCode(int language) {
    // An index out of range falls back to the first code, ja.
    return language >= 0 && language < kLanguageCount ? kLanguageCodes[language] : kLanguageCodes[0];
}

int StageParam::getModeDifficulty(int d) const {
    return d >= 0 && d < kDifficultyCount ? m_level[d] : 0;
}

int StageParam::getMaximumScore(int d, bool ac) const {
    if (d < 0 || d > 2) return 0;
    // The ac scores fill the first half of the array: d = 1 reads element 1 with ac and element 4
    // without. This is the reverse of m_chartName, where the ac_ names come last.
    return ac ? m_maxScore[d] : m_maxScore[d + 3];
}

bool StageParam::isEnableNew(const StageSaveParam* s) const {
    if (s == nullptr) return false;
    // Once the AC set is enabled and bought, only its three difficulties are examined, so earlier
    // plays of the ordinary three no longer matter. The loop relies on the three difficulties of a
    // set having consecutive numbers.
    const int first = isEnableAC() && isPurchasedAC(s) ? kDifficultyAcEasy : kDifficultyEasy;
    for (int d = first; d < first + 3; ++d)
        if (s->m_difficulty[d].m_flags & kFlagPlayed) return false;
    return true;
}

void* VeskPackDataSource::LoadData(const char* name, int& size) {
    // The buffer passes to the caller, and loadFromSource frees it with qelc_free.
    bytearray file = m_pack.LoadFile(name);
    size = file.data ? file.size : 0;
    return file.data;
}

// Folds three id ranges into one index: 5 stays 5, 1000 gives 208 and 2000 gives 240. The results
// stay distinct only while the first range ends at 207 and the second at 1031, since 1031 - 792 =
// 239.
int CalcSaleIdToStageSaveIdx(int id) {
    if (id < 1000) return id;
    if (id <= 1999) return id - 792;
    return id - 1760;
}

VeskMasterData::~VeskMasterData() {
    ReleaseAll();
}

void* VeskMasterData::load(const char* name, int& size) {
    // Cleared first, so a missing source gives null together with size 0.
    size = 0;
    return m_source ? m_source->LoadData(name, size) : nullptr;
}

namespace {

// A missing file goes to the image loader as null too, which empties the table.
template <typename Image>
bool loadFromSource(void* data, int size, Image image) {
    // The buffer is freed only after the image call has returned; the records keep their own
    // copies of the texts.
    const bool ok = image(data, size);
    if (data) qelc_free(data);
    return ok;
}

}  // namespace

bool VeskMasterData::LoadStageData(const char* name) {
    int size = 0;
    void* data = load(name, size);
    return loadFromSource(data, size, [this](const void* d, int n) { return LoadStageImage(d, n); });
}

bool VeskMasterData::LoadPlayerData(const char* name) {
    int size = 0;
    void* data = load(name, size);
    const bool ok =
        loadFromSource(data, size, [this](const void* d, int n) { return LoadPlayerImage(d, n); });
    // Runs after the player table is in place, because the names are written into its records. All
    // the languages are loaded, and a missing name file does not change the result, which speaks
    // for the player table alone.
    for (int language = 0; language < kLanguageCount; ++language) {
        char file[32];
        std::snprintf(file, sizeof file, "player_name_%s.dat", kLanguageCodes[language]);
        int nameSize = 0;
        void* names = load(file, nameSize);
        LoadPlayerNameImage(language, names, nameSize);
        if (names) qelc_free(names);
    }
    return ok;
}

bool VeskMasterData::LoadItemData(const char* name) {
    int size = 0;
    void* data = load(name, size);
    return loadFromSource(data, size, [this](const void* d, int n) { return LoadItemImage(d, n); });
}

bool VeskMasterData::LoadSkinData(const char* name) {
    int size = 0;
    void* data = load(name, size);
    return loadFromSource(data, size, [this](const void* d, int n) { return LoadSkinImage(d, n); });
}

bool VeskMasterData::LoadLevelData(const char* name) {
    int size = 0;
    void* data = load(name, size);
    return loadFromSource(data, size, [this](const void* d, int n) { return LoadLevelImage(d, n); });
}

bool VeskMasterData::LoadMyAchievementParam(const char* name) {
    int size = 0;
    void* data = load(name, size);
    return loadFromSource(data, size, [this](const void* d, int n) { return LoadMyAchievementImage(d, n); });
}

bool VeskMasterData::LoadStageImage(const void* data, int size) {
    // The old table goes first, so a refused image leaves no stages rather than the previous ones.
    ReleaseStageData();
    // The language is applied while reading and the other text is freed, so a change of language
    // reaches the stages only when they are loaded again.
    const int language = m_language;
    return loadTable(
        data, size, kStageMax, m_stages, m_stageCount, [language](StageParam& s) { readStage(s, language); },
        releaseStage, "stage_param.dat");
}

bool VeskMasterData::LoadPlayerImage(const void* data, int size) {
    ReleasePlayerData();
    return loadTable(data, size, kPlayerMax, m_players, m_playerCount, readPlayer, releasePlayer,
                     "player.dat");
}

void VeskMasterData::LoadPlayerNameImage(int language, const void* data, int size) {
    if (language < 0 || language >= kLanguageCount) return;
    // Frees the names of an earlier load and leaves null, which is what a player keeps if the new
    // file is too short to name them.
    for (int i = 0; i < m_playerCount; ++i) freeText(m_players[i].m_name[language]);
    if (data == nullptr) {
        // Each player gets a separate heap copy, because releasePlayer deletes each name on its
        // own; a shared literal could not be freed that way.
        for (int i = 0; i < m_playerCount; ++i) m_players[i].m_name[language] = prefixed("NONE", "");
        return;
    }
    if (m_playerCount == 0) return;
    char** names = new char*[m_playerCount]();
    const int n = ReadNameFile(data, size, m_playerCount, names);
    // Moves the strings to the players, so only the pointer array is deleted below. With 10
    // players and 8 names read, the last two stay null.
    for (int i = 0; i < n; ++i) m_players[i].m_name[language] = names[i];
    delete[] names;
}

// Fills names with at most limit new strings, which the caller then owns and frees with delete[],
// and returns how many were stored.
int VeskMasterData::ReadNameFile(const void* data, int size, int limit, char** names) {
    if (data == nullptr || size < 0) return 0;
    SetRomRead(data, 0, size);
    // Taken as unsigned, so 0xFFFF means 65535 and not -1; limit still bounds the loop.
    const int count = static_cast<unsigned short>(RomReadShortBig());
    int n = 0;
    while (n < count && n < limit && !RomReadOverrun()) {
        char* name = RomReadString2();
        // Drops only the name that was cut off and keeps the complete ones before it, unlike the
        // tables, which are refused whole.
        if (RomReadOverrun()) {
            delete[] name;
            qelc_logPrint("master data: a name file ends inside a name");
            break;
        }
        names[n++] = name;
    }
    CloseRomRead();
    return n;
}

bool VeskMasterData::LoadItemImage(const void* data, int size) {
    ReleaseItemData();
    return loadTable(data, size, kItemMax, m_items, m_itemCount, readItem, releaseItem, "item.dat");
}

bool VeskMasterData::LoadSkinImage(const void* data, int size) {
    ReleaseSkinData();
    return loadTable(data, size, kSkinMax, m_skins, m_skinCount, readSkin, releaseSkin, "skin.dat");
}

bool VeskMasterData::LoadLevelImage(const void* data, int size) {
    ReleaseLevelData();
    if (data == nullptr || size < 0) return false;
    SetRomRead(data, 0, size);
    const int n = cappedCount(RomReadShortBig(), 0x7FFF);
    // Levels are stored from index 1, so a level number indexes the array directly. A file of 50
    // records gives 51 elements and m_levelCount 51, with no record read into element 0.
    LevelParam* levels = new LevelParam[n + 1];
    for (int i = 1; i <= n && !RomReadOverrun(); ++i) readLevel(levels[i]);
    const bool overrun = RomReadOverrun();
    CloseRomRead();
    if (overrun) {
        // Level records hold no texts, so deleting the array is enough.
        delete[] levels;
        qelc_logPrint("master data: level.dat refused, it ends inside its records");
        return false;
    }
    m_levels = levels;
    m_levelCount = n + 1;
    return true;
}

bool VeskMasterData::LoadMyAchievementImage(const void* data, int size) {
    RealeaseMyAchievementParam();
    return loadTable(data, size, kAchievementMax, m_achievements, m_achievementCount, readAchievement,
                     releaseAchievement, "achieve.dat");
}

void VeskMasterData::ReleaseStageData() {
    // The texts go first, while the array and its count are still valid. Resetting both afterwards
    // makes a second call do nothing, which the loaders and the destructor rely on; the other
    // tables follow the same pattern.
    for (int i = 0; i < m_stageCount; ++i) releaseStage(m_stages[i]);
    delete[] m_stages;
    m_stages = nullptr;
    m_stageCount = 0;
}

void VeskMasterData::ReleasePlayerData() {
    for (int i = 0; i < m_playerCount; ++i) releasePlayer(m_players[i]);
    delete[] m_players;
    m_players = nullptr;
    m_playerCount = 0;
}

void VeskMasterData::ReleaseItemData() {
    for (int i = 0; i < m_itemCount; ++i) releaseItem(m_items[i]);
    delete[] m_items;
    m_items = nullptr;
    m_itemCount = 0;
}

void VeskMasterData::ReleaseSkinData() {
    for (int i = 0; i < m_skinCount; ++i) releaseSkin(m_skins[i]);
    delete[] m_skins;
    m_skins = nullptr;
    m_skinCount = 0;
}

void VeskMasterData::ReleaseLevelData() {
    delete[] m_levels;
    m_levels = nullptr;
    m_levelCount = 0;
}

void VeskMasterData::RealeaseMyAchievementParam() {
    for (int i = 0; i < m_achievementCount; ++i) releaseAchievement(m_achievements[i]);
    delete[] m_achievements;
    m_achievements = nullptr;
    m_achievementCount = 0;
}

void VeskMasterData::ReleaseAll() {
    ReleaseStageData();
    ReleasePlayerData();
    ReleaseItemData();
    ReleaseSkinData();
    ReleaseLevelData();
    RealeaseMyAchievementParam();
}

// Searches by m_packName, and the first match wins if a name occurs twice. index may be null and
// is written only on a match. The returned pointer is valid until the stage table is next loaded
// or released.
const StageParam* VeskMasterData::getStageParamFromTitleImageName(const char* name, int* index) const {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < m_stageCount; ++i) {
        const char* pack = m_stages[i].m_packName;
        if (pack != nullptr && std::strcmp(pack, name) == 0) {
            if (index) *index = i;
            return &m_stages[i];
        }
    }
    return nullptr;
}
