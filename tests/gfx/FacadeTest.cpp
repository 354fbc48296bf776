// The facade's matrices, stack, blend modes, batch rules and line width on a
// real GL context: what GL holds is read back after each operation.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "qelc/QelcDevice.h"
#include "tests/support/TestGlContext.h"

namespace {

using qelc::QelcDevice;

// Fixture on a shared GL context. SetUp gives a fresh facade a 64 x 64 screen with y down, and the
// tests then compare the facade's own copies with what GL returns. Whatever else a test changes in
// GL outlives it, so a test that sets more must put it back itself.
class Facade : public ::testing::Test {
  protected:
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::shared();
        // GTEST_SKIP returns from SetUp at this point, so none of the calls below run without a
        // context, and the test body is skipped too.
        if (!m_gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << m_gl->failure();
        // The tests and TearDown also call GL directly, behind the device's cache, so the cache is
        // reset before anything relies on it.
        QelcDevice::initialize();
        QelcDevice::setScreenSize(64, 64);
        // Dithering may shift colour values slightly, and some pixels are compared exactly.
        glDisable(GL_DITHER);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Mode 1 is the projection and mode 0 the modelview. Bottom 64 and top 0 make y run down
        // with one unit per pixel. Mode 0 comes last so that a test's transforms land on the
        // modelview.
        m_g.SetMatrixMode(1);
        m_g.LoadIdentiry();
        m_g.Ortho(0, 64, 64, 0, -1, 1);
        m_g.SetMatrixMode(0);
        m_g.LoadIdentiry();
    }
    void TearDown() override {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        QelcDevice::initialize();
    }
    static void glMatrix(GLenum which, float* out) { glGetFloatv(which, out); }
    static bool same(const float* a, const float* b) {
        // The allowed difference grows with the value: 0.0001 around 0, about 0.01 around 100.
        for (int i = 0; i < 16; ++i)
            if (std::fabs(a[i] - b[i]) > 1e-4f * (1.0f + std::fabs(b[i]))) return false;
        return true;
    }

