/*
 * Control of the OpenSL ES stand-in (libOpenSLES.so of the Linux build).
 *
 * The stand-in plays no sound. Audio players consume the buffers enqueued to
 * them at their PCM rate while they are PLAYING, and every finished buffer
 * gives one buffer-queue callback on the stand-in's own callback thread (no
 * lock of the stand-in is held while the callback runs).
 *
 * Clock modes:
 *   SLSTANDIN_MODE_VIRTUAL  (default) time moves only through
 *                           slstandin_advance_ms(); the call consumes audio
 *                           millisecond by millisecond, runs the callbacks
 *                           each millisecond produces on the callback thread
 *                           and waits for them before going on, so a test sees
 *                           the same result every run. As the clock moves
 *                           in whole milliseconds, a queue whose buffers
 *                           together last under a millisecond runs dry.
 *   SLSTANDIN_MODE_REALTIME a thread of the stand-in advances the clock with
 *                           the wall clock.
 * Capture (in either clock mode): slstandin_capture_open() mixes every
 * player's output, at its volume level, into a 16-bit PCM WAV file. Besides
 * that, the raw bytes each audio player consumed are recorded per player
 * (slstandin_captured_*), unless switched off with slstandin_record_players().
 *
 * As on a phone, the buffer queue's RegisterCallback is refused with
 * SL_RESULT_PRECONDITIONS_VIOLATED unless the player is STOPPED.
 *
 * Players with a URI source (file players) make no sound and deliver no play
 * events; their position follows the clock while they are PLAYING and moves
 * with Seek SetPosition.
 *
 * Player lookups take the audio player's SLObjectItf; the slstandin_player_at()
 * enumeration gives the live audio players in the order they were created.
 * All functions are safe to call from any thread. A buffer-queue callback may
 * make any OpenSL ES call (a Destroy of the player whose callback is running
 * does not wait for itself); the clock controls slstandin_advance_ms(),
 * slstandin_set_mode() and slstandin_reset() refuse with -1 there.
 */
#ifndef VESK_OPENSLES_STANDIN_H
#define VESK_OPENSLES_STANDIN_H

#include <stddef.h>
#include "SLES/OpenSLES.h"
#include "SLES/OpenSLES_Android.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SLSTANDIN_MODE_VIRTUAL 0
#define SLSTANDIN_MODE_REALTIME 1

/* Back to the defaults: virtual clock at 0, no failure injected, call counts
 * and recorded PCM cleared, players recorded, STOPPED keeps the queue,
 * capture closed (and kept). Live objects are kept. Returns 0, or -1 on the
 * callback thread. */
SL_API int slstandin_reset(void);

/* Selects the clock mode (SLSTANDIN_MODE_*). Leaving real time stops and joins
 * its thread. Returns 0, or -1 for an unknown mode or when called from the
 * callback thread. */
SL_API int slstandin_set_mode(int mode);
SL_API int slstandin_get_mode(void);

/* Virtual clock: advances time by ms milliseconds (see above). Returns 0, or -1
 * in real-time mode or when called from the callback thread. */
SL_API int slstandin_advance_ms(SLuint32 ms);
/* Milliseconds the clock has advanced since the last reset (both modes). */
SL_API uint64_t slstandin_now_ms(void);

/* Whether setting SL_PLAYSTATE_STOPPED drops the buffers still queued (1) or
 * keeps them, as a phone does, to play on at the next PLAYING (0, the
 * default). */
SL_API void slstandin_set_stop_flushes(int flushes);

/* WAV capture: every player's output mixed at its volume level (players of
 * another rate resampled by nearest frame, mono spread to both channels),
 * clipped to 16 bits. Written to "<path>.part" and renamed to path on close.
 * rate in Hz (8000-192000), channels 1 or 2. Opening while open closes the
 * previous file first. Return 0 on success, -1 on failure. */
SL_API int slstandin_capture_open(const char* path, SLuint32 rate, SLuint32 channels);
SL_API int slstandin_capture_close(void);
/* Sample frames the open capture covers so far (0 when closed); the file
 * trails the clock by up to a millisecond until it is closed. */
SL_API uint64_t slstandin_capture_frames(void);

/* Recording of the raw bytes each audio player consumes (on by default). */
SL_API void slstandin_record_players(int enable);

