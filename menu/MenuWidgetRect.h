#pragma once
// A widget's place in whole units as its paint uses it: the position before
// anchoring and the size, each truncated.
//
// Threads: rendering thread only.
#include "menu/MenuWidget.h"

struct MenuRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

inline MenuRect MenuPlaceOf(const MenuWidget& widget) {
    vector2 p;
    widget.GetCalcPosition(p);
    return MenuRect{static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(widget.size.x),
                    static_cast<int>(widget.size.y)};
}
