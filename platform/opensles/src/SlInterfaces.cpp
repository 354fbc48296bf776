// The OpenSL ES entry points: interface ids, slCreateEngine and the methods of
// each interface, all working on the stand-in's objects under its lock.
#include <mutex>

#include "Standin.h"

using slstandin::ItfSlot;
using slstandin::ObjKind;
using slstandin::SlObject;
using slstandin::Standin;

namespace {

// Our own interface ids; only their addresses matter.
const SLInterfaceID_ kIidNull = {0x5e000000u, 0x0001, 0x0001, 0x0001, {0x76, 0x65, 0x73, 0x6b, 0x00, 0x00}};
const SLInterfaceID_ kIidObject = {0x5e000001u, 0x0001, 0x0001, 0x0001, {0x76, 0x65, 0x73, 0x6b, 0x00, 0x01}};
const SLInterfaceID_ kIidEngine = {0x5e000002u, 0x0001, 0x0001, 0x0001, {0x76, 0x65, 0x73, 0x6b, 0x00, 0x02}};
const SLInterfaceID_ kIidPlay = {0x5e000003u, 0x0001, 0x0001, 0x0001, {0x76, 0x65, 0x73, 0x6b, 0x00, 0x03}};
const SLInterfaceID_ kIidVolume = {0x5e000004u, 0x0001, 0x0001, 0x0001, {0x76, 0x65, 0x73, 0x6b, 0x00, 0x04}};
const SLInterfaceID_ kIidSeek = {0x5e000005u, 0x0001, 0x0001, 0x0001, {0x76, 0x65, 0x73, 0x6b, 0x00, 0x05}};
const SLInterfaceID_ kIidBufferQueue = {
    0x5e000006u, 0x0001, 0x0001, 0x0001, {0x76, 0x65, 0x73, 0x6b, 0x00, 0x06}};

// Makes the handle a client holds: the address of the slot's vtbl field. Dereferencing it once
// gives the method table, and the same address comes back as self, from which enter() finds the
// object.
template <typename Itf>
Itf itfOf(ItfSlot& slot) {
    return reinterpret_cast<Itf>(&slot.vtbl);
}

// Matches the exact milliHertz constants, so 44100 is refused where 44100000 passes. As zero is
// not among them, a player's rate can be used as a divisor.
bool validRate(SLuint32 milliHz) {
    switch (milliHz) {
        case SL_SAMPLINGRATE_8:
        case SL_SAMPLINGRATE_11_025:
        case SL_SAMPLINGRATE_12:
        case SL_SAMPLINGRATE_16:
        case SL_SAMPLINGRATE_22_05:
        case SL_SAMPLINGRATE_24:
        case SL_SAMPLINGRATE_32:
        case SL_SAMPLINGRATE_44_1:
        case SL_SAMPLINGRATE_48:
            return true;
        default:
            return false;
    }
}

// With n above zero both arrays are needed, because the creating functions index them without a
// further check. With n zero null arrays are fine.
bool validInterfaceArgs(SLuint32 n, const SLInterfaceID* ids, const SLboolean* required) {
    return n == 0 || (ids != nullptr && required != nullptr);
}

// ---- Object ----

SLresult objRealize(SLObjectItf self, SLboolean /*async*/) {
    // The methods in the tables below, Destroy apart, open the same way: take the lock, then let
    // enter() resolve self and report a stale handle or an injected failure before anything is
    // changed. The name passed has to be spelled as in opensles_standin.h, since injections and
    // call counts look it up.
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Object.Realize", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    // A second Realize is an error and not a harmless repeat.
    if (o->realized) return SL_RESULT_PRECONDITIONS_VIOLATED;
    o->realized = true;  // always synchronously
    return SL_RESULT_SUCCESS;
}

SLresult objGetState(SLObjectItf self, SLuint32* pState) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Object.GetState", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    if (pState == nullptr) return SL_RESULT_PARAMETER_INVALID;
    *pState = o->realized ? SL_OBJECT_STATE_REALIZED : SL_OBJECT_STATE_UNREALIZED;
    return SL_RESULT_SUCCESS;
}

