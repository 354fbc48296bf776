/*
 * Checks the burst's arithmetic on plain numbers, with no GL context: its growth, its path towards
 * the camera and the streak mesh built from a seeded shell of points. The scale links the parts,
 * since it sizes the transform and also bounds how far streak vertices may lie from the centre.
 * The mesh test therefore takes its limits from scaleAt, whose own values are pinned first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/VeskFeverBurst.h"

using namespace VeskFeverBurst;

TEST(FeverBurst, GrowsForNinetyFramesAndKeepsItsSize) {
    // The scale is (180² - (180 - frame)²) / 512000, held from frame 90: (32400 - 8100) / 512000 =
    // 0.0474609375. Below 0 the formula would turn negative, so the result stays 0.
    struct Case {
        int frame;
        float scale;
    } cases[] = {{-5, 0.0f},
                 {0, 0.0f},
                 {45, (32400.0f - 135.0f * 135.0f) / 512000.0f},
                 {89, (32400.0f - 91.0f * 91.0f) / 512000.0f},
                 {90, 0.0474609375f},
                 {91, 0.0474609375f},
                 {5000, 0.0474609375f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(scaleAt(c.frame), c.scale) << c.frame;
    // The transform is that scale times a rotation: lengths scale, nothing else.
    vector4 p(100.0f, -50.0f, 30.0f, 1.0f);
    const float len = std::sqrt(100.0f * 100.0f + 50.0f * 50.0f + 30.0f * 30.0f);
    p.Mul(transformAt(60));
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), len * scaleAt(60), 1e-3f);
}

TEST(FeverBurst, DriftsFromTheAvatarToJustInFrontOfTheCamera) {
    const vector3 avatar(0.0f, 0.0f, 100.0f), eye(0.0f, 10.0f, 0.0f), dir(0.0f, 0.0f, 1.0f);
    // The path is linear over 180 steps and then holds. It ends 10 units along dir from the eye,
    // so z runs from 100 to 10 and is 55 at step 90.
    struct Case {
        int e;
        float z;
    } cases[] = {{0, 100.0f}, {90, 55.0f}, {180, 10.0f}, {400, 10.0f}};
    for (const Case& c : cases) {
        const vector3 a = anchorAt(c.e, avatar, eye, dir);
        EXPECT_NEAR(a.z, c.z, 1e-4f) << c.e;
        EXPECT_NEAR(a.y, 10.0f * std::min(c.e, 180) / 180.0f, 1e-4f) << c.e;
    }
}

TEST(FeverBurst, ShellPointsLieInTheShellAndStreaksJoinTheirTwoPositions) {
    const std::vector<ShellPoint> a = shell(12345u);
    const std::vector<ShellPoint> b = shell(12345u);
    const std::vector<ShellPoint> c = shell(777u);
    ASSERT_FALSE(a.empty());
    EXPECT_LT(a.size(), static_cast<size_t>(kCandidates));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const float d = std::sqrt(a[i].p.x * a[i].p.x + a[i].p.y * a[i].p.y + a[i].p.z * a[i].p.z);
        EXPECT_GE(d, 224.0f);
        EXPECT_LT(d, 256.0f);
        EXPECT_EQ(a[i].colour, b[i].colour);
        // The low byte stays empty in the shell; streaks supplies the alpha, 160, when it builds
        // the mesh.
        EXPECT_EQ(a[i].colour & 0xFFu, 0u);
    }
    // A difference in size settles it and skips the loop, which would otherwise index past the end
    // of a shorter c.
    bool differs = a.size() != c.size();
    for (size_t i = 0; !differs && i < a.size(); ++i) differs = a[i].p.x != c[i].p.x;
    EXPECT_TRUE(differs);

    const float uv[4] = {0.25f, 0.5f, 0.375f, 0.75f};
    VeskFeverMesh m;
    streaks(a, 40, uv, m);
    ASSERT_EQ(m.vertexCount(), static_cast<int>(a.size()) * 6);
    ASSERT_EQ(m.uv.size(), m.xyz.size() / 3 * 2);
    // A streak at frame 40 joins the positions of frames 38 and 40. The radii run from 224 *
    // 0.0239 = 5.35 to 256 * 0.025 = 6.4.
    const float lo = 224.0f * scaleAt(38), hi = 256.0f * scaleAt(40);
    for (int v = 0; v < m.vertexCount(); ++v) {
        const float* p = &m.xyz[static_cast<size_t>(v) * 3];
        const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Ends at the point's old and new positions, widened by 0.15 either side.
        EXPECT_GE(r, lo - 0.2f);
        EXPECT_LE(r, hi + 0.2f);
        EXPECT_EQ(m.rgba[static_cast<size_t>(v) * 4 + 3], 160);
    }
    // The first frames: no size yet, but no NaN either.
    VeskFeverMesh first;
    // Frame 1 reaches back to frame -1, where the scale is 0 and a point falls on the centre, so
    // lengths are close to zero here.
    streaks(a, 1, uv, first);
    for (float x : first.xyz) EXPECT_TRUE(std::isfinite(x));

    float rect[4];
    textureRect(1, rect);
    EXPECT_EQ(rect[0], 128.0f);
    EXPECT_EQ(rect[3], 512.0f);
    textureRect(2, rect);
    EXPECT_EQ(rect[0], 256.0f);
    EXPECT_EQ(rect[1], 352.0f);
}
