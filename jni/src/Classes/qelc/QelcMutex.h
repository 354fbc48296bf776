#pragma once
// Recursive mutex with a held count: the engine's only lock.
#include <pthread.h>
#include <atomic>

namespace qelc {

class CMutex {
  public:
    CMutex() = default;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;
    // Releases the mutex when release() has not run yet.
    virtual ~CMutex();

    // Makes the mutex; the name is only a label and is not kept. true also
    // when the mutex is already made.
    virtual bool init(const char* name);
    // Unlocks as many times as the calling holder locked it, then destroys
    // the mutex. Nothing for a mutex that was never made.
    virtual void release();
    // Blocks until held; false when the mutex is not made.
    virtual bool lock();
    // Unlocks once when the caller holds it; nothing when it is free. false
    // when the mutex is not made or another thread holds it.
    virtual bool unlock();

    // How many times the holder has locked it; 0 when free.
    int heldCount() const { return m_held.load(std::memory_order_relaxed); }
    bool isMade() const { return m_made; }

  private:
    pthread_mutex_t m_mutex = {};
    bool m_made = false;
    // Changed only by the holder, while it holds the mutex; atomic so that
    // other threads may read them.
    std::atomic<int> m_held{0};
    std::atomic<pthread_t> m_owner{pthread_t()};
};

}  // namespace qelc
