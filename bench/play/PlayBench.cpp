// The play scene on the harness of the play tests: the CPU of one play frame
// (GameScene::Run: clock, hit checks, judgement, score and gauge, no drawing)
// on a 2,000-mark chart of every kind played by script, and the largest gap
// between the play clock and music channel 0 over a three-minute stage on the
// stand-in's virtual clock with injected stalls.
//
// Instruction count of the play frames (the stable figure): scripts/bench-play-callgrind.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "bench/play/PlayBenchStage.h"
#include "tests/play/PlayHarness.h"
#include "tests/support/TestGlContext.h"

using namespace play_test;

namespace {

// Channel 0 moving one frame per frame, so the clock neither jumps nor pulls back.
class SteadyMusic : public GameMusicChannels {
  public:
    bool isPlaying(int) override { return true; }
    double position() override { return m_position += 1.0 / 60.0; }
    float endTime() override { return 10000.0f; }
    void seek(int, double) override {}
    void stop(int) override {}
    void playReady(int) override {}
    void setVolume(int, float) override {}
    double m_position = 0.0;
};

void BM_PlayFrame2000Marks(benchmark::State& state) {
    PlayHarness h;
    if (!play_bench::startDenseStage(state, h)) return;
    SteadyMusic music;
    h.scene().SetMusicChannels(&music);
    h.setFrameTime([](int) { return 0; });
    const VeskGameData& chart = h.scene().chart();
    for (int i = 0; i < chart.markCount(); ++i) h.queue(gesturesFor(chart, i, 0, (i % 4) * 2));
    int frames = 0;
    for (auto _ : state) {
        h.frame();
        ++frames;
        if (h.scene().state() != kGameStage) state.SkipWithError("the play ended before the measurement did");
    }
    state.counters["marksJudged"] =
        static_cast<double>(std::count_if(h.scene().infos().begin(), h.scene().infos().end(),
                                          [](const MarkInfo& i) { return i.isEvaluated(); }));
    state.counters["frames"] = frames;
    h.scene().SetMusicChannels(nullptr);
}
BENCHMARK(BM_PlayFrame2000Marks)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// Three minutes at 16/17/17 ms with the audio stalling 100 ms every 20 s; the gap is
// |count - channel 0 position| in frames, sampled after every frame outside the
// frames right after a stall (the clock is expected to catch up at the next resync).
void BM_AudioClockGapThreeMinutes(benchmark::State& state) {
    if (!vesk_test::TestGlContext::shared()->valid()) {
        state.SkipWithError("no GL context");
        return;
    }
    double worst = 0.0;
    double worstSteady = 0.0;
    for (auto _ : state) {
        PlayHarness h;
        vesk::content::ChartDesc c = stageChart(178.0f);
        c.music1 = c.music2 = "play_long";
        for (int t = 1000; t < 170000; t += 2000) c.marks.push_back(mark(t, kMarkTap));
        h.writeStage(c);
        h.select(0, 1);
        if (!h.booted() || !h.startPlay()) {
            state.SkipWithError("the stage did not load");
            return;
        }
        // The stall: the frame's time passes for the host but the audio is held back, then catches up.
        int held = 0;
        h.setFrameTime([&held](int f) {
            const int step = f % 3 == 0 ? 16 : 17;
            if (f % 1200 >= 600 && f % 1200 < 606) {
                held += step;
                return 0;
            }
            const int ms = step + held;
            held = 0;
            return ms;
        });
        QelSoundManager& sound = h.app().GetSoundManager();
        int sinceStall = 1000;
        while (h.scene().state() == kGameStage) {
            h.frame();
            const int f = h.frameCount();
            sinceStall = (f % 1200 >= 600 && f % 1200 < 606) ? 0 : sinceStall + 1;
            const double p = sound.GetSource(0)->GetPlaySecTime() * 60.0;
            const double gap = std::fabs(static_cast<double>(h.scene().gameCount()) - p);
            if (p > 0.0 && h.scene().gameCount() < 178.0f * 60.0f - 60.0f) {
                worst = std::max(worst, gap);
                if (sinceStall > 3) worstSteady = std::max(worstSteady, gap);
            }
        }
    }
    state.counters["maxGapFrames"] = worst;
    state.counters["maxGapFramesOutsideStalls"] = worstSteady;
}
BENCHMARK(BM_AudioClockGapThreeMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
