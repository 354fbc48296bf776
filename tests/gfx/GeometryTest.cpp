// Vertex arithmetic of the facade's 2D operations, without GL.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/framework/QelGeometry.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelMath.h"

namespace {

// Checks the vertex arithmetic, number text and packed colours that the 2D drawing operations rest
// on, with plain function calls and no fixture or shared state. Each test passes small inputs
// whose results can be worked out by hand and compares single floats, bytes or sizes of the
// returned arrays. Counts that cannot be drawn are expected to give an empty array, and huge ones
// a capped one. The order of vertices within an array is part of what is checked, since the tests
// address them by index.
TEST(Geometry, AnchorFlags) {
    struct Row {
        int flags;
        int x, y;
    };
    // The size is 11 x 7, so centring subtracts the truncated halves 5 and 3. Flags 0, 1 and 8
    // move nothing. When both flags of an axis are set the centring one wins: 2 | 4 gives 95, not
    // 89, and 16 | 32 gives 47, not 43.
    const Row rows[] = {
        {0, 100, 50},      {1, 100, 50},       {8, 100, 50},     {2, 100 - 5, 50},
        {4, 100 - 11, 50}, {16, 100, 47},      {32, 100, 43},    {2 | 16, 95, 47},
        {2 | 4, 95, 50},   {16 | 32, 100, 47}, {4 | 32, 89, 43},
    };
    for (const Row& r : rows) {
        int x = 100, y = 50;
        QelGeometry::anchor(x, y, 11, 7, r.flags);
        EXPECT_EQ(x, r.x) << r.flags;
        EXPECT_EQ(y, r.y) << r.flags;
    }
}

TEST(Geometry, RingAndArcSteps) {
    const vector3 c(10, 20, 3);
    // A ring of n steps has n + 1 pairs, because the start is repeated to close it: n = 4 gives 2
    // * 5 = 10 vertices.
    EXPECT_EQ(QelGeometry::ring(c, 8, -1, 4, 2).size(), 10u);
    EXPECT_TRUE(QelGeometry::ring(c, 8, -1, 256, 2).empty());
    EXPECT_TRUE(QelGeometry::ring(c, 8, -1, 0, 2).empty()) << "n = 0 would divide by zero";
    EXPECT_TRUE(QelGeometry::arc(c, 8, 0, 1, -1, 0, 2, false).empty());
    EXPECT_TRUE(QelGeometry::arc(c, 8, 0, 1, -1, 256, 2, false).empty());

    // Ring of n = 4: inner then outer at 0, -90, -180, -270, -360 degrees.
    const auto ring = QelGeometry::ring(c, 8, static_cast<int>(0x11223344u), 4, 2);
    // Radius 8 with width 2 spans 7 to 9 around the centre (10, 20), so the first pair sits at x =
    // 17 and x = 19.
    EXPECT_NEAR(ring[0].x, 17, 1e-4);
    EXPECT_NEAR(ring[1].x, 19, 1e-4);
    EXPECT_NEAR(ring[2].y, 20 - 7, 1e-4);  // y grows downward: a negative angle goes up
    EXPECT_NEAR(ring[3].y, 20 - 9, 1e-4);
    EXPECT_NEAR(ring[8].x, 17, 1e-4);
    EXPECT_FLOAT_EQ(ring[5].z, 3);
    // The colour is packed as 0xRRGGBBAA, so red comes from the top byte and alpha from the
    // lowest.
    EXPECT_EQ(ring[0].r, 0x11);
    EXPECT_EQ(ring[0].a, 0x44);

    // Arc: outer first; with fade the five pairs grow 51, 102, 153, 204, 255.
    const auto arc = QelGeometry::arc(c, 8, 0, 3.14159265f / 2, static_cast<int>(0xFF0000FFu), 4, 2, true);
    ASSERT_EQ(arc.size(), 10u);
    const int alphas[5] = {51, 102, 153, 204, 255};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(arc[2 * k].a, alphas[k]) << k;
        EXPECT_EQ(arc[2 * k + 1].a, alphas[k]) << k;
    }
    EXPECT_NEAR(arc[0].x, 19, 1e-4);
    EXPECT_NEAR(arc[1].x, 17, 1e-4);
    // The arc turns the other way from the ring: a quarter turn in radians ends at y = 20 + 9,
    // below the centre.
    EXPECT_NEAR(arc[8].y, 29, 1e-4);
    const auto plain = QelGeometry::arc(c, 8, 0, 1, static_cast<int>(0xFF000080u), 4, 2, false);
    EXPECT_EQ(plain[0].a, 0x80);
    EXPECT_EQ(plain[9].a, 0x80);

    // Seven steps close the circle (float division of 360 by n).
    const auto seven = QelGeometry::ring(c, 8, -1, 7, 2);
    EXPECT_NEAR(seven[14].x, seven[0].x, 1e-3);
    EXPECT_NEAR(seven[14].y, seven[0].y, 1e-3);
}

