// The effect manager's pool and lists, and the life of an instance: play,
// run, finish, free; keep, hidden, one-shot and loop flags.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "tools/content/formats/effect_writers.h"

namespace {

using vesk::content::EffectDesc;

// Effect 0: F = 30, effect 1: F = 0, effect 2: absent.
class EffectPool : public ::testing::Test {
  protected:
    void SetUp() override {
        EffectDesc a;
        a.frames = 30;
        a.layers.resize(1);
        EffectDesc zero;
        zero.frames = 0;
        zero.layers.resize(1);
        EffectDesc none;
        none.present = false;
        m_bank = vesk::content::buildEffectBank({a, zero, none});
        // There are two banks but only bank 0 is given bytes, which leaves bank 1 as a valid
        // number with nothing behind it.
        m_manager.Create(2, 256);
        ASSERT_TRUE(m_manager.SetBuffer(0, m_bank.data(), static_cast<int>(m_bank.size())));
    }

    // Walks the active list both ways and checks it against the count.
    void expectListsWhole() {
        int n = 0;
        const EffectData* prev = nullptr;
        // Bounded, so that a list made circular fails instead of hanging.
        const int limit = m_manager.GetPoolSize() + 1;
        for (const EffectData* e = m_manager.GetActiveHead(); e != nullptr && n < limit; e = e->m_next) {
            EXPECT_TRUE(e->m_active);
            // prev starts as null, so this also checks that the head has no predecessor.
            EXPECT_EQ(e->m_prev, prev);
            prev = e;
            ++n;
        }
        EXPECT_EQ(n, m_manager.GetActiveCount());
        int free = 0;
        for (const EffectData* e = m_manager.GetFreeHead(); e != nullptr && free < limit; e = e->m_next) {
            EXPECT_FALSE(e->m_active);
            ++free;
        }
        // Each instance has to be in one of the two lists. One that was lost makes the sum too
        // small, and a circular list makes it too large, because the walk stops one past the pool
        // size.
        EXPECT_EQ(n + free, m_manager.GetPoolSize());
    }

