#pragma once
// What the start hub and its route view keep across menus and scenes without
// saving it: the last difficulty sort chosen, the hub's state, product list
// and web-view flag. The stages waiting for their new-stage animation are the
// session's queue.
//
// Threads: rendering thread only.
struct VeskMenuKeep {
    int lastDifficultySort = 0;
    int hubState = 0;
    // The product list the hub reopens with.
    int listIndex = 0;
    float listScroll = 0.0f;
    bool webViewClosed = false;
    bool noticeAllowed = false;
    // The save layout has no field for it yet, so it lasts for the run.
    int friendRewardStage = 0;
};