/* Failure injection and call counts name a function as "Interface.Method"
 * ("Object.Realize", "Object.GetInterface", "Object.GetState",
 * "Engine.CreateAudioPlayer", "Engine.CreateOutputMix", "Play.SetPlayState",
 * "Play.GetPlayState", "Play.GetPosition", "Play.RegisterCallback",
 * "Play.SetCallbackEventsMask", "Volume.SetVolumeLevel",
 * "Volume.GetVolumeLevel", "Volume.EnableStereoPosition", "Seek.SetPosition",
 * "BufferQueue.Enqueue", "BufferQueue.Clear", "BufferQueue.GetState",
 * "BufferQueue.RegisterCallback"), or by the method name alone, which stands
 * for that method on every interface ("Realize", "RegisterCallback"), or as
 * "slCreateEngine". Object.Destroy is counted but cannot fail.
 *
 * slstandin_inject_failure: the calls matching `name` pass `skip` times and
 * then fail `count` times with `result`, doing nothing else. A new injection
 * for the same name replaces the old one; an exact "Interface.Method"
 * injection is looked at before a method-only one. Returns 0, or -1 for a null
 * name, count 0 or a result of SL_RESULT_SUCCESS. */
SL_API int slstandin_inject_failure(const char* name, SLuint32 skip, SLuint32 count, SLresult result);
/* The same with skip = 0. */
SL_API int slstandin_fail_next(const char* name, SLuint32 count, SLresult result);
/* Removes every injection. */
SL_API void slstandin_clear_failures(void);

/* Number of calls matching `name` (as above) since the last reset, failed and
 * stale ones included. */
SL_API SLuint32 slstandin_call_count(const char* name);
/* Calls through an address that is no interface of a live object of the
 * stand-in, and Destroy through anything but an object interface (answered
 * with SL_RESULT_PRECONDITIONS_VIOLATED, or ignored for Destroy) since the last
 * reset. A call through an interface of a destroyed object reads freed memory,
 * as on a phone, and is left to the sanitizers to report. */
SL_API SLuint32 slstandin_stale_calls(void);

/* Objects created and not yet destroyed: engines, output mixes, players. */
SL_API SLuint32 slstandin_live_objects(void);
/* Whether the most recently created engine asked for SL_ENGINEOPTION_THREADSAFE. */
SL_API int slstandin_engine_thread_safe(void);

/* Live audio players in creation order; null past the end. */
SL_API SLuint32 slstandin_player_count(void);
SL_API SLObjectItf slstandin_player_at(SLuint32 index);

/* Inspection of one audio player. Unknown or destroyed objects give 0 / -1. */
SL_API SLuint32 slstandin_play_state(SLObjectItf player);
SL_API SLuint32 slstandin_queued_buffers(SLObjectItf player);
SL_API SLuint32 slstandin_queued_bytes(SLObjectItf player); /* not yet consumed */
SL_API SLmillibel slstandin_volume_level(SLObjectItf player);
SL_API int slstandin_stereo_position_enabled(SLObjectItf player);
SL_API SLmillisecond slstandin_position_ms(SLObjectItf player);
/* Copies the PCM format the player was created with; 0 when the player has a
 * URI source or is unknown, 1 otherwise. */
SL_API int slstandin_pcm_format(SLObjectItf player, SLDataFormat_PCM* out);
/* A number given to each audio player at creation (1, 2, ...; 0 = unknown).
 * It names the player's recorded PCM, which outlives the player until reset. */
SL_API SLuint32 slstandin_player_serial(SLObjectItf player);
SL_API SLuint32 slstandin_last_player_serial(void);

/* Recorded PCM of player `serial`: its size in bytes, and a copy of up to
 * `capacity` bytes from `offset` into dst (returns the bytes copied). */
SL_API size_t slstandin_captured_size(SLuint32 serial);
SL_API size_t slstandin_captured_copy(SLuint32 serial, size_t offset, void* dst, size_t capacity);
/* Drops the PCM recorded so far for player `serial`. */
SL_API void slstandin_captured_clear(SLuint32 serial);

#ifdef __cplusplus
}
#endif

#endif /* VESK_OPENSLES_STANDIN_H */
