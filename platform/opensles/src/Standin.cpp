/*
 * Simulates OpenSL ES playback on a millisecond clock instead of sound hardware. Interface calls
 * are counted, resolved to an object and, if so configured, made to fail. runClock steps the
 * clock; a step takes queued PCM from playing players, records it, mixes it into an open capture
 * and posts finished buffers to events_. A separate thread takes those events and runs the buffer
 * queue callbacks with mu_ released. mu_ guards the shared state, advanceMu_ admits one clock
 * driver at a time and modeMu_ serialises mode changes; they are taken in the order modeMu_,
 * advanceMu_, mu_.
 */
#include "Standin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace slstandin {

namespace {

// Frames of a stream at `milliHz` that have played by time t (ms). Using one
// clock for every stream keeps players and capture of the same rate in step.
uint64_t framesAt(uint64_t t, uint64_t milliHz) {
    // Flooring a running total avoids drift: at 44100000 milliHz the total is 352 after 8 ms, 396
    // after 9 and 441 after 10, so the last two steps get 44 and 45 frames.
    return t * milliHz / 1000000u;
}

// Converts hundredths of a decibel to a linear factor: -2000 gives 0.1. Level 0 gives exactly 1.0,
// which lets mixLocked skip scaling and rounding.
double gainOf(SLmillibel level) {
    if (level <= SL_MILLIBEL_MIN) return 0.0;
    if (level == 0) return 1.0;
    return std::pow(10.0, level / 2000.0);
}

// Returns the text after the first dot, or the whole name without one. The pointer leads into the
// argument, so it is valid only as long as that string lives.
const char* methodPart(const std::string& qualified) {
    const size_t dot = qualified.find('.');
    return dot == std::string::npos ? qualified.c_str() : qualified.c_str() + dot + 1;
}

bool nameMatches(const std::string& qualified, const char* name) {
    return qualified == name || std::strcmp(methodPart(qualified), name) == 0;
}

}  // namespace

Standin& Standin::instance() {
    // Never destroyed: players of the host may still be torn down by static
    // destructors after this library's own would have run.
    static Standin* s = new Standin();
    return *s;
}

Standin::Standin() {
    // The thread may start before callbackThreadId_ is set, but it only waits until an event is
    // posted, which needs the finished instance. It is detached because the instance is never
    // destroyed.
    std::thread t([this] { callbackLoop(); });
    callbackThreadId_ = t.get_id();
    t.detach();
}

bool Standin::onCallbackThread() const {
    return std::this_thread::get_id() == callbackThreadId_;
}

void Standin::callbackLoop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        // cv_ is shared by waiters with different conditions (events here, idleness in runClock,
        // inFlight_ in destroyObject), so signals use notify_all and each waiter tests its own
        // predicate.
        cv_.wait(lock, [this] { return !events_.empty(); });
        SlObject* obj = events_.front();
        events_.pop_front();
        // Events of a destroyed object are dropped by destroyObject, so obj is live.
        slAndroidSimpleBufferQueueCallback cb = obj->bqCallback;
        void* ctx = obj->bqContext;
        if (cb != nullptr) {
            // Set before the lock is released, so that destroyObject on another thread sees the
            // running callback and waits instead of deleting obj under it.
            inFlight_ = obj;
            auto itf = reinterpret_cast<SLAndroidSimpleBufferQueueItf>(&obj->bqItf.vtbl);
            // The callback may call back into this class, which takes mu_, so it must run
            // unlocked. It may also destroy obj, so obj is not touched after it returns.
            lock.unlock();
            cb(itf, ctx);
            lock.lock();
            inFlight_ = nullptr;
        }
        cv_.notify_all();
    }
}

