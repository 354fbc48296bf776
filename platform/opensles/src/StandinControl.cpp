// The exported control functions of opensles_standin.h.
#include "opensles_standin.h"

#include "Standin.h"

using slstandin::SlObject;
using slstandin::Standin;

extern "C" {

// Like the other plain forwards here, this goes straight to the process-wide Standin, whose
// control methods take the lock themselves. Calling it with Standin::mutex() already held would
// lock a non-recursive mutex twice.
SL_API int slstandin_reset(void) {
    return Standin::instance().reset();
}
SL_API int slstandin_set_mode(int mode) {
    return Standin::instance().setMode(mode);
}
SL_API int slstandin_get_mode(void) {
    return Standin::instance().mode();
}
SL_API int slstandin_advance_ms(SLuint32 ms) {
    return Standin::instance().advance(ms);
}
SL_API uint64_t slstandin_now_ms(void) {
    return Standin::instance().nowMs();
}
// The C interface has no bool, so any nonzero value turns the setting on; slstandin_record_players
// converts its flag the same way.
SL_API void slstandin_set_stop_flushes(int flushes) {
    Standin::instance().setStopFlushes(flushes != 0);
}

SL_API int slstandin_capture_open(const char* path, SLuint32 rate, SLuint32 channels) {
    return Standin::instance().captureOpen(path, rate, channels);
}
SL_API int slstandin_capture_close(void) {
    return Standin::instance().captureClose();
}
SL_API uint64_t slstandin_capture_frames(void) {
    return Standin::instance().captureFrames();
}
SL_API void slstandin_record_players(int enable) {
    Standin::instance().recordPlayers(enable != 0);
}

SL_API int slstandin_inject_failure(const char* name, SLuint32 skip, SLuint32 count, SLresult result) {
    return Standin::instance().injectFailure(name, skip, count, result);
}
// Shorthand for slstandin_inject_failure with skip fixed at 0; both end in the same injectFailure.
SL_API int slstandin_fail_next(const char* name, SLuint32 count, SLresult result) {
    return Standin::instance().injectFailure(name, 0, count, result);
}
SL_API void slstandin_clear_failures(void) {
    Standin::instance().clearFailures();
}
SL_API SLuint32 slstandin_call_count(const char* name) {
    return Standin::instance().callCount(name);
}
SL_API SLuint32 slstandin_stale_calls(void) {
    return Standin::instance().staleCalls();
}

SL_API SLuint32 slstandin_live_objects(void) {
    return Standin::instance().liveObjects();
}
SL_API int slstandin_engine_thread_safe(void) {
    return Standin::instance().engineThreadSafe();
}
SL_API SLuint32 slstandin_player_count(void) {
    return Standin::instance().playerCount();
}
SL_API SLObjectItf slstandin_player_at(SLuint32 index) {
    return Standin::instance().playerAt(index);
}

// withPlayer resolves the handle under the lock and runs the lambda only for a live audio player.
// Its result is ignored here, so v keeps its starting value otherwise: 0, which is not an OpenSL
// ES play state (SL_PLAYSTATE_STOPPED is 1).
SL_API SLuint32 slstandin_play_state(SLObjectItf player) {
    SLuint32 v = 0;
    Standin::instance().withPlayer(player, [&v](const SlObject& o) { v = o.playState; });
    return v;
}

// 0 means either an empty queue or no live player behind the handle.
SL_API SLuint32 slstandin_queued_buffers(SLObjectItf player) {
    SLuint32 v = 0;
    Standin::instance().withPlayer(player,
                                   [&v](const SlObject& o) { v = static_cast<SLuint32>(o.queue.size()); });
    return v;
}

SL_API SLuint32 slstandin_queued_bytes(SLObjectItf player) {
    uint64_t v = 0;
    Standin::instance().withPlayer(player, [&v](const SlObject& o) {
        // Only the unread part counts: a 4096-byte buffer with 1000 bytes consumed adds 3096. The
        // sum is kept in 64 bits and narrowed on return.
        for (const auto& b : o.queue) v += b.size - b.consumed;
    });
    return static_cast<SLuint32>(v);
}

// 0 is also a player's initial level, so this answer alone does not show that the player exists.
SL_API SLmillibel slstandin_volume_level(SLObjectItf player) {
    SLmillibel v = 0;
    Standin::instance().withPlayer(player, [&v](const SlObject& o) { v = o.level; });
    return v;
}

// Three answers: 1 on, 0 off, -1 when the handle has no live player.
SL_API int slstandin_stereo_position_enabled(SLObjectItf player) {
    int v = -1;
    Standin::instance().withPlayer(player, [&v](const SlObject& o) { v = o.stereoPosition ? 1 : 0; });
    return v;
}

SL_API SLmillisecond slstandin_position_ms(SLObjectItf player) {
    SLmillisecond v = 0;
    Standin::instance().withPlayer(player, [&v](const SlObject& o) {
        if (o.uriSource) {
            v = static_cast<SLmillisecond>(o.uriPositionMs);
        } else {
            // samplesPerSec is in millihertz, hence the factor 1000000 for milliseconds: 176400
            // bytes in 4-byte frames are 44100 frames, and 44100 * 1000000 / 44100000 gives 1000
            // ms. Dividing by frameBytes first drops a partly consumed frame.
            v = static_cast<SLmillisecond>(o.consumedBytes / o.frameBytes * 1000000u /
                                           o.format.samplesPerSec);
        }
    });
    return v;
}

// Returns 1 only when *out was filled. A URI player, a null out or a handle without a live player
// gives 0 and leaves *out untouched.
SL_API int slstandin_pcm_format(SLObjectItf player, SLDataFormat_PCM* out) {
    int v = 0;
    Standin::instance().withPlayer(player, [&v, out](const SlObject& o) {
        if (o.uriSource || out == nullptr) return;
        *out = o.format;
        v = 1;
    });
    return v;
}

// nextSerial() increments before it returns and the counter starts at 0, so 0 can stand for "no
// such player".
SL_API SLuint32 slstandin_player_serial(SLObjectItf player) {
    SLuint32 v = 0;
    Standin::instance().withPlayer(player, [&v](const SlObject& o) { v = o.serial; });
    return v;
}

SL_API SLuint32 slstandin_last_player_serial(void) {
    return Standin::instance().lastSerial();
}

// Recorded bytes are addressed by serial, not by handle, so a caller needs no SLObjectItf here.
SL_API size_t slstandin_captured_size(SLuint32 serial) {
    return Standin::instance().capturedSize(serial);
}
SL_API size_t slstandin_captured_copy(SLuint32 serial, size_t offset, void* dst, size_t capacity) {
    return Standin::instance().capturedCopy(serial, offset, dst, capacity);
}
SL_API void slstandin_captured_clear(SLuint32 serial) {
    Standin::instance().capturedClear(serial);
}

}  // extern "C"
