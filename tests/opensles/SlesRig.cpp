/*
 * Sets up an OpenSL ES engine with an output mix for tests, creates buffer queue players on it,
 * and reads back the audio a player has taken in. A rig must be built before its players and
 * outlive them, since they play into its mix. Setup errors are not thrown: the rig leaves engine
 * null, and a player keeps the failing create result. The PCM helpers make repeatable samples to
 * compare with the recording.
 */
#include "SlesRig.h"

SlesRig::SlesRig() {
    const SLEngineOption opt = {SL_ENGINEOPTION_THREADSAFE, SL_BOOLEAN_TRUE};
    if (slCreateEngine(&engineObj, 1, &opt, 0, nullptr, nullptr) != SL_RESULT_SUCCESS) return;
    if ((*engineObj)->Realize(engineObj, SL_BOOLEAN_FALSE) != SL_RESULT_SUCCESS) return;
    SLEngineItf e = nullptr;
    if ((*engineObj)->GetInterface(engineObj, SL_IID_ENGINE, &e) != SL_RESULT_SUCCESS) return;
    if ((*e)->CreateOutputMix(e, &mixObj, 0, nullptr, nullptr) != SL_RESULT_SUCCESS) return;
    if ((*mixObj)->Realize(mixObj, SL_BOOLEAN_FALSE) != SL_RESULT_SUCCESS) return;
    // Set last, so a non-null engine means that every step worked. After an early return the
    // destructor still frees what was created.
    engine = e;
}

// Reverse order of creation, because the mix belongs to the engine.
SlesRig::~SlesRig() {
    if (mixObj != nullptr) (*mixObj)->Destroy(mixObj);
    if (engineObj != nullptr) (*engineObj)->Destroy(engineObj);
}

SlesPlayer::SlesPlayer(SlesRig& rig, uint32_t rate, uint32_t channels) {
    SLDataLocator_AndroidSimpleBufferQueue loc = {SL_DATALOCATOR_ANDROIDSIMPLEBUFFERQUEUE, 2};
    // OpenSL ES takes the rate in millihertz, so 44100 becomes 44100000.
    SLDataFormat_PCM fmt = {
        SL_DATAFORMAT_PCM,
        channels,
        rate * 1000,
        SL_PCMSAMPLEFORMAT_FIXED_16,
        SL_PCMSAMPLEFORMAT_FIXED_16,
        channels == 1 ? SL_SPEAKER_FRONT_CENTER : SL_SPEAKER_FRONT_LEFT | SL_SPEAKER_FRONT_RIGHT,
        SL_BYTEORDER_LITTLEENDIAN};
    SLDataSource src = {&loc, &fmt};
    SLDataLocator_OutputMix mixLoc = {SL_DATALOCATOR_OUTPUTMIX, rig.mixObj};
    SLDataSink sink = {&mixLoc, nullptr};
    const SLInterfaceID ids[2] = {SL_IID_ANDROIDSIMPLEBUFFERQUEUE, SL_IID_VOLUME};
    const SLboolean req[2] = {SL_BOOLEAN_TRUE, SL_BOOLEAN_TRUE};
    if (rig.engine == nullptr) return;
    createResult = (*rig.engine)->CreateAudioPlayer(rig.engine, &obj, &src, &sink, 2, ids, req);
    if (createResult != SL_RESULT_SUCCESS) return;
    if ((*obj)->Realize(obj, SL_BOOLEAN_FALSE) != SL_RESULT_SUCCESS) return;
    (*obj)->GetInterface(obj, SL_IID_PLAY, &play);
    (*obj)->GetInterface(obj, SL_IID_VOLUME, &volume);
    (*obj)->GetInterface(obj, SL_IID_ANDROIDSIMPLEBUFFERQUEUE, &bq);
}

// Clearing obj makes a second call harmless. The play, volume and queue interfaces end with the
// object and must not be used afterwards.
void SlesPlayer::destroy() {
    if (obj != nullptr) (*obj)->Destroy(obj);
    obj = nullptr;
}

SLuint32 SlesPlayer::queued() {
    SLAndroidSimpleBufferQueueState st = {0, 0};
    // 99 can't be a real count, as the queue holds two buffers.
    if ((*bq)->GetState(bq, &st) != SL_RESULT_SUCCESS) return 99;
    return st.count;
}

SLmillisecond SlesPlayer::position() {
    SLmillisecond ms = 0;
    if ((*play)->GetPosition(play, &ms) != SL_RESULT_SUCCESS) return 0xFFFFFFFFu;
    return ms;
}

std::vector<uint8_t> SlesPlayer::recorded() {
    const SLuint32 serial = slstandin_player_serial(obj);
    std::vector<uint8_t> out(slstandin_captured_size(serial));
    // Shrinks the result to the bytes actually copied.
    out.resize(slstandin_captured_copy(serial, 0, out.data(), out.size()));
    return out;
}

std::vector<uint8_t> patternPcm(uint32_t frames, uint32_t channels, uint32_t seed) {
    std::vector<uint8_t> out(static_cast<size_t>(frames) * channels * 2);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < out.size() / 2; ++i) {
        x = x * 1103515245u + 12345u;
        // The masked value runs from 0 to 16383, so the result lies between -8192 and 8191.
        // Negative values wrap: -8192 is stored as 0xE000.
        const uint16_t v = static_cast<uint16_t>((x >> 16) & 0x3FFF) - 0x2000;  // within +-8192
        out[2 * i] = static_cast<uint8_t>(v);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return out;
}

// The index counts samples, not frames, so in stereo the right sample of frame 3 is 7. Low byte
// first: 0x00, 0xE0 gives -8192 again.
int16_t sampleAt(const std::vector<uint8_t>& pcm, size_t index) {
    return static_cast<int16_t>(static_cast<uint16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8)));
}
