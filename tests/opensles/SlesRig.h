// An engine, an output mix and one buffer-queue player on the OpenSL ES
// stand-in, for the stand-in's own tests.
#pragma once

#include <cstdint>
#include <vector>

#include "opensles_standin.h"

struct SlesRig {
    SLObjectItf engineObj = nullptr;
    SLEngineItf engine = nullptr;
    SLObjectItf mixObj = nullptr;

    SlesRig();
    ~SlesRig();
    SlesRig(const SlesRig&) = delete;
    SlesRig& operator=(const SlesRig&) = delete;

    bool ok() const { return engine != nullptr && mixObj != nullptr; }
};

struct SlesPlayer {
    SLObjectItf obj = nullptr;
    SLPlayItf play = nullptr;
    SLVolumeItf volume = nullptr;
    SLAndroidSimpleBufferQueueItf bq = nullptr;
    SLresult createResult = SL_RESULT_UNKNOWN_ERROR;

    // A realised player of `rate` Hz and `channels` channels with a two-buffer
    // queue and the volume interface.
    SlesPlayer(SlesRig& rig, uint32_t rate, uint32_t channels);
    ~SlesPlayer() { destroy(); }
    SlesPlayer(const SlesPlayer&) = delete;
    SlesPlayer& operator=(const SlesPlayer&) = delete;

    bool ok() const { return play != nullptr && bq != nullptr && volume != nullptr; }
    void destroy();
    SLresult setState(SLuint32 state) { return (*play)->SetPlayState(play, state); }
    SLresult enqueue(const std::vector<uint8_t>& buf) {
        return (*bq)->Enqueue(bq, buf.data(), static_cast<SLuint32>(buf.size()));
    }
    SLuint32 queued();
    SLmillisecond position();
    std::vector<uint8_t> recorded();
};

// Interleaved 16-bit little-endian PCM: frame i, channel c holds a value
// derived from (seed, i, c), so any slip or repeat shows.
std::vector<uint8_t> patternPcm(uint32_t frames, uint32_t channels, uint32_t seed);
int16_t sampleAt(const std::vector<uint8_t>& pcm, size_t index);
