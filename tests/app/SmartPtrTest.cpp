/*
 * Checks how SmartPtr counts references when it is copied, moved, assigned, released or given an
 * array. The Counted objects take their ids from a static counter and add them to a static list
 * when destroyed, so a test can tell which object died and in what order. The fixture resets both
 * before a test runs, which is why the ids begin at 0 in all of them.
 */
#include "app/SmartPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts constructions and destructions and records the order of the latter.
struct Counted {
    static int s_made;
    static std::vector<int> s_destroyed;
    static void reset() {
        s_made = 0;
        s_destroyed.clear();
    }

    Counted() : m_id(s_made++) {}
    virtual ~Counted() { s_destroyed.push_back(m_id); }
    int m_id;
};
int Counted::s_made = 0;
std::vector<int> Counted::s_destroyed;

class SmartPtrTest : public ::testing::Test {
  protected:
    void SetUp() override { Counted::reset(); }
};

TEST_F(SmartPtrTest, SelfAssignmentAndAssigningTheSameObjectChangeNoCount) {
    SmartPtr<Counted> a(new Counted);
    SmartPtr<Counted> b = a;
    SmartPtr<Counted>& alias = a;
    a = alias;
    EXPECT_EQ(a.GetCount(), 2);
    // Unlike the alias above, b is a separate pointer to the same object, so the net change of
    // this assignment must be zero.
    a = b;
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.GetSecondCount(), 2);
    EXPECT_TRUE(Counted::s_destroyed.empty());
}

TEST_F(SmartPtrTest, LastOfTwoCopiesDeletesTheObject) {
    // Held on the heap so that delete can end this pointer's life while b still shares the object.
    auto* a = new SmartPtr<Counted>(new Counted);
    SmartPtr<Counted> b;
    b = *a;
    EXPECT_EQ(b.GetCount(), 2);
    delete a;
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(b.GetSecondCount(), 1);
    EXPECT_TRUE(Counted::s_destroyed.empty());
    b.Release();
    EXPECT_EQ(Counted::s_destroyed, std::vector<int>{0});
    EXPECT_TRUE(b.IsNull());
}

TEST_F(SmartPtrTest, CopyConstructionCountsAndMoveTransfers) {
    SmartPtr<Counted> a(new Counted);
    {
        SmartPtr<Counted> copy(a);
        EXPECT_EQ(a.GetCount(), 2);
        EXPECT_EQ(copy.get(), a.get());
        SmartPtr<Counted> moved(std::move(copy));
        EXPECT_TRUE(copy.IsNull());
        // The move emptied copy and passed its reference on, so a and moved make 2.
        EXPECT_EQ(a.GetCount(), 2);
    }
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_TRUE(Counted::s_destroyed.empty());
    SmartPtr<Counted> other(new Counted);
    other = std::move(a);
    // Only the object that other held before, id 1, dies; object 0 changes hands.
    EXPECT_EQ(Counted::s_destroyed, std::vector<int>{1});
    EXPECT_EQ(other->m_id, 0);
}

TEST_F(SmartPtrTest, ArrayIsDestroyedElementByElement) {
    {
        SmartPtr<Counted> a = MakeSmartArray<Counted>(3);
        EXPECT_TRUE(a.IsArray());
        EXPECT_EQ(a[2].m_id, 2);
        // With two owners, the ids below must still appear once each.
        SmartPtr<Counted> b = a;
    }
    // delete[] destroys in reverse order of construction.
    EXPECT_EQ(Counted::s_destroyed, (std::vector<int>{2, 1, 0}));
}

TEST_F(SmartPtrTest, AssigningEmptyReleasesAndASecondReleaseDoesNothing) {
    SmartPtr<Counted> a(new Counted);
    SmartPtr<Counted> empty;
    a = empty;
    EXPECT_EQ(Counted::s_destroyed, std::vector<int>{0});
    EXPECT_EQ(a.GetCount(), 0);
    a.Release();
    a.Release();
    EXPECT_EQ(Counted::s_destroyed.size(), 1u);
}

}  // namespace
