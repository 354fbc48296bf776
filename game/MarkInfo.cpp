/*
 * Puts a mark's judgement record back to its unjudged values, sizes its sub-tick arrays and
 * reports how far judging has come, with -1 in a time field standing for none.
 */
#include "game/MarkInfo.h"

#include <cstddef>

void MarkInfo::Initialize() {
    // Assigning a fresh record would null this pointer as well, so it is carried across.
    VeskMarkData* const keep = mark;
    *this = MarkInfo();
    mark = keep;
}

void MarkInfo::Reset() {
    judgeTime = -1;
    pressTime = -1;
    rank = 0;
    deadline = -1;
    touchX = touchY = 0.0f;
    hitDirection = vector3();
    firstFinger = counter = secondFinger = secondFlag = 0;
    subTickTimes.assign(subTickTimes.size(), -1);
    subTickRanks.assign(subTickRanks.size(), 0u);
}

void MarkInfo::Release() {
    subTickTimes.clear();
    subTickRanks.clear();
    subTickCount = 0;
}

void MarkInfo::CreateSubTicks(int count) {
    subTickCount = count > 0 ? count : 0;
    subTickTimes.assign(static_cast<size_t>(subTickCount), -1);
    subTickRanks.assign(static_cast<size_t>(subTickCount), 0u);
}

int MarkInfo::evaluateStat() const {
    // Tested first, as a judged mark may also hold a press time.
    if (isEvaluated()) return 3;
    if (pressTime >= 0) return 2;
    return 1;
}
