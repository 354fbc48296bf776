// The matrix conventions checked against the fixed-function pipeline of OpenGL ES 1.1.
#include "engine/framework/QelMath.h"
#include "tests/support/TestGlContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Compares element by element in GL's own column-major order, so a transposed matrix fails too.
// The error check also catches an earlier bad GL call, because GL keeps an error until it is read.
void expectSameAsGl(const matrix44& ours, GLenum which, float tol) {
    GLfloat gl[16] = {};
    glGetFloatv(which, gl);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (int i = 0; i < 16; ++i) {
        // The tolerance is relative for elements above 1 and absolute below. A far plane of 3 and
        // a near plane of 2 give an element of -12, so 1e-5 becomes 1.2e-4.
        const float scale = std::fabs(gl[i]) > 1.0f ? std::fabs(gl[i]) : 1.0f;
        EXPECT_NEAR(ours.m[i], gl[i], tol * scale) << "element " << i;
    }
}

TEST(MathGl, OrthoIsGlOrthof) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    VESK_REQUIRE_GL(gl);
    // Left, right, bottom, top, near, far. The first case has y pointing down, with bottom 480 and
    // top 0, so the sign of the y scale is tested as well.
    const float cases[][6] = {
        {0, 320, 480, 0, -1, 1}, {-2, 6, -1, 3, 1, 11}, {-160, 160, -284, 284, 0.5f, 1000}};
    for (const auto& c : cases) {
        glMatrixMode(GL_PROJECTION);
        // glOrthof multiplies onto the current matrix, whereas Ortho sets the whole matrix, so GL
        // has to start from identity.
        glLoadIdentity();
        glOrthof(c[0], c[1], c[2], c[3], c[4], c[5]);
        matrix44 m;
        m.Ortho(c[0], c[1], c[2], c[3], c[4], c[5]);
        expectSameAsGl(m, GL_PROJECTION_MATRIX, 1e-6f);
    }
}

TEST(MathGl, PerspectiveIsTheFrustumOfItsFieldOfView) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    VESK_REQUIRE_GL(gl);
    const float cases[][4] = {{45, 320.0f / 480.0f, 1, 1000}, {60, 1.5f, 0.1f, 50}, {90, 1, 2, 3}};
    for (const auto& c : cases) {
        // Pi / 360 turns degrees into radians and halves the angle. For 90 degrees and near 2 the
        // top is 2 x tan 45 = 2. The aspect is width over height, so it scales the right edge.
        const float top = c[2] * std::tan(c[0] * 3.14159265f / 360.0f);
        const float right = top * c[1];
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustumf(-right, right, -top, top, c[2], c[3]);
        matrix44 m;
        m.Perspective(c[0], c[1], c[2], c[3]);
        expectSameAsGl(m, GL_PROJECTION_MATRIX, 1e-5f);
    }
}

TEST(MathGl, RotateRadIsGlRotatef) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    VESK_REQUIRE_GL(gl);
    // Two axes are not of unit length. glRotatef normalises its axis, so RotateRad must do the
    // same to match.
    const float cases[][4] = {
        {0, 0, 1, 30}, {1, 0, 0, -75}, {0, 1, 0, 180}, {1, 2, 3, 47}, {-0.2f, 0.7f, 0.1f, 300}};
    for (const auto& c : cases) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(c[3], c[0], c[1], c[2]);
        matrix44 m;
        m.RotateRad(vector3(c[0], c[1], c[2]), c[3] * 0.017453292f);
        expectSameAsGl(m, GL_MODELVIEW_MATRIX, 1e-5f);
    }
}

TEST(MathGl, MulComposesLikeGlMultMatrixf) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    VESK_REQUIRE_GL(gl);
    matrix44 a;
    a.Perspective(50, 0.75f, 1, 100);
    a.MultTranslate(1, -2, -10);
    matrix44 b;
    b.RotateRad(vector3(0.3f, 1, 0.2f), 0.9f);
    // Uneven scaling and translations on both sides make the product depend on its order, so a Mul
    // that multiplied the wrong way round would not pass.
    b.MultScale(2, 3, 0.5f, 1);
    b.MultTranslate(4, 5, 6);

    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(a.m);
    glMultMatrixf(b.m);
    matrix44 ab = a;
    // Mul changes its own matrix into a x b, so it works on a copy of a.
    ab.Mul(b);
    expectSameAsGl(ab, GL_MODELVIEW_MATRIX, 1e-5f);

    // The builders compose the same way as the GL calls of the same names.
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glRotatef(40, 0, 1, 0);
    glScalef(2, 2, 2);
    matrix44 chain;
    // The builders return the matrix itself, so the chain changes one object. As in GL, the last
    // call acts on a point first: scale, then rotate, then translate.
    chain.MultTranslate(1, 2, 3).MultRotateDeg(vector3(0, 1, 0), 40).MultScale(2, 2, 2, 1);
    expectSameAsGl(chain, GL_MODELVIEW_MATRIX, 1e-5f);
}

TEST(MathGl, TestContextReadsBackWhatWasDrawn) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    VESK_REQUIRE_GL(gl);
    // glClear obeys the scissor, and the shared context may still carry a rectangle from another
    // test, so it is switched off to paint the full surface.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Red over the lower-left quarter only.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, gl->width() / 2, gl->height() / 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // pixel packs red into the top byte and alpha into the lowest, and counts from the lower left,
    // as glScissor does.
    EXPECT_EQ(gl->pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(gl->pixel(gl->width() - 1, gl->height() - 1), 0x0000FFFFu);
    const std::vector<uint8_t> all = gl->readPixels();
    ASSERT_EQ(all.size(), static_cast<size_t>(gl->width() * gl->height() * 4));
    // Rows are bottom-up: the first row starts red, the last row is blue.
    EXPECT_EQ(all[0], 255);
    EXPECT_EQ(all[2], 0);
    // A pixel takes four bytes, so this is the offset of the last pixel's red byte, and + 2 is its
    // blue.
    const size_t last = all.size() - 4;
    EXPECT_EQ(all[last], 0);
    EXPECT_EQ(all[last + 2], 255);
}

TEST(MathGl, OwnContextsLiveBesideTheSharedOne) {
    vesk_test::TestGlContext* shared = vesk_test::TestGlContext::shared();
    VESK_REQUIRE_GL(shared);
    {
        // The inner scope ends this context before the shared one is asked for again.
        vesk_test::TestGlContext own;
        ASSERT_TRUE(own.create(16, 8)) << own.failure();
        EXPECT_EQ(own.readPixels().size(), 16u * 8u * 4u);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(own.pixel(15, 7), 0x00FF00FFu);
    }
    // The shared context survives the other one's end and takes the thread back.
    shared = vesk_test::TestGlContext::shared();
    ASSERT_TRUE(shared->valid()) << shared->failure();
    // White differs from the green used above, so reading it back shows that the drawing went to
    // the shared surface.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(shared->pixel(63, 63), 0xFFFFFFFFu);
}

}  // namespace
