/*
 * Exercises a mutex that is made by init, counts nested locks by its holder and is given back by
 * release. The tests follow that life cycle, including calls before init and after release, and
 * then use a second thread to check ownership and exclusion.
 */
#include "qelc/QelcMutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(RecursiveMutex, UnmadeMutexRefusesAndReleasesQuietly) {
    qelc::CMutex m;
    EXPECT_FALSE(m.isMade());
    EXPECT_FALSE(m.lock());
    EXPECT_FALSE(m.unlock());
    m.release();
    EXPECT_EQ(m.heldCount(), 0);
    // Destroyed without ever being made: nothing to destroy.
}

TEST(RecursiveMutex, CountsRecursionAndReleaseGivesEverythingBack) {
    qelc::CMutex m;
    ASSERT_TRUE(m.init("main"));
    EXPECT_TRUE(m.init("main"));  // already made
    EXPECT_TRUE(m.unlock());      // free: nothing happens
    EXPECT_EQ(m.heldCount(), 0);

    ASSERT_TRUE(m.lock());
    ASSERT_TRUE(m.lock());
    ASSERT_TRUE(m.lock());
    EXPECT_EQ(m.heldCount(), 3);
    EXPECT_TRUE(m.unlock());
    EXPECT_EQ(m.heldCount(), 2);
    // Two holds are still open here; release drops both and destroys the mutex in one call.
    m.release();
    EXPECT_FALSE(m.isMade());
    EXPECT_EQ(m.heldCount(), 0);
    m.release();  // a mutex is destroyed once

    // It can be made again and is really free after the release above.
    ASSERT_TRUE(m.init("again"));
    // The check needs another thread, since the same thread could lock a recursive mutex even
    // while still holding it.
    std::thread other([&] {
        EXPECT_TRUE(m.lock());
        EXPECT_TRUE(m.unlock());
    });
    other.join();
}

TEST(RecursiveMutex, OnlyTheHolderUnlocks) {
    qelc::CMutex m;
    ASSERT_TRUE(m.init("touch_pad"));
    ASSERT_TRUE(m.lock());
    // Starts as true, so that false afterwards can only come from the refused unlock.
    bool otherUnlocked = true;
    std::thread other([&] { otherUnlocked = m.unlock(); });
    other.join();
    EXPECT_FALSE(otherUnlocked);
    EXPECT_EQ(m.heldCount(), 1);
    EXPECT_TRUE(m.unlock());
    EXPECT_EQ(m.heldCount(), 0);
}

TEST(RecursiveMutex, TwoThreadsIncrementUnderTheLock) {
    qelc::CMutex m;
    ASSERT_TRUE(m.init("sound"));
    long counter = 0;
    constexpr int kRounds = 200000;
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            m.lock();
            m.lock();  // recursion inside the critical section
            // The read and the write are separate steps on a plain long, so a lock that let both
            // threads in would lose increments and miss the total of 400000.
            long v = counter;
            counter = v + 1;
            m.unlock();
            m.unlock();
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 2L * kRounds);
    EXPECT_EQ(m.heldCount(), 0);
}

}  // namespace
