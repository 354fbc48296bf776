/*
 * Exercises an intrusive doubly linked list, whose links and owner pointer sit inside the elements
 * themselves. Elements come from a fixed pool and are pushed, unchained and moved between heads;
 * after a change, listOf walks the list and turns it into a string of ids that also reveals broken
 * links. An element belongs to one head at a time, and its owner pointer decides which head may
 * unchain it.
 */
#include "qelc/QelcChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    int id = 0;
    qelc::CChainLinks<Item> chainLinks;
};

using Head = qelc::CChainHead<Item>;

// The ids front to back, after checking every link and owner of the list.
std::string listOf(const Head& head) {
    // Damage is returned as text instead of being asserted here, so the caller's comparison fails
    // and prints the reason. The ids are single digits, so each character stands for one element.
    std::string s;
    const Item* prev = nullptr;
    for (Item* e = head.first(); e != nullptr; e = e->chainLinks.next) {
        if (e->chainLinks.owner != &head) return "bad owner at " + std::to_string(e->id);
        if (e->chainLinks.prev != prev) return "bad prev at " + std::to_string(e->id);
        s += std::to_string(e->id);
        prev = e;
    }
    return s;
}

// Owns the elements, as a head only links them. Tests declare the pool before the heads so that it
// is destroyed after them.
struct Pool {
    Item items[10];
    Pool() {
        for (int i = 0; i < 10; ++i) items[i].id = i;
    }
};

bool isLoose(const Item& e) {
    return e.chainLinks.owner == nullptr && e.chainLinks.prev == nullptr && e.chainLinks.next == nullptr;
}

TEST(ChainHead, PushFrontOfElementsAndOfASublist) {
    Pool pool;
    Head head;
    EXPECT_TRUE(head.empty());
    head.pushFront(&pool.items[1]);
    EXPECT_EQ(listOf(head), "1");
    head.pushFront(&pool.items[2]);
    EXPECT_EQ(listOf(head), "21");

    // A sublist 7-8-9 linked only through next.
    pool.items[7].chainLinks.next = &pool.items[8];
    // Owner and prev are left unset on purpose: pushFront has to fill them for the whole run and
    // join item 9 to the old first element, item 2. listOf would report whichever was missed.
    pool.items[8].chainLinks.next = &pool.items[9];
    head.pushFront(&pool.items[7]);
    EXPECT_EQ(listOf(head), "78921");
    EXPECT_EQ(head.count(), 5);
    EXPECT_EQ(head.last(), &pool.items[1]);
    head.pushFront(nullptr);
    EXPECT_EQ(listOf(head), "78921");
}

TEST(ChainHead, QueueIsReadOldestFirstFromTheLastElement) {
    Pool pool;
    Head head;
    // Each push goes to the front, so the oldest element ends up last, and following prev from
    // there gives the order of insertion.
    for (int i = 0; i < 4; ++i) head.pushFront(&pool.items[i]);
    std::string order;
    for (Item* e = head.last(); e != nullptr; e = e->chainLinks.prev) order += std::to_string(e->id);
    EXPECT_EQ(order, "0123");
}

struct UnchainCase {
    int count;   // list built from items 0..count-1 (front is count-1)
    int target;  // item to unchain
    const char* after;
};

TEST(ChainHead, UnchainAnyPosition) {
    const UnchainCase cases[] = {
        {1, 0, ""},    // only element: list empty
        {3, 2, "10"},  // first: the second becomes first with no previous
        {3, 1, "20"},  // middle
        {3, 0, "21"},  // last
    };
    for (const UnchainCase& c : cases) {
        Pool pool;
        Head head;
        for (int i = 0; i < c.count; ++i) head.pushFront(&pool.items[i]);
        EXPECT_TRUE(head.unchain(&pool.items[c.target])) << c.target;
        EXPECT_EQ(listOf(head), c.after);
        EXPECT_TRUE(isLoose(pool.items[c.target]));
        // The first call cleared the element's owner, so a repeat is refused and leaves the list
        // as it was.
        EXPECT_FALSE(head.unchain(&pool.items[c.target])) << "second unchain of " << c.target;
        EXPECT_EQ(listOf(head), c.after);
    }
}

TEST(ChainHead, UnchainRefusesStrangers) {
    Pool pool;
    Head a;
    Head b;
    a.pushFront(&pool.items[0]);
    a.pushFront(&pool.items[1]);
    b.pushFront(&pool.items[5]);
    b.pushFront(&pool.items[6]);

    EXPECT_FALSE(a.unchain(&pool.items[5]));
    EXPECT_FALSE(a.unchain(nullptr));
    EXPECT_FALSE(a.unchain(&pool.items[9]));  // on no list
    // Claims to be on a, but is not reachable from a's first element.
    pool.items[8].chainLinks.owner = &a;
    // A matching owner pointer is not enough: the element must also be found by walking the list.
    EXPECT_FALSE(a.unchain(&pool.items[8]));
    EXPECT_EQ(listOf(a), "10");
    EXPECT_EQ(listOf(b), "65");
}

TEST(ChainHead, MovingElementsAndWholeListsBetweenHeads) {
    Pool pool;
    Head freeList;
    Head active;
    for (int i = 0; i < 5; ++i) freeList.pushFront(&pool.items[i]);  // 43210

    Item* taken = freeList.first();
    ASSERT_TRUE(freeList.unchain(taken));
    active.pushFront(taken);
    EXPECT_EQ(listOf(freeList), "3210");
    EXPECT_EQ(listOf(active), "4");

    // detachAll hands over the chain 3-2-1-0 and empties its head. Pushing it puts the whole run
    // before item 4 and changes each owner, which is why freeList can no longer unchain item 2
    // below.
    active.pushFront(freeList.detachAll());
    EXPECT_TRUE(freeList.empty());
    EXPECT_EQ(listOf(active), "32104");
    EXPECT_FALSE(freeList.unchain(&pool.items[2]));
    EXPECT_TRUE(active.unchain(&pool.items[2]));
    EXPECT_EQ(listOf(active), "3104");
}

TEST(ChainHead, LockedListBalancesItsLockAndAllowsARecursiveHolder) {
    Pool pool;
    qelc::CMutex mutex;
    ASSERT_TRUE(mutex.init("chain"));
    {
        // The inner block destroys the head while the mutex and the pool still exist.
        Head head;
        head.setLock(&mutex);
        head.pushFront(&pool.items[0]);
        head.pushFront(&pool.items[1]);
        EXPECT_EQ(mutex.heldCount(), 0);

        ASSERT_TRUE(mutex.lock());  // the owner already holds it
        EXPECT_TRUE(head.unchain(&pool.items[0]));
        head.pushFront(&pool.items[3]);
        // Each list call takes the lock a second time and gives it back, so only the outer hold
        // remains.
        EXPECT_EQ(mutex.heldCount(), 1);
        EXPECT_TRUE(mutex.unlock());
        EXPECT_EQ(listOf(head), "31");
    }
    // The head forgot its elements without touching them.
    EXPECT_EQ(mutex.heldCount(), 0);
    // Item 3 stood before item 1 when the head was destroyed, so its next pointer is still set.
    EXPECT_NE(pool.items[3].chainLinks.next, nullptr);
}

}  // namespace
