/*
 * Reads a play selection from environment variables into the shared MenuOutsideData record. The
 * record is touched only after the stage and difficulty have passed their checks, so a refused
 * selection leaves it as it was.
 */
#include "app/VeskHarnessPlay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/MenuOutsideData.h"

bool vesk_harnessPlayActive() {
    const char* v = std::getenv("VESK_PLAY_STAGE");
    return v != nullptr && *v != 0;
}

bool vesk_harnessPlayRequest() {
    const char* v = std::getenv("VESK_PLAY_STAGE");
    if (v == nullptr || *v == 0) return false;
    int stage = -1;
    int difficulty = -1;
    char mode[16] = {};
    // "4,2" gives n = 2 and a live play; "4,2,replay" gives n = 3 and a replay. The width 15
    // leaves room for the terminator in mode.
    const int n = std::sscanf(v, "%d,%d,%15s", &stage, &difficulty, mode);
    if (n < 2 || stage < 0 || difficulty < 0 || difficulty > 5) return false;
    MenuOutsideData* hand = GetMenuOutsideData();
    hand->m_stageId = stage;
    hand->m_difficulty = difficulty;
    hand->m_replay = n == 3 && std::strcmp(mode, "replay") == 0;
    // VESK_PLAY_AVATAR picks another avatar of the table (the scene checks the id).
    const char* avatar = std::getenv("VESK_PLAY_AVATAR");
    int id = 1;
    if (avatar != nullptr && std::sscanf(avatar, "%d", &id) != 1) id = 1;
    hand->m_avatarId = id;
    hand->m_itemId = 0;
    hand->m_skinId = 0;
    return true;
}