// Common entry check for calls through an interface. It takes no lock itself, so the caller must
// hold mu_. The call is counted before any check, so rejected calls count too.
SLresult Standin::enter(const void* itf, const char* qualified, SlObject** out) {
    ++calls_[qualified];
    *out = nullptr;
    if (itf == nullptr) return SL_RESULT_PARAMETER_INVALID;
    SlObject* obj = findObject(itf);
    if (obj == nullptr) {
        ++staleCalls_;
        return SL_RESULT_PRECONDITIONS_VIOLATED;
    }
    SLresult injected = SL_RESULT_SUCCESS;
    // Consulted only after the object is found, so a stale or null call does not use up an
    // injection's skip or count.
    if (injectedLocked(qualified, &injected)) return injected;
    *out = obj;
    return SL_RESULT_SUCCESS;
}

SLresult Standin::enterFree(const char* qualified) {
    ++calls_[qualified];
    SLresult injected = SL_RESULT_SUCCESS;
    if (injectedLocked(qualified, &injected)) return injected;
    return SL_RESULT_SUCCESS;
}

// A qualified entry wins over one for the bare method name, even while it is still skipping. With
// skip 2 and count 1, two calls pass, the third fails and the entry is erased.
bool Standin::injectedLocked(const char* qualified, SLresult* result) {
    auto it = injections_.find(qualified);
    if (it == injections_.end()) it = injections_.find(methodPart(qualified));
    if (it == injections_.end()) return false;
    Injection& inj = it->second;
    if (inj.skip > 0) {
        --inj.skip;
        return false;
    }
    *result = inj.result;
    if (--inj.count == 0) injections_.erase(it);
    return true;
}

// Takes ownership: destroyObject later deletes obj. Objects are appended, so objects_ stays in the
// order of adding, which playerAt relies on.
void Standin::addObject(SlObject* obj) {
    obj->objectItf.owner = obj;
    obj->engineItf.owner = obj;
    obj->playItf.owner = obj;
    obj->volumeItf.owner = obj;
    obj->seekItf.owner = obj;
    obj->bqItf.owner = obj;
    objects_.push_back(obj);
    for (ItfSlot* slot :
         {&obj->objectItf, &obj->engineItf, &obj->playItf, &obj->volumeItf, &obj->seekItf, &obj->bqItf}) {
        // The address of the vtbl field is the handle the host holds, so it serves as the lookup
        // key. Interfaces with a null vtbl are not registered, and calls through them count as
        // stale.
        if (slot->vtbl != nullptr) slots_[&slot->vtbl] = obj;
    }
}

SlObject* Standin::findObject(const void* itf) const {
    auto it = slots_.find(itf);
    return it == slots_.end() ? nullptr : it->second;
}

