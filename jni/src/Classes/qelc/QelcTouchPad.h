#pragma once
// Queue of touch events from host threads, handed to the rendering thread
// oldest first at the start of a logic frame.
#include <cstdint>

#include "qelc/QelcChain.h"
#include "qelc/QelcMutex.h"

namespace qelc {

class QelcTouchPad {
  public:
    static constexpr int kPoolSize = 100;

    class IEventReceiver {
      public:
        virtual ~IEventReceiver() = default;
        virtual void onTouchEvent(float x, float y, int type, int id) = 0;
    };

    class EventPool {
      public:
        struct SEvent {
            int16_t id = 0;
            int16_t type = 0;
            uint16_t x = 0;
            uint16_t y = 0;
            CChainLinks<SEvent> chainLinks;
        };

        CMutex mutex;
        CChainHead<SEvent> pending;
        CChainHead<SEvent> freeList;
        SEvent* block = nullptr;
        int size = 0;
    };

    QelcTouchPad();
    virtual ~QelcTouchPad();
    QelcTouchPad(const QelcTouchPad&) = delete;
    QelcTouchPad& operator=(const QelcTouchPad&) = delete;

    // Allocates the pool of 100 events (once).
    bool initialize();
    void finalize();
    // Any thread. false when the pool is empty and the event was dropped.
    bool onTouchEvent(float x, float y, int type, int id);
    // Rendering thread. A null receiver drops the queued events.
    void dispatchEvent(IEventReceiver* receiver);

    int pendingCount();
    int freeCount();

  private:
    EventPool m_pool;
};

}  // namespace qelc
