#include "qelc/QelcMutex.h"

namespace qelc {

CMutex::~CMutex() {
    release();
}

bool CMutex::init(const char* /*name*/) {
    if (m_made) return true;
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutex_init(&m_mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok) return false;
    m_held.store(0, std::memory_order_relaxed);
    m_owner.store(pthread_t(), std::memory_order_relaxed);
    m_made = true;
    return true;
}

void CMutex::release() {
    if (!m_made) return;
    // Only the holder can give back its locks; a mutex still held by another
    // thread cannot be unlocked from here.
    while (m_held.load(std::memory_order_relaxed) > 0 && unlock()) {
    }
    pthread_mutex_destroy(&m_mutex);
    m_made = false;
}

bool CMutex::lock() {
    if (!m_made) return false;
    if (pthread_mutex_lock(&m_mutex) != 0) return false;
    m_owner.store(pthread_self(), std::memory_order_relaxed);
    m_held.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool CMutex::unlock() {
    if (!m_made) return false;
    if (m_held.load(std::memory_order_relaxed) <= 0) return true;
    // The owner field only ever equals the calling thread while it is the
    // holder, so this test is exact for the caller.
    if (!pthread_equal(m_owner.load(std::memory_order_relaxed), pthread_self())) return false;
    if (m_held.fetch_sub(1, std::memory_order_relaxed) == 1)
        m_owner.store(pthread_t(), std::memory_order_relaxed);
    pthread_mutex_unlock(&m_mutex);
    return true;
}

}  // namespace qelc
