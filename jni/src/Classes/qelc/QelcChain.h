#pragma once
// Intrusive doubly-linked lists. Elements live in their owners' pools; a list
// only links them. An element type T ends with a member
//     qelc::CChainLinks<T> chainLinks;
// and is on at most one list at a time.
#include "qelc/QelcMutex.h"

namespace qelc {

template <class T>
class CChainHead;

template <class T>
struct CChainLinks {
    CChainHead<T>* owner = nullptr;  // the list the element is on, null when on none
    T* prev = nullptr;
    T* next = nullptr;
};

template <class T>
class CChainHead {
  public:
    CChainHead() = default;
    CChainHead(const CChainHead&) = delete;
    CChainHead& operator=(const CChainHead&) = delete;
    // Forgets the elements; they are neither unlinked nor freed.
    virtual ~CChainHead() {
        Guard g(m_lock);
        m_first = nullptr;
    }

    // Optional lock taken around every change (null: the owner locks).
    void setLock(CMutex* lock) { m_lock = lock; }
    CMutex* getLock() const { return m_lock; }

    T* first() const { return m_first; }
    bool empty() const { return m_first == nullptr; }
    // The oldest element of a list used as a queue (walk back through prev).
    T* last() const {
        T* e = m_first;
        while (e != nullptr && e->chainLinks.next != nullptr) e = e->chainLinks.next;
        return e;
    }
    int count() const {
        int n = 0;
        for (T* e = m_first; e != nullptr; e = e->chainLinks.next) ++n;
        return n;
    }

    // Pushes one element, or a sublist linked through its next fields, to
    // the front, order kept. The elements must not be on another list (a
    // sublist taken with detachAll() is fine).
    void pushFront(T* e) {
        if (e == nullptr) return;
        Guard g(m_lock);
        T* tail = e;
        for (;;) {
            tail->chainLinks.owner = this;
            if (tail->chainLinks.next == nullptr) break;
            tail->chainLinks.next->chainLinks.prev = tail;
            tail = tail->chainLinks.next;
        }
        tail->chainLinks.next = m_first;
        if (m_first != nullptr) m_first->chainLinks.prev = tail;
        e->chainLinks.prev = nullptr;
        m_first = e;
    }

    // Removes e when it is on this list; false (and nothing changed) otherwise.
    bool unchain(T* e) {
        if (e == nullptr) return false;
        Guard g(m_lock);
        if (e->chainLinks.owner != this) return false;
        T* it = m_first;
        while (it != nullptr && it != e) it = it->chainLinks.next;
        if (it == nullptr) return false;
        T* prev = e->chainLinks.prev;
        T* next = e->chainLinks.next;
        if (prev != nullptr) {
            prev->chainLinks.next = next;
        } else {
            m_first = next;
        }
        if (next != nullptr) next->chainLinks.prev = prev;
        e->chainLinks.owner = nullptr;
        e->chainLinks.prev = nullptr;
        e->chainLinks.next = nullptr;
        return true;
    }

    // Takes the whole list as a sublist (for pushFront onto another list)
    // and leaves this one empty.
    T* detachAll() {
        Guard g(m_lock);
        T* e = m_first;
        m_first = nullptr;
        return e;
    }

  private:
    struct Guard {
        explicit Guard(CMutex* m) : lock(m) {
            if (lock != nullptr) lock->lock();
        }
        ~Guard() {
            if (lock != nullptr) lock->unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        CMutex* lock = nullptr;
    };

    CMutex* m_lock = nullptr;
    T* m_first = nullptr;
};

}  // namespace qelc