SLresult objGetInterface(SLObjectItf self, const SLInterfaceID iid, void* pInterface) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Object.GetInterface", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    if (iid == nullptr || pInterface == nullptr) return SL_RESULT_PARAMETER_INVALID;
    // Applies to the object's own interface as well: nothing is handed out before Realize.
    if (!o->realized) return SL_RESULT_PRECONDITIONS_VIOLATED;
    // Stays null when the id belongs to another kind of object or when the player was created
    // without that interface. A player whose creation list lacked SL_IID_VOLUME therefore ends in
    // FEATURE_UNSUPPORTED below, while SL_IID_PLAY needs no request.
    ItfSlot* slot = nullptr;
    // Ids are compared by address; a struct with the same bytes elsewhere does not match.
    if (iid == &kIidObject) {
        slot = &o->objectItf;
    } else if (o->kind == ObjKind::Engine && iid == &kIidEngine) {
        slot = &o->engineItf;
    } else if (o->kind == ObjKind::Player && iid == &kIidPlay) {
        slot = &o->playItf;
    } else if (o->kind == ObjKind::Player && iid == &kIidVolume && o->hasVolume) {
        slot = &o->volumeItf;
    } else if (o->kind == ObjKind::Player && iid == &kIidSeek && o->hasSeek) {
        slot = &o->seekItf;
    } else if (o->kind == ObjKind::Player && iid == &kIidBufferQueue && o->hasBq) {
        slot = &o->bqItf;
    }
    if (slot == nullptr) return SL_RESULT_FEATURE_UNSUPPORTED;
    *static_cast<const void**>(pInterface) = &slot->vtbl;
    return SL_RESULT_SUCCESS;
}

void objDestroy(SLObjectItf self) {
    // Unlike its siblings this takes no lock before it calls into Standin, and it has no result to
    // return.
    Standin::instance().destroyObject(self);
}

// Filled by position, in the member order of SLObjectItf_. Engines, mixes and players share this
// table, set by newObject().
const SLObjectItf_ kObjectVtbl = {objRealize, objGetState, objGetInterface, objDestroy};

// ---- Play ----

SLresult playSetPlayState(SLPlayItf self, SLuint32 state) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Play.SetPlayState", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    // Checked before the change, so an unknown value such as 0 leaves the player in its current
    // state.
    if (state != SL_PLAYSTATE_STOPPED && state != SL_PLAYSTATE_PAUSED && state != SL_PLAYSTATE_PLAYING) {
        return SL_RESULT_PARAMETER_INVALID;
    }
    // Goes through Standin instead of writing playState here, because a change to STOPPED may also
    // have to drop the queue (slstandin_set_stop_flushes).
    s.setPlayState(o, state);
    return SL_RESULT_SUCCESS;
}

SLresult playGetPlayState(SLPlayItf self, SLuint32* pState) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Play.GetPlayState", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    if (pState == nullptr) return SL_RESULT_PARAMETER_INVALID;
    *pState = o->playState;
    return SL_RESULT_SUCCESS;
}

SLresult playGetPosition(SLPlayItf self, SLmillisecond* pMsec) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Play.GetPosition", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    if (pMsec == nullptr) return SL_RESULT_PARAMETER_INVALID;
    // A file player consumes no PCM; its position is kept in milliseconds and moved by Seek.
    if (o->uriSource) {
        *pMsec = static_cast<SLmillisecond>(o->uriPositionMs);
    } else {
        // Whole frames only. The factor 1000000 is 1000 for milliseconds times 1000 for the
        // milliHertz rate: 176400 bytes of 16-bit stereo at 44.1 kHz are 44100 frames, and 44100 *
        // 1000000 / 44100000 = 1000 ms. frames has to be 64 bits wide, as a 32-bit product would
        // overflow beyond 4294 frames. Neither divisor is zero, since creation sets frameBytes to
        // 2 or 4 and checks the rate.
        const uint64_t frames = o->consumedBytes / o->frameBytes;
        *pMsec = static_cast<SLmillisecond>(frames * 1000000u / o->format.samplesPerSec);
    }
    return SL_RESULT_SUCCESS;
}

SLresult playRegisterCallback(SLPlayItf self, slPlayCallback callback, void* pContext) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Play.RegisterCallback", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    // Accepted in any play state, unlike the buffer queue's callback.
    o->playCallback = callback;
    o->playContext = pContext;
    return SL_RESULT_SUCCESS;
}

SLresult playSetCallbackEventsMask(SLPlayItf self, SLuint32 eventFlags) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Play.SetCallbackEventsMask", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    // 0x1F is the union of the five SL_PLAYEVENT_ bits. 0x11 passes; 0x20 is refused and the old
    // mask stays in force.
    if ((eventFlags & ~0x1Fu) != 0) return SL_RESULT_PARAMETER_INVALID;
    o->eventMask = eventFlags;
    return SL_RESULT_SUCCESS;
}