void Standin::destroyObject(const void* itf) {
    std::unique_lock<std::mutex> lock(mu_);
    ++calls_["Object.Destroy"];
    SlObject* obj = findObject(itf);
    // Only the object interface destroys; any other address is a caller's fault.
    if (obj == nullptr || itf != &obj->objectItf.vtbl) {
        ++staleCalls_;
        return;
    }
    // The object is taken out of slots_, objects_ and events_ before the wait below releases mu_,
    // so no other thread can find it or post for it meanwhile.
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (it->second == obj) {
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
    objects_.erase(std::remove(objects_.begin(), objects_.end(), obj), objects_.end());
    events_.erase(std::remove(events_.begin(), events_.end(), obj), events_.end());
    // A callback may destroy its own player; waiting here on the callback thread would then wait
    // for itself forever.
    if (!onCallbackThread()) {
        cv_.wait(lock, [this, obj] { return inFlight_ != obj; });
    }
    delete obj;
    // Dropping events may have emptied events_, which runClock could be waiting for.
    cv_.notify_all();
}

// Stopping rewinds the position counters; queued buffers go only if stopFlushes_ is set. Other
// states leave position and queue alone.
void Standin::setPlayState(SlObject* player, SLuint32 state) {
    if (state == SL_PLAYSTATE_STOPPED) {
        player->consumedBytes = 0;
        player->uriPositionMs = 0;
        if (stopFlushes_) clearQueue(player);
    }
    player->playState = state;
}

// Dropped buffers post no event, so no callback runs for them.
void Standin::clearQueue(SlObject* player) {
    player->queue.clear();
    player->finishedCount = 0;
}

// ---- the clock ----

bool Standin::anyoneConsumingLocked() const {
    for (const SlObject* obj : objects_) {
        if (obj->kind != ObjKind::Player || !obj->realized || obj->playState != SL_PLAYSTATE_PLAYING)
            continue;
        // A playing player with an empty queue does not count, which lets runClock jump ahead. A
        // URI source does count, because its position must move every millisecond.
        if (obj->uriSource || !obj->queue.empty()) return true;
    }
    return false;
}

// Advances the clock by one millisecond and returns whether a buffer finished, in which case
// runClock must let the callbacks run before the next step.
bool Standin::stepLocked() {
    const uint64_t t0 = nowMs_;
    const uint64_t t1 = t0 + 1;
    bool posted = false;
    std::vector<Contribution> parts;
    const bool capturing = capture_.isOpen();
    for (SlObject* obj : objects_) {
        if (obj->kind != ObjKind::Player || !obj->realized || obj->playState != SL_PLAYSTATE_PLAYING)
            continue;
        if (obj->uriSource) {
            // URI sources only move their position; they add nothing to records or capture.
            ++obj->uriPositionMs;
            continue;
        }
        // Taking the difference of two totals, not a fixed count per step, carries fractions of a
        // frame over to later steps.
        const uint64_t budgetFrames =
            framesAt(t1, obj->format.samplesPerSec) - framesAt(t0, obj->format.samplesPerSec);
        uint64_t budget = budgetFrames * obj->frameBytes;
        Contribution part;
        std::vector<uint8_t>* record = nullptr;
        if (recordPlayers_) record = &records_[obj->serial];
        // One step may span several small buffers. If the queue runs dry the rest of the budget is
        // lost, so an underrun is heard as a gap and not caught up later.
        while (budget > 0 && !obj->queue.empty()) {
            QueuedBuffer& buf = obj->queue.front();
            const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(budget, buf.size - buf.consumed));
            const uint8_t* from = buf.data + buf.consumed;
            // Recorded bytes are the queued ones, before gain and resampling.
            if (record != nullptr) record->insert(record->end(), from, from + take);
            if (capturing) part.bytes.insert(part.bytes.end(), from, from + take);
            buf.consumed += take;
            obj->consumedBytes += take;
            budget -= take;
            if (buf.consumed == buf.size) {
                obj->queue.pop_front();
                ++obj->finishedCount;
                // One event per finished buffer, so a player that finishes two in a step gets two
                // callbacks.
                events_.push_back(obj);
                posted = true;
            }
        }
        if (capturing && !part.bytes.empty()) {
            part.milliHz = obj->format.samplesPerSec;
            part.channels = obj->format.numChannels;
            part.gain = gainOf(obj->level);
            parts.push_back(std::move(part));
        }
    }
    if (capturing) mixLocked(t0, t1, parts);
    nowMs_ = t1;
    if (posted) cv_.notify_all();
    return posted;
}

