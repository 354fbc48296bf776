// The state behind the OpenSL ES stand-in: objects, the clock, the callback
// thread, failure injection, inspection and capture. One process-wide instance.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "SLES/OpenSLES.h"
#include "SLES/OpenSLES_Android.h"
#include "WavWriter.h"

namespace slstandin {

struct SlObject;

// One interface of an object: the address handed out as the SL*Itf is the
// address of `vtbl`.
struct ItfSlot {
    const void* vtbl = nullptr;
    SlObject* owner = nullptr;
};

enum class ObjKind { Engine, OutputMix, Player };

struct QueuedBuffer {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t consumed = 0;
};

struct SlObject {
    ObjKind kind = ObjKind::Engine;
    bool realized = false;
    ItfSlot objectItf;
    ItfSlot engineItf;
    ItfSlot playItf;
    ItfSlot volumeItf;
    ItfSlot seekItf;
    ItfSlot bqItf;
    bool hasVolume = false;
    bool hasSeek = false;
    bool hasBq = false;

    // Engine.
    bool threadSafe = false;

    // Audio player.
    uint32_t serial = 0;
    bool uriSource = false;
    std::string uri;
    SLDataFormat_PCM format = {0, 0, 0, 0, 0, 0, 0};
    uint32_t frameBytes = 0;
    uint32_t capacity = 0;
    SLuint32 playState = SL_PLAYSTATE_STOPPED;
    std::deque<QueuedBuffer> queue;
    uint32_t finishedCount = 0;
    uint64_t consumedBytes = 0;  // since the last STOPPED
    uint64_t uriPositionMs = 0;
    SLmillibel level = 0;
    bool stereoPosition = false;
    slAndroidSimpleBufferQueueCallback bqCallback = nullptr;
    void* bqContext = nullptr;
    slPlayCallback playCallback = nullptr;
    void* playContext = nullptr;
    SLuint32 eventMask = 0;
};

class Standin {
  public:
    static Standin& instance();

    std::mutex& mutex() { return mu_; }

    // Under mutex(): counts the call, resolves the interface to its live object
    // and applies an injected failure. `qualified` is "Interface.Method".
    SLresult enter(const void* itf, const char* qualified, SlObject** out);
    // Under mutex(): counting and injection for calls without an object.
    SLresult enterFree(const char* qualified);

    // Under mutex(): registration of a new object and its interface slots.
    void addObject(SlObject* obj);
    SlObject* findObject(const void* itf) const;
    // Takes the lock itself: unregisters, waits for a callback in flight on
    // the object (unless called from that callback) and deletes it.
    void destroyObject(const void* itf);

    // Under mutex(): player state changes that the clock depends on.
    void setPlayState(SlObject* player, SLuint32 state);
    void clearQueue(SlObject* player);
    uint32_t nextSerial() { return ++lastSerial_; }
    void noteEngine(bool threadSafe) { engineThreadSafe_ = threadSafe; }

    // Control API (each takes the lock itself).
    int reset();
    int setMode(int mode);
    int mode();
    int advance(uint32_t ms);
    uint64_t nowMs();
    void setStopFlushes(bool flushes);
    int captureOpen(const char* path, uint32_t rate, uint32_t channels);
    int captureClose();
    uint64_t captureFrames();
    void recordPlayers(bool enable);
    int injectFailure(const char* name, uint32_t skip, uint32_t count, SLresult result);
    void clearFailures();
    uint32_t callCount(const char* name);
    uint32_t staleCalls();
    uint32_t liveObjects();
    int engineThreadSafe();
    uint32_t playerCount();
    SLObjectItf playerAt(uint32_t index);
    uint32_t lastSerial();
    // Runs fn on the live audio player behind `player` under the lock; false when
    // there is none.
    template <typename Fn>
    bool withPlayer(SLObjectItf player, Fn fn) {
        std::lock_guard<std::mutex> lock(mu_);
        SlObject* obj = findObject(player);
        if (obj == nullptr || obj->kind != ObjKind::Player) return false;
        fn(*obj);
        return true;
    }
    size_t capturedSize(uint32_t serial);
    size_t capturedCopy(uint32_t serial, size_t offset, void* dst, size_t capacity);
    void capturedClear(uint32_t serial);

  private:
    struct Injection {
        uint32_t skip = 0;
        uint32_t count = 0;
        SLresult result = SL_RESULT_SUCCESS;
    };
    struct Contribution {
        std::vector<uint8_t> bytes;
        uint64_t milliHz = 0;
        uint32_t channels = 0;
        double gain = 1.0;
    };

    Standin();
    bool onCallbackThread() const;
    void callbackLoop();
    void realtimeLoop();
    void stopRealtime();
    // Runs ms milliseconds of audio; callers hold advanceMu_, not mu_.
    void runClock(uint64_t ms);
    // One millisecond under the lock; true when callbacks were posted.
    bool stepLocked();
    bool anyoneConsumingLocked() const;
    void mixLocked(uint64_t t0, uint64_t t1, std::vector<Contribution>& parts);
    // Writes the mixed output frames before absolute output frame `end`.
    void emitCaptureLocked(uint64_t end);
    bool closeCaptureLocked(bool keep);
    bool injectedLocked(const char* qualified, SLresult* result);

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<SlObject*> objects_;                    // live, creation order
    std::unordered_map<const void*, SlObject*> slots_;  // interface address -> object
    std::deque<SlObject*> events_;                      // finished buffers, FIFO
    SlObject* inFlight_ = nullptr;
    std::thread::id callbackThreadId_;

    std::mutex advanceMu_;  // one clock runner at a time
    std::mutex modeMu_;     // serialises mode changes
    int mode_ = 0;
    bool realtimeStop_ = false;
    std::thread realtimeThread_;
    uint64_t nowMs_ = 0;
    bool stopFlushes_ = false;

    std::map<std::string, Injection> injections_;
    std::map<std::string, uint32_t> calls_;
    uint32_t staleCalls_ = 0;
    bool engineThreadSafe_ = false;
    uint32_t lastSerial_ = 0;

    bool recordPlayers_ = true;
    std::map<uint32_t, std::vector<uint8_t>> records_;

    WavWriter capture_;
    uint32_t captureRate_ = 0;
    uint32_t captureChannels_ = 0;
    uint64_t captureFirst_ = 0;    // absolute output frame where the capture began
    uint64_t mixBase_ = 0;         // absolute output frame of mixAcc_[0]
    std::vector<int32_t> mixAcc_;  // mixed frames not yet written
};

}  // namespace slstandin
