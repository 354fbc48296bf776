/*
 * Checks the route geometry against numbers worked out by hand: where a segment ends, the points
 * built from a saved route, positions between points, the noise ring and the sprites for a rating.
 * A segment takes 32 points, so node k lies at index 32 * k, and the tests index the point array
 * on that basis. Vectors are compared axis by axis with a small tolerance that absorbs float
 * rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/VeskSaveData.h"
#include "menu/MenuRouteGeometry.h"

namespace {

void expectNear(const vector3& a, const vector3& b, float tol = 0.01f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(RouteGeometry, EachShapeEndsWhereItsTableSays) {
    // Direction row 3 is (1, 0, 1): gx = gz = 256.
    for (int shape = 0; shape < kRouteShapeCount; ++shape) {
        SCOPED_TRACE(shape);
        // Shapes 2 and 6 cover half the distance of the others: 128 instead of 256 sideways and
        // 256 instead of 512 down.
        const bool loop = shape == 2 || shape == 6;
        const vector3 end = MenuRouteSegmentOffset(shape, 3, kRoutePointsPerStage);
        expectNear(end, loop ? vector3(128.0f, -256.0f, 128.0f) : vector3(256.0f, -512.0f, 256.0f));
    }
}

TEST(RouteGeometry, ConsecutiveSegmentsJoinAndLoopsRiseInTheMiddle) {
    std::vector<RouteSaveParam> route(4);
    for (int k = 0; k < 4; ++k) {
        route[k].m_stageId = static_cast<int16_t>(k);
        // Gives the shapes 4, 5, 2, 7, so the loop is the segment that leads to node 2.
        route[k].m_shape = static_cast<uint8_t>(k == 2 ? 2 : 4 + k);
        route[k].m_direction = static_cast<uint8_t>(k + 1);
    }
    const int n = MenuRoutePointCount(4, 4);
    ASSERT_EQ(n, 32 * 5 + 1);
    std::vector<vector3> p(n);
    MenuBuildRoutePoints(route.data(), 4, false, p.data(), n);
    expectNear(p[0], vector3());
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        vector3 expected = p[32 * (k - 1)];
        // An entry describes the way to its own node: node k is node k - 1 plus the offset of
        // route[k].
        expected += MenuRouteSegmentOffset(route[k].m_shape, route[k].m_direction, 32);
        expectNear(p[32 * k], expected);
        // No jump between the last point of a segment and the first of the next.
        vector3 step = p[32 * k + 1];
        step -= p[32 * k];
        EXPECT_LT(step.Length(), 60.0f);
    }
    // Shape 2 turns back up in its middle half (a vertical loop); a plain segment only falls.
    EXPECT_GT(p[32 + 20].y, p[32 + 12].y + 100.0f);
    EXPECT_LT(p[64 + 20].y, p[64 + 12].y);
}

TEST(RouteGeometry, TheListStepsFiftyDownAndFiftyTowardsTheViewer) {
    RouteSaveParam route[3] = {};
    // The shape and direction set here must have no effect, because the list form ignores both.
    route[1].m_shape = 5;
    route[1].m_direction = 9;
    const int n = MenuRoutePointCount(3, 3);
    std::vector<vector3> p(n);
    MenuBuildRoutePoints(route, 3, true, p.data(), n);
    for (int k = 1; k * 32 < n; ++k) expectNear(p[32 * k], vector3(0.0f, -50.0f * k, 50.0f * k));
    expectNear(p[16], vector3(0.0f, -25.0f, 25.0f));
}

TEST(RouteGeometry, OutsideValuesReadAsZeroAndTheArrayCoversTheLongerOfTableAndRoute) {
    struct Row {
        int stages;
        int route;
        // The count is 32 * max(stages, route + 1) + 1. For 4 stages and 1 node that is 32 * 4 + 1
        // = 129; for 2 stages and 7 nodes it is 32 * 8 + 1 = 257.
        int points;
    } rows[] = {{0, 0, 33}, {0, 1, 65}, {4, 1, 129}, {2, 7, 32 * 8 + 1}, {608, 608, 32 * 609 + 1}};
    for (const Row& r : rows)
        EXPECT_EQ(MenuRoutePointCount(r.stages, r.route), r.points) << r.stages << " " << r.route;

    expectNear(MenuRouteSegmentOffset(200, 3, 32), MenuRouteSegmentOffset(0, 3, 32));
    expectNear(MenuRouteSegmentOffset(1, 77, 32), MenuRouteSegmentOffset(1, 0, 32));
    expectNear(MenuRouteDirection(-1), vector3());
    // Entries past the given array read as shape 0, row 0: straight down.
    RouteSaveParam one[1] = {};
    std::vector<vector3> p(65);
    MenuBuildRoutePoints(one, 1, false, p.data(), 65);
    expectNear(p[32], vector3(0.0f, -512.0f, 0.0f));
    expectNear(p[64], vector3(0.0f, -1024.0f, 0.0f));
}

TEST(RouteGeometry, TrackPointsInterpolateAndStayInside) {
    const vector3 pts[3] = {vector3(0, 0, 0), vector3(10, 0, 0), vector3(10, 20, 0)};
    expectNear(MenuRouteTrackPoint(pts, 3, 0.5f), vector3(5, 0, 0));
    // The whole part picks the point and the fraction the way to the next: 1.25 is a quarter of
    // the way from (10, 0, 0) to (10, 20, 0).
    expectNear(MenuRouteTrackPoint(pts, 3, 1.25f), vector3(10, 5, 0));
    expectNear(MenuRouteTrackPoint(pts, 3, -3.0f), pts[0]);
    expectNear(MenuRouteTrackPoint(pts, 3, 99.0f), pts[2]);
    // NaN compares false with both ends, so a plain clamp would let it through; it has to give the
    // first point.
    expectNear(MenuRouteTrackPoint(pts, 3, std::nanf("")), pts[0]);
}

TEST(RouteGeometry, TheNoiseRingIsAFunctionOfThePulseAndClosesOnItself) {
    uint8_t a[33][3];
    uint8_t b[33][3];
    uint8_t c[33][3];
    MenuRouteNoiseRing(70, 128, 96, 64, a);
    MenuRouteNoiseRing(70, 128, 96, 64, b);
    MenuRouteNoiseRing(75, 128, 96, 64, c);
    bool differs = false;
    for (int i = 0; i < 33; ++i)
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(a[i][ch], b[i][ch]);
            differs = differs || a[i][ch] != c[i][ch];
        }
    EXPECT_TRUE(differs);
    // Entry 32 repeats entry 0, so the ring shows no seam where it closes.
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(a[32][ch], a[0][ch]);
}

TEST(RouteGeometry, RatingIconsPickTheirSprites) {
    struct Row {
        int rating;
        int main;
        int badge;
    } rows[] = {{6, -1, -1},       {0, 101, -1},      {5, 106, -1},
                {0x100, 101, 209}, {0x203, 104, 210}, {0x302, 103, 209}};
    for (const Row& r : rows) {
        const MenuRatingSprites s = MenuRatingIconSprites(r.rating);
        EXPECT_EQ(s.main, r.main) << r.rating;
        EXPECT_EQ(s.badge, r.badge) << r.rating;
    }
}

}  // namespace