// Resamples each part to the capture rate by repeating or dropping frames and adds it to mixAcc_.
// Input is 16-bit little-endian with one or two channels, as s holds two samples.
void Standin::mixLocked(uint64_t t0, uint64_t t1, std::vector<Contribution>& parts) {
    const uint64_t rate = static_cast<uint64_t>(captureRate_) * 1000u;
    const uint32_t outCh = captureChannels_;
    for (const Contribution& part : parts) {
        const uint64_t frameBytes = part.channels * 2u;
        const uint64_t have = part.bytes.size() / frameBytes;
        const uint64_t firstIn = framesAt(t0, part.milliHz);
        for (uint64_t k = 0; k < have; ++k) {
            // Source frame S sounds in the output frames G with floor(G * p / o) == S
            // (nearest earlier frame on the shared clock; equal rates map 1:1).
            const uint64_t src = firstIn + k;
            // Rounding up finds the first output frame of src. From 22050 to 44100, frame 1 covers
            // outputs 2 and 3; from 44100 to 22050, frame 1 gives an empty range and is dropped.
            uint64_t g = (src * rate + part.milliHz - 1) / part.milliHz;
            const uint64_t gEnd = ((src + 1) * rate + part.milliHz - 1) / part.milliHz;
            const uint8_t* p = &part.bytes[static_cast<size_t>(k * frameBytes)];
            int32_t s[2];
            for (uint32_t c = 0; c < part.channels; ++c) {
                s[c] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * c] | (p[2 * c + 1] << 8)));
            }
            if (part.channels == 1) s[1] = s[0];
            int32_t v[2];
            if (outCh == 1) {
                v[0] = part.channels == 1 ? s[0] : (s[0] + s[1]) / 2;
            } else {
                v[0] = s[0];
                v[1] = s[1];
            }
            for (uint32_t c = 0; c < outCh; ++c) {
                if (part.gain != 1.0) v[c] = static_cast<int32_t>(std::lround(v[c] * part.gain));
            }
            for (; g < gEnd; ++g) {
                // A capture opened in mid-stream can meet a source frame that began earlier: at 10
                // ms, frame 110 of an 11025 Hz stream starts at output 479, while a 48000 Hz
                // capture starts at 480. Without the skip the unsigned subtraction below would
                // wrap.
                if (g < mixBase_) continue;
                const size_t at = static_cast<size_t>((g - mixBase_) * outCh);
                if (mixAcc_.size() < at + outCh) mixAcc_.resize(at + outCh, 0);
                // Sums stay in 32 bits, so loud players may exceed the 16-bit range together;
                // clamping waits until all are added.
                for (uint32_t c = 0; c < outCh; ++c) mixAcc_[at + c] += v[c];
            }
        }
    }
    // A source frame still being played may belong to output frames up to one
    // millisecond back, so the capture trails the clock by that much.
    emitCaptureLocked(framesAt(t1 - 1, rate));
}

// Writes output frames from mixBase_ up to but not including end, and silence where nothing was
// mixed. mixAcc_ starts at frame mixBase_, so erasing and advancing must go together.
void Standin::emitCaptureLocked(uint64_t end) {
    const uint32_t outCh = captureChannels_;
    std::vector<int16_t> pcm;
    while (mixBase_ < end) {
        // Chunks of at most 48000 frames bound the buffer when a long silence is written.
        const uint64_t n = std::min<uint64_t>(end - mixBase_, 48000);
        pcm.assign(static_cast<size_t>(n * outCh), 0);
        const size_t have = std::min(pcm.size(), mixAcc_.size());
        for (size_t i = 0; i < have; ++i) {
            pcm[i] = static_cast<int16_t>(std::clamp<int32_t>(mixAcc_[i], -32768, 32767));
        }
        mixAcc_.erase(mixAcc_.begin(), mixAcc_.begin() + static_cast<long>(have));
        capture_.write(pcm.data(), n);
        mixBase_ += n;
    }
}

// The caller must hold advanceMu_, because mu_ is released during the wait below and a second
// driver could otherwise step the clock there.
void Standin::runClock(uint64_t ms) {
    std::unique_lock<std::mutex> lock(mu_);
    for (uint64_t done = 0; done < ms;) {
        if (!anyoneConsumingLocked()) {
            // Nothing plays: jump to the end, writing the silence into the capture.
            const uint64_t rest = ms - done;
            nowMs_ += rest;
            if (capture_.isOpen()) emitCaptureLocked(framesAt(nowMs_ - 1, captureRate_ * 1000ull));
            break;
        }
        if (stepLocked()) {
            // Waits until callbacks are done, so that a buffer they enqueue is ready for the next
            // millisecond however the threads are scheduled.
            cv_.wait(lock, [this] { return events_.empty() && inFlight_ == nullptr; });
        }
        ++done;
    }
}