const SLPlayItf_ kPlayVtbl = {playSetPlayState, playGetPlayState, playGetPosition, playRegisterCallback,
                              playSetCallbackEventsMask};

// ---- Volume ----

SLresult volSetVolumeLevel(SLVolumeItf self, SLmillibel level) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Volume.SetVolumeLevel", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    if (level > 0) return SL_RESULT_PARAMETER_INVALID;  // the maximum level is 0 mB
    // Values from 0 down to -32768 are stored as they come, for example -600 for -6 dB.
    o->level = level;
    return SL_RESULT_SUCCESS;
}

SLresult volGetVolumeLevel(SLVolumeItf self, SLmillibel* pLevel) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Volume.GetVolumeLevel", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    if (pLevel == nullptr) return SL_RESULT_PARAMETER_INVALID;
    *pLevel = o->level;
    return SL_RESULT_SUCCESS;
}

SLresult volEnableStereoPosition(SLVolumeItf self, SLboolean enable) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Volume.EnableStereoPosition", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    // Any value other than zero counts as on.
    o->stereoPosition = enable != SL_BOOLEAN_FALSE;
    return SL_RESULT_SUCCESS;
}

const SLVolumeItf_ kVolumeVtbl = {volSetVolumeLevel, volGetVolumeLevel, volEnableStereoPosition};

// ---- Seek ----

SLresult seekSetPosition(SLSeekItf self, SLmillisecond pos, SLuint32 seekMode) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "Seek.SetPosition", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    // The mode is checked but makes no difference: both modes set the exact position.
    if (seekMode != SL_SEEKMODE_FAST && seekMode != SL_SEEKMODE_ACCURATE) return SL_RESULT_PARAMETER_INVALID;
    // Only URI players can get this interface, so this is the same field that GetPosition reads
    // for them. pos is not compared with a length, and the play state does not matter.
    o->uriPositionMs = pos;
    return SL_RESULT_SUCCESS;
}

const SLSeekItf_ kSeekVtbl = {seekSetPosition};

// ---- Android simple buffer queue ----

SLresult bqEnqueue(SLAndroidSimpleBufferQueueItf self, const void* pBuffer, SLuint32 size) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "BufferQueue.Enqueue", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    // Refused here so that a queued buffer has at least one byte to play.
    if (pBuffer == nullptr || size == 0) return SL_RESULT_PARAMETER_INVALID;
    // capacity is the numBuffers given at creation. With 2, a third Enqueue fails until a buffer
    // has left the queue; the one playing still counts.
    if (o->queue.size() >= o->capacity) return SL_RESULT_BUFFER_INSUFFICIENT;
    slstandin::QueuedBuffer buf;
    // The samples are not copied, so the caller has to leave them untouched while the buffer is
    // queued.
    buf.data = static_cast<const uint8_t*>(pBuffer);
    buf.size = size;
    o->queue.push_back(buf);
    return SL_RESULT_SUCCESS;
}

SLresult bqClear(SLAndroidSimpleBufferQueueItf self) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "BufferQueue.Clear", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    s.clearQueue(o);
    return SL_RESULT_SUCCESS;
}

SLresult bqGetState(SLAndroidSimpleBufferQueueItf self, SLAndroidSimpleBufferQueueState* pState) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "BufferQueue.GetState", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    if (pState == nullptr) return SL_RESULT_PARAMETER_INVALID;
    // Both numbers are read under one lock and so describe the same moment.
    pState->count = static_cast<SLuint32>(o->queue.size());
    pState->index = o->finishedCount;
    return SL_RESULT_SUCCESS;
}

SLresult bqRegisterCallback(SLAndroidSimpleBufferQueueItf self, slAndroidSimpleBufferQueueCallback callback,
                            void* pContext) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* o = nullptr;
    SLresult r = s.enter(self, "BufferQueue.RegisterCallback", &o);
    if (r != SL_RESULT_SUCCESS) return r;
    // As on a phone: the callback changes only while the player is stopped.
    if (o->playState != SL_PLAYSTATE_STOPPED) return SL_RESULT_PRECONDITIONS_VIOLATED;
    // Function and context are replaced together under the lock, so that one is not paired with
    // the other's predecessor.
    o->bqCallback = callback;
    o->bqContext = pContext;
    return SL_RESULT_SUCCESS;
}

