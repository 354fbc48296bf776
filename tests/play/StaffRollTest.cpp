// The pure half of the staff-roll stage: name slots, the route discs chosen
// from the visited stages, their in-view test and the disc and sun arrays.
#include <gtest/gtest.h>

#include <cmath>

#include "game/VeskStaffRoll.h"

namespace {

// Distance from the disc's centre in its own plane; z is ignored. Positions are packed three
// floats a vertex.
float radiusOf(const VeskSceneryMesh& m, int v) {
    return std::hypot(m.xyz[static_cast<size_t>(v) * 3], m.xyz[static_cast<size_t>(v) * 3 + 1]);
}
// Points at the vertex's red, green, blue and alpha bytes inside the mesh, so use it before the
// mesh is filled again.
const uint8_t* colourOf(const VeskSceneryMesh& m, int v) {
    return &m.rgba[static_cast<size_t>(v) * 4];
}

// Point i lies at z = i, which lets a test read from a disc's position which way point it was
// taken from.
std::vector<VeskWayPointData> straightWay(int n) {
    std::vector<VeskWayPointData> way(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        way[static_cast<size_t>(i)].position = vector3(0.0f, 0.0f, static_cast<float>(i));
    return way;
}

}  // namespace

TEST(StaffRoll, SlotsHoldAt128NamesEachForTheFrameItWasPosted) {
    VeskStaffRoll roll;
    roll.clear();
    const char* names[2] = {"AKI", "BEN"};
    for (int i = 0; i < VeskStaffRoll::kSlotCount; ++i)
        EXPECT_TRUE(roll.SetStaffRollItem(names[i % 2], vector3(static_cast<float>(i), 0.0f, 0.0f))) << i;
    // With every slot taken a further name is refused, and the count below shows that it replaced
    // none of the others.
    EXPECT_FALSE(roll.SetStaffRollItem("LATE", vector3()));
    EXPECT_EQ(roll.postedCount(), VeskStaffRoll::kSlotCount);

    int drawn = 0;
    bool late = false;
    roll.drawAndAge([&](const StaffRollItemInfo& s) {
        // The x of each name is its posting number, so this also checks that slots are drawn in
        // the order they were posted.
        EXPECT_FLOAT_EQ(s.position.x, static_cast<float>(drawn));
        late = late || std::string(s.text) == "LATE";
        ++drawn;
    });
    EXPECT_EQ(drawn, VeskStaffRoll::kSlotCount);
    EXPECT_FALSE(late);
    // Not posted again: gone the next frame, and the slots are free again.
    drawn = 0;
    // The first pass drew and aged the names; one that is not posted again before the next pass is
    // dropped.
    roll.drawAndAge([&](const StaffRollItemInfo&) { ++drawn; });
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(roll.SetStaffRollItem("LATE", vector3()));
    EXPECT_EQ(roll.postedCount(), 1);
}

TEST(StaffRoll, OnlyIndices1To93NameASystemMessage) {
    const struct {
        int index;
        int message;
    } cases[] = {{0, -1}, {1, 446}, {47, 492}, {93, 538}, {94, -1}, {-1, -1}, {1 << 30, -1}};
    // A valid index gives message 445 + index, as 47 gives 492; anything outside 1 to 93 gives -1,
    // including negative and very large values.
    for (const auto& c : cases) EXPECT_EQ(VeskStaffRoll::nameMessage(c.index), c.message) << c.index;
}

TEST(StaffRoll, RouteDiscsSkipWhatLiesOutsideTheirTables) {
    const struct {
        const char* what;
        int routeStages;
        int perStage;
        int wayPoints;
        std::vector<int> route;
        int stageCount;
        // Disc j sits at way point j x perStage, and the last stage gets none: three stages of 4
        // points give 0 and 4. Twelve stages are cut to ten, which leaves nine discs, up to point
        // 16. A disc is left out when its point, its route entry or its stage id lies outside its
        // table.
        std::vector<int> wantPoints;  // way-point index of each disc
    } cases[] = {
        {"one visited stage", 1, 4, 40, {0, 1}, 3, {}},
        {"three stages", 3, 4, 40, {0, 1, 2}, 3, {0, 4}},
        {"at most ten", 12, 2, 40, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}, 3, {0, 2, 4, 6, 8, 10, 12, 14, 16}},
        {"route list shorter than the stages", 4, 4, 40, {0, 1}, 3, {0, 4}},
        {"stage ids outside the table", 4, 4, 40, {0, 7, -2, 1}, 3, {0}},
        {"way points of the chart, fewer than the route's", 4, 4, 6, {0, 1, 2, 1}, 3, {0, 4}},
        {"no way points", 3, 4, 0, {0, 1, 2}, 3, {}},
        {"negative points per stage", 3, -4, 40, {0, 1, 2}, 3, {0}},
        {"no stage table", 3, 4, 40, {0, 1, 2}, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<VeskStaffRoll::Disc> discs;
        VeskStaffRoll::routeDiscs(c.routeStages, c.perStage, straightWay(c.wayPoints), c.route, c.stageCount,
                                  discs);
        // Fatal on a wrong count, because the loop below indexes wantPoints by disc.
        ASSERT_EQ(discs.size(), c.wantPoints.size()) << c.what;
        for (size_t i = 0; i < discs.size(); ++i) {
            EXPECT_FLOAT_EQ(discs[i].point.z, static_cast<float>(c.wantPoints[i])) << c.what;
            // Turns the way point back into the route position, as point 4 with 4 points a stage
            // is entry 1. For the negative row the divisor is 1, and its only point, 0, gives
            // entry 0.
            const int j = c.wantPoints[i] / (c.perStage > 0 ? c.perStage : 1);
            EXPECT_EQ(discs[i].stage, c.route[static_cast<size_t>(j)]) << c.what;
        }
    }
}

TEST(StaffRoll, ADiscIsInViewAlongTheViewAndNotFarAside) {
    const GameViewShape view;
    matrix44 projection;
    projection.Perspective(60.0f, view.aspect(), 1.0f, 1000.0f);
    matrix44 camera;
    camera.LookAt(vector3(0.0f, 0.0f, -20.0f), vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 1.0f, 0.0f));
    const struct {
        vector3 point;
        // The camera stands 20 units before the origin, so a point at z = 10 is 30 units away and
        // 400 to the side is far out of the picture. The point at 5000 lies beyond the far
        // distance of 1000 and still counts as in view.
        bool visible;
    } cases[] = {
        {vector3(0.0f, 0.0f, 0.0f), true},      {vector3(3.0f, -4.0f, 30.0f), true},
        {vector3(400.0f, 0.0f, 10.0f), false},  {vector3(-400.0f, 0.0f, 10.0f), false},
        {vector3(0.0f, -500.0f, 10.0f), false}, {vector3(0.0f, 0.0f, 5000.0f), true},
    };
    for (const auto& c : cases) {
        matrix44 modelview = camera;
        matrix44 t;
        t.Translate(c.point.x, c.point.y, c.point.z);
        matrix44 s;
        s.Scale(0.1f, 0.1f, 1.0f, 1.0f);
        modelview.Mul(t);
        modelview.Mul(s);
        EXPECT_EQ(VeskStaffRoll::discInView(projection, modelview, view), c.visible)
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST(StaffRoll, AStageDiscPulsesInTheStagesColourWithAClearRim) {
    VeskSceneryMesh m;
    const struct {
        int frame;
        // The pulse runs 128, 144, 128, 112 over 64 frames and is scaled by the colour's own alpha
        // of 128: frame 16 gives 144 x 128 / 255 = 72. Frame -16 matches frame 48, so negative
        // frames wrap as well.
        int alpha;  // of the centre, colour alpha 0x80
    } cases[] = {{0, 128 * 128 / 255},
                 {16, 144 * 128 / 255},
                 {48, 112 * 128 / 255},
                 {64, 128 * 128 / 255},
                 {-16, 112 * 128 / 255}};
    for (const auto& c : cases) {
        VeskStaffRoll::stageDisc(0x40C0FF80u, c.frame, m);
        ASSERT_EQ(m.vertexCount(), 48) << c.frame;
        for (int v = 0; v < m.vertexCount(); ++v) {
            const uint8_t* col = colourOf(m, v);
            EXPECT_EQ(col[0], 0x40);
            EXPECT_EQ(col[1], 0xC0);
            EXPECT_EQ(col[2], 0xFF);
            if (radiusOf(m, v) < 1e-3f) {
                EXPECT_NEAR(col[3], c.alpha, 1) << c.frame;
            } else {
                // A vertex is either at the centre or on the rim of radius 80, where alpha 0 lets
                // the disc fade out.
                EXPECT_NEAR(radiusOf(m, v), 80.0f, 1e-3f);
                EXPECT_EQ(col[3], 0);
            }
        }
    }
}

TEST(StaffRoll, TheSunIsFiniteWithItsRingsAsDrawn) {
    // Disc: 2 rings x 32 segments; glow: 8 rings x 16; halo: 2 rings x 32; six vertices a segment.
    const int discEnd = 2 * 32 * 6;
    // The three parts lie one after another: the disc ends at vertex 384, the glow at 1152 and the
    // halo at 1536.
    const int glowEnd = discEnd + 8 * 16 * 6;
    const int haloEnd = glowEnd + 2 * 32 * 6;
    VeskSceneryMesh m;
    // 63 and 64 lie on either side of the halo's wrap; the others try a negative and a very large
    // frame.
    for (int frame : {0, 37, 63, 64, -5, 1000000}) {
        VeskStaffRoll::sun(frame, m);
        ASSERT_EQ(m.vertexCount(), haloEnd) << frame;
        for (float x : m.xyz) ASSERT_TRUE(std::isfinite(x)) << frame;
        for (int v = 0; v < discEnd; ++v) {
            const float r = radiusOf(m, v);
            // Alpha falls from 255 at the centre over 128 at radius 96 to 0 at the rim; the check
            // below makes sure that what is left over really lies at 192.
            const int alpha = r < 1e-3f ? 255 : std::fabs(r - 96.0f) < 1e-3f ? 128 : 0;
            if (alpha == 0) {
                EXPECT_NEAR(r, 192.0f, 1e-3f) << frame;
            }
            EXPECT_EQ(colourOf(m, v)[3], alpha) << frame << " r " << r;
        }
        // Glow: colour falls with x = 2040 >> ring at each ring's edge, 0 at the outer edge.
        for (int v = discEnd; v < glowEnd; ++v) {
            // Ring edges are 18 units apart, so the radius gives the edge number. At edge 4, x is
            // 127, which makes red 63, green 47 and blue 31; near the centre the sums pass 255 and
            // are capped.
            const int edge = static_cast<int>(std::lround(radiusOf(m, v) / 18.0f));
            const int x = edge < 8 ? 2040 >> edge : 0;
            const uint8_t* col = colourOf(m, v);
            EXPECT_EQ(col[0], std::min(x / 2, 255)) << edge;
            EXPECT_EQ(col[1], std::min(x * 96 / 256, 255)) << edge;
            EXPECT_EQ(col[2], std::min(x / 4, 255)) << edge;
            EXPECT_EQ(col[3], 255);
        }
        // Halo: white, its alpha peaks in the middle ring and shrinks as it grows over 64 frames.
        const int f = ((frame % 64) + 64) % 64;
        const float y = 0.375f * static_cast<float>(f);
        for (int v = glowEnd; v < haloEnd; ++v) {
            // Taking off the growth y puts the rings back at fixed radii, so one comparison with
            // 30 finds the middle ring in each frame.
            const float r = radiusOf(m, v) - y;
            const uint8_t* col = colourOf(m, v);
            EXPECT_EQ(col[0], 255);
            if (std::fabs(r - 30.0f) < 1e-2f) {
                // The peak falls from 15 at frame 0 over 6 at frame 37 to 0 at frame 63, just
                // before the halo starts again.
                EXPECT_EQ(col[3], (63 - f) / 4) << frame;
            } else {
                EXPECT_EQ(col[3], 0) << frame << " r " << r;
            }
        }
    }
    // The noise closes the disc: the points at angle 0 and a whole turn share their colour.
    VeskStaffRoll::sun(21, m);
    // Vertex 192 opens the second ring and 383 is the last vertex of the disc; different colours
    // there would show as a seam.
    const uint8_t* first = colourOf(m, 6 * 32);     // second ring, segment 0: the point at angle 0
    const uint8_t* last = colourOf(m, 6 * 63 + 5);  // second ring, segment 31: the point at a whole turn
    for (int c = 0; c < 3; ++c) EXPECT_EQ(first[c], last[c]) << c;
}