    std::vector<uint8_t> m_bank;
    QelEffectManager m_manager;
};

TEST_F(EffectPool, AnInstanceFinishesAfterItsFramesAndIsFreedOnTheNextRun) {
    EffectData* e = m_manager.Play(0, 0, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    // Run compares the frame it finds before moving on. After 30 runs the frame is 30 but no run
    // has seen it yet, so the flag is still clear. Run 31 sees it and sets the flag, and run 32
    // frees the instance.
    for (int i = 0; i < 30; ++i) m_manager.Run();
    EXPECT_EQ(e->GetFrame(), 30);
    EXPECT_FALSE(e->m_flags & EffectData::kFinished);
    m_manager.Run();
    EXPECT_TRUE(e->m_flags & EffectData::kFinished);
    // A caller has one full run in which it can see the finished flag before the instance goes
    // back to the pool.
    EXPECT_TRUE(e->m_active);
    m_manager.Run();
    EXPECT_FALSE(e->m_active);
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
    // Freed instances go to the front of the free list, so this one is the next to be handed out.
    EXPECT_EQ(m_manager.GetFreeHead(), e);
    expectListsWhole();
}

TEST_F(EffectPool, SpeedScalesTheFrameThatFinishes) {
    EffectData* e = m_manager.Play(0, 0, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    e->m_speed = 2.0f;
    // Run 16 is the first to find frame 15, and 15 x 2 = 30 reaches the end. At normal speed the
    // same check takes 31 runs.
    for (int i = 0; i < 16; ++i) m_manager.Run();
    EXPECT_TRUE(e->m_flags & EffectData::kFinished) << "frame 15 x 2 reaches 30";
}

TEST_F(EffectPool, FlagsDecideWhatRunDoes) {
    struct Row {
        int flags;
        int frameAfter40;
        bool activeAfter40;
    };
    // Loop: the layer frame wraps, the instance still ends at F.
    const Row rows[] = {
        {0, 31, false},
        {EffectData::kLoop, 31, false},
        {EffectData::kKeep, 31, true},
        {EffectData::kHidden, 0, true},
        {EffectData::kOneShot, 0, true},
    };
    for (const Row& r : rows) {
        // The reset takes back what the previous row left active, so each row starts with a full
        // pool.
        m_manager.ResetWork();
        EffectData* e = m_manager.Play(0, 0, r.flags, 0, 0, 0);
        ASSERT_NE(e, nullptr);
        for (int i = 0; i < 40; ++i) m_manager.Run();
        EXPECT_EQ(e->m_active, r.activeAfter40) << r.flags;
        // The frame is compared only while the instance is still in use, since a freed one may
        // already belong to somebody else.
        if (r.activeAfter40) {
            EXPECT_EQ(e->GetFrame(), r.frameAfter40) << r.flags;
        }
        expectListsWhole();
    }
}

TEST_F(EffectPool, LayerFrameWrapsOnlyWithTheLoopFlagAndAFrameCount) {
    EffectData* e = m_manager.Play(0, 0, EffectData::kLoop, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    // 47 is one full round of 30 and 17 more. CalcLayerFrame only calculates: clearing the flag
    // brings back 47 from the same stored frame.
    e->SetFrame(47);
    EXPECT_EQ(e->CalcLayerFrame(), 17);
    e->m_flags &= ~EffectData::kLoop;
    EXPECT_EQ(e->CalcLayerFrame(), 47);
    // A frame count of 0 has to be treated apart, as a remainder by zero is undefined.
    EffectData* zero = m_manager.Play(0, 1, EffectData::kLoop, 0, 0, 0);
    ASSERT_NE(zero, nullptr);
    zero->SetFrame(5);
    EXPECT_EQ(zero->CalcLayerFrame(), 5) << "F = 0 does not wrap";
    m_manager.Run();
    // With F = 0 whatever frame the first run finds is already at the end.
    EXPECT_TRUE(zero->m_flags & EffectData::kFinished);
}

TEST_F(EffectPool, PlayRefusesWhatDoesNotExist) {
    EXPECT_EQ(m_manager.Play(-1, 0, 0, 0, 0, 0), nullptr);
    // Banks 0 and 1 exist, so 2 is the first number outside. For effects, 2 is inside the table
    // but marked absent, and 3 is the first past it.
    EXPECT_EQ(m_manager.Play(2, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(m_manager.Play(1, 0, 0, 0, 0, 0), nullptr) << "bank without bytes";
    EXPECT_EQ(m_manager.Play(0, 2, 0, 0, 0, 0), nullptr) << "negative offset";
    EXPECT_EQ(m_manager.Play(0, 3, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(m_manager.Play(0, -1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(m_manager.CalcPlayFrame(0, 2), -1);
    EXPECT_EQ(m_manager.CalcEffectStartPosition(7, 0), -1);
    // A refused Play must not have taken an instance from the free list before it gave up.
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
}

TEST_F(EffectPool, HandsOutTheLastInstanceFirstAndRefusesWhenExhausted) {
    std::set<EffectData*> seen;
    EffectData* first = m_manager.Play(0, 0, 0, 3, 0, 0);
    ASSERT_NE(first, nullptr);
    seen.insert(first);
    for (int i = 1; i < 256; ++i) {
        EffectData* e = m_manager.Play(0, 0, 0, 0, 0, 0);
        ASSERT_NE(e, nullptr) << i;
        // The first instance is the one with the highest address, so the others must all lie below
        // it.
        EXPECT_LT(e, first) << "from the end of the pool down";
        seen.insert(e);
    }
    // The set drops duplicates, so 256 entries show that no instance was handed out twice.
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(m_manager.Play(0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(m_manager.GetActiveCount(), 256);
    EXPECT_EQ(m_manager.GetActiveHead(), first) << "play order";
    EXPECT_EQ(first->m_drawGroup, 3);
    // This is the third instance played. Freeing it has to join its two neighbours, which freeing
    // the head or the tail would not exercise.
    EffectData* middle = first->m_next->m_next;
    m_manager.FreeEffect(middle);
    EXPECT_EQ(m_manager.Play(0, 0, 0, 0, 0, 0), middle) << "the last freed comes back first";
    expectListsWhole();
    m_manager.ResetWork();
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
    // After a reset the pool starts again from the same instance as when it was new, whatever was
    // freed in between.
    EXPECT_EQ(m_manager.Play(0, 0, 0, 0, 0, 0), first);
    expectListsWhole();
}

// Callers keep pointers that Run may have freed already.
TEST_F(EffectPool, FreeingAnInstanceTwiceLeavesTheListsWhole) {
    EffectData* a = m_manager.Play(0, 1, 0, 0, 0, 0);
    EffectData* b = m_manager.Play(0, 0, 0, 0, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    m_manager.Run();  // a (F = 0) finishes
    m_manager.Run();  // and is freed
    ASSERT_FALSE(a->m_active);
    // The first call already finds the instance free, because Run returned it. If either call
    // linked it in again, the free list would point back to itself and the count would be too low.
    m_manager.FreeEffect(a);
    m_manager.FreeEffect(a);
    EXPECT_TRUE(b->m_active);
    EXPECT_EQ(m_manager.GetActiveCount(), 1);
    EXPECT_EQ(m_manager.GetActiveHead(), b);
    expectListsWhole();
    EffectData outside;
    // An instance from outside the pool is marked active here, so the flag alone cannot decide
    // what FreeEffect accepts. Taking it would lower the count and put foreign memory on the free
    // list.
    outside.m_active = true;
    m_manager.FreeEffect(&outside);
    m_manager.FreeEffect(nullptr);
    EXPECT_EQ(m_manager.GetActiveCount(), 1);
    expectListsWhole();
}

TEST_F(EffectPool, ListsOutsideTheirArraysAreNone) {
    std::vector<UVList> lists(30);
    std::vector<QelTexture> textures(30);
    // Both lists start at base 22 of 30 entries, and the offset given to Play is added to that
    // base.
    m_manager.SetUVList(0, lists.data(), 22, 30);
    m_manager.SetTextureList(0, textures.data(), 22, 30);
    struct Row {
        int offset;
        int want;  // index into the array, -1 none
    };
    // The sums are 22, 29 (the last entry), 30 (one past it), 0 and -1. The last offset would
    // overflow an int when 22 is added, so the range has to be checked without forming that sum in
    // an int.
    const Row rows[] = {{0, 22}, {7, 29}, {8, -1}, {-22, 0}, {-23, -1}, {0x7FFFFFFF, -1}};
    for (const Row& r : rows) {
        EffectData* e = m_manager.Play(0, 0, 0, 0, r.offset, r.offset);
        ASSERT_NE(e, nullptr);
        if (r.want < 0) {
            EXPECT_EQ(e->m_uvList, nullptr) << r.offset;
            EXPECT_EQ(e->m_textureList, nullptr) << r.offset;
            EXPECT_EQ(e->m_uvListCount, 0);
        } else {
            EXPECT_EQ(e->m_uvList, &lists[static_cast<size_t>(r.want)]) << r.offset;
            EXPECT_EQ(e->m_textureList, &textures[static_cast<size_t>(r.want)]) << r.offset;
            // The count is what remains from the chosen entry to the end of the array. Base 22
            // leaves 8 lists, which bounds the indexes a layer may use.
            EXPECT_EQ(e->m_uvListCount, 30 - r.want);
        }
        m_manager.FreeEffect(e);
    }
    EffectData* e = m_manager.Play(0, 0, 0, 0, 0, 0);
    m_manager.SetUVList(5, lists.data(), 0, 30);  // no such bank: ignored
    EffectData* none = m_manager.Play(1, 0, 0, 0, 0, 0);
    // The instance played before the refused call keeps its list, so the bad bank number changed
    // nothing in bank 0.
    EXPECT_NE(e->m_uvList, nullptr);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
