#pragma once
// What the start hub and its route view keep across menus and scenes without
// saving it: the stages waiting for their new-stage animation, the last
// difficulty sort chosen, the hub's state, product list and web-view flag.
//
// Threads: rendering thread only.
#include "app/VeskMasterData.h"

struct VeskMenuKeep {
    // Queues a stage for the route view's new-stage animation; a full queue drops it.
    void RegistAddStageEffect(int stage) {
        if (newStageCount < kStageMax) newStages[newStageCount++] = stage;
    }
    void ClearNewStages() { newStageCount = 0; }

    int newStages[kStageMax] = {};
    int newStageCount = 0;
    int lastDifficultySort = 0;
    int hubState = 0;
    int listIndex = 0;
    float listScroll = 0.0f;
    bool webViewClosed = false;
    bool noticeAllowed = false;
    // The save layout has no field for it yet, so it lasts for the run.
    int friendRewardStage = 0;
};
