/*
 * Plays one sound through an OpenSL ES player, fed either with 16-bit PCM decoded from Vorbis data
 * or from a path the platform opens itself. For Vorbis, setResource fills a buffer queue, and each
 * finished buffer leads through onBufferDone to the next chunk or, once the queue is empty, to a
 * stop. The position is m_positionBase plus the platform's own clock, and stopping moves the
 * clock's share into the base. Render thread and callbacks share this state under m_mutex, which
 * initialize has to make first.
 */
#include "qelc/QelcSoundPlayerOpenSL.h"

#include <cmath>
#include <new>

#include "qelc/QelcDecodeVorbis.h"
#include "qelc/QelcHeap.h"
#include "qelc/QelcSoundCoreOpenSL.h"

namespace qelc {

namespace {

class ScopedLock {
  public:
    // The mutex is recursive, so a method holding it may call another that locks it again, as
    // onBufferDone does when it ends in stopAs.
    explicit ScopedLock(CMutex& m) : m_mutex(m) { m_mutex.lock(); }
    ~ScopedLock() { m_mutex.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    CMutex& m_mutex;
};

}  // namespace

// Bytes for two chunks of 16-bit PCM, one second in all when divisor is 0. At 44100 Hz stereo that
// is 176400, half a second per chunk; divisor 11 gives 16036, rounded up to 16040 so that half of
// it, 8020, is still a whole number of 4-byte frames.
int QelcSoundPlayerOpenSL::bufferBytesFor(uint32_t rate, int channels, int divisor) {
    const int64_t twoFrames = 2 * static_cast<int64_t>(channels) * 2;
    int64_t bytes = static_cast<int64_t>(rate) * 2 * channels;
    if (divisor > 0) bytes /= divisor;
    bytes = (bytes + twoFrames - 1) / twoFrames * twoFrames;
    // Each of the two chunks holds at least one sample frame.
    if (bytes < twoFrames) bytes = twoFrames;
    return static_cast<int>(bytes);
}

SLmillibel QelcSoundPlayerOpenSL::millibelFor(float volume) {
    // Written as a negation so that NaN also ends up silent.
    if (!(volume >= 0.01f)) return SL_MILLIBEL_MIN;
    if (volume >= 1.0f) return 0;
    // Amplitude to hundredths of a decibel: 0.5 gives -602, and the lowest accepted volume, 0.01,
    // gives -4000.
    return static_cast<SLmillibel>(static_cast<int>(2000.0 * std::log10(static_cast<double>(volume))));
}

QelcSoundPlayerOpenSL::QelcSoundPlayerOpenSL(QelcSoundCoreOpenSL* core) : m_core(core) {}

QelcSoundPlayerOpenSL::~QelcSoundPlayerOpenSL() {
    finalize();
}

bool QelcSoundPlayerOpenSL::initialize() {
    return m_mutex.init("sound");
}

void QelcSoundPlayerOpenSL::finalize() {
    // A made mutex marks a live player, so the destructor finds nothing to do after an earlier
    // finalize. The mutex goes last because unsetResource locks it.
    if (!m_mutex.isMade()) return;
    unsetResource();
    m_mutex.release();
}

void QelcSoundPlayerOpenSL::record(SLresult result, Caller caller) {
    // A refill on the callback thread has no caller to report to; a broken
    // player shows at the render thread's next call.
    if (caller != Caller::kRender) return;
    // The core keeps just the latest result, so the first failure is held here for the binding
    // methods to report again after their tear-down.
    if (m_core != nullptr) m_core->setError(result);
    if (result != SL_RESULT_SUCCESS && m_firstFailure == SL_RESULT_SUCCESS) m_firstFailure = result;
}

void QelcSoundPlayerOpenSL::onSuspend() {
    ScopedLock lock(m_mutex);
    if (m_suspended != 0) return;
    // Set even with nothing bound, so that a later play starts out paused.
    m_suspended = 1;
    if (m_play == nullptr) return;
    SLuint32 state = 0;
    SLresult r = (*m_play)->GetPlayState(m_play, &state);
    record(r);
    if (r == SL_RESULT_SUCCESS && state == SL_PLAYSTATE_PLAYING) {
        record((*m_play)->SetPlayState(m_play, SL_PLAYSTATE_PAUSED));
    }
}

void QelcSoundPlayerOpenSL::onResume() {
    ScopedLock lock(m_mutex);
    if (m_suspended == 0) return;
    m_suspended = 0;
    if (m_play == nullptr) return;
    SLuint32 state = 0;
    SLresult r = (*m_play)->GetPlayState(m_play, &state);
    record(r);
    // PAUSED comes from onSuspend, or from play during a suspension, so a paused player is one
    // that should go on; a stopped one stays stopped.
    if (r == SL_RESULT_SUCCESS && state == SL_PLAYSTATE_PAUSED) {
        record((*m_play)->SetPlayState(m_play, SL_PLAYSTATE_PLAYING));
    }
}

bool QelcSoundPlayerOpenSL::setResource(void* data, int size, bool streaming) {
    return setResource(data, size, nullptr, 0, streaming);
}

// Binds Vorbis data: checks the stream, takes over the decoder, allocates the PCM, builds the
// OpenSL ES objects, fills the queue and registers the callback. Until m_decoder is assigned, a
// failure deletes the local decoder; from then on unsetResource frees whatever exists. A non-null
// subData does no more than switch streaming on.
bool QelcSoundPlayerOpenSL::setResource(void* data, int size, void* subData, int /*subSize*/,
                                        bool streaming) {
    const bool stream = streaming || subData != nullptr;
    unsetResource();
    if (m_core == nullptr || m_core->getEngine() == nullptr || data == nullptr || size <= 0) return false;

    QelcDecodeVorbis* decoder = new (std::nothrow) QelcDecodeVorbis();
    if (decoder == nullptr) return false;
    if (!decoder->isSupported(data, size) || !decoder->openFromMemory(data, size)) {
        delete decoder;
        return false;
    }
    WAVEFORMATEX format;
    const int64_t totalSamples = decoder->getTotalSamples();
    const int64_t totalBytes = decoder->getTotalBytes();
    // Refuse what the queue cannot describe and what would need an absurd
    // PCM block (the length comes from the stream itself).
    if (!decoder->getInfo(format) || (format.nChannels != 1 && format.nChannels != 2) ||
        format.nSamplesPerSec == 0 || format.nSamplesPerSec > kMaxRate || totalSamples <= 0 ||
        (!stream && totalBytes > kMaxWholePcmBytes)) {
        delete decoder;
        return false;
    }

    m_decoder = decoder;
    m_streaming = stream ? 1 : 0;
    m_rate = format.nSamplesPerSec;
    m_channels = format.nChannels;
    m_totalSamples = totalSamples;
    m_totalBytes = totalBytes;
    m_bufferCount = kQueueBuffers;
    const int bufferBytes = bufferBytesFor(m_rate, m_channels, m_core->getBufferDivisor());
    // Both modes queue slices of this size: streaming decodes into the two halves of the block in
    // turn, while a whole sound is cut up in place.
    m_chunkBytes = bufferBytes / 2;
    m_next = 0;
    m_enqueued = 0;
    m_fillTimeline = 0;
    m_resumeFrame = -1;

    const size_t blockBytes = stream ? static_cast<size_t>(bufferBytes) : static_cast<size_t>(totalBytes);
    m_pcm = static_cast<unsigned char*>(qelc_mallocHeap(0, blockBytes, "sound"));
    if (m_pcm == nullptr) {
        unsetResource();
        return false;
    }
    // The heap block comes zero-filled, so a decode that ends early leaves silence behind it.
    if (!stream) m_decoder->read(m_pcm, static_cast<int>(totalBytes), false);

    m_firstFailure = SL_RESULT_SUCCESS;

    SLEngineItf engine = m_core->getEngine();
    SLDataLocator_AndroidSimpleBufferQueue locator;
    locator.locatorType = SL_DATALOCATOR_ANDROIDSIMPLEBUFFERQUEUE;
    locator.numBuffers = kQueueBuffers;
    SLDataFormat_PCM pcm;
    pcm.formatType = SL_DATAFORMAT_PCM;
    pcm.numChannels = static_cast<SLuint32>(m_channels);
    // OpenSL ES counts rates in millihertz: 44100 Hz is 44100000.
    pcm.samplesPerSec = m_rate * 1000;
    pcm.bitsPerSample = SL_PCMSAMPLEFORMAT_FIXED_16;
    pcm.containerSize = SL_PCMSAMPLEFORMAT_FIXED_16;
    pcm.channelMask =
        m_channels == 1 ? SL_SPEAKER_FRONT_CENTER : (SL_SPEAKER_FRONT_LEFT | SL_SPEAKER_FRONT_RIGHT);
    pcm.endianness = SL_BYTEORDER_LITTLEENDIAN;
    SLDataSource source;
    source.pLocator = &locator;
    source.pFormat = &pcm;

    // Later steps use pointers that earlier ones filled in, so the chain must stop at the first
    // failure.
    bool ok =
        createOutputAndPlayer(engine, source, SL_IID_ANDROIDSIMPLEBUFFERQUEUE) &&
        succeeded(
            (*m_playerObject)->GetInterface(m_playerObject, SL_IID_ANDROIDSIMPLEBUFFERQUEUE, &m_queue)) &&
        succeeded((*m_playerObject)->GetInterface(m_playerObject, SL_IID_VOLUME, &m_volumeItf)) &&
        succeeded((*m_volumeItf)->EnableStereoPosition(m_volumeItf, SL_BOOLEAN_TRUE)) &&
        succeeded((*m_volumeItf)->SetVolumeLevel(m_volumeItf, millibelFor(m_volume)));
    if (ok) {
        ScopedLock lock(m_mutex);
        ok = fillSoundBuffer(true, Caller::kRender);
        // Registered once, while the new player is stopped (the only state in
        // which a phone accepts it); clearing the queue keeps it.
        if (ok) ok = succeeded((*m_queue)->RegisterCallback(m_queue, bufferQueueCallback, this));
    }
    if (!ok) {
        unsetResource();
        // The tear-down's own results must not hide why the binding failed.
        const SLresult failure = m_firstFailure;
        if (failure != SL_RESULT_SUCCESS) record(failure);
        return false;
    }
    return true;
}

bool QelcSoundPlayerOpenSL::succeeded(SLresult result) {
    record(result);
    return result == SL_RESULT_SUCCESS;
}

// The output mix and an audio player of source with the interface extra and
// the volume, both realised, and the play interface. Every result is recorded.
bool QelcSoundPlayerOpenSL::createOutputAndPlayer(SLEngineItf engine, SLDataSource& source,
                                                  SLInterfaceID extra) {
    // Objects made before a failure stay in the members; the callers destroy them through
    // unsetResource.
    if (!succeeded((*engine)->CreateOutputMix(engine, &m_outputMix, 0, nullptr, nullptr)) ||
        !succeeded((*m_outputMix)->Realize(m_outputMix, SL_BOOLEAN_FALSE)))
        return false;
    SLDataLocator_OutputMix mixLocator;
    mixLocator.locatorType = SL_DATALOCATOR_OUTPUTMIX;
    mixLocator.outputMix = m_outputMix;
    SLDataSink sink;
    sink.pLocator = &mixLocator;
    sink.pFormat = nullptr;
    const SLInterfaceID ids[2] = {extra, SL_IID_VOLUME};
    // Required interfaces make CreateAudioPlayer itself fail when the platform lacks one.
    const SLboolean required[2] = {SL_BOOLEAN_TRUE, SL_BOOLEAN_TRUE};
    return succeeded(
               (*engine)->CreateAudioPlayer(engine, &m_playerObject, &source, &sink, 2, ids, required)) &&
           succeeded((*m_playerObject)->Realize(m_playerObject, SL_BOOLEAN_FALSE)) &&
           succeeded((*m_playerObject)->GetInterface(m_playerObject, SL_IID_PLAY, &m_play));
}

// Binds a path that the platform opens and decodes. m_decoder stays null, and other methods tell
// the two kinds of binding apart by that: seeking goes through m_seek, while getPositionFromSec
// and getTotalSec give 0 and setVolume does nothing.
bool QelcSoundPlayerOpenSL::setResourceFilename(const char* path) {
    unsetResource();
    if (path == nullptr || m_core == nullptr || m_core->getEngine() == nullptr) return false;
    SLEngineItf engine = m_core->getEngine();
    m_firstFailure = SL_RESULT_SUCCESS;
    SLDataLocator_URI locator;
    locator.locatorType = SL_DATALOCATOR_URI;
    locator.URI = reinterpret_cast<SLchar*>(const_cast<char*>(path));
    SLDataFormat_MIME mime;
    mime.formatType = SL_DATAFORMAT_MIME;
    mime.mimeType = nullptr;
    mime.containerType = SL_CONTAINERTYPE_UNSPECIFIED;
    SLDataSource source;
    source.pLocator = &locator;
    source.pFormat = &mime;

    bool ok = createOutputAndPlayer(engine, source, SL_IID_SEEK) &&
              succeeded((*m_playerObject)->GetInterface(m_playerObject, SL_IID_SEEK, &m_seek)) &&
              succeeded((*m_playerObject)->GetInterface(m_playerObject, SL_IID_VOLUME, &m_volumeItf)) &&
              succeeded((*m_play)->RegisterCallback(m_play, playEventCallback, this)) &&
              succeeded((*m_play)->SetCallbackEventsMask(m_play, SL_PLAYEVENT_HEADATEND));
    if (!ok) {
        unsetResource();
        const SLresult failure = m_firstFailure;
        if (failure != SL_RESULT_SUCCESS) record(failure);
        return false;
    }
    return true;
}

// Takes the binding apart in a fixed order: stop, detach the interfaces under the lock, destroy
// player and mix without it, then free what the callbacks used. The binding methods also call it
// on failure, so it has to cope with partly filled members.
void QelcSoundPlayerOpenSL::unsetResource() {
    if (!m_mutex.isMade()) return;
    stop();
    SLObjectItf player = nullptr;
    SLObjectItf mix = nullptr;
    {
        // A callback that runs from here on finds no interface and does nothing.
        ScopedLock lock(m_mutex);
        if (m_queue != nullptr) record((*m_queue)->Clear(m_queue));
        player = m_playerObject;
        mix = m_outputMix;
        m_playerObject = nullptr;
        m_outputMix = nullptr;
        m_play = nullptr;
        m_volumeItf = nullptr;
        m_queue = nullptr;
        m_seek = nullptr;
    }
    // Never under m_mutex: Destroy waits for a callback in flight, which may
    // be waiting for m_mutex.
    if (player != nullptr) (*player)->Destroy(player);
    // The mix is the player's sink, so it goes after the player.
    if (mix != nullptr) (*mix)->Destroy(mix);
    // No callback runs any more: the decoder and the PCM can go.
    ScopedLock lock(m_mutex);
    m_bufferCount = 0;
    m_next = 0;
    m_chunkBytes = 0;
    m_totalBytes = 0;
    m_totalSamples = 0;
    m_rate = 0;
    m_channels = 0;
    m_positionBase = 0.0;
    m_positionSub = 0.0;
    // The next Vorbis sound bound starts at the lowest level until setVolume is called.
    m_volume = 0.0f;
    m_streaming = 0;
    m_enqueued = 0;
    m_fillTimeline = 0;
    m_resumeFrame = -1;
    if (m_decoder != nullptr) {
        m_decoder->close();
        delete m_decoder;
        m_decoder = nullptr;
    }
    qelc_freeHeap(m_pcm);
    m_pcm = nullptr;
}

bool QelcSoundPlayerOpenSL::play() {
    ScopedLock lock(m_mutex);
    if (m_play == nullptr) return false;
    // A stop may have dropped the queued buffers; top the queue up again so
    // that the player has something to play from where it stands.
    if (m_decoder != nullptr) fillSoundBuffer(true, Caller::kRender);
    // During a suspension play just marks the player paused; onResume sets it going.
    const SLresult r =
        (*m_play)->SetPlayState(m_play, m_suspended != 0 ? SL_PLAYSTATE_PAUSED : SL_PLAYSTATE_PLAYING);
    record(r);
    if (r != SL_RESULT_SUCCESS) return false;
    // A sound without loop that has reached its end queues nothing, so it is stopped again at once
    // and play still returns true; setPositionFromSec has to move it back first.
    stopIfDrained(Caller::kRender);
    return true;
}

// Returns -1 when the state cannot be read, so that callers do not take an unknown queue for an
// empty one and stop the sound.
int QelcSoundPlayerOpenSL::queuedCount(Caller caller) {
    if (m_queue == nullptr) return 0;
    SLAndroidSimpleBufferQueueState state;
    state.count = 0;
    state.index = 0;
    const SLresult r = (*m_queue)->GetState(m_queue, &state);
    record(r, caller);
    return r == SL_RESULT_SUCCESS ? static_cast<int>(state.count) : -1;
}

void QelcSoundPlayerOpenSL::stopIfDrained(Caller caller) {
    // Nothing queued means no callback will come to end the play.
    if (m_queue != nullptr && queuedCount(caller) == 0) stopAs(caller);
}

void QelcSoundPlayerOpenSL::stop() {
    stopAs(Caller::kRender);
}

void QelcSoundPlayerOpenSL::stopAs(Caller caller) {
    ScopedLock lock(m_mutex);
    if (m_play == nullptr) return;
    // Count and position are read before the stop, since both may be lost by it. A base of 3.0 s
    // and a clock of 1.5 s become a base of 4.5 s; a second stop adds 0, because slPositionSec
    // gives 0 for a stopped player.
    const int queued = m_decoder != nullptr ? queuedCount(caller) : 0;
    m_positionBase += slPositionSec(caller);
    const SLresult r = (*m_play)->SetPlayState(m_play, SL_PLAYSTATE_STOPPED);
    record(r, caller);
    // Some platforms drop the queued buffers on STOPPED; the next play would
    // then go on from the read-ahead point, up to a second too far.
    if (r == SL_RESULT_SUCCESS && queued > 0 && queuedCount(caller) == 0) rewindToStopPoint(queued);
}

// Finds the frame at which the dropped buffers were cut off. Say 44100 Hz, two buffers of 22050
// frames, four chunks queued so far and a stop at 1.2 s, frame 52920. The older dropped chunk
// covers 44100 to 66149, so into is 8820 and play goes on from 52920 instead of from 88200, where
// reading had got to.
void QelcSoundPlayerOpenSL::rewindToStopPoint(int dropped) {
    if (m_decoder == nullptr || m_rate == 0 || m_totalSamples <= 0) return;
    if (dropped > kQueueBuffers) dropped = kQueueBuffers;
    if (static_cast<uint32_t>(dropped) > m_enqueued) dropped = static_cast<int>(m_enqueued);
    if (dropped <= 0) return;
    const int64_t at = std::llround(m_positionBase * static_cast<double>(m_rate));
    // The chunk the stop fell in, oldest first; a stop past the end of the
    // newest means it had all been played and nothing needs reading again.
    const QueuedChunk* hit = nullptr;
    for (int back = dropped; back >= 1; --back) {
        const QueuedChunk& chunk = m_chunks[(m_enqueued - static_cast<uint32_t>(back)) % kQueueBuffers];
        if (at < chunk.timeline + chunk.frames) {
            hit = &chunk;
            break;
        }
    }
    if (hit == nullptr) return;
    const int64_t into = at > hit->timeline ? at - hit->timeline : 0;
    // A streamed chunk of a looping sound may run on past the end from frame 0.
    m_resumeFrame = (hit->frame + into) % m_totalSamples;
    // The timeline keeps counting through loops while the frame wraps: chunk frame 95000 plus 8000
    // in a sound of 100000 gives frame 3000.
    m_fillTimeline = hit->timeline + into;
}

// Carries out the rewind left by rewindToStopPoint at the next fill. The queue was found empty
// when it was set, so restarting at slot 0 overwrites nothing still to be played.
void QelcSoundPlayerOpenSL::moveToResumeFrame() {
    if (m_resumeFrame < 0) return;
    // m_next is a slot number when streaming but a byte offset otherwise: frame 52920 in stereo is
    // byte 211680.
    if (m_streaming != 0) {
        m_next = 0;
        m_decoder->seek(static_cast<long>(m_resumeFrame), 0);
    } else {
        m_next = static_cast<int>(m_resumeFrame * frameBytes());
    }
    m_resumeFrame = -1;
}

double QelcSoundPlayerOpenSL::slPositionSec(Caller caller) {
    if (m_play == nullptr) return 0.0;
    SLuint32 state = 0;
    SLresult r = (*m_play)->GetPlayState(m_play, &state);
    record(r, caller);
    // A stopped player counts as 0, since stopAs has already moved its time into m_positionBase.
    if (r != SL_RESULT_SUCCESS || (state != SL_PLAYSTATE_PLAYING && state != SL_PLAYSTATE_PAUSED)) return 0.0;
    SLmillisecond ms = 0;
    r = (*m_play)->GetPosition(m_play, &ms);
    record(r, caller);
    if (r != SL_RESULT_SUCCESS) return 0.0;
    return static_cast<double>(ms) / 1000.0;
}

double QelcSoundPlayerOpenSL::getPositionFromSec() {
    ScopedLock lock(m_mutex);
    if (m_decoder == nullptr || m_play == nullptr) return 0.0;
    const double t = slPositionSec(Caller::kRender) + m_positionBase;
    return t > 0.0 ? t : 0.0;
}

double QelcSoundPlayerOpenSL::__getPositionFromSec(bool withBase) {
    ScopedLock lock(m_mutex);
    return slPositionSec(Caller::kRender) + (withBase ? m_positionBase : 0.0);
}

bool QelcSoundPlayerOpenSL::setPositionFromSec(float sec) {
    if (m_decoder == nullptr) {
        if (m_seek == nullptr) return false;
        double ms = static_cast<double>(sec) * 1000.0;
        // The negated test turns NaN into 0, and the cap is the largest unsigned 32-bit value; a
        // conversion beyond it would be undefined.
        if (!(ms > 0.0)) ms = 0.0;
        if (ms > 4294967295.0) ms = 4294967295.0;
        const SLresult r = (*m_seek)->SetPosition(m_seek, static_cast<SLmillisecond>(ms), SL_SEEKMODE_FAST);
        record(r);
        return r == SL_RESULT_SUCCESS;
    }
    ScopedLock lock(m_mutex);
    const double t = std::isfinite(sec) ? static_cast<double>(sec) : 0.0;
    SLuint32 state = SL_PLAYSTATE_STOPPED;
    if (m_play != nullptr) record((*m_play)->GetPlayState(m_play, &state));
    const bool running = state == SL_PLAYSTATE_PLAYING || state == SL_PLAYSTATE_PAUSED;

    // The sample frame to go on from: truncated when streaming, rounded up
    // to a whole frame for the PCM; targets before the start or past the end
    // are clamped.
    const double exact = static_cast<double>(m_rate) * t;
    // 0.1f at 44100 Hz is just over 4410, so streaming goes on from 4410 and whole PCM from 4411.
    double frames = m_streaming != 0 ? std::trunc(exact) : std::ceil(exact);
    if (!(frames > 0.0)) frames = 0.0;
    if (frames > static_cast<double>(m_totalSamples)) frames = static_cast<double>(m_totalSamples);
    const int64_t frame = static_cast<int64_t>(frames);
    // A pending rewind would otherwise override this target in fillSoundBuffer.
    m_resumeFrame = -1;
    if (m_streaming != 0) {
        m_next = 0;
        m_decoder->seek(static_cast<long>(frame), 0);
    } else {
        m_next = static_cast<int>(frame * frameBytes());
    }
    // Clearing keeps the registered callback, which a phone would refuse to
    // take again while the player plays.
    if (m_queue != nullptr) record((*m_queue)->Clear(m_queue));
    m_fillTimeline = frame;
    fillSoundBuffer(true, Caller::kRender);
    // The position reports where the sound now goes on from.
    const double target = static_cast<double>(frame) / static_cast<double>(m_rate);
    // The platform clock runs on through a seek. With it at 5.0 s and a target of 1.0 s the base
    // becomes -4.0, and their sum reports 1.0.
    m_positionBase = running ? target - slPositionSec(Caller::kRender) : target;
    if (running) stopIfDrained(Caller::kRender);
    return true;
}

// Positions in samples or bytes are not kept: these four methods change nothing and return 0.
int QelcSoundPlayerOpenSL::setPositionFromSample(float /*sample*/) {
    return 0;
}
int QelcSoundPlayerOpenSL::getPositionFromSample() {
    return 0;
}
int QelcSoundPlayerOpenSL::setPositionFromByte(int /*byte*/) {
    return 0;
}
int QelcSoundPlayerOpenSL::getPositionFromByte() {
    return 0;
}

void QelcSoundPlayerOpenSL::setVolume(float volume) {
    __setVolume(volume, false);
}

void QelcSoundPlayerOpenSL::__setVolume(float volume, bool force) {
    if (m_decoder == nullptr || m_volumeItf == nullptr) return;
    if (!force && volume == m_volume) return;
    m_volume = volume;
    record((*m_volumeItf)->SetVolumeLevel(m_volumeItf, millibelFor(volume)));
}

void QelcSoundPlayerOpenSL::setVolumeSub(float /*volume*/) {}

void QelcSoundPlayerOpenSL::setLoop(bool loop) {
    // The callbacks read m_loop too. Chunks already queued play out as they are; the flag counts
    // from the next fill.
    ScopedLock lock(m_mutex);
    m_loop = loop ? 1 : 0;
}

int QelcSoundPlayerOpenSL::getState() {
    if (m_play == nullptr) return kStateNoPlayer;
    SLuint32 state = 0;
    const SLresult r = (*m_play)->GetPlayState(m_play, &state);
    record(r);
    if (r != SL_RESULT_SUCCESS) return kStateNoPlayer;
    switch (state) {
        case SL_PLAYSTATE_PLAYING:
            return kStatePlaying;
        case SL_PLAYSTATE_PAUSED:
            return kStatePaused;
        case SL_PLAYSTATE_STOPPED:
            return kStateStopped;
        default:
            return kStateNoPlayer;
    }
}

float QelcSoundPlayerOpenSL::getTotalSec() {
    if (m_decoder == nullptr || m_totalSamples <= 0 || m_rate == 0) return 0.0f;
    // Integer division drops the fraction: 110250 frames at 44100 Hz give 2.
    return static_cast<float>(m_totalSamples / static_cast<int64_t>(m_rate));
}

// Tops the queue up, or adds a single chunk for a callback. true means that something was queued
// or the queue was already full; false tells onBufferDone to look whether the sound has ended.
// m_mutex must be held.
bool QelcSoundPlayerOpenSL::fillSoundBuffer(bool all, Caller caller) {
    if (m_decoder == nullptr || m_queue == nullptr || m_pcm == nullptr) return false;
    moveToResumeFrame();
    const int queued = queuedCount(caller);
    if (queued < 0) return false;
    // A full queue leaves no free slot; a streamed chunk decoded now would overwrite one still to
    // be played.
    if (queued >= kQueueBuffers) return true;
    const int n = all ? kQueueBuffers - queued : 1;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (!fillOne(caller)) break;
        any = true;
    }
    return any;
}

bool QelcSoundPlayerOpenSL::fillOne(Caller caller) {
    if (m_chunkBytes <= 0) return false;
    if (m_streaming != 0) {
        unsigned char* dst = m_pcm + static_cast<size_t>(m_next) * static_cast<size_t>(m_chunkBytes);
        const int64_t from = m_decoder->tell();
        const int got = m_decoder->read(dst, m_chunkBytes, m_loop != 0);
        if (got <= 0) return false;
        const SLresult r = (*m_queue)->Enqueue(m_queue, dst, static_cast<SLuint32>(got));
        record(r, caller);
        if (r != SL_RESULT_SUCCESS) return false;
        // Noted after Enqueue has accepted the chunk, so that m_enqueued matches what was really
        // queued.
        noteQueued(from, got / frameBytes());
        m_next = (m_next + 1) % kQueueBuffers;
        return true;
    }
    // The loop flag may come after the last chunk was queued (it is set
    // after binding): start over then, as the decoder does when streaming.
    if (m_next >= m_totalBytes && m_loop != 0) m_next = 0;
    // 200000 bytes in chunks of 88200 go out as 88200, 88200 and 23600; m_next then becomes
    // 200000, or 0 when looping.
    const int64_t offset = m_next;
    int64_t length = m_totalBytes - offset;
    if (length > m_chunkBytes) length = m_chunkBytes;
    if (length <= 0) return false;
    const SLresult r = (*m_queue)->Enqueue(m_queue, m_pcm + offset, static_cast<SLuint32>(length));
    record(r, caller);
    if (r != SL_RESULT_SUCCESS) return false;
    noteQueued(offset / frameBytes(), length / frameBytes());
    if (offset + length >= m_totalBytes && m_loop != 0) {
        m_next = 0;
    } else {
        m_next = static_cast<int>(offset + length);
    }
    return true;
}

// Remembers a chunk's origin in a ring of the newest kQueueBuffers chunks, the ones a stop can
// drop. timeline runs on across loops, while frame is the place within the sound.
void QelcSoundPlayerOpenSL::noteQueued(int64_t frame, int64_t frames) {
    QueuedChunk& chunk = m_chunks[m_enqueued % kQueueBuffers];
    chunk.timeline = m_fillTimeline;
    chunk.frame = frame;
    chunk.frames = frames;
    ++m_enqueued;
    m_fillTimeline += frames;
}

void QelcSoundPlayerOpenSL::onBufferDone() {
    ScopedLock lock(m_mutex);
    // When nothing is left to add but another chunk still plays, the count is above 0 and the
    // player runs on; that chunk's own callback then finds the queue empty and stops it.
    if (!fillSoundBuffer(false, Caller::kCallback)) stopIfDrained(Caller::kCallback);
}

void QelcSoundPlayerOpenSL::bufferQueueCallback(SLAndroidSimpleBufferQueueItf /*caller*/, void* context) {
    QelcSoundPlayerOpenSL* self = static_cast<QelcSoundPlayerOpenSL*>(context);
    if (self != nullptr) self->onBufferDone();
}

void QelcSoundPlayerOpenSL::playEventCallback(SLPlayItf /*caller*/, void* context, SLuint32 event) {
    QelcSoundPlayerOpenSL* self = static_cast<QelcSoundPlayerOpenSL*>(context);
    // The end of the content is the one event a path-bound player reacts to, as it has no queue to
    // run empty.
    if (self == nullptr || (event & SL_PLAYEVENT_HEADATEND) == 0) return;
    bool loop = false;
    {
        ScopedLock lock(self->m_mutex);
        loop = self->m_loop != 0;
    }
    if (!loop) self->stopAs(Caller::kCallback);
}

}  // namespace qelc