void Standin::realtimeLoop() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait_for(lock, std::chrono::milliseconds(2), [this] { return realtimeStop_; });
            if (realtimeStop_) return;
        }
        const Clock::time_point now = Clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        if (ms <= 0) continue;
        // Advances by whole milliseconds rather than to now, so the remainder is kept: after 2.7
        // ms the clock moves 2 and 0.7 counts towards the next round.
        last += std::chrono::milliseconds(ms);
        std::lock_guard<std::mutex> advanceLock(advanceMu_);
        runClock(static_cast<uint64_t>(ms));
    }
}

void Standin::stopRealtime() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!realtimeThread_.joinable()) return;
        realtimeStop_ = true;
        cv_.notify_all();
    }
    // Joined without mu_, which the thread needs to finish its current runClock. Callers hold
    // modeMu_, so no new thread can start meanwhile.
    realtimeThread_.join();
    std::lock_guard<std::mutex> lock(mu_);
    realtimeStop_ = false;
    mode_ = 0;
}

// ---- control API ----

int Standin::reset() {
    // On the callback thread this would deadlock: the join waits for runClock, which waits for
    // this callback to return. setMode and advance refuse for the same kind of reason.
    if (onCallbackThread()) return -1;
    std::lock_guard<std::mutex> modeLock(modeMu_);
    // Must come before advanceMu_ is taken, since the realtime thread may need that mutex before
    // it can exit.
    stopRealtime();
    std::lock_guard<std::mutex> advanceLock(advanceMu_);
    std::lock_guard<std::mutex> lock(mu_);
    mode_ = 0;
    nowMs_ = 0;
    stopFlushes_ = false;
    injections_.clear();
    calls_.clear();
    staleCalls_ = 0;
    recordPlayers_ = true;
    records_.clear();
    closeCaptureLocked(true);
    return 0;
}

int Standin::setMode(int mode) {
    if (onCallbackThread()) return -1;
    if (mode != 0 && mode != 1) return -1;
    std::lock_guard<std::mutex> modeLock(modeMu_);
    if (mode == 0) {
        stopRealtime();
        return 0;
    }
    std::lock_guard<std::mutex> lock(mu_);
    // Assigning to a std::thread that is still joinable would terminate the process.
    if (mode_ == 1) return 0;
    mode_ = 1;
    realtimeThread_ = std::thread([this] { realtimeLoop(); });
    return 0;
}

int Standin::mode() {
    std::lock_guard<std::mutex> lock(mu_);
    return mode_;
}

int Standin::advance(uint32_t ms) {
    if (onCallbackThread()) return -1;
    std::lock_guard<std::mutex> advanceLock(advanceMu_);
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (mode_ != 0) return -1;
    }
    runClock(ms);
    return 0;
}

uint64_t Standin::nowMs() {
    std::lock_guard<std::mutex> lock(mu_);
    return nowMs_;
}

void Standin::setStopFlushes(bool flushes) {
    std::lock_guard<std::mutex> lock(mu_);
    stopFlushes_ = flushes;
}

int Standin::captureOpen(const char* path, uint32_t rate, uint32_t channels) {
    if (path == nullptr || rate < 8000 || rate > 192000 || (channels != 1 && channels != 2)) return -1;
    std::lock_guard<std::mutex> lock(mu_);
    closeCaptureLocked(true);
    if (!capture_.open(path, rate, channels)) return -1;
    captureRate_ = rate;
    captureChannels_ = channels;
    // Output frames are numbered from clock zero, not from the opening, so they line up with the
    // players' frames. captureFirst_ keeps the start for captureFrames.
    mixBase_ = framesAt(nowMs_, rate * 1000ull);
    captureFirst_ = mixBase_;
    mixAcc_.clear();
    return 0;
}

bool Standin::closeCaptureLocked(bool keep) {
    if (!capture_.isOpen()) return false;
    // The end is nowMs_ itself, not one millisecond earlier as in mixLocked: at 5 ms and 48000 Hz
    // that is frame 240 instead of 192.
    emitCaptureLocked(framesAt(nowMs_, captureRate_ * 1000ull));
    mixAcc_.clear();
    return capture_.close(keep);
}

