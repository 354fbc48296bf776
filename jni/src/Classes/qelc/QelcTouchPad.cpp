/*
 * Moves a fixed set of events between a free list and a pending list, both guarded by one mutex.
 * onTouchEvent takes a free event, fills it and queues it; dispatchEvent takes the whole queue,
 * delivers it and gives the events back. Until initialize has made the pool the free list is
 * empty, so events are refused.
 */
#include "qelc/QelcTouchPad.h"

#include <new>

#include "qelc/QelcHeap.h"
#include "qelc/QelcTouchLine.h"
#include "qelc/QelcNumeric.h"

namespace qelc {

namespace {

// Whole pixels read back unsigned, as the 16-bit event fields keep them.
uint16_t toPixel16(float v) {
    // The value wraps to 16 bits: -1 is kept as 65535 and is delivered as 65535.
    return static_cast<uint16_t>(static_cast<uint32_t>(qelc_truncToInt(v)));
}

int16_t toInt16(int v, int16_t outside) {
    if (v < INT16_MIN || v > INT16_MAX) return outside;
    return static_cast<int16_t>(v);
}

}  // namespace

// The lock exists from construction on: host threads may queue before the
// first frame made the pool, and tear-down may come before it too.
QelcTouchPad::QelcTouchPad() {
    m_pool.mutex.init("touch_pad");
}

QelcTouchPad::~QelcTouchPad() {
    finalize();
    m_pool.mutex.release();
}

bool QelcTouchPad::initialize() {
    m_pool.mutex.lock();
    bool ok = true;
    if (m_pool.block == nullptr) {
        void* mem = qelc_malloc(sizeof(EventPool::SEvent) * kPoolSize, "touch_pad");
        if (mem == nullptr) {
            ok = false;
        } else {
            m_pool.block = static_cast<EventPool::SEvent*>(mem);
            m_pool.size = kPoolSize;
            for (int i = 0; i < kPoolSize; ++i) {
                // The block is raw memory, so each event is constructed in place, and finalize has
                // to run each destructor by hand before freeing it.
                EventPool::SEvent* e = new (&m_pool.block[i]) EventPool::SEvent();
                m_pool.freeList.pushFront(e);
            }
        }
    }
    m_pool.mutex.unlock();
    return ok;
}

void QelcTouchPad::finalize() {
    m_pool.mutex.lock();
    // Both lists point into the block, so they are emptied before it goes away.
    m_pool.pending.detachAll();
    m_pool.freeList.detachAll();
    if (m_pool.block != nullptr) {
        for (int i = 0; i < m_pool.size; ++i) m_pool.block[i].~SEvent();
        qelc_free(m_pool.block);
    }
    m_pool.block = nullptr;
    m_pool.size = 0;
    m_pool.mutex.unlock();
}

bool QelcTouchPad::onTouchEvent(float x, float y, int type, int id) {
    m_pool.mutex.lock();
    EventPool::SEvent* e = m_pool.freeList.first();
    // Once unlinked, the event is in neither list and no other caller can get it, so it is filled
    // without holding the lock.
    if (e != nullptr) m_pool.freeList.unchain(e);
    m_pool.mutex.unlock();
    if (e == nullptr) return false;
    // An id outside 16 bits must not wrap onto a real finger.
    e->id = toInt16(id, -1);
    // QelcTouchLine gives 0 no meaning as a type, so such an event changes no status or flag
    // there.
    e->type = toInt16(type, 0);
    e->x = toPixel16(x);
    e->y = toPixel16(y);
    m_pool.mutex.lock();
    m_pool.pending.pushFront(e);
    m_pool.mutex.unlock();
    return true;
}

void QelcTouchPad::dispatchEvent(IEventReceiver* receiver) {
    m_pool.mutex.lock();
    // Detaching the whole queue lets the receiver run without the lock; events queued meanwhile
    // wait for the next dispatch.
    EventPool::SEvent* newest = m_pool.pending.detachAll();
    m_pool.mutex.unlock();
    if (newest == nullptr) return;
    if (receiver != nullptr) {
        // Events are pushed at the front, so A, B, C are chained as C, B, A. The walk goes to the
        // tail and returns through prev to deliver A first.
        EventPool::SEvent* e = newest;
        while (e->chainLinks.next != nullptr) e = e->chainLinks.next;
        for (; e != nullptr; e = e->chainLinks.prev)
            receiver->onTouchEvent(static_cast<float>(e->x), static_cast<float>(e->y), e->type, e->id);
    }
    m_pool.mutex.lock();
    // Given back only after the walk, since a free event may be refilled at once by a host thread.
    m_pool.freeList.pushFront(newest);
    m_pool.mutex.unlock();
}

int QelcTouchPad::pendingCount() {
    m_pool.mutex.lock();
    const int n = m_pool.pending.count();
    m_pool.mutex.unlock();
    return n;
}

int QelcTouchPad::freeCount() {
    m_pool.mutex.lock();
    const int n = m_pool.freeList.count();
    m_pool.mutex.unlock();
    return n;
}

}  // namespace qelc
