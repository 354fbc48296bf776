#pragma once
// Writer of "save.bin" images: the current "2004" layout, the older "1004"
// layout (512 stages) and the "0004"/"0003" version words on the current
// layout. Offsets are worked out here from the block sizes, apart from the
// library's own table.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace content {

struct SaveDifficultyRecord {
    int32_t score = 0, maxChain = 0, rating = 6, playCount = 0;
    uint32_t flags = 0;
};

struct SaveStageRecord {
    uint32_t flags = 0;
    SaveDifficultyRecord difficulty[6];
};

struct SaveRouteEntry {
    int16_t stageId = 0;
    uint8_t shape = 0, direction = 0;
};

struct SaveFileFields {
    std::string version = "2004";  // four characters
    int32_t level = 1, exp = 0, coinsTotal = 0, coins = 0, reserved[2] = {0, 0}, friendCount = 0,
            beginnerVersion = 1;
    int32_t tap[17] = {}, tapGreat[17] = {}, freeTap[2] = {0, 0}, fever = 0;
    // Stage records by index; the default is a fresh record with EASY and
    // NORMAL unlocked.
    std::vector<SaveStageRecord> stages;
    // Avatar records {flags, version, third}; default {0, 1, 0}.
    std::vector<std::array<int32_t, 3>> players;
    std::vector<std::array<int32_t, 3>> items;
    std::vector<std::array<int32_t, 2>> skins;
    std::vector<std::array<uint8_t, 3>> achievements;
    uint8_t reservedBlock1[16] = {}, reservedBlock2[16] = {}, tabBar[16] = {};
    float routeView = 1.0f;
    uint32_t tutorialFlags = 0;
    std::vector<SaveRouteEntry> route;
    int32_t routeCount = -1;  // -1: the number of route entries
    int32_t reservedInt = 0, sortKind = 0;
    std::vector<std::array<uint8_t, 12>> stageAchievement;
    int32_t lastEventId = -1;
    uint8_t eventFlag = 0;
    std::string contentUrl;
    int32_t contentKind = -1, contentId = -1, contentCount = 0;
    std::string receiptUrl, receiptBody;
    uint8_t tutorialPending = 0, firstVisit = 0;
    uint8_t reservedBlocks3to6[64];

    SaveFileFields();
};

// Where the blocks of a layout lie.
struct SaveFileOffsets {
    int stages, stageSave, playerSave, itemSave, skinSave, achievementSave, reservedBlock1, reservedBlock2,
        tabBar, routeView, tutorialFlags, route, routeCount, reservedInt, sortKind, stageAchievement,
        lastEventId, eventFlag, contentUrl, contentKind, contentId, contentCount, receiptUrl, receiptBody,
        tutorialPending, firstVisit, reservedBlocks3to6;
};
SaveFileOffsets saveFileOffsets(int stages);

// The 98,304-byte image, checksum included.
std::vector<unsigned char> writeSaveFile(const SaveFileFields& fields);
// A player who has played: values drawn from the seed.
SaveFileFields seededSave(unsigned seed);

}  // namespace content
}  // namespace vesk
