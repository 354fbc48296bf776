/*
 * Tests finger tracking and the event queue that can feed it. The tracker changes a line's status
 * on down and up events, but a move only stores the position, and the next frame step decides
 * between holding and sliding. The queue copies events into a fixed pool from any thread and hands
 * them to a receiver, oldest first, when dispatched. The first half scripts the tracker with short
 * step lists, and the second half checks the queue's order, limits and reuse of pool entries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "qelc/QelcTouchLine.h"
#include "qelc/QelcTouchPad.h"

namespace {

using Line = QelcTouchLine;

struct Step {
    char op;  // 'd' down, 'u' up, 'm' move, 'b' down and up, 'f' frame step
    int id;
    float x;
    float y;
};

void run(QelcTouchLine& lines, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        switch (s.op) {
            case 'd':
                lines.onTouchEvent(s.x, s.y, Line::kTouchDown, s.id);
                break;
            case 'u':
                lines.onTouchEvent(s.x, s.y, Line::kTouchUp, s.id);
                break;
            case 'm':
                lines.onTouchEvent(s.x, s.y, Line::kTouchMove, s.id);
                break;
            case 'b':
                lines.onTouchEvent(s.x, s.y, Line::kTouchDownUp, s.id);
                break;
            // A frame step acts on every line, so the id and position in the step are ignored.
            case 'f':
                lines.onFrameInitialize();
                break;
        }
    }
}

std::vector<int> chainOrder(const QelcTouchLine& lines) {
    std::vector<int> ids;
    // Idle lines are linked in too, so the walk gives all ten ids and not just the fingers that
    // are down.
    for (Line::LineStat* s = lines.firstLine(); s != nullptr; s = s->chainLinks.next) ids.push_back(s->id);
    return ids;
}

TEST(TouchLine, EventAndFrameScripts) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int id;
        int status;
        int flags;
    };
    const Case cases[] = {
        {"down presses", {{'d', 0, 10, 10}}, 0, Line::kPressed, 1},
        {"a frame step turns pressed into holding", {{'d', 0, 10, 10}, {'f', 0, 0, 0}}, 0, Line::kHolding, 0},
        {"19 pixels away still holds",
         {{'d', 2, 100, 100}, {'m', 2, 115, 104}, {'f', 0, 0, 0}},
         2,
         Line::kHolding,
         0},
        {"21 pixels away slides",
         {{'d', 2, 100, 100}, {'m', 2, 115, 104}, {'f', 0, 0, 0}, {'m', 2, 121, 100}, {'f', 0, 0, 0}},
         2,
         Line::kSliding,
         0},
        {"exactly 20 pixels holds", {{'d', 1, 0, 0}, {'m', 1, 10, 10}, {'f', 0, 0, 0}}, 1, Line::kHolding, 0},
        {"down and up on idle releases at once", {{'b', 4, 5, 5}}, 4, Line::kReleased, 3},
        {"and is idle after the next step", {{'b', 4, 5, 5}, {'f', 0, 0, 0}}, 4, Line::kIdle, 0},
        {"up on holding", {{'d', 1, 0, 0}, {'f', 0, 0, 0}, {'u', 1, 0, 0}}, 1, Line::kReleased, 2},
        {"up on sliding",
         {{'d', 1, 0, 0}, {'m', 1, 50, 0}, {'f', 0, 0, 0}, {'u', 1, 50, 0}},
         1,
         Line::kReleasedSliding,
         2},
        {"up on the press frame", {{'d', 1, 0, 0}, {'u', 1, 0, 0}}, 1, Line::kReleased, 3},
        {"down and up on sliding keeps sliding",
         {{'d', 1, 0, 0}, {'m', 1, 50, 0}, {'f', 0, 0, 0}, {'b', 1, 50, 0}},
         1,
         Line::kSliding,
         3},
        {"down on a released line presses again", {{'b', 3, 0, 0}, {'d', 3, 0, 0}}, 3, Line::kPressed, 3},
        {"up on idle stays idle", {{'u', 5, 0, 0}}, 5, Line::kIdle, 2},
        {"moves change no status", {{'m', 6, 400, 400}}, 6, Line::kIdle, 0},
        {"id 10 is ignored", {{'d', 10, 0, 0}}, 9, Line::kIdle, 0},
        {"a negative id is ignored", {{'d', -1, 0, 0}}, 0, Line::kIdle, 0},
    };
    for (const Case& c : cases) {
        QelcTouchLine lines;
        run(lines, c.steps);
        const Line::LineStat* s = lines.getLine(c.id);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->status, c.status) << c.name;
        EXPECT_EQ(s->frameFlags, c.flags) << c.name;
    }
}

TEST(TouchLine, SecondDownRestartsTheStartPosition) {
    QelcTouchLine lines;
    run(lines, {{'d', 0, 10, 10}, {'d', 0, 200, 300}, {'f', 0, 0, 0}});
    const Line::LineStat* s = lines.getLine(0);
    EXPECT_EQ(s->status, Line::kHolding);  // not sliding: the start moved with the second down
    EXPECT_EQ(s->startX, 200);
    EXPECT_EQ(s->startY, 300);
    EXPECT_EQ(s->eventCount, 2);
}

TEST(TouchLine, PositionsTruncateTowardZero) {
    QelcTouchLine lines;
    // Converting a float beyond the range of int is undefined in C++, so such positions have to be
    // held at the limits, as the two huge values show.
    run(lines, {{'d', 0, 10.9f, -3.7f}, {'m', 0, 1e30f, -1e30f}});
    const Line::LineStat* s = lines.getLine(0);
    EXPECT_EQ(s->startX, 10);
    EXPECT_EQ(s->startY, -3);
    EXPECT_EQ(s->currentX, 2147483647);
    EXPECT_EQ(s->currentY, -2147483647 - 1);
}

TEST(TouchLine, ChainIsMostRecentlyPressedFirst) {
    QelcTouchLine lines;
    EXPECT_EQ(chainOrder(lines), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    run(lines, {{'d', 3, 0, 0}, {'d', 5, 0, 0}});
    EXPECT_EQ(chainOrder(lines), (std::vector<int>{5, 3, 0, 1, 2, 4, 6, 7, 8, 9}));
    // A down moves its line to the front of the chain, and so does the down half of a combined
    // event. Ups and moves leave the order alone, so only 9 changes place.
    run(lines, {{'b', 9, 0, 0}, {'u', 5, 0, 0}, {'m', 0, 0, 0}});
    EXPECT_EQ(chainOrder(lines), (std::vector<int>{9, 5, 3, 0, 1, 2, 4, 6, 7, 8}));
}

TEST(TouchLine, InvalidatedFingerStaysIdleUntilPressedAgain) {
    QelcTouchLine lines;
    run(lines, {{'d', 2, 0, 0}, {'f', 0, 0, 0}});
    // The finger is still on the screen at this point. Its later moves and its up must not bring
    // the line back; only a new down does.
    lines.invalidLine(2);
    lines.invalidLine(42);
    run(lines, {{'m', 2, 100, 0}, {'f', 0, 0, 0}});
    EXPECT_EQ(lines.getLine(2)->status, Line::kIdle);
    run(lines, {{'u', 2, 100, 0}, {'f', 0, 0, 0}, {'d', 2, 0, 0}});
    EXPECT_EQ(lines.getLine(2)->status, Line::kPressed);
    run(lines, {{'d', 7, 0, 0}});
    lines.invalidLineAll();
    EXPECT_EQ(lines.getLine(2)->status, Line::kIdle);
    EXPECT_EQ(lines.getLine(7)->status, Line::kIdle);
}

TEST(TouchLine, SetStatusFollowsTheTransitionTable) {
    // Rows are the old status and columns the new one. The diagonal is 0, so setting the current
    // status again is refused, and each nonzero status may return to 0. A refused change returns
    // false and leaves the status as it was.
    const int allowed[6][6] = {
        {0, 1, 0, 0, 1, 0}, {1, 0, 1, 0, 1, 0}, {1, 0, 0, 1, 1, 1},
        {1, 0, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0},
    };
    for (int from = 0; from < 6; ++from) {
        for (int to = 0; to < 6; ++to) {
            Line::LineStat s;
            s.status = from;
            const bool ok = s.setStatus(to);
            EXPECT_EQ(ok, allowed[from][to] == 1) << from << " -> " << to;
            EXPECT_EQ(s.status, ok ? to : from);
        }
    }
    Line::LineStat s;
    EXPECT_FALSE(s.setStatus(6));
    EXPECT_FALSE(s.setStatus(-1));
}

struct Event {
    float x;
    float y;
    int type;
    int id;
};

class Recorder : public qelc::QelcTouchPad::IEventReceiver {
  public:
    void onTouchEvent(float x, float y, int type, int id) override {
        events.push_back({x, y, type, id});
        // Queues one extra event from inside the callback, on the first delivery only, so that a
        // dispatch cannot feed itself without end.
        if (requeue != nullptr && events.size() == 1) requeue->onTouchEvent(7, 7, 3, 7);
    }
    std::vector<Event> events;
    qelc::QelcTouchPad* requeue = nullptr;
};

TEST(TouchPad, DeliversOldestFirstAndRecycles) {
    qelc::QelcTouchPad pad;
    ASSERT_TRUE(pad.initialize());
    EXPECT_TRUE(pad.onTouchEvent(1.9f, 2.0f, 1, 0));
    EXPECT_TRUE(pad.onTouchEvent(3.0f, 4.0f, 3, 0));
    EXPECT_TRUE(pad.onTouchEvent(5.0f, 6.0f, 2, 1));
    Recorder r;
    pad.dispatchEvent(&r);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].x, 1.0f);  // whole pixels
    EXPECT_EQ(r.events[0].type, 1);
    EXPECT_EQ(r.events[1].type, 3);
    EXPECT_EQ(r.events[2].id, 1);
    EXPECT_EQ(pad.pendingCount(), 0);
    EXPECT_EQ(pad.freeCount(), qelc::QelcTouchPad::kPoolSize);
    r.events.clear();
    pad.dispatchEvent(&r);
    EXPECT_TRUE(r.events.empty());
}

TEST(TouchPad, The101stEventIsDropped) {
    qelc::QelcTouchPad pad;
    ASSERT_TRUE(pad.initialize());
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(pad.onTouchEvent(i, 0, 3, 0)) << i;
    // All 100 entries are waiting, so the new event is refused and the older ones stay intact.
    // Entries come back on dispatch, which is why the last call in this test succeeds.
    EXPECT_FALSE(pad.onTouchEvent(0, 0, 3, 0));
    Recorder r;
    pad.dispatchEvent(&r);
    ASSERT_EQ(r.events.size(), 100u);
    EXPECT_EQ(r.events.front().x, 0.0f);
    EXPECT_EQ(r.events.back().x, 99.0f);
    EXPECT_TRUE(pad.onTouchEvent(0, 0, 3, 0));
}

TEST(TouchPad, NullReceiverDropsAndBeforeInitializeNothingQueues) {
    qelc::QelcTouchPad pad;
    EXPECT_FALSE(pad.onTouchEvent(1, 1, 1, 0));  // no pool yet, but the lock already works
    ASSERT_TRUE(pad.initialize());
    pad.onTouchEvent(1, 1, 1, 0);
    // With no receiver the waiting events are discarded, but their entries still return to the
    // pool.
    pad.dispatchEvent(nullptr);
    Recorder r;
    pad.dispatchEvent(&r);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(pad.freeCount(), qelc::QelcTouchPad::kPoolSize);
}

TEST(TouchPad, OutOfRangeValuesAreStoredSafely) {
    qelc::QelcTouchPad pad;
    ASSERT_TRUE(pad.initialize());
    // Positions are kept as unsigned 16-bit values, so -1 comes back as 65535 and 70000 as 4464.
    // Ids are not wrapped, because 65536 would then turn into finger 0. An id that is too large
    // arrives as -1, which the tracker ignores, while -5 fits and passes unchanged.
    pad.onTouchEvent(-1.0f, 70000.0f, 1, 40000);  // an id beyond 16 bits must not wrap onto a finger
    pad.onTouchEvent(NAN, 1e20f, 1, -5);
    Recorder r;
    pad.dispatchEvent(&r);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].x, 65535.0f);
    EXPECT_EQ(r.events[0].y, static_cast<float>(70000 - 65536));
    EXPECT_EQ(r.events[0].id, -1);
    EXPECT_EQ(r.events[1].x, 0.0f);
    EXPECT_EQ(r.events[1].id, -5);
}

TEST(TouchPad, ReceiverMayQueueWhileDispatching) {
    qelc::QelcTouchPad pad;
    ASSERT_TRUE(pad.initialize());
    pad.onTouchEvent(1, 1, 1, 0);
    pad.onTouchEvent(2, 2, 2, 0);
    Recorder r;
    r.requeue = &pad;
    // The callback calls back into the pad, so dispatch must not block on itself. It delivers only
    // the events that were waiting at its start, and the new one stays pending for the next call.
    pad.dispatchEvent(&r);
    EXPECT_EQ(r.events.size(), 2u);
    EXPECT_EQ(pad.pendingCount(), 1);
    r.requeue = nullptr;
    r.events.clear();
    pad.dispatchEvent(&r);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].id, 7);
}

TEST(TouchPad, ProducerThreadAgainstDispatch) {
    qelc::QelcTouchPad pad;
    ASSERT_TRUE(pad.initialize());
    constexpr int kEvents = 10000;
    std::atomic<bool> done{false};
    // A plain int is enough: only the producer writes it, and the main thread reads it after the
    // join.
    int queued = 0;
    std::thread producer([&] {
        for (int i = 0; i < kEvents; ++i)
            if (pad.onTouchEvent(static_cast<float>(i % 1000), 0, 3, 1)) ++queued;
        done = true;
    });
    class Counter : public qelc::QelcTouchPad::IEventReceiver {
      public:
        void onTouchEvent(float, float, int, int) override { ++count; }
        int count = 0;
    } counter;
    while (!done) pad.dispatchEvent(&counter);
    producer.join();
    // Events queued between the last pass of the loop and the end of the producer are still
    // waiting, so one more dispatch is needed before the totals can match. The pool may fill up
    // during the run, so the comparison is with the accepted events and not with kEvents.
    pad.dispatchEvent(&counter);
    EXPECT_EQ(counter.count, queued);
    EXPECT_GT(queued, 0);
    EXPECT_EQ(pad.freeCount(), qelc::QelcTouchPad::kPoolSize);
}

}  // namespace
