// The play background on the real GL context: gradient pixels, the additive
// sun visualizer, and the fog state the background layer leaves behind.
#include <GLES/gl.h>

#include "app/VeskAppMain.h"
#include "app/VeskMasterData.h"
#include "engine/framework/QelGraphics3D.h"
#include "qelc/QelcDevice.h"
#include "tests/play/SceneryPlayTest.h"
#include "tests/support/TestGlContext.h"

using namespace play_test;

namespace {

// Gives each test a black target under a projection that spans the whole scene view, so one
// background layer can be drawn alone and judged by reading single pixels back.
class BackgroundDraw : public SceneryPlayTest {
  protected:
    void SetUp() override {
        SceneryPlayTest::SetUp();
        // When the base set-up skips or fails, m_gl stays null; googletest then does not run the
        // test body, so px() is not reached.
        if (IsSkipped() || HasFatalFailure()) return;
        m_gl = vesk_test::TestGlContext::shared();
        const GameViewShape s = scene().viewShape();
        // Dithering could shift the channel values that the tests compare against narrow limits.
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, m_gl->width(), m_gl->height());
        // Mode 1 receives the projection, with the height passed before 0 so that y runs
        // downwards. Mode 0 gets an identity and stays current for the draws that follow.
        m_g.SetMatrixMode(1);
        m_g.LoadIdentiry();
        m_g.Ortho(0.0f, static_cast<float>(s.width), static_cast<float>(s.height), 0.0f, -1.0f, 1.0f);
        m_g.SetMatrixMode(0);
        m_g.LoadIdentiry();
        // Blend mode 1 is the baseline that the sun test expects to find again after drawing.
        m_g.SetBlendMode(1);
    }
    // Window pixel (x, y) of the 64 x 64 context, y down.
    uint32_t px(int x, int y) const { return m_gl->pixel(x, m_gl->height() - 1 - y); }
    // Builds a key from 0xRRGGBBAA colours, the corners in the order top left, top right, bottom
    // left, bottom right. With nine set, the extended colours are opaque black except the first,
    // which is the centre.
    static VeskColorKeyData key(const unsigned (&c)[4], bool nine = false, unsigned centre = 0) {
        VeskColorKeyData k;
        for (int i = 0; i < 4; ++i) k.colours[i] = c[i];
        k.extension = nine;
        for (unsigned& e : k.extColours) e = 0x000000FFu;
        k.extColours[0] = centre;
        return k;
    }
    // Asks GL itself, not the state cache, so a cache that disagrees with GL shows up as a
    // failure.
    static bool fogOn() { return glIsEnabled(GL_FOG) == GL_TRUE; }

    vesk_test::TestGlContext* m_gl = nullptr;
};

}  // namespace