    vesk_test::TestGlContext* m_gl = nullptr;
    QelGraphics3D m_g;
};

// Both matrices are compared once, after their whole chain of operations, so a failure does not
// tell which step went wrong; shorten the chain to find it.
TEST_F(Facade, ShadowMatricesEqualWhatGlHolds) {
    m_g.SetMatrixMode(1);
    m_g.Perspective(45.0f, 0.75f, 1.0f, 100.0f);
    m_g.LookAt(vector3(1, 2, 3), vector3(0, 0, 0), vector3(0, 1, 0));
    m_g.SetMatrixMode(0);
    m_g.Translate(3, -2, 1);
    m_g.Scale(2, 0.5f, 1, 1);
    m_g.RotateRad(vector3(0, 0, 1), 0.7f);
    m_g.RotateHPBRad(0.3f, 0.2f, -0.1f);
    matrix44 m;
    m.Translate(1, 1, 1);
    m_g.Mul(m);
    m_g.SetTransposeMatrix(1, 2, 3, m);
    float got[16];
    glMatrix(GL_MODELVIEW_MATRIX, got);
    EXPECT_TRUE(same(got, m_g.GetMatrix(0)->m));
    glMatrix(GL_PROJECTION_MATRIX, got);
    EXPECT_TRUE(same(got, m_g.GetMatrix(1)->m));
}

TEST_F(Facade, IdentityChangesUploadNothing) {
    // Loaded straight into GL, so GL and the facade's copy (the identity) disagree on purpose. Any
    // upload by the three calls that change nothing would overwrite or alter these values.
    const float sentinel[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(sentinel);
    m_g.Translate(0, 0, 0);
    m_g.Scale(1, 1, 1, 1);
    m_g.RotateRad(vector3(0, 0, 1), 0.0f);
    float got[16];
    glMatrix(GL_MODELVIEW_MATRIX, got);
    EXPECT_TRUE(same(got, sentinel));
    // A real change sends the facade's whole matrix, not a step applied to GL's. Its x offset is
    // 1; multiplying onto the sentinel would have given 2 x 1 + 5 = 7.
    m_g.Translate(1, 0, 0);
    glMatrix(GL_MODELVIEW_MATRIX, got);
    EXPECT_TRUE(same(got, m_g.GetMatrix(0)->m));
}

TEST_F(Facade, NinePushesAndPopsRestoreTheEightSavedLevels) {
    for (int i = 0; i < 9; ++i) {
        m_g.LoadIdentiry();
        m_g.Translate(static_cast<float>(i + 1), 0, 0);  // level i holds x = i + 1
        m_g.PushMatrix();
    }
    // The depth counts all nine pushes though only eight matrices are kept. The first pop
    // therefore only lowers the counter, and x stays 100 instead of returning to the 9 of the
    // ninth level.
    EXPECT_EQ(m_g.GetStackDepth(), 9);
    m_g.LoadIdentiry();
    m_g.Translate(100, 0, 0);
    m_g.PopMatrix();
    EXPECT_EQ(m_g.GetStackDepth(), 8);
    EXPECT_FLOAT_EQ(m_g.GetMatrix(0)->m[12], 100.0f) << "the ninth level was never saved";
    // Depth 7 brings back x = 8, and so on down to depth 0 with x = 1. GL is read at each level,
    // because a pop has to restore GL's matrix as well as the facade's copy.
    for (int level = 7; level >= 0; --level) {
        m_g.PopMatrix();
        EXPECT_EQ(m_g.GetStackDepth(), level);
        EXPECT_FLOAT_EQ(m_g.GetMatrix(0)->m[12], static_cast<float>(level + 1)) << level;
        float got[16];
        glMatrix(GL_MODELVIEW_MATRIX, got);
        EXPECT_TRUE(same(got, m_g.GetMatrix(0)->m)) << level;
    }
    EXPECT_EQ(m_g.GetMatrixMode(), 0);
    // A pop on an empty stack leaves the depth at 0 rather than making it negative.
    m_g.PopMatrix();
    EXPECT_EQ(m_g.GetStackDepth(), 0);
    // Reading the error also clears it, so it does not linger in the shared context.
    glGetError();  // the extra pop underflows GL's stack
}

TEST_F(Facade, BlendModes) {
    struct Row {
        int mode;
        bool blend;
        GLint src, dst;
        bool alphaFunc;  // GREATER 0.01 set
    };
    const Row rows[] = {
        {0, false, GL_ONE, GL_ONE, false},
        {1, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true},
        {2, true, GL_SRC_ALPHA, GL_ONE, true},
        {3, true, GL_ZERO, GL_SRC_COLOR, true},
        {4, true, GL_ONE_MINUS_DST_COLOR, GL_ZERO, true},
        {5, true, GL_ONE_MINUS_DST_COLOR, GL_ONE, true},
        {6, true, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, true},
        {7, true, GL_ONE, GL_ONE, false},  // changes nothing
    };
    for (const Row& r : rows) {
        // Modes 1 to 6 never end with these values, so a setting that a mode fails to send shows
        // up. Mode 0 only turns blending off and leaves the factors and alpha function as primed
        // here; mode 7 leaves all of it, yet GetBlendMode still reports 7.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glAlphaFunc(GL_NEVER, 0.5f);
        m_g.SetBlendMode(r.mode);
        EXPECT_EQ(m_g.GetBlendMode(), r.mode);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, r.blend) << r.mode;
        GLint src = 0, dst = 0, func = 0;
        GLfloat ref = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
        glGetFloatv(GL_ALPHA_TEST_REF, &ref);
        EXPECT_EQ(src, r.src) << r.mode;
        EXPECT_EQ(dst, r.dst) << r.mode;
        EXPECT_EQ(func, r.alphaFunc ? GL_GREATER : GL_NEVER) << r.mode;
        EXPECT_NEAR(ref, r.alphaFunc ? 0.01f : 0.5f, 1e-3f) << r.mode;
    }
    glDisable(GL_BLEND);
}

TEST_F(Facade, BatchDrawsOnlyWhatItsArraysHold) {
    m_g.m_color = 0xFFFFFFFFu;
    m_g.SetAttr(2);
    // Two vertices are fewer than a triangle needs: nothing, and the batch is empty again.
    m_g.Begin(GL_TRIANGLES, 2, 3);
    m_g.Vertex3f(0, 0, 0);
    m_g.Color4d(255, 0, 0, 255);
    m_g.Vertex3f(64, 0, 0);
    m_g.Color4d(255, 0, 0, 255);
    m_g.End();
    EXPECT_EQ(m_g.GetVertexBatch().count, 0);
    EXPECT_EQ(m_g.GetColorBatch().count, 0);
    EXPECT_EQ(m_gl->pixel(32, 32), 0x000000FFu);

    // Six vertices but four colours: four vertices, so only the first triangle.
    m_g.Begin(GL_TRIANGLES, 6, 3);
    // The first triangle covers (8, 8) and the second (56, 56), so one pixel in each tells which
    // were drawn. The batch is cut to the shorter array: min(6, 4) = 4 vertices, which make one
    // triangle with one vertex left over.
    const float tri[6][2] = {{0, 0}, {30, 0}, {0, 30}, {64, 34}, {34, 64}, {64, 64}};
    for (int i = 0; i < 6; ++i) {
        m_g.Vertex3f(tri[i][0], tri[i][1], 0);
        if (i < 4) m_g.Color4d(0, 255, 0, 255);
    }
    m_g.End();
    // Pixels are read with rows counted from the bottom, while the facade's y runs down, hence 63
    // - y.
    EXPECT_TRUE(m_gl->pixelNear(8, 63 - 8, 0x00FF00FFu, 2)) << "first triangle";
    EXPECT_TRUE(m_gl->pixelNear(56, 63 - 56, 0x000000FFu, 2)) << "second triangle";
    EXPECT_EQ(m_g.GetAttr() & 2, 2) << "End keeps the colour bit";
    // Since End keeps the colour bit, the test clears it and turns the colour array off, or later
    // draws on this context would still take colours from an array.
    m_g.ResetAttr();
    qelc::QelcDevice::GL::disableClientState(GL_COLOR_ARRAY);
}

TEST_F(Facade, LineWidthGrowsWithDenseScreens) {
    struct Row {
        int sw, sh;
        float asked, sent;
    };
    // The factor is 4 at 1080 x 1920, 2 at 720 x 1280 and 1 at 480 x 800. It applies to widths
    // above 1: 2 becomes 8 on the largest screen, while 1 stays 1 and 0.5 is raised to 1.
    const Row rows[] = {{1080, 1920, 1.0f, 1.0f},
                        {1080, 1920, 2.0f, 8.0f},
                        {720, 1280, 2.0f, 4.0f},
                        {480, 800, 3.0f, 3.0f},
                        {1080, 1920, 0.5f, 1.0f}};
    for (const Row& r : rows) {
        QelcDevice::setScreenSize(r.sw, r.sh);
        // The same facade serves all rows, so it must take up the new screen size before the width
        // is set.
        m_g.SetScreenScale();
        m_g.SetLineWidth(r.asked);
        GLfloat w = 0;
        glGetFloatv(GL_LINE_WIDTH, &w);
        EXPECT_FLOAT_EQ(w, r.sent) << r.sw << "x" << r.sh << " " << r.asked;
    }
    qelc::QelcDevice::GL::setLineWidth(1.0f);
}

TEST(FacadeDestination, BaseOffsetsAndScreenMultipleByAspectClass) {
    struct Row {
        int sw, sh;
        int drawW, drawH, ox, oy;
        float multiple;
    };
    // The offsets are half of what the draw size has beyond 320 x 480, rounded down: (568 - 480) /
    // 2 = 44, and (375 - 320) / 2 = 27.
    const Row rows[] = {{640, 960, 320, 480, 0, 0, 2.0f},
                        {720, 1280, 320, 568, 0, 44, 2.0f},
                        {1080, 2160, 375, 734, 27, 127, 4.0f}};
    for (const Row& r : rows) {
        QelcDevice::setScreenSize(r.sw, r.sh);
        // Both objects are new in each row, so no destination carries over. The view is declared
        // first and thus outlives the facade that points to it.
        QelView view;
        QelGraphics3D g;
        EXPECT_EQ(g.GetBaseOffSetX(), 0) << "no destination yet";
        g.SetDestinationView(&view);
        EXPECT_EQ(g.GetDestinationDrawWidth(), r.drawW);
        EXPECT_EQ(g.GetDestinationDrawHeight(), r.drawH);
        EXPECT_EQ(g.GetBaseOffSetX(), r.ox) << r.sw << "x" << r.sh;
        EXPECT_EQ(g.GetBaseOffSetY(), r.oy) << r.sw << "x" << r.sh;
        EXPECT_FLOAT_EQ(g.GetScreenMultiple(), r.multiple);
    }
    // The screen size is global to the device, so it is cleared for whatever runs next.
    QelcDevice::setScreenSize(0, 0);
}

}  // namespace