const SLAndroidSimpleBufferQueueItf_ kBufferQueueVtbl = {bqEnqueue, bqClear, bqGetState, bqRegisterCallback};

// ---- Engine ----

SlObject* newObject(ObjKind kind) {
    // The caller owns the object until addObject() registers it. Callers finish their checks first
    // and have no early return in between, which would leak it.
    SlObject* o = new SlObject();
    o->kind = kind;
    // Only the object interface gets its table here; the creating functions fill in the slots that
    // belong to their kind.
    o->objectItf.vtbl = &kObjectVtbl;
    return o;
}

SLresult engCreateOutputMix(SLEngineItf self, SLObjectItf* pMix, SLuint32 numInterfaces,
                            const SLInterfaceID* pInterfaceIds, const SLboolean* pInterfaceRequired) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* e = nullptr;
    SLresult r = s.enter(self, "Engine.CreateOutputMix", &e);
    if (r != SL_RESULT_SUCCESS) return r;
    if (pMix == nullptr || !validInterfaceArgs(numInterfaces, pInterfaceIds, pInterfaceRequired)) {
        return SL_RESULT_PARAMETER_INVALID;
    }
    // A mix offers nothing beyond the object interface. Another id fails the call if it is marked
    // required; if optional it is passed over, and a later GetInterface for it gives
    // FEATURE_UNSUPPORTED.
    for (SLuint32 i = 0; i < numInterfaces; ++i) {
        if (pInterfaceRequired[i] != SL_BOOLEAN_FALSE && pInterfaceIds[i] != &kIidObject) {
            return SL_RESULT_FEATURE_UNSUPPORTED;
        }
    }
    SlObject* o = newObject(ObjKind::OutputMix);
    // Registered before the handle is given out, so the caller's next call can already be
    // resolved.
    s.addObject(o);
    *pMix = itfOf<SLObjectItf>(o->objectItf);
    return SL_RESULT_SUCCESS;
}

// Accepts 16-bit little-endian mono or stereo at one of the listed rates. A format that cannot be
// played gives CONTENT_UNSUPPORTED, while a speaker mask that contradicts the channel count gives
// PARAMETER_INVALID.
SLresult checkPcm(const SLDataFormat_PCM* f) {
    if (f->numChannels != 1 && f->numChannels != 2) return SL_RESULT_CONTENT_UNSUPPORTED;
    // The container has to be 16 bits as well, because frameBytes counts two bytes a sample.
    if (f->bitsPerSample != SL_PCMSAMPLEFORMAT_FIXED_16 || f->containerSize != SL_PCMSAMPLEFORMAT_FIXED_16) {
        return SL_RESULT_CONTENT_UNSUPPORTED;
    }
    if (!validRate(f->samplesPerSec)) return SL_RESULT_CONTENT_UNSUPPORTED;
    // 0x1 | 0x2 = 0x3. A mask of 0 leaves the layout open and passes for either count; mono with
    // only the left bit is refused.
    const SLuint32 stereo = SL_SPEAKER_FRONT_LEFT | SL_SPEAKER_FRONT_RIGHT;
    if (f->numChannels == 1 && f->channelMask != SL_SPEAKER_FRONT_CENTER && f->channelMask != 0) {
        return SL_RESULT_PARAMETER_INVALID;
    }
    if (f->numChannels == 2 && f->channelMask != stereo && f->channelMask != 0) {
        return SL_RESULT_PARAMETER_INVALID;
    }
    if (f->endianness != SL_BYTEORDER_LITTLEENDIAN) return SL_RESULT_CONTENT_UNSUPPORTED;
    return SL_RESULT_SUCCESS;
}