TEST_F(BackgroundDraw, TheGradientShowsItsCornerColoursAndTheGridItsCentre) {
    const unsigned corners[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
    scene().chart().m_colorKeys = {key(corners)};
    scene().DrawBGColor(m_g, 0, 0.0f);
    // Serves as both the last column and the last row, which relies on the context being square.
    const int e = m_gl->width() - 1;
    // A pixel is sampled half a pixel inside the corner, so neighbouring colours mix in slightly:
    // 0.5 / 64 of 255 is about 2 per direction. The tolerance of 12 covers that.
    EXPECT_TRUE(vesk_test::TestGlContext::colorsNear(px(0, 0), 0xFF0000FFu, 12)) << std::hex << px(0, 0);
    EXPECT_TRUE(vesk_test::TestGlContext::colorsNear(px(e, 0), 0x00FF00FFu, 12)) << std::hex << px(e, 0);
    EXPECT_TRUE(vesk_test::TestGlContext::colorsNear(px(0, e), 0x0000FFFFu, 12)) << std::hex << px(0, e);
    EXPECT_TRUE(vesk_test::TestGlContext::colorsNear(px(e, e), 0xFFFFFFFFu, 12)) << std::hex << px(e, e);

    const unsigned black[4] = {0x000000FFu, 0x000000FFu, 0x000000FFu, 0x000000FFu};
    scene().chart().m_colorKeys = {key(black, true, 0xFFFFFFFFu)};
    scene().DrawBGColor(m_g, 0, 0.0f);
    const int c = m_gl->width() / 2;
    EXPECT_GT(px(c, c) >> 24, 0xE0u);  // white at the centre
    EXPECT_LT(px(1, 1) >> 24, 0x20u);  // black in the corner

    // No key yet: the frame's clear colour stays.
    glClear(GL_COLOR_BUFFER_BIT);
    // The only key now starts after the time being drawn, so DrawBGColor has no colours to use and
    // must leave the target alone.
    scene().chart().m_colorKeys[0].time = 100000;
    scene().DrawBGColor(m_g, 0, 0.0f);
    EXPECT_EQ(px(c, c), 0x000000FFu);
}

TEST_F(BackgroundDraw, TheSunAddsLightAtTheCentreAndNothingOutsideItsKinds) {
    const int c = m_gl->width() / 2;
    // These kinds run before the sun on the same target without a clear in between, so light left
    // by one of them would still show at the next check.
    for (int kind : {0, 8, -1}) {
        scene().DrawVisualizer(m_g, kind, static_cast<int>(0xFFFFFFFFu));
        EXPECT_EQ(px(c, c), 0x000000FFu) << kind;
    }
    scene().DrawVisualizer(m_g, 6, static_cast<int>(0xFFFFFFFFu));
    EXPECT_GT(px(c, c) >> 24, 0x40u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The visualizer has to hand back the blend mode from SetUp and a balanced matrix stack, or
    // later layers would draw with its settings.
    EXPECT_EQ(m_g.GetBlendMode(), 1);
    EXPECT_EQ(m_g.GetStackDepth(), 0);
}

TEST_F(BackgroundDraw, FogFollowsTheChartAndIsOffAgainAfterTheBackgroundObjects) {
    // The return value tells whether fog is now on: true for density 0.25, false for 0, which also
    // disables it in GL.
    EXPECT_TRUE(scene().setFog(0x808080FFu, 0.25f));
    EXPECT_TRUE(fogOn());
    GLfloat density = 0.0f;
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_FLOAT_EQ(density, 0.25f);
    GLfloat mode = 0.0f;
    glGetFloatv(GL_FOG_MODE, &mode);
    EXPECT_EQ(static_cast<GLenum>(mode), static_cast<GLenum>(GL_EXP2));

    // The route layer turns fog off through the state cache, so the next frame can turn it on again.
    scene().DrawGameStageCharacter(m_g);
    EXPECT_FALSE(fogOn());
    // Had the fog been switched off behind the cache, this call could be taken for a repeat and
    // leave GL without fog.
    EXPECT_TRUE(scene().setFog(0x808080FFu, 0.5f));
    EXPECT_TRUE(fogOn());

    EXPECT_FALSE(scene().setFog(0x808080FFu, 0.0f));
    EXPECT_FALSE(fogOn());

    VeskStyleKeyData k;
    k.fog = true;
    k.fogDensity = 0.3f;
    scene().chart().m_styleKeys = {k};
    // The two layers run in frame order, and the fog is checked only after the second, which has
    // to leave it off for what is drawn next.
    scene().DrawGameStage(m_g);
    scene().DrawGameStageBGModel(m_g);
    EXPECT_FALSE(fogOn());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BackgroundDraw, ASkinVisualizerReplacesTheChartsImageAndVisualizerTracks) {
    VeskMasterData& master = h().app().GetMasterData();
    const int c = m_gl->width() / 2;
    // With the chart's own tracks empty, light at the centre can come only from a skin.
    scene().chart().m_visualizerKeys.clear();
    scene().chart().m_imageKeys.clear();
    scene().chart().m_colorKeys.clear();
    for (int i = 0; i < master.m_skinCount; ++i) master.m_skins[i].m_valueK1 = 0;
    scene().DrawGameStage(m_g);
    EXPECT_EQ(px(c, c), 0x000000FFu);
    // Every skin is set, so the result does not depend on which one is selected. m_valueK1 takes
    // the visualizer kind, 6 being the sun, and m_valueK2 its colour.
    for (int i = 0; i < master.m_skinCount; ++i) {
        master.m_skins[i].m_valueK1 = 6;
        master.m_skins[i].m_valueK2 = static_cast<int>(0xFFFFFFFFu);
    }
    scene().DrawGameStage(m_g);
    EXPECT_GT(px(c, c) >> 24, 0x40u);
    // The skins belong to the app's master data, not to the scene, so they are switched off again.
    // The checks above are non-fatal, so this runs even when one fails.
    for (int i = 0; i < master.m_skinCount; ++i) master.m_skins[i].m_valueK1 = 0;
}
