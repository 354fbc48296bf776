// Buffer-queue callbacks: one per finished buffer, on the stand-in's thread,
// with no stand-in lock held; Destroy waits for a callback in flight; the
// real-time clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "SlesRig.h"

namespace {

// Feeds a source PCM through the queue the way a streaming player does: two
// buffers, the one just finished refilled from the callback.
struct Feeder {
    std::vector<uint8_t> source;
    size_t chunk = 0;
    size_t offset = 0;
    std::vector<uint8_t> bufs[2];
    int next = 0;
    SLAndroidSimpleBufferQueueItf bq = nullptr;

    std::mutex mu;
    std::condition_variable cv;
    int callbacks = 0;
    bool offThread = true;
    bool sawQueueFromCallback = true;
    std::thread::id testThread = std::this_thread::get_id();

    bool feedOne() {
        if (offset >= source.size()) return false;
        const size_t n = std::min(chunk, source.size() - offset);
        bufs[next].assign(source.begin() + static_cast<long>(offset),
                          source.begin() + static_cast<long>(offset + n));
        if ((*bq)->Enqueue(bq, bufs[next].data(), static_cast<SLuint32>(n)) != SL_RESULT_SUCCESS)
            return false;
        offset += n;
        next ^= 1;
        return true;
    }

    static void onBuffer(SLAndroidSimpleBufferQueueItf caller, void* ctx) {
        auto* f = static_cast<Feeder*>(ctx);
        std::lock_guard<std::mutex> lock(f->mu);
        // Calling back into the stand-in would deadlock if it held its lock here.
        SLAndroidSimpleBufferQueueState st = {0, 0};
        if ((*caller)->GetState(caller, &st) != SL_RESULT_SUCCESS || st.count > 1)
            f->sawQueueFromCallback = false;
        if (std::this_thread::get_id() == f->testThread) f->offThread = false;
        f->feedOne();
        ++f->callbacks;
        f->cv.notify_all();
    }
};

class StandinCallback : public ::testing::Test {
  protected:
    void SetUp() override { slstandin_reset(); }
    void TearDown() override { slstandin_reset(); }
};

TEST_F(StandinCallback, OneCallbackPerFinishedBufferFeedsTheStreamWithoutAGap) {
    SlesRig rig;
    SlesPlayer p(rig, 22050, 2);
    ASSERT_TRUE(p.ok());
    Feeder f;
    f.source = patternPcm(22050 * 3 + 17, 2, 7);  // three seconds and a short tail
    f.chunk = 4410 * 4;                           // 200 ms
    f.bq = p.bq;
    ASSERT_EQ(SL_RESULT_SUCCESS, (*p.bq)->RegisterCallback(p.bq, &Feeder::onBuffer, &f));
    ASSERT_TRUE(f.feedOne());
    ASSERT_TRUE(f.feedOne());
    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));

    ASSERT_EQ(0, slstandin_advance_ms(1000));
    {
        std::lock_guard<std::mutex> lock(f.mu);
        EXPECT_EQ(5, f.callbacks);  // every callback ran before the advance returned
    }
    EXPECT_EQ(1000u, p.position());

    ASSERT_EQ(0, slstandin_advance_ms(5000));
    std::lock_guard<std::mutex> lock(f.mu);
    EXPECT_EQ(16, f.callbacks);  // 15 full chunks and the tail
    EXPECT_TRUE(f.offThread);
    EXPECT_TRUE(f.sawQueueFromCallback);
    EXPECT_EQ(f.source, p.recorded());
    EXPECT_EQ(0u, slstandin_queued_buffers(p.obj));
}

