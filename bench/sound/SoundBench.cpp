// Whole decoding of a 60-second 44.1 kHz stereo file through QelcDecodeVorbis
// against oggdec on the same file (both in CPU seconds), one streaming
// refill (half a second of PCM) against the 500 ms it covers, and the resume
// of a stream after a stop that dropped its queue.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <vector>

#include <opensles_standin.h>

#include "qelc/QelcDecodeVorbis.h"
#include "qelc/QelcSoundCoreOpenSL.h"
#include "tests/sound/SoundTestSupport.h"

extern char** environ;

namespace {

const std::vector<unsigned char>& sixtySeconds() {
    static const std::vector<unsigned char> data = soundtest::readFile(VESK_SOUND_BENCH_OGG);
    return data;
}

double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_DecodeWhole60s(benchmark::State& state) {
    const std::vector<unsigned char>& ogg = sixtySeconds();
    if (ogg.empty()) {
        state.SkipWithError("fixture missing");
        return;
    }
    std::vector<unsigned char> pcm;
    for (auto _ : state) {
        const double start = cpuSeconds();
        qelc::QelcDecodeVorbis decoder;
        if (!decoder.openFromMemory(ogg.data(), static_cast<int>(ogg.size()))) {
            state.SkipWithError("open failed");
            return;
        }
        pcm.resize(static_cast<size_t>(decoder.getTotalBytes()));
        benchmark::DoNotOptimize(decoder.read(pcm.data(), static_cast<int>(pcm.size()), false));
        state.SetIterationTime(cpuSeconds() - start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pcm.size()));
}
BENCHMARK(BM_DecodeWhole60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// oggdec's own CPU time (user + system of the child), to /dev/null.
void BM_OggdecWhole60s(benchmark::State& state) {
    for (auto _ : state) {
        char prog[] = "oggdec";
        char quiet[] = "--quiet";
        char out[] = "-o";
        char devnull[] = "/dev/null";
        char file[] = VESK_SOUND_BENCH_OGG;
        char* argv[] = {prog, quiet, out, devnull, file, nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "oggdec", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("oggdec not found");
            return;
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("oggdec failed");
            return;
        }
        state.SetIterationTime(static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
    }
}
BENCHMARK(BM_OggdecWhole60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One refill of the music stream: half a second of 44.1 kHz stereo decoded
// into a queue buffer. "share_of_500ms" is the refill's CPU time over 500 ms.
void BM_StreamRefillHalfSecond(benchmark::State& state) {
    const std::vector<unsigned char>& ogg = sixtySeconds();
    qelc::QelcDecodeVorbis decoder;
    if (ogg.empty() || !decoder.openFromMemory(ogg.data(), static_cast<int>(ogg.size()))) {
        state.SkipWithError("fixture missing");
        return;
    }
    std::vector<unsigned char> chunk(88200);
    double total = 0.0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        benchmark::DoNotOptimize(decoder.read(chunk.data(), static_cast<int>(chunk.size()), true));
        const double spent = cpuSeconds() - start;
        total += spent;
        state.SetIterationTime(spent);
    }
    state.counters["share_of_500ms"] = total / (0.5 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StreamRefillHalfSecond)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A streamed minute of music stopped and played again on a platform that
// drops the queue on STOPPED: the play seeks the decoder back to the stop
// point and decodes the two queue buffers anew.
void BM_StreamResumeAfterDroppedQueue(benchmark::State& state) {
    std::vector<unsigned char> ogg = sixtySeconds();
    slstandin_reset();
    slstandin_set_stop_flushes(1);
    slstandin_record_players(0);
    qelc::QelcSoundCoreOpenSL core;
    qelc::QelcSoundPlayer* player = core.initialize() ? core.createPlayer() : nullptr;
    if (ogg.empty() || player == nullptr ||
        !player->setResource(ogg.data(), static_cast<int>(ogg.size()), true) ||
        !player->setPositionFromSec(20.0f) || !player->play()) {
        state.SkipWithError("player not ready");
        return;
    }
    for (auto _ : state) {
        // Somewhere new inside a chunk each time, so no two resumes seek alike.
        slstandin_advance_ms(130);
        const double start = cpuSeconds();
        player->stop();
        benchmark::DoNotOptimize(player->play());
        state.SetIterationTime(cpuSeconds() - start);
        if (player->getPositionFromSec() > 55.0) {
            state.PauseTiming();
            player->setPositionFromSec(20.0f);
            state.ResumeTiming();
        }
    }
    core.finalize();
    slstandin_reset();
}
BENCHMARK(BM_StreamResumeAfterDroppedQueue)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