SLresult engCreateAudioPlayer(SLEngineItf self, SLObjectItf* pPlayer, SLDataSource* pAudioSrc,
                              SLDataSink* pAudioSnk, SLuint32 numInterfaces,
                              const SLInterfaceID* pInterfaceIds, const SLboolean* pInterfaceRequired) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    SlObject* e = nullptr;
    SLresult r = s.enter(self, "Engine.CreateAudioPlayer", &e);
    if (r != SL_RESULT_SUCCESS) return r;
    if (!e->realized) return SL_RESULT_PRECONDITIONS_VIOLATED;
    // The formats are not checked here: the sink's is not used, and the source's is checked in the
    // branch for its locator type.
    if (pPlayer == nullptr || pAudioSrc == nullptr || pAudioSnk == nullptr ||
        pAudioSrc->pLocator == nullptr || pAudioSnk->pLocator == nullptr ||
        !validInterfaceArgs(numInterfaces, pInterfaceIds, pInterfaceRequired)) {
        return SL_RESULT_PARAMETER_INVALID;
    }

    // The sink must be a realised output mix of ours.
    const auto* sink = static_cast<const SLDataLocator_OutputMix*>(pAudioSnk->pLocator);
    // locatorType is the first field of the locator structs, so it can be read through this cast
    // before the type is known. outputMix is read only once the tag matches.
    if (sink->locatorType != SL_DATALOCATOR_OUTPUTMIX) return SL_RESULT_PARAMETER_INVALID;
    // The kind test refuses an engine or a player passed as the sink. The mix serves this check
    // only; the new player keeps no link to it.
    SlObject* mix = s.findObject(sink->outputMix);
    if (mix == nullptr || mix->kind != ObjKind::OutputMix || !mix->realized)
        return SL_RESULT_PARAMETER_INVALID;

    // Collects the description of the source on the stack, so the error returns below have nothing
    // to free.
    SlObject proto;
    // Reads just the leading tag, which decides what the locator and format are cast to.
    const SLuint32 locatorType = *static_cast<const SLuint32*>(pAudioSrc->pLocator);
    if (locatorType == SL_DATALOCATOR_ANDROIDSIMPLEBUFFERQUEUE) {
        const auto* loc = static_cast<const SLDataLocator_AndroidSimpleBufferQueue*>(pAudioSrc->pLocator);
        // A queue of zero buffers would refuse each Enqueue.
        if (loc->numBuffers == 0 || pAudioSrc->pFormat == nullptr) return SL_RESULT_PARAMETER_INVALID;
        const auto* fmt = static_cast<const SLDataFormat_PCM*>(pAudioSrc->pFormat);
        if (fmt->formatType != SL_DATAFORMAT_PCM) return SL_RESULT_CONTENT_UNSUPPORTED;
        r = checkPcm(fmt);
        if (r != SL_RESULT_SUCCESS) return r;
        // The format is copied, so the caller's struct may go away after the call.
        proto.format = *fmt;
        // Two bytes a sample: 2 for mono, 4 for stereo.
        proto.frameBytes = fmt->numChannels * 2;
        proto.capacity = loc->numBuffers;
    } else if (locatorType == SL_DATALOCATOR_URI) {
        const auto* loc = static_cast<const SLDataLocator_URI*>(pAudioSrc->pLocator);
        if (loc->URI == nullptr || pAudioSrc->pFormat == nullptr) return SL_RESULT_PARAMETER_INVALID;
        const auto* fmt = static_cast<const SLDataFormat_MIME*>(pAudioSrc->pFormat);
        if (fmt->formatType != SL_DATAFORMAT_MIME) return SL_RESULT_CONTENT_UNSUPPORTED;
        // format and frameBytes keep their defaults for a file player; GetPosition tests uriSource
        // first and does not divide by them. Of the MIME format only the tag is checked, not the
        // type string.
        proto.uriSource = true;
        proto.uri = reinterpret_cast<const char*>(loc->URI);
    } else {
        return SL_RESULT_FEATURE_UNSUPPORTED;
    }

    // Which optional interfaces the player gets depends on the source: volume goes with both
    // kinds, seek only with a URI, the buffer queue only with PCM. Play and object come with any
    // player, so listing them changes nothing.
    bool wantVolume = false, wantSeek = false, wantBq = false;
    for (SLuint32 i = 0; i < numInterfaces; ++i) {
        const SLInterfaceID id = pInterfaceIds[i];
        bool supported = true;
        if (id == &kIidVolume) {
            wantVolume = true;
        } else if (id == &kIidSeek && proto.uriSource) {
            wantSeek = true;
        } else if (id == &kIidBufferQueue && !proto.uriSource) {
            wantBq = true;
        } else if (id != &kIidPlay && id != &kIidObject) {
            supported = false;
        }
        // An optional interface that cannot be given is skipped without an error; the caller
        // learns of it from GetInterface.
        if (!supported && pInterfaceRequired[i] != SL_BOOLEAN_FALSE) return SL_RESULT_FEATURE_UNSUPPORTED;
    }

    // From here on nothing is refused, so a failed creation neither allocates an object nor uses
    // up a serial number.
    SlObject* o = newObject(ObjKind::Player);
    o->uriSource = proto.uriSource;
    o->uri = proto.uri;
    o->format = proto.format;
    o->frameBytes = proto.frameBytes;
    o->capacity = proto.capacity;
    o->serial = s.nextSerial();
    o->playItf.vtbl = &kPlayVtbl;
    // GetInterface goes by these flags. A slot gets its table below only if its flag is set, so
    // the two have to stay in step.
    o->hasVolume = wantVolume;
    o->hasSeek = wantSeek;
    o->hasBq = wantBq;
    if (wantVolume) o->volumeItf.vtbl = &kVolumeVtbl;
    if (wantSeek) o->seekItf.vtbl = &kSeekVtbl;
    if (wantBq) o->bqItf.vtbl = &kBufferQueueVtbl;
    s.addObject(o);
    *pPlayer = itfOf<SLObjectItf>(o->objectItf);
    return SL_RESULT_SUCCESS;
}

