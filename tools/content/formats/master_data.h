#pragma once
// Writers of the master-data files ("stage_param.dat", "player.dat",
// "player_name_<ja|en|fr|it>.dat", "item.dat", "skin.dat", "level.dat",
// "achieve.dat"): big-endian, texts with a 1-byte length, written field by
// field in file order from these descriptions.
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace content {

using Bytes = std::vector<unsigned char>;

struct MasterStage {
    std::string titleJa, titleEn;
    int artwork = 0;
    std::string artistJa, artistEn, sortJa, sortEn;
    int level[6] = {1, 2, 3, 4, 5, 6};
    std::string textS1, textS2, pack;
    int valueC0 = 0, valueC1 = 0, defaultSkin = 0;
    std::string chart[3];
    int maxScore[7] = {};  // AC-EASY, AC-NORMAL, AC-HARD, EASY, NORMAL, HARD, value D
    int saleKind = 0, saleAmount = 0, initialState = 0, valueE = 0;
    std::string musicStoreId;
    int optionFlags = 0, valueF = 0, availability = 2;
};

struct MasterStep {
    int skillKind = 0, skillValue = 0, messageB = 0, displayKind = 0, messageA = 0;
    int conditionKind = 0, conditionValue = 0, conditionValue2 = 0;
};

struct MasterPlayer {
    int valueP0 = 0, iconId = 0, nameMessage = 0, kind = 1;
    std::string file[6];
    int valueP1 = 0;
    int color[4] = {255, 255, 255, 255};
    int flags = 0, saleKind = 0, saleAmount = 0, initialState = 0, availability = 2;
    int stat[4] = {50, 50, 50, 50};
    int initialVersionMinusOne = 0;
    MasterStep step[3];
};

struct MasterItem {
    std::string name, second;
    int icon = 0, valueI1 = 0, valueI2 = 0, saleKind = 0, saleAmount = 0, effectKind = 0, effectValue = 0;
    int initialState = 0, valueI3 = 0, flags = 0;
};

struct MasterSkin {
    std::string name;
    int icon = 0, valueK0 = 0;
    std::string folder;
    int valueK1 = 0, valueK2 = 0, saleKind = 0, saleAmount = 0, initialState = 0, valueK3 = 0, flags = 0;
};

struct MasterLevel {
    int exp = 0;
    int bonusKind[2] = {0, 0}, bonusId[2] = {0, 0}, bonusValue[2] = {0, 0};
};

struct MasterAchievement {
    std::string text0, text1;
    int value0 = 0, value1 = 0;
    std::string text2;
};

// announced < 0: the number of records; otherwise that count is written at
// the head whatever the number of records.
Bytes writeStageFile(const std::vector<MasterStage>& stages, int announced = -1);
Bytes writePlayerFile(const std::vector<MasterPlayer>& players, int announced = -1);
Bytes writePlayerNameFile(const std::vector<std::string>& names);
Bytes writeItemFile(const std::vector<MasterItem>& items, int announced = -1);
Bytes writeSkinFile(const std::vector<MasterSkin>& skins, int announced = -1);
Bytes writeLevelFile(const std::vector<MasterLevel>& levels, int announced = -1);
Bytes writeAchievementFile(const std::vector<MasterAchievement>& achievements, int announced = -1);

// A small master set: every file of the names above, keyed by file name.
struct MasterFile {
    std::string name;
    Bytes bytes;
};
std::vector<MasterFile> sampleMasterSet();

}  // namespace content
}  // namespace vesk
