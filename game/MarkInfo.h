#pragma once
// The judgement record of one main mark during play.
//
// Threads: the rendering thread (the play frame).
#include <vector>

#include "engine/framework/QelMath.h"

struct VeskMarkData;

// JudgeRank: the low nibble is the rank (0 not judged, 1 miss, 2, 3, 4 best);
// the flags ride above it.
enum : unsigned {
    kRankMask = 0x0Fu,
    kRankTouched = 0x10u,   // judged by the player's touch in this frame
    kRankFollowed = 0x20u,  // a follow was spent on it
};

inline unsigned rankOf(unsigned judgeRank) {
    return judgeRank & kRankMask;
}

struct MarkInfo {
    int judgeTime = -1;
    int pressTime = -1;
    unsigned rank = 0;
    int deadline = -1;
    float touchX = 0.0f;
    float touchY = 0.0f;
    vector3 hitDirection;
    int subTickCount = 0;
    std::vector<int> subTickTimes;
    std::vector<unsigned> subTickRanks;
    int firstFinger = 0;
    int counter = 0;
    int secondFinger = 0;
    int secondFlag = 0;
    VeskMarkData* mark = nullptr;

    void Initialize();
    // As Initialize, keeping the sub-tick arrays (every sub-tick unjudged).
    void Reset();
    void Release();
    // Makes the sub-tick arrays of count entries, unjudged.
    void CreateSubTicks(int count);
    // A judge time of 0 is a judgement like any other; -1 is none.
    bool isEvaluated() const { return judgeTime >= 0; }
    bool isSubTickEvaluated(int index) const { return subTickTimes[index] >= 0; }
    // 3 judged, 2 touched but not judged, 1 otherwise.
    int evaluateStat() const;
};