// Stands after the functions it names; the player comes first, as in SLEngineItf_.
const SLEngineItf_ kEngineVtbl = {engCreateAudioPlayer, engCreateOutputMix};

}  // namespace

extern "C" {

// A const at namespace scope would be local to this file; the extern declarations in the SLES
// headers give these pointers external linkage, so that clients can link to them.
const SLInterfaceID SL_IID_NULL = &kIidNull;
const SLInterfaceID SL_IID_OBJECT = &kIidObject;
const SLInterfaceID SL_IID_ENGINE = &kIidEngine;
const SLInterfaceID SL_IID_PLAY = &kIidPlay;
const SLInterfaceID SL_IID_VOLUME = &kIidVolume;
const SLInterfaceID SL_IID_SEEK = &kIidSeek;
const SLInterfaceID SL_IID_ANDROIDSIMPLEBUFFERQUEUE = &kIidBufferQueue;

SL_API SLresult SLAPIENTRY slCreateEngine(SLObjectItf* pEngine, SLuint32 numOptions,
                                          const SLEngineOption* pEngineOptions, SLuint32 numInterfaces,
                                          const SLInterfaceID* pInterfaceIds,
                                          const SLboolean* pInterfaceRequired) {
    Standin& s = Standin::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    // There is no object to resolve yet, so only the name is passed for counting and injected
    // failures.
    SLresult r = s.enterFree("slCreateEngine");
    if (r != SL_RESULT_SUCCESS) return r;
    if (pEngine == nullptr || (numOptions > 0 && pEngineOptions == nullptr) ||
        !validInterfaceArgs(numInterfaces, pInterfaceIds, pInterfaceRequired)) {
        return SL_RESULT_PARAMETER_INVALID;
    }
    bool threadSafe = false;
    for (SLuint32 i = 0; i < numOptions; ++i) {
        if (pEngineOptions[i].feature == SL_ENGINEOPTION_THREADSAFE) {
            // If the option is listed more than once, the last entry decides.
            threadSafe = pEngineOptions[i].data != SL_BOOLEAN_FALSE;
        } else if (pEngineOptions[i].feature != SL_ENGINEOPTION_LOSSOFCONTROL) {
            // LOSSOFCONTROL is accepted and ignored; any other feature fails the whole call.
            return SL_RESULT_PARAMETER_INVALID;
        }
    }
    for (SLuint32 i = 0; i < numInterfaces; ++i) {
        const bool known = pInterfaceIds[i] == &kIidEngine || pInterfaceIds[i] == &kIidObject;
        // An engine has only its engine and object interfaces. Another id is tolerated as long as
        // it is not required.
        if (!known && pInterfaceRequired[i] != SL_BOOLEAN_FALSE) return SL_RESULT_FEATURE_UNSUPPORTED;
    }
    SlObject* o = newObject(ObjKind::Engine);
    o->engineItf.vtbl = &kEngineVtbl;
    o->threadSafe = threadSafe;
    s.addObject(o);
    // Kept apart from the object for slstandin_engine_thread_safe(), which reports on the engine
    // created last.
    s.noteEngine(threadSafe);
    *pEngine = itfOf<SLObjectItf>(o->objectItf);
    return SL_RESULT_SUCCESS;
}

}  // extern "C"
