// A generated chart of 2,000 marks of every kind (with its second-hand file):
// loading and building its timing data, and the per-frame score pass. A play
// frame lasts 16.67 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "android_log_capture.h"
#include "game/VeskGameData.h"
#include "game/VeskPlayJudge.h"
#include "tools/content/formats/ChartWriter.h"

namespace {

// Also the item count per iteration in both benchmarks, so the reported rate is marks per second
// whatever size is set here.
constexpr int kMarks = 2000;

struct Files {
    std::vector<unsigned char> chart;
    std::vector<unsigned char> ext;
    Files() {
        const vesk::content::ChartDesc desc = vesk::content::sampleChart(kMarks);
        chart = vesk::content::buildChart(desc);
        ext = vesk::content::buildChartExt(vesk::content::sampleChartExt(desc));
    }
};

// The static local is generated on the first call and kept, so later loads in either benchmark
// read the same bytes without building them again.
const Files& files() {
    static const Files f;
    return f;
}

// The chart bytes are passed to two loaders and the second-hand file to a third; the && chain
// stops at the first refusal, so false can leave a partly loaded chart.
bool load(VeskGameData& chart) {
    const Files& f = files();
    const int n = static_cast<int>(f.chart.size());
    return chart.LoadGameData(f.chart.data(), n, false) && chart.LoadBGData(f.chart.data(), n) &&
           chart.LoadExtData(f.ext.data(), static_cast<int>(f.ext.size()));
}

void BM_LoadChartAndBuildTimingData(benchmark::State& state) {
    for (auto _ : state) {
        VeskGameData chart;
        if (!load(chart)) state.SkipWithError("chart refused");
        chart.BuildTimingData(false, true);
        chart.Build(nullptr);
        benchmark::DoNotOptimize(chart.m_main.marks.data());
    }
    state.SetItemsProcessed(state.iterations() * kMarks);
}
BENCHMARK(BM_LoadChartAndBuildTimingData)->Unit(benchmark::kMillisecond);

// Every mark judged (a late frame of a play: the whole chart is walked).
void BM_ScoreChainGaugeOneFrame(benchmark::State& state) {
    VeskGameData chart;
    if (!load(chart)) state.SkipWithError("chart refused");
    chart.BuildTimingData(false, true);
    chart.Build(nullptr);
    VeskPlayJudge judge;
    VeskJudgeSetup setup;
    setup.difficulty = static_cast<int>(state.range(0));
    setup.gauge.revivePercent = 20;
    judge.Setup(&chart, setup, nullptr);
    const int limit = static_cast<int>(chart.m_scoreReferenceTime * 1000.0f);
    judge.CalcMaximumScores(limit);
    int i = 0;
    // Judging happens before the timed loop. Non-merry-go-round marks take offsets of 0 to 60 and
    // ranks 1 to 4: i = 5 gives offset 50 and rank 4, i = 13 gives offset 60 and rank 1. A
    // merry-go-round mark gets one rank per sub tick instead, cycling through 2, 3 and 4.
    for (MarkInfo& info : judge.infos()) {
        info.pressTime = info.mark->time;
        if (info.mark->kind == kMarkMerryGoRound) {
            for (int j = 0; j < info.subTickCount; ++j)
                judge.setMarkRank(&info, info.mark->time, 2 + (i + j) % 3, j, false);
        } else {
            judge.setMarkRank(&info, info.mark->time + (i % 7) * 10, i % 13 == 0 ? 1 : 2 + i % 3, -1, false);
        }
        ++i;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(judge.CalcScore(limit, false, false, false));
        judge.UpdateChain(limit);
        judge.m_gauge.ExecGlisk();
    }
    state.SetItemsProcessed(state.iterations() * kMarks);
}
BENCHMARK(BM_ScoreChainGaugeOneFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// Initialised for its side effect: the comma operator turns log echo off, then yields true for the
// constant.
const bool kQuiet = (android_log::setEcho(false), true);

}  // namespace
