// The menu effect wrapper over a small bank: which instances it holds, runs,
// freezes, paints and returns to the pool.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/MenuEffect.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "qelc/QelcDevice.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/formats/effect_writers.h"

namespace {

// Effect 0: a 4 x 4 filled rectangle over 30 frames.
class MenuEffectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vesk::content::EffectDesc e;
        e.frames = 30;
        e.layers.resize(1);
        e.layers[0].type = QelEffectBank::kRect;
        // The single key makes the rectangle the same at every frame, so each painted instance
        // adds one filled rectangle to the log.
        e.layers[0].tracks[0].keys.push_back({0, 0, {1, 4, 4, 0}});
        m_bank = vesk::content::buildEffectBank({e});
        m_manager.Create(1, 256);
        ASSERT_TRUE(m_manager.SetBuffer(0, m_bank.data(), static_cast<int>(m_bank.size())));
        m_effect.m_bank = 0;
        m_effect.m_index = 0;
    }
    int painted() {
        // The log is emptied first, so the result counts this one Paint and not earlier ones. It
        // depends on needGl having attached the log.
        m_log.clear();
        m_effect.Paint(m_g);
        return static_cast<int>(m_log.of(QelDrawEvent::kFillRect).size());
    }
    void needGl() {
        vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
        if (!gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << gl->failure();
        qelc::QelcDevice::initialize();
        m_g.SetDrawLog(&m_log);
    }

    std::vector<uint8_t> m_bank;
    QelEffectManager m_manager;
    // Declared after the manager and so destroyed before it. The destructor of the wrapper gives
    // its instance back, which needs a manager that still exists.
    MenuEffect m_effect{&m_manager};
    QelGraphics3D m_g;
    vesk_test::DrawLogRecorder m_log;
};

TEST_F(MenuEffectTest, HoldsTheInstanceOnlyForExactlyHiddenOrKeep) {
    struct Row {
        int flags;
        bool held;
    };
    // The flags are compared as a whole and not tested bit by bit, so hidden and keep together
    // count as neither.
    const Row rows[] = {{0, false},
                        {EffectData::kHidden, true},
                        {EffectData::kKeep, true},
                        {EffectData::kHidden | EffectData::kKeep, false},
                        {EffectData::kOneShot, false}};
    for (const Row& r : rows) {
        m_manager.ResetWork();
        m_effect.m_flags = r.flags;
        const vector2 at(12, 34);
        // The first argument adds the loop flag to the started instance. The decision to hold it
        // looks at m_flags without that addition, or no row would be held.
        m_effect.PlayEffect(true, &at);
        EXPECT_EQ(m_manager.GetActiveCount(), 1) << r.flags;
        // The instance is taken from the manager, since the wrapper gives no access to one it does
        // not hold.
        EffectData* started = m_manager.GetActiveHead();
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->m_flags, r.flags | EffectData::kLoop);
        EXPECT_FLOAT_EQ(started->m_position.y, 34.0f);
        EXPECT_EQ(m_effect.GetEffect() != nullptr, r.held) << r.flags;
        m_effect.Run();
        // The wrapper moves its held instance on by itself. That matters for hidden instances,
        // which the manager does not run. With nothing held, the frame and its maximum read as 0.
        EXPECT_EQ(m_effect.GetFrame(), r.held ? 1 : 0) << r.flags;
        EXPECT_EQ(m_effect.GetFrameMax(), r.held ? 30 : 0) << r.flags;
        m_effect.StopEffect();
        EXPECT_EQ(m_manager.GetActiveCount(), r.held ? 0 : 1) << "an effect not held ends in the manager";
    }
}

TEST_F(MenuEffectTest, BankMinusOneOnlyFreesThePreviousInstance) {
    m_effect.m_flags = EffectData::kHidden;
    m_effect.PlayEffect(false, nullptr);
    ASSERT_EQ(m_manager.GetActiveCount(), 1);
    // PlayEffect frees the old instance before it looks at the bank, so -1 works as a stop. It
    // returns before storing the position, which is why 50 does not arrive.
    m_effect.m_bank = -1;
    const vector2 at(50, 50);
    m_effect.PlayEffect(false, &at);
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
    EXPECT_EQ(m_effect.GetEffect(), nullptr);
    EXPECT_FLOAT_EQ(m_effect.m_position.x, 0.0f) << "the position is kept for a bank that plays";
}

