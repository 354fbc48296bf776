// Master-data readers. The first byte picks the file kind, the rest is the file.
#include <cstddef>
#include <cstdint>

#include "app/VeskMasterData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x100000) return 0;
    const uint8_t* file = data + 1;
    const int n = static_cast<int>(size - 1);
    VeskMasterData m;
    switch (data[0] % 7) {
        case 0:
            m.SetLanguage(data[0] / 7 % 4);
            m.LoadStageImage(file, n);
            m.getStageParamFromTitleImageName("", nullptr);
            break;
        case 1:
            m.LoadPlayerImage(file, n);
            break;
        case 2: {
            // A name file on top of a few avatars.
            m.m_players = new PlayerParam[3];
            m.m_playerCount = 3;
            m.LoadPlayerNameImage(data[0] / 7 % 4, file, n);
            break;
        }
        case 3:
            m.LoadItemImage(file, n);
            break;
        case 4:
            m.LoadSkinImage(file, n);
            break;
        case 5:
            m.LoadLevelImage(file, n);
            break;
        default:
            m.LoadMyAchievementImage(file, n);
            break;
    }
    m.ReleaseAll();
    return 0;
}