TEST(Geometry, CirclesAreBoundedAndClosed) {
    EXPECT_TRUE(QelGeometry::circle(0, 0, 5, 0).empty());
    EXPECT_EQ(QelGeometry::circle(0, 0, 5, 6).size(), 18u);
    // Three floats for each of 1 << 30 points would pass the range of a 32-bit int, so the count
    // is capped before the array is sized.
    EXPECT_EQ(QelGeometry::circle(0, 0, 5, 1 << 30).size(), 3u * QelGeometry::kMaxCirclePoints);
    const auto fan = QelGeometry::filledCircle(10, 10, 5, 4);
    // Four steps need six vertices: the centre, four rim points and the first rim point again,
    // which starts at float 15.
    ASSERT_EQ(fan.size(), 3u * 6);
    EXPECT_FLOAT_EQ(fan[0], 10);
    EXPECT_NEAR(fan[3], 15, 1e-5);
    EXPECT_NEAR(fan[15], fan[3], 1e-5) << "the first rim point closes the fan";
}

TEST(Geometry, ImageQuadCornersByOrientation) {
    // x 100, y 50, w 20, h 10, source 0,0 at 20 x 10: V0, V1 = V0 + wA, V2 = V0 + hB.
    struct Row {
        int orientation;
        float v0x, v0y, v1x, v1y, v2x, v2y;
    };
    // Orientations 4 to 7 swap the sides, so the quad covers 10 x 20 instead of 20 x 10. The
    // unknown value 9 behaves like 0.
    const Row rows[] = {
        {0, 100, 50, 120, 50, 100, 60}, {1, 120, 50, 100, 50, 120, 60}, {2, 100, 60, 120, 60, 100, 50},
        {3, 120, 60, 100, 60, 120, 50}, {4, 100, 70, 100, 50, 110, 70}, {5, 110, 50, 110, 70, 100, 50},
        {6, 100, 50, 100, 70, 110, 50}, {7, 110, 70, 110, 50, 100, 70}, {9, 100, 50, 120, 50, 100, 60},
    };
    for (const Row& r : rows) {
        const QelGeometry::Quad q =
            QelGeometry::image(100, 50, 20, 10, 0, 0, 20, 10, r.orientation, 64, 32, 1);
        EXPECT_FLOAT_EQ(q.v[0], r.v0x) << r.orientation;
        EXPECT_FLOAT_EQ(q.v[1], r.v0y) << r.orientation;
        EXPECT_FLOAT_EQ(q.v[2], r.v1x) << r.orientation;
        EXPECT_FLOAT_EQ(q.v[3], r.v1y) << r.orientation;
        EXPECT_FLOAT_EQ(q.v[4], r.v2x) << r.orientation;
        EXPECT_FLOAT_EQ(q.v[5], r.v2y) << r.orientation;
        // The fourth corner completes the parallelogram, V1 + V2 - V0, whatever the orientation.
        EXPECT_FLOAT_EQ(q.v[6], r.v1x + r.v2x - r.v0x) << r.orientation;
        EXPECT_FLOAT_EQ(q.v[7], r.v1y + r.v2y - r.v0y) << r.orientation;
    }
    // Texture coordinates: source over the allocated size, times the UV scale.
    const QelGeometry::Quad q = QelGeometry::image(0, 0, 8, 8, 16, 8, 8, 4, 0, 64, 32, 2);
    // Left is 16 / 64 * 2 = 0.5 and right is (16 + 8) / 64 * 2 = 0.75; vertically 8 / 32 and 12 /
    // 32 double to the same values.
    EXPECT_FLOAT_EQ(q.t[0], 0.5f);
    EXPECT_FLOAT_EQ(q.t[1], 0.5f);
    EXPECT_FLOAT_EQ(q.t[6], 0.75f);
    EXPECT_FLOAT_EQ(q.t[7], 0.75f);
}

TEST(Geometry, NumberFormats) {
    EXPECT_EQ(QelGeometry::numberText(7, 3, true), "007");
    EXPECT_EQ(QelGeometry::numberText(7, 3, false), "  7");
    EXPECT_EQ(QelGeometry::numberText(-42, 0, true), "-42");
    EXPECT_EQ(QelGeometry::numberText(1234, 2, true), "1234");
    EXPECT_EQ(QelGeometry::numberText(5, 100000, true).size(), 255u) << "a huge digit count is held";
}

TEST(FacadeColours, PackedFromComponents) {
    // Integer components keep only their low eight bits, so 0x345 becomes 0x45 and does not spill
    // into red.
    EXPECT_EQ(static_cast<uint32_t>(QelGraphics3D::CalcRGBAColor(0x12, 0x345, 0x56, 0x78)), 0x12455678u);
    // Scaling truncates: 0.5 * 255 = 127.5 becomes 0x7F.
    EXPECT_EQ(static_cast<uint32_t>(QelGraphics3D::CalcRGBAColorf(1.0f, 0.5f, 0.0f, 1.0f)), 0xFF7F00FFu);
    // Out of range is held to 0-1 rather than wrapping into the next lane.
    EXPECT_EQ(static_cast<uint32_t>(QelGraphics3D::CalcRGBAColorf(1.2f, -0.5f, 0.5f, 2.0f)), 0xFF007FFFu);
    // NaN fails every ordered comparison, so a clamp can let it through; here it has to come out
    // as 0.
    EXPECT_EQ(static_cast<uint32_t>(QelGraphics3D::CalcRGBAColorf(std::nanf(""), 1.0f, 1.0f, 1.0f)), 0x00FFFFFFu);
}

}  // namespace