int Standin::captureClose() {
    std::lock_guard<std::mutex> lock(mu_);
    return closeCaptureLocked(true) ? 0 : -1;
}

uint64_t Standin::captureFrames() {
    std::lock_guard<std::mutex> lock(mu_);
    // Computed from the clock, so it can run up to a millisecond ahead of what is written. Opened
    // at 100 ms and asked at 150 ms, 48000 Hz gives 7200 - 4800 = 2400.
    return capture_.isOpen() ? framesAt(nowMs_, captureRate_ * 1000ull) - captureFirst_ : 0;
}

void Standin::recordPlayers(bool enable) {
    std::lock_guard<std::mutex> lock(mu_);
    recordPlayers_ = enable;
}

int Standin::injectFailure(const char* name, uint32_t skip, uint32_t count, SLresult result) {
    // A count of 0 is refused because injectedLocked decrements before it tests for zero.
    if (name == nullptr || count == 0 || result == SL_RESULT_SUCCESS) return -1;
    std::lock_guard<std::mutex> lock(mu_);
    // A second call for the same name replaces the earlier skip, count and result.
    Injection& inj = injections_[name];
    inj.skip = skip;
    inj.count = count;
    inj.result = result;
    return 0;
}

void Standin::clearFailures() {
    std::lock_guard<std::mutex> lock(mu_);
    injections_.clear();
}

uint32_t Standin::callCount(const char* name) {
    if (name == nullptr) return 0;
    std::lock_guard<std::mutex> lock(mu_);
    uint32_t n = 0;
    for (const auto& entry : calls_) {
        // A bare method name adds up the counts of that method on every interface, while a
        // qualified one matches a single entry.
        if (nameMatches(entry.first, name)) n += entry.second;
    }
    return n;
}

uint32_t Standin::staleCalls() {
    std::lock_guard<std::mutex> lock(mu_);
    return staleCalls_;
}

uint32_t Standin::liveObjects() {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<uint32_t>(objects_.size());
}

int Standin::engineThreadSafe() {
    std::lock_guard<std::mutex> lock(mu_);
    return engineThreadSafe_ ? 1 : 0;
}

uint32_t Standin::playerCount() {
    std::lock_guard<std::mutex> lock(mu_);
    uint32_t n = 0;
    for (const SlObject* obj : objects_) n += obj->kind == ObjKind::Player ? 1 : 0;
    return n;
}

// Index counts players only, in the order they were added; destroying one moves later players down
// by one.
SLObjectItf Standin::playerAt(uint32_t index) {
    std::lock_guard<std::mutex> lock(mu_);
    for (SlObject* obj : objects_) {
        if (obj->kind != ObjKind::Player) continue;
        if (index-- == 0) return reinterpret_cast<SLObjectItf>(&obj->objectItf.vtbl);
    }
    return nullptr;
}

uint32_t Standin::lastSerial() {
    std::lock_guard<std::mutex> lock(mu_);
    return lastSerial_;
}

size_t Standin::capturedSize(uint32_t serial) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = records_.find(serial);
    return it == records_.end() ? 0 : it->second.size();
}

size_t Standin::capturedCopy(uint32_t serial, size_t offset, void* dst, size_t capacity) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = records_.find(serial);
    // Rejecting offsets at or past the end keeps the subtraction below from wrapping. With 10
    // bytes, offset 8 and capacity 4, 2 bytes are copied.
    if (it == records_.end() || dst == nullptr || offset >= it->second.size()) return 0;
    const size_t n = std::min(capacity, it->second.size() - offset);
    std::memcpy(dst, it->second.data() + offset, n);
    return n;
}

void Standin::capturedClear(uint32_t serial) {
    std::lock_guard<std::mutex> lock(mu_);
    // Records are keyed by serial and outlive their player until cleared here or by reset. A
    // player still playing starts a new, empty record.
    records_.erase(serial);
}

}  // namespace slstandin
