#pragma once
// The 2,000-mark stage the play benchmarks run on, loaded into play on the
// harness of the play tests; false (with the reason given to the state) when
// there is no GL context or the stage does not start.
#include <benchmark/benchmark.h>

#include "tests/play/PlayHarness.h"
#include "tests/support/TestGlContext.h"

namespace play_bench {

// appearLead: beats each mark shows before its time (the chart's own when negative); edit, when
// given, changes the chart before it is written.
inline bool startDenseStage(benchmark::State& state, play_test::PlayHarness& h, float appearLead = -1.0f,
                            void (*edit)(vesk::content::ChartDesc&) = nullptr) {
    if (!vesk_test::TestGlContext::shared()->valid()) {
        state.SkipWithError("no GL context");
        return false;
    }
    vesk::content::ChartDesc c = vesk::content::sampleChart(2000);
    c.music1 = c.music2 = "play_long";
    if (appearLead >= 0.0f)
        for (VeskMarkData& m : c.marks) m.appearLead = appearLead;
    if (edit != nullptr) edit(c);
    h.writeStage(c);
    h.select(0, 1);
    if (!h.booted() || !h.startPlay()) {
        state.SkipWithError("the stage did not load");
        return false;
    }
    return true;
}

// The dense stage started with marks shown four beats ahead and played to half
// way, where every moment holds the same number of marks in view.
inline bool startDenseStageMidway(benchmark::State& state, play_test::PlayHarness& h,
                                  void (*edit)(vesk::content::ChartDesc&) = nullptr) {
    if (!startDenseStage(state, h, 4.0f, edit)) return false;
    while (h.scene().state() == kGameStage && h.nextJudgeTime() < 250000) h.frame();
    if (h.scene().state() != kGameStage) {
        state.SkipWithError("the play ended early");
        return false;
    }
    return true;
}

}  // namespace play_bench
