#pragma once
// Small charts for the gameplay tests, written with the content builder's writer.
#include <vector>

#include "game/VeskGameData.h"
#include "tools/content/formats/ChartWriter.h"

namespace game_test {

// One tempo entry (bpm), two way points 0 -> (0, 0, 10) over 0-10000 ms, one
// camera key, empty timing lists and no marks.
vesk::content::ChartDesc minimalChart(int bpm = 120);

// A mark of the given raw kind at time ms.
VeskMarkData rawMark(int time, int kind, int arrange = 0);

// Timing entry {time, type, value}.
VeskTimingData entry(int time, int type, float value);

// Writes desc, loads sections 0-9 (mic as given); true when every step loads.
bool loadChart(VeskGameData& chart, const vesk::content::ChartDesc& desc, bool mic = false);

// Loads desc and builds the timing windows.
bool loadAndBuild(VeskGameData& chart, const vesk::content::ChartDesc& desc, int stageId = 0);

}  // namespace game_test
