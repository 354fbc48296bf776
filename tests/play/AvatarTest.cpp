#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "game/VeskAvatarPose.h"
#include "tests/play/SceneryPlayTest.h"

using namespace play_test;

TEST(AvatarPose, TintFollowsTheStyleKeysRouteColour) {
    std::vector<VeskStyleKeyData> keys(2);
    keys[0].time = 1000;
    keys[0].routeColour = 0x000000FFu;
    keys[0].routeColourBlend = true;
    keys[1].time = 2000;
    keys[1].routeColour = 0xFF0000FFu;
    EXPECT_FLOAT_EQ(VeskAvatarPose::tint(keys, 500.0f).g, 1.0f);  // white before any key
    EXPECT_NEAR(VeskAvatarPose::tint(keys, 1500.0f).r, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(VeskAvatarPose::tint(keys, 3000.0f).r, 1.0f);
    keys[0].routeColourBlend = false;
    EXPECT_FLOAT_EQ(VeskAvatarPose::tint(keys, 1500.0f).r, 0.0f);
}

TEST(AvatarPose, FacingAlongTheRouteAndTheOtherWay) {
    const vector3 q(0.0f, 0.0f, 0.0f), r(0.0f, 0.0f, 5.0f);
    auto forward = [&](int flags) {
        vector4 v(0.0f, 0.0f, 1.0f, 0.0f);
        v.Mul(VeskAvatarPose::routeTurn(flags, q, r));
        return v;
    };
    const vector4 plain = forward(VeskAvatarPose::kFaceRoute);
    EXPECT_NEAR(plain.z, 1.0f, 1e-4f);
    const vector4 back = forward(VeskAvatarPose::kFaceRoute | VeskAvatarPose::kReverse);
    EXPECT_NEAR(back.z, -1.0f, 1e-4f);
    EXPECT_NEAR(back.x, 0.0f, 1e-4f);
    // Without the route flag, or on a route that does not move, no turn.
    EXPECT_NEAR(forward(VeskAvatarPose::kReverse).z, 1.0f, 1e-6f);
    vector4 still(0.0f, 0.0f, 1.0f, 0.0f);
    still.Mul(VeskAvatarPose::routeTurn(VeskAvatarPose::kFaceRoute, q, q));
    EXPECT_FLOAT_EQ(still.z, 1.0f);
}

namespace {

class AvatarReactions : public SceneryPlayTest {
  protected:
    void TearDown() override { h().app().GetEffectManager().ResetWork(); }
    // The avatar effects that one frame starts.
    std::vector<int> reactions() {
        QelEffectManager& m = h().app().GetEffectManager();
        m.ResetWork();
        scene().playAvatarReactions();
        std::vector<int> out;
        const QelEffectBank* bank = m.GetBank(1);
        for (EffectData* e = m.GetActiveHead(); e != nullptr; e = e->m_next) {
            if (e->m_drawGroup != 3) continue;
            for (int id = 28; id <= 33; ++id)
                if (bank != nullptr && e->m_record == bank->GetRecord(id)) out.push_back(id);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(AvatarReactions, AHitPlaysOverTheIdleLoopWhileAMissOrFreeTapReplacesIt) {
    VeskPlayJudge& j = scene().judge();
    j.m_lastTouchedRank = 0;
    EXPECT_EQ(reactions(), std::vector<int>({28}));
    const int now = scene().displayTimeForDraw();
    struct Case {
        int rank;
        std::vector<int> effects;
    } cases[] = {{3, {28, 31}}, {4, {28, 32}}, {1, {29}}, {5, {33}}};
    for (const Case& c : cases) {
        j.m_lastTouchedRank = c.rank;
        j.m_lastTouchedTime = now;
        EXPECT_EQ(reactions(), c.effects) << c.rank;
    }
    // Long after the miss the idle loop is back.
    j.m_lastTouchedRank = 1;
    j.m_lastTouchedTime = now - 100000;
    EXPECT_EQ(reactions(), std::vector<int>({28}));
}
