#pragma once
// The direction a flick mark points to on screen: the mark's position and
// position + direction projected with the play camera at the mark's time, the
// heading of the projected difference turned into a screen angle (degrees,
// 0 right, 90 up; the flick test compares with (cos a, -sin a)).
#include "game/GameCamera.h"
#include "game/VeskGameData.h"

float VeskScreenFlickAngle(const VeskGameData& chart, const VeskMarkData& mark,
                           const GameViewShape& view = GameViewShape());
