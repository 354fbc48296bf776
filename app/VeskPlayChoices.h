#pragma once
// What the player last chose to play with and where the menus stand, kept by
// the application object across menus and scenes: the current avatar, item
// and skin, the microphone mode and the shop content id of the stage on show
// (where the start menu reopens is kept in VeskMenuKeep).
//
// Threads: rendering thread only.

struct VeskPlayChoices {
    int avatar = 0;
    int item = 0;
    int skin = 0;
    bool micMode = false;
    int shopContentId = 0;
};