TEST_F(StandinCallback, DestroyWaitsForTheCallbackInFlightAndNoneRunsAfter) {
    SlesRig rig;
    SlesPlayer p(rig, 44100, 1);
    ASSERT_TRUE(p.ok());

    struct Gate {
        std::mutex mu;
        std::condition_variable cv;
        bool entered = false;
        bool release = false;
        int calls = 0;
        std::atomic<bool> destroyReturned{false};
        bool destroyReturnedInside = true;
    } gate;
    auto cb = [](SLAndroidSimpleBufferQueueItf, void* ctx) {
        auto* g = static_cast<Gate*>(ctx);
        std::unique_lock<std::mutex> lock(g->mu);
        ++g->calls;
        g->entered = true;
        g->cv.notify_all();
        g->cv.wait(lock, [g] { return g->release; });
        g->destroyReturnedInside = g->destroyReturned.load();
    };
    ASSERT_EQ(SL_RESULT_SUCCESS, (*p.bq)->RegisterCallback(p.bq, cb, &gate));
    const std::vector<uint8_t> a = patternPcm(441, 1, 8), b = patternPcm(441, 1, 9);
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(a));
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(b));
    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));

    std::thread clock([] { slstandin_advance_ms(15); });
    {
        std::unique_lock<std::mutex> lock(gate.mu);
        gate.cv.wait(lock, [&gate] { return gate.entered; });
    }
    SLObjectItf obj = p.obj;
    p.obj = nullptr;
    const SLuint32 destroysBefore = slstandin_call_count("Object.Destroy");
    std::thread destroyer([obj, &gate] {
        (*obj)->Destroy(obj);
        gate.destroyReturned = true;
    });
    // Destroy has been entered once the stand-in has counted it.
    while (slstandin_call_count("Object.Destroy") == destroysBefore) std::this_thread::yield();
    {
        std::lock_guard<std::mutex> lock(gate.mu);
        gate.release = true;
        gate.cv.notify_all();
    }
    destroyer.join();
    clock.join();

    EXPECT_FALSE(gate.destroyReturnedInside);
    // The destroyed player's second buffer never gives a callback.
    slstandin_advance_ms(50);
    std::lock_guard<std::mutex> lock(gate.mu);
    EXPECT_EQ(1, gate.calls);
}

TEST_F(StandinCallback, RealTimeClockConsumesUntilSwitchedBack) {
    SlesRig rig;
    SlesPlayer p(rig, 44100, 2);
    ASSERT_TRUE(p.ok());
    Feeder f;
    f.source = patternPcm(44100 * 30, 2, 10);  // far more than the test plays
    f.chunk = 441 * 4;                         // 10 ms
    f.bq = p.bq;
    ASSERT_EQ(SL_RESULT_SUCCESS, (*p.bq)->RegisterCallback(p.bq, &Feeder::onBuffer, &f));
    ASSERT_TRUE(f.feedOne());
    ASSERT_TRUE(f.feedOne());
    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));

    ASSERT_EQ(0, slstandin_set_mode(SLSTANDIN_MODE_REALTIME));
    EXPECT_EQ(SLSTANDIN_MODE_REALTIME, slstandin_get_mode());
    EXPECT_EQ(-1, slstandin_advance_ms(10));
    {
        // Waits for the thread's work, not for an amount of time; the bound
        // only keeps a broken clock from hanging the run.
        std::unique_lock<std::mutex> lock(f.mu);
        EXPECT_TRUE(f.cv.wait_for(lock, std::chrono::seconds(60), [&f] { return f.callbacks >= 3; }));
        EXPECT_TRUE(f.offThread);
    }
    ASSERT_EQ(0, slstandin_set_mode(SLSTANDIN_MODE_VIRTUAL));
    EXPECT_GT(slstandin_now_ms(), 0u);

    // Back on the virtual clock, nothing moves until it is advanced.
    const SLmillisecond at = p.position();
    const size_t consumed = p.recorded().size();
    EXPECT_EQ(at, p.position());
    ASSERT_EQ(0, slstandin_advance_ms(100));
    EXPECT_EQ(consumed + 4410u * 4, p.recorded().size());
    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_STOPPED));
}

}  // namespace
