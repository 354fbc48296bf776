/*
 * Checks the game camera's projection code against matrices and points that can be worked out by
 * hand. Cameras sit on the positive z axis and look at the origin; a layout shape and a camera go
 * through the matrix builders, and the results are compared by element or by projecting a point.
 * The visibility tests use an identity or a depth-as-w matrix instead, so clip coordinates can be
 * read straight from the input. The last two tests cover screen positions in pixels and the angle
 * between two points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/GameCamera.h"

namespace {

// The perspective flag is set only from factor 1 upwards, so a call with 0.5 gives a camera whose
// flag is off while its factor still asks for a blend.
camera3D lookingDownZ(float distance, float factor) {
    camera3D c;
    c.eye = vector3(0.0f, 0.0f, distance);
    c.target = vector3(0.0f, 0.0f, 0.0f);
    c.up = vector3(0.0f, 1.0f, 0.0f);
    c.perspective = factor >= 1.0f;
    c.perspectiveFactor = factor;
    return c;
}

matrix44 viewOf(const camera3D& c) {
    matrix44 v;
    v.LookAt(c);
    return v;
}

void expectMatrixNear(const matrix44& a, const matrix44& b) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

// w = -z, x and y as given: a point's clip w is its distance in front of the eye.
matrix44 depthAsW() {
    // The default matrix is the identity in column order, so element 11 feeds z into w and
    // clearing element 15 drops the constant 1: z = -10 gives w = 10.
    matrix44 m;
    m.m[11] = -1.0f;
    m.m[15] = 0.0f;
    return m;
}

}  // namespace

TEST(CameraProjection, FactorBlendsOrthographicIntoPerspectiveByItsCube) {
    const GameViewShape shape = GameViewShape::ForAspectClass(0, 320, 480);
    const matrix44 p = GameCamera::CalcGamePerspectiveMatrix(shape);
    const matrix44 o = GameCamera::CalcGameOrthoMatrix(shape, lookingDownZ(10.0f, 0.0f));
    expectMatrixNear(GameCamera::CalcGameProjectionMatrix(shape, lookingDownZ(10.0f, 1.0f)), p);
    expectMatrixNear(GameCamera::CalcGameProjectionMatrix(shape, lookingDownZ(10.0f, 0.0f)), o);
    // A negative factor counts as 0; cubed as it stands, -0.5 would give a weight of -0.125.
    expectMatrixNear(GameCamera::CalcGameProjectionMatrix(shape, lookingDownZ(10.0f, -0.5f)), o);
    matrix44 half;
    // 0.5 cubed is 0.125, so half the factor moves each element an eighth of the way from
    // orthographic to perspective.
    for (int i = 0; i < 16; ++i) half.m[i] = o.m[i] + (p.m[i] - o.m[i]) * 0.125f;
    expectMatrixNear(GameCamera::CalcGameProjectionMatrix(shape, lookingDownZ(10.0f, 0.5f)), half);
}

TEST(CameraProjection, OrthographicViewShowsThePerspectiveExtentAtTheTargetDistance) {
    for (int aspect : {0, 1, 2}) {
        const int w = aspect == 2 ? 375 : 320;
        const int h = aspect == 0 ? 480 : aspect == 1 ? 568 : 734;
        const GameViewShape shape = GameViewShape::ForAspectClass(aspect, w, h);
        const camera3D cam = lookingDownZ(12.0f, 0.0f);
        // Degrees times pi / 360 is half the field of view in radians: 60 degrees at distance 12
        // gives 12 x tan(30) = 6.93 as the half height in view at the target.
        const float half = 12.0f * std::tan(shape.fovDegrees * 3.14159265f / 360.0f);
        // The top right corner of what is in view in the target's plane; both projections must put
        // it at (1, 1).
        const vector3 edge(half * shape.aspect(), half, 0.0f);
        vector3 persp;
        vector3 ortho;
        GameCamera::IsPointView(edge, GameCamera::CalcGamePerspectiveMatrix(shape), viewOf(cam), 2.0f,
                                &persp);
        GameCamera::IsPointView(edge, GameCamera::CalcGameOrthoMatrix(shape, cam), viewOf(cam), 2.0f, &ortho);
        EXPECT_NEAR(persp.x, 1.0f, 1e-4f) << aspect;
        EXPECT_NEAR(persp.y, 1.0f, 1e-4f) << aspect;
        EXPECT_NEAR(ortho.x, 1.0f, 1e-4f) << aspect;
        EXPECT_NEAR(ortho.y, 1.0f, 1e-4f) << aspect;
    }
}

TEST(CameraProjection, FieldOfViewAndAspectFollowTheLayout) {
    struct Row {
        int aspectClass, w, h;
        float fov;
    } rows[] = {{0, 320, 480, 60.0f}, {1, 320, 568, 68.5f}, {2, 375, 734, 75.0f}};
    for (const Row& r : rows) {
        const GameViewShape shape = GameViewShape::ForAspectClass(r.aspectClass, r.w, r.h);
        const matrix44 p = GameCamera::CalcGamePerspectiveMatrix(shape);
        // Cotangent of half the angle: 60 degrees gives 1.732 for y, and dividing by 320 / 480
        // gives 2.598 for x.
        const float f = 1.0f / std::tan(r.fov * 3.14159265f / 360.0f);
        EXPECT_NEAR(p.m[5], f, 1e-4f) << r.aspectClass;
        EXPECT_NEAR(p.m[0], f / (static_cast<float>(r.w) / static_cast<float>(r.h)), 1e-4f) << r.aspectClass;
    }
}

TEST(CameraProjection, PointViewAcceptsClipWFromNearToFarOnly) {
    const matrix44 m = depthAsW();
    struct Row {
        vector3 p;
        float limit;
        bool in;
    } rows[] = {
        {{0.0f, 0.0f, -1000.0f}, 1.0f, true},    // w = 1000
        {{0.0f, 0.0f, -1000.01f}, 1.0f, false},  // just beyond the far plane
        {{0.0f, 0.0f, -1.0f}, 1.0f, true},       // w = 1
        {{0.0f, 0.0f, 5.0f}, 1.0f, false},       // behind the eye
        {{0.0f, 0.0f, -0.5f}, 1.0f, false},      // before the near plane
        {{9.0f, 0.0f, -10.0f}, 1.0f, true},
        {{11.0f, 0.0f, -10.0f}, 1.0f, false},  // right of the screen edge
        {{11.0f, 0.0f, -10.0f}, 1.2f, true},   // inside a wider limit
    };
    for (const Row& r : rows) {
        vector3 out;
        // x is divided by w before it meets the limit: 11 / 10 = 1.1 fails against 1.0 and passes
        // against 1.2.
        EXPECT_EQ(GameCamera::IsPointView(r.p, m, r.limit, &out), r.in) << r.p.x << " " << r.p.z;
    }
    vector3 out;
    // w is 2, so the output is (6 / 2, -3 / 2). It is filled in although x = 3 lies outside the
    // limit of 1.
    GameCamera::IsPointView(vector3(6.0f, -3.0f, -2.0f), m, 1.0f, &out);
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_FLOAT_EQ(out.y, -1.5f);
    // Behind the eye the second form divides by w itself, so x keeps the sign of the division.
    matrix44 identity;
    GameCamera::IsPointView(vector3(4.0f, 0.0f, 2.0f), m, identity, 1.0f, &out);
    EXPECT_FLOAT_EQ(out.x, -2.0f);
}

TEST(CameraProjection, BoxViewAcceptsABoxSpanningTheScreenAndRefusesOneBeside) {
    const matrix44 flat;  // w = 1 for every corner
    // No corner of this box is on the screen, since x is -2 or 2, yet the box crosses it; testing
    // corners one at a time would refuse it.
    EXPECT_TRUE(GameCamera::Is3DObjView(vector3(-2.0f, -0.5f, 0.5f), vector3(2.0f, 0.5f, 0.6f), flat));
    EXPECT_TRUE(GameCamera::Is3DObjView(vector3(-0.5f, -0.5f, 0.5f), vector3(0.5f, 0.5f, 0.6f), flat));
    EXPECT_FALSE(GameCamera::Is3DObjView(vector3(1.5f, -0.5f, 0.5f), vector3(2.0f, 0.5f, 0.6f), flat));
    EXPECT_FALSE(GameCamera::Is3DObjView(vector3(-0.5f, -3.0f, 0.5f), vector3(0.5f, -2.0f, 0.6f), flat));
    // Wholly behind (z of every corner below 0).
    EXPECT_FALSE(GameCamera::Is3DObjView(vector3(-2.0f, -2.0f, -0.6f), vector3(2.0f, 2.0f, -0.5f), flat));
}

TEST(CameraProjection, UnProjectPutsTheTargetAtTheScreenCentre) {
    const GameViewShape shape = GameViewShape::ForAspectClass(2, 375, 734);
    for (float factor : {1.0f, 0.3f, 0.0f}) {
        const camera3D cam = lookingDownZ(20.0f, factor);
        const vector3 s = GameCamera::UnProject(
            shape, cam.target, GameCamera::CalcGameProjectionMatrix(shape, cam), viewOf(cam));
        // 375 / 2 is cut to 187, and half of 734 is 367. The target sits on the view axis, so the
        // blend factor must not move it.
        EXPECT_NEAR(s.x, 187.0f, 1e-3f) << factor;  // halves in integers
        EXPECT_NEAR(s.y, 367.0f, 1e-3f) << factor;
    }
    // Screen y grows upwards.
    const camera3D cam = lookingDownZ(20.0f, 1.0f);
    const vector3 up = GameCamera::UnProject(shape, vector3(0.0f, 1.0f, 0.0f),
                                             GameCamera::CalcGameProjectionMatrix(shape, cam), viewOf(cam));
    EXPECT_GT(up.y, 367.0f);
}

TEST(CameraProjection, ScreenAngleOfADegenerateDirectionPointsUp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        vector3 a, b;
        float deg;
    } rows[] = {
        {{0, 0, 0}, {1, 0, 0}, 0.0f},    {{0, 0, 0}, {0, 1, 0}, 90.0f}, {{0, 0, 0}, {-1, 0, 0}, 180.0f},
        {{0, 0, 0}, {0, -1, 0}, 270.0f}, {{5, 5, 0}, {5, 5, 0}, 90.0f}, {{nan, nan, 0}, {1, 0, 0}, 90.0f},
        {{0, 0, 0}, {inf, 0, 0}, 90.0f},
    };
    for (const Row& r : rows) {
        const float a = GameCamera::ScreenAngleDeg(r.a, r.b);
        EXPECT_TRUE(std::isfinite(a));
        // Adding 360 before the remainder folds a negative angle into 0 to 360, so -90 and 270
        // both pass as down.
        EXPECT_NEAR(std::fmod(a + 360.0f, 360.0f), r.deg, 1e-3f) << r.b.x << " " << r.b.y;
    }
}
