#pragma once
// Writer of replay files "rep<stage><difficulty>.dat" for a chart: every main
// mark (and every sub-tick) judged with one rank at its time plus an offset,
// and the input bytes given.
#include <vector>

#include "tools/content/formats/ChartWriter.h"

namespace vesk {
namespace content {

struct ReplayDesc {
    int avatar = 1;
    int skin = 0;
    int item = 0;
    unsigned rank = 4;   // JudgeRank of every mark and sub-tick
    int offsetMs = 0;    // judge time = mark time + offset
    int gameOffset = 0;  // option steps, stored with its flag when non-zero
    int markOffset = 0;
    bool mic = false;
    std::vector<unsigned char> inputs;  // the first input bytes
};

// The file for the chart as the game builds it (marks, sub-ticks, end time); empty when the chart is refused.
std::vector<unsigned char> buildReplayFile(const ChartDesc& chart, const ReplayDesc& desc);

}  // namespace content
}  // namespace vesk