TEST_F(MenuEffectTest, AFrozenEffectStaysOnItsFrameStillPaintsAndThawsOnPlayOrStop) {
    needGl();
    m_effect.m_flags = EffectData::kHidden;
    // PlayOneFrame starts the effect and freezes it at once, so the five runs that follow leave it
    // at frame 0.
    m_effect.PlayOneFrame();
    ASSERT_NE(m_effect.GetEffect(), nullptr);
    EXPECT_TRUE(m_effect.IsFrozen());
    for (int i = 0; i < 5; ++i) m_effect.Run();
    EXPECT_EQ(m_effect.GetFrame(), 0);
    // The hidden flag keeps the instance out of the manager's Paint only. The wrapper still draws
    // it.
    EXPECT_EQ(painted(), 1);
    // This replaces the frozen instance with a new one. If the freeze outlived it, the next Run
    // would stay at frame 0.
    m_effect.PlayEffect(false, nullptr);
    EXPECT_FALSE(m_effect.IsFrozen());
    m_effect.Run();
    EXPECT_EQ(m_effect.GetFrame(), 1);
    m_effect.PlayOneFrame();
    m_effect.StopEffect();
    EXPECT_FALSE(m_effect.IsFrozen());
    EXPECT_EQ(painted(), 0);
}

TEST_F(MenuEffectTest, PaintPutsTheHeldInstanceAtTheStoredPosition) {
    needGl();
    m_effect.m_flags = EffectData::kHidden;
    m_effect.PlayEffect(true, nullptr);
    // Paint has to overwrite this value, including z, which it sets to 0 because the stored
    // position has only x and y.
    m_effect.GetEffect()->m_position = vector3(1, 2, 3);
    m_effect.m_position = vector2(20, 30);
    EXPECT_EQ(painted(), 1);
    EXPECT_FLOAT_EQ(m_effect.GetEffect()->m_position.x, 20.0f);
    EXPECT_FLOAT_EQ(m_effect.GetEffect()->m_position.z, 0.0f);
    m_effect.m_flags = 0;
    // With flags 0 the new instance is left to the manager. It is active in the pool, but this
    // wrapper can no longer reach it.
    m_effect.PlayEffect(true, nullptr);
    EXPECT_EQ(painted(), 0) << "nothing held, nothing painted by the wrapper";
}

TEST_F(MenuEffectTest, InstancesGoBackToThePool) {
    m_effect.m_flags = EffectData::kHidden;
    // 300 rounds are more than the 256 instances of the pool, so a PlayEffect that did not free
    // the previous one would run out before the end.
    for (int i = 0; i < 300; ++i) {
        m_effect.PlayEffect(i % 2 == 0, nullptr);
        ASSERT_NE(m_effect.GetEffect(), nullptr) << i;
        if (i % 3 == 0) m_effect.StopEffect();
    }
    // The last round, i = 299, is not a multiple of 3 and is therefore not stopped. One instance
    // is still held, which explains the counts of 2 and 1 below.
    EXPECT_LE(m_manager.GetActiveCount(), 1);
    {
        // The inner block ends the life of this second wrapper while the manager is still there to
        // be counted.
        MenuEffect scoped(&m_manager);
        scoped.m_bank = 0;
        scoped.m_index = 0;
        scoped.m_flags = EffectData::kKeep;
        scoped.PlayEffect(false, nullptr);
        EXPECT_EQ(m_manager.GetActiveCount(), 2);
    }
    EXPECT_EQ(m_manager.GetActiveCount(), 1) << "destruction frees";
    m_effect.StopEffect();
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
}

TEST_F(MenuEffectTest, WithoutAManagerNothingPlays) {
    MenuEffect orphan;
    orphan.m_bank = 0;
    // The flag is one that would be held, so the null below can only come from the missing
    // manager.
    orphan.m_flags = EffectData::kHidden;
    orphan.PlayEffect(true, nullptr);
    orphan.Run();
    EXPECT_EQ(orphan.GetEffect(), nullptr);
    EXPECT_EQ(orphan.GetFrame(), 0);
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
}

}  // namespace
