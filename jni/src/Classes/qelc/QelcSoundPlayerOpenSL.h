#pragma once
// One OpenSL ES player: its own output mix and an audio player fed through a
// simple buffer queue of two buffers, either from PCM decoded whole when the
// sound is bound, or decoded chunk by chunk on the callback thread.
#include <SLES/OpenSLES.h>
#include <SLES/OpenSLES_Android.h>

#include <cstdint>

#include "qelc/QelcChain.h"
#include "qelc/QelcMutex.h"
#include "qelc/QelcSoundCore.h"

namespace qelc {

class QelcSoundCoreOpenSL;
class QelcDecodeVorbis;

// Threads: every public call comes from the render thread; the buffer-queue
// (and play-event) callbacks run on the OpenSL ES callback thread. m_mutex
// guards the queue, the decoder, the read point, the queue bookkeeping and the
// position base between the two. Results of the render thread's calls go to
// the core, whose error word its callers read after play(); results of the
// callback thread's calls never do, so that a refill cannot hide a failed
// play() or fake one.
class QelcSoundPlayerOpenSL : public QelcSoundPlayer {
  public:
    // Largest PCM block decoded whole (a longer sound must be streamed).
    static constexpr int64_t kMaxWholePcmBytes = 256LL * 1024 * 1024;
    static constexpr uint32_t kMaxRate = 192000;
    static constexpr int kQueueBuffers = 2;

    // Queue buffer and chunk sizes for a stream of rate and channels with
    // the given divisor (0 or less: half a second per chunk). Never less
    // than one sample frame per chunk.
    static int bufferBytesFor(uint32_t rate, int channels, int divisor);
    // 2000 log10(v) millibels, clamped as the engine table says.
    static SLmillibel millibelFor(float volume);

    explicit QelcSoundPlayerOpenSL(QelcSoundCoreOpenSL* core);
    ~QelcSoundPlayerOpenSL() override;
    QelcSoundPlayerOpenSL(const QelcSoundPlayerOpenSL&) = delete;
    QelcSoundPlayerOpenSL& operator=(const QelcSoundPlayerOpenSL&) = delete;

    void onSuspend() override;
    void onResume() override;
    bool setResource(void* data, int size, bool streaming) override;
    bool setResource(void* data, int size, void* subData, int subSize, bool streaming) override;
    bool setResourceFilename(const char* path) override;
    void unsetResource() override;
    bool play() override;
    void stop() override;
    int setPositionFromSample(float sample) override;
    int getPositionFromSample() override;
    bool setPositionFromSec(float sec) override;
    double getPositionFromSec() override;
    int setPositionFromByte(int byte) override;
    int getPositionFromByte() override;
    void setVolume(float volume) override;
    void setVolumeSub(float volume) override;
    void setLoop(bool loop) override;
    int getState() override;
    float getTotalSec() override;
    bool initialize() override;
    void finalize() override;

    void __setVolume(float volume, bool force);
    double __getPositionFromSec(bool withBase);

    bool isMarkedSuspended() const { return m_suspended != 0; }
    bool isStreaming() const { return m_streaming != 0; }
    int getChunkBytes() const { return m_chunkBytes; }
    int64_t getTotalBytes() const { return m_totalBytes; }
    // The audio player object (null without a resource), for inspection.
    SLObjectItf getPlayerObject() const { return m_playerObject; }

    CChainLinks<QelcSoundPlayerOpenSL> chainLinks;

  private:
    enum class Caller { kRender, kCallback };

    // One chunk handed to the queue: where it starts on the position's
    // timeline and in the sound, both in sample frames, and its length.
    struct QueuedChunk {
        int64_t timeline = 0;
        int64_t frame = 0;
        int64_t frames = 0;
    };

    static void bufferQueueCallback(SLAndroidSimpleBufferQueueItf caller, void* context);
    static void playEventCallback(SLPlayItf caller, void* context, SLuint32 event);

    // Under m_mutex. Fills every free queue buffer (all) or one.
    bool fillSoundBuffer(bool all, Caller caller);
    bool createOutputAndPlayer(SLEngineItf engine, SLDataSource& source, SLInterfaceID extra);
    bool fillOne(Caller caller);
    void noteQueued(int64_t frame, int64_t frames);
    void onBufferDone();
    void stopAs(Caller caller);
    // Under m_mutex: stops the player when its queue ran empty.
    void stopIfDrained(Caller caller);
    // Under m_mutex: buffers in the queue, or -1 when the queue cannot say.
    int queuedCount(Caller caller);
    // Under m_mutex, after the platform dropped the `dropped` chunks queued
    // last: the next fill goes on from where the stop left the sound.
    void rewindToStopPoint(int dropped);
    // Under m_mutex: moves the read point to m_resumeFrame when one is set.
    void moveToResumeFrame();
    // The OpenSL ES position in seconds; 0 while stopped.
    double slPositionSec(Caller caller);
    void record(SLresult result, Caller caller = Caller::kRender);
    // Records the result of a render-thread call; true for success.
    bool succeeded(SLresult result);
    int frameBytes() const { return m_channels * 2; }

    QelcSoundCoreOpenSL* m_core = nullptr;
    QelcDecodeVorbis* m_decoder = nullptr;
    CMutex m_mutex;
    uint8_t m_streaming = 0;
    uint8_t m_loop = 0;
    SLObjectItf m_outputMix = nullptr;
    SLObjectItf m_playerObject = nullptr;
    SLPlayItf m_play = nullptr;
    SLVolumeItf m_volumeItf = nullptr;
    SLAndroidSimpleBufferQueueItf m_queue = nullptr;
    SLSeekItf m_seek = nullptr;
    unsigned char* m_pcm = nullptr;
    int m_bufferCount = 0;
    int m_next = 0;  // next buffer index (streaming) or next byte offset (whole PCM)
    int m_chunkBytes = 0;
    int64_t m_totalBytes = 0;
    uint32_t m_rate = 0;
    int m_channels = 0;
    int64_t m_totalSamples = 0;
    double m_positionBase = 0.0;
    double m_positionSub = 0.0;
    float m_volume = 0.0f;
    uint8_t m_suspended = 0;
    // The chunks queued last (slot = count % kQueueBuffers) and the timeline
    // frame where the next one starts; the timeline is getPositionFromSec()
    // in sample frames.
    QueuedChunk m_chunks[kQueueBuffers];
    uint32_t m_enqueued = 0;
    int64_t m_fillTimeline = 0;
    // Sample frame the next fill reads from after a stop dropped the queue
    // (-1: the read point stands); kept until then so that a stop costs no
    // decoding.
    int64_t m_resumeFrame = -1;
    // The first failure of the render thread since a binding began.
    SLresult m_firstFailure = SL_RESULT_SUCCESS;
};

}  // namespace qelc
