/*
 * Checks the title scene's blink curve as a plain function, then runs the scene itself for each of
 * three aspect classes. The fixture hands its parameter to the rig, and the layout test uses the
 * same number to choose its row of expected values. Frames are judged from the rig's draw log and
 * touches from the scene the app is asked to go to next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/QelDrawLog.h"
#include "engine/framework/QelEffectManager.h"
#include "menu/TitleScene.h"
#include "tests/support/MenuRig.h"

namespace {

using vesk::test::MenuRig;

// The curve is a triangle whose fractions round up. With period 40 it climbs 255/20 = 12.75 a
// frame: frame 19 gives 242.25, so 243, and frame 39 is back at 12.75, so 13. Frame 60 is frame 20
// of the second period.
TEST(TitleScene, BlinkAlphaRisesToOpaqueAtMidPeriodAndFallsBack) {
    const int period = 40;
    std::vector<int> alphas;
    for (int f : {0, 10, 19, 20, 21, 30, 39, 40, 60}) alphas.push_back(TitleScene::CalcBlinkAlpha(f, period));
    EXPECT_EQ(alphas, (std::vector<int>{0, 128, 243, 255, 243, 128, 13, 0, 255}));
    // A period below 2 has no whole half to rise over, so the prompt stays opaque; 2 is the
    // shortest that blinks.
    for (int p : {-1, 0, 1}) EXPECT_EQ(TitleScene::CalcBlinkAlpha(7, p), 255) << p;
    EXPECT_EQ(TitleScene::CalcBlinkAlpha(1, 2), 255);
    EXPECT_EQ(TitleScene::CalcBlinkAlpha(0, 2), 0);
}

class TitleFrames : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { VESK_REQUIRE_GL(m_rig.gl()); }
    // Also runs after the layout test has stopped the rig itself, so stopping twice must do no
    // harm. The scene has to be stopped before m_title is destroyed.
    void TearDown() override { m_rig.stop(); }

    MenuRig m_rig{GetParam()};
    TitleScene m_title;
};

TEST_P(TitleFrames, PlacesTheEffectsOfItsLayout) {
    struct Row {
        int texture, effect;
        float scale;
        float overlayX, overlayY, overlayScale;
    } rows[] = {
        {9, 49, 1.0f, 159.5f, 240.5f, 1.0f},
        {15, 76, 1.0f, 159.5f, 276.5f, 1.0f},
        {21, 93, 1.334f, 187.5f, 355.5f, 1.172f},
    };
    const Row& r = rows[GetParam()];
    const TitleScene::Layout layout = TitleScene::GetLayout(GetParam());
    EXPECT_EQ(layout.texture, r.texture);
    EXPECT_EQ(layout.effect, r.effect);
    m_rig.start(&m_title);
    EffectData* title = m_title.GetTitleEffect();
    EffectData* overlay = m_title.GetOverlayEffect();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(overlay, nullptr);
    const QelEffectManager& effects = m_rig.app().GetEffectManager();
    EXPECT_EQ(title->m_record, effects.GetBank(0)->GetRecord(r.effect));
    EXPECT_EQ(title->m_position.x, static_cast<float>(m_rig.width() / 2));
    EXPECT_EQ(title->m_position.y, static_cast<float>(m_rig.height() / 2));
    EXPECT_FLOAT_EQ(title->m_scale.x, r.scale);
    EXPECT_FLOAT_EQ(title->m_scale.y, r.scale);
    EXPECT_EQ(overlay->m_record, effects.GetBank(0)->GetRecord(59));
    EXPECT_FLOAT_EQ(overlay->m_position.x, r.overlayX);
    EXPECT_FLOAT_EQ(overlay->m_position.y, r.overlayY);
    EXPECT_FLOAT_EQ(overlay->m_scale.x, r.overlayScale);
    // Counted while the scene runs, so that stopping it must give back exactly the title and the
    // overlay.
    const int active = effects.GetActiveCount();
    m_rig.stop();
    EXPECT_EQ(effects.GetActiveCount(), active - 2);
}

TEST_P(TitleFrames, PromptBlinksWithTheTitleEffectsPeriod) {
    m_rig.start(&m_title);
    std::vector<uint32_t> alphas;
    // One frame more than a period, so the start of the next one is seen too.
    for (int f = 1; f <= MenuRig::kBlinkFrames + 1; ++f) {
        m_rig.frame();
        const auto prompt = m_rig.log().of(QelDrawEvent::kUVString);
        ASSERT_EQ(prompt.size(), 1u);
        EXPECT_EQ(prompt[0].text, "TOUCH THE SCREEN");
        EXPECT_EQ(prompt[0].event.x, static_cast<float>(m_rig.width() / 2));
        EXPECT_EQ(prompt[0].event.y, static_cast<float>(m_rig.height() / 2 + 160));
        EXPECT_EQ(prompt[0].event.anchor, 10);
        // Entry f - 1 belongs to frame f, with alpha in the low byte: frame 1 has 12.75 rounded up
        // to 13, which is 0D.
        alphas.push_back(prompt[0].event.colour);
    }
    // frame f paints after f runs: alphas of frames 1, 20 (mid-period) and 40 (a new period).
    EXPECT_EQ(alphas[0], 0xFFFFFF0Du);
    EXPECT_EQ(alphas[19], 0xFFFFFFFFu);
    EXPECT_EQ(alphas[39], 0xFFFFFF00u);
    // The effects are drawn at the scene's frame.
    EXPECT_EQ(m_title.GetTitleEffect()->GetFrame(), m_title.GetFrame());
}

// The blink takes its period from the title effect; with no effect the prompt is still drawn, at
// full alpha.
TEST_P(TitleFrames, PromptIsOpaqueWithoutTheBlinkEffect) {
    m_rig.useEmptyEffectBank();
    m_rig.start(&m_title);
    EXPECT_EQ(m_title.GetTitleEffect(), nullptr);
    m_rig.settle(3);
    const auto prompt = m_rig.log().of(QelDrawEvent::kUVString);
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_EQ(prompt[0].event.colour, 0xFFFFFFFFu);
}

TEST_P(TitleFrames, OnlyATouchThatBeginsInTheSceneLeadsToTheMenus) {
    m_rig.down(100, 100);
    m_rig.app().ChangeScene(VeskAppMain::kSceneTitle);  // clears the panel, as the switch into the title does
    m_rig.start(&m_title);
    m_rig.settle(5);
    m_rig.up(100, 100);
    EXPECT_EQ(m_rig.app().GetNextScene(), VeskAppMain::kSceneTitle);
    // The last pixel of the screen shows that the touch area reaches the corner. The change is
    // requested on the press, before the finger lifts.
    m_rig.down(m_rig.width() - 1, m_rig.height() - 1);
    EXPECT_EQ(m_rig.app().GetNextScene(), VeskAppMain::kSceneMenu);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), 2);
    m_rig.up(m_rig.width() - 1, m_rig.height() - 1);
    EXPECT_EQ(m_rig.panel().GetTouchRectCount(), 1);
}

// The values also index the rows of the layout test, so a new class needs a row there.
INSTANTIATE_TEST_SUITE_P(AspectClasses, TitleFrames, ::testing::Values(0, 1, 2));

}  // namespace
