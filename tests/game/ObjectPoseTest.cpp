// The 3D background objects as posed for drawing: own transform and colour
// from base values and keys, visibility fades, the finale fade, the parent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/VeskGameData.h"
#include "game/VeskObjectPose.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The vector stands on the left of the matrix, so in a product of matrices the leftmost acts on
// the point first.
vector3 apply(const matrix44& m, vector3 p) {
    return p.Mul(m);
}

void expectNear(const vector3& a, const vector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

void expectNear(const color4f& a, const color4f& b, const std::string& what) {
    EXPECT_NEAR(a.r, b.r, 1e-4f) << what;
    EXPECT_NEAR(a.g, b.g, 1e-4f) << what;
    EXPECT_NEAR(a.b, b.b, 1e-4f) << what;
    EXPECT_NEAR(a.a, b.a, 1e-4f) << what;
}

// A blended key at 0 towards a plain one at 1000.
VeskObj3DTimeData blendKey(int t) {
    return {t, true, false};
}
VeskObj3DTimeData plainKey(int t) {
    return {t, false, false};
}

// Opaque white as a start, so that any other colour or alpha in a pose comes from what the test
// changed.
VeskObject3DData white() {
    VeskObject3DData o;
    o.colour = color4f(1.0f, 1.0f, 1.0f, 1.0f);
    return o;
}

}  // namespace

TEST(ObjectPose, OwnTransformFromBaseValuesAndKeysInItsOrder) {
    struct Row {
        const char* what;
        VeskObject3DData object;
        float t;
        vector3 point;
        vector3 expected;
    };
    VeskObject3DData base;
    base.position = vector3(1.0f, 2.0f, 3.0f);
    VeskObject3DData ordered = base;  // translate, then turn, then scale
    ordered.position = vector3(5.0f, 0.0f, 0.0f);
    ordered.rotation = RotateHPB(90.0f, 0.0f, 0.0f);
    // Scaling x only makes the order visible: the point (1, 0, 0) is stretched to (2, 0, 0),
    // turned to (0, 0, -2) and moved to (5, 0, -2). Turning before scaling would leave z at -1.
    ordered.scale = vector3(2.0f, 1.0f, 1.0f);
    VeskObject3DData moving = base;
    moving.positionKeys = {blendKey(0), plainKey(1000)};
    moving.positionValues = {vector3(), vector3(10.0f, 0.0f, 0.0f)};
    VeskObject3DData stepping = moving;
    // The flag sits on the key being left, not on the one ahead; without it the first value holds
    // right up to 1000, so at 750 nothing has moved.
    stepping.positionKeys[0].blend = false;
    VeskObject3DData turning;
    turning.rotationKeys = {blendKey(0), plainKey(1000)};
    turning.rotationValues = {RotateHPB(), RotateHPB(180.0f, 0.0f, 0.0f)};
    VeskObject3DData growing;
    growing.scale = vector3(2.0f, 2.0f, 2.0f);
    growing.scaleKeys = {blendKey(0), plainKey(1000)};
    // Half way the key gives 2, which together with the base scale of 2 stretches the point to 4.
    growing.scaleValues = {vector3(1.0f, 1.0f, 1.0f), vector3(3.0f, 3.0f, 3.0f)};
    VeskObject3DData late = moving;
    late.positionKeys = {plainKey(500)};
    late.positionValues = {vector3(0.0f, 7.0f, 0.0f)};

    const Row rows[] = {
        {"zero base rotation and scale add nothing", base, 0.0f, vector3(1, 0, 0), vector3(2, 2, 3)},
        {"translate x turn x scale", ordered, 0.0f, vector3(1, 0, 0), vector3(5, 0, -2)},
        {"position key blended a quarter", moving, 250.0f, vector3(), vector3(3.5f, 2, 3)},
        {"position key past the last key", moving, 5000.0f, vector3(), vector3(11, 2, 3)},
        {"position key without blend flag", stepping, 750.0f, vector3(), vector3(1, 2, 3)},
        {"rotation key blended half way", turning, 500.0f, vector3(1, 0, 0), vector3(0, 0, -1)},
        {"scale key on top of the base scale", growing, 500.0f, vector3(1, 0, 0), vector3(4, 0, 0)},
        {"before the first key: base only", late, 100.0f, vector3(), vector3(1, 2, 3)},
        {"from the first key on", late, 500.0f, vector3(), vector3(1, 9, 3)},
    };
    for (const Row& r : rows)
        expectNear(apply(VeskObjectPose::localMatrix(r.object, r.t), r.point), r.expected, r.what);
}

// Unlike positions, keyed colours replace the base colour. It shows only before the first key, and
// from 1000 on nothing of it is left. Alpha is blended like the other channels: at 1250 it is 1 -
// 0.25 = 0.75.
TEST(ObjectPose, ColourFromTheKeyInEffectBlendedTowardsTheNext) {
    VeskObject3DData o;
    o.colour = color4f(0.1f, 0.2f, 0.3f, 0.4f);
    o.colourKeys = {blendKey(1000), plainKey(2000)};
    o.colourValues = {color4f(1.0f, 0.0f, 0.0f, 1.0f), color4f(0.0f, 1.0f, 0.0f, 0.0f)};
    expectNear(VeskObjectPose::colour(o, 999.0f), o.colour, "before the first key");
    expectNear(VeskObjectPose::colour(o, 1000.0f), color4f(1, 0, 0, 1), "at the key");
    expectNear(VeskObjectPose::colour(o, 1250.0f), color4f(0.75f, 0.25f, 0, 0.75f), "a quarter on");
    expectNear(VeskObjectPose::colour(o, 3000.0f), color4f(0, 1, 0, 0), "past the last key");
}

// A fade takes the 250 ms before a key, and only if that key has the flag and changes the
// visibility. At 875 half of it is over: 125 / 250 = 0.5.
TEST(ObjectPose, VisibilityFadesOnlyBeforeAKeyWithTheFadeFlag) {
    struct Row {
        const char* what;
        unsigned char from, to;
        bool fade;
        float t;
        // Hidden and faded to nothing are different results: a fade in starts at 0, while before
        // it the object is hidden and the value is negative.
        float v;  // below 0: hidden
    };
    const Row rows[] = {
        {"fade in: not yet", 0, 1, true, 700.0f, -1.0f},
        {"fade in: starts 250 ms before", 0, 1, true, 750.0f, 0.0f},
        {"fade in: half way", 0, 1, true, 875.0f, 0.5f},
        {"fade in: shown at the key", 0, 1, true, 1000.0f, 1.0f},
        {"no fade flag: hidden up to the key", 0, 1, false, 999.0f, -1.0f},
        {"no fade flag: shown from the key on", 0, 1, false, 1000.0f, 1.0f},
        {"fade out: half way", 1, 0, true, 875.0f, 0.5f},
        {"fade out: hidden at the key", 1, 0, true, 1000.0f, -1.0f},
        {"no change: no fade", 1, 1, true, 900.0f, 1.0f},
        {"before the first key", 0, 1, true, -10.0f, 1.0f},
    };
    for (const Row& r : rows) {
        VeskObject3DData o;
        // The fade flag belongs to the key that brings the change, here the one at 1000; the key
        // at 0 never has it.
        o.visibleKeys = {plainKey(0), {1000, r.fade, false}};
        o.visibleValues = {r.from, r.to};
        EXPECT_FLOAT_EQ(VeskObjectPose::visibility(o, r.t), r.v) << r.what;
    }
    EXPECT_FLOAT_EQ(VeskObjectPose::visibility(VeskObject3DData(), 5.0f), 1.0f) << "no keys";
}

TEST(ObjectPose, ALoopingVisibilityTrackFadesOnEveryPass) {
    // Hidden at 0, fading in to 1000, hidden again at 2000; the run 0-2000 loops.
    VeskObject3DData o;
    // The third flag marks both ends of the looping run. The fade flag on the middle key has to
    // work in later passes too, so times are first brought back into the run: 2875 counts as 875.
    o.visibleKeys = {{0, false, true}, {1000, true, true}, {2000, false, true}};
    o.visibleValues = {0, 1, 0};
    const float passes[] = {0.0f, 2000.0f, 4000.0f};
    for (float p : passes) {
        EXPECT_FLOAT_EQ(VeskObjectPose::visibility(o, p + 500.0f), -1.0f) << p;
        EXPECT_FLOAT_EQ(VeskObjectPose::visibility(o, p + 875.0f), 0.5f) << p;
        EXPECT_FLOAT_EQ(VeskObjectPose::visibility(o, p + 1500.0f), 1.0f) << p;
    }
}

// The object time is in ms but the finale start is in seconds, so 10.0 means 10000. Half way
// through the 100 ms the alpha of 0.8 becomes 0.4; from 10100 on the object is not drawn unless it
// is kept.
TEST(ObjectPose, FinaleFadeOutOver100MsUnlessKeptInTheFinale) {
    struct Row {
        float t;
        bool keep;
        float alpha;  // 0: not drawn
    };
    const Row rows[] = {{9000.0f, false, 0.8f},  {10000.0f, false, 0.8f}, {10050.0f, false, 0.4f},
                        {10100.0f, false, 0.0f}, {12000.0f, false, 0.0f}, {10050.0f, true, 0.8f},
                        {12000.0f, true, 0.8f}};
    for (const Row& r : rows) {
        VeskObject3DData o = white();
        o.colour.a = 0.8f;
        o.keepInFinale = r.keep;
        VeskObjectPose::Pose p;
        const bool drawn = VeskObjectPose::pose(o, r.t, VeskObjectPose::finaleFade(r.t, 10.0f), p);
        EXPECT_EQ(drawn, r.alpha > 0.0f) << r.t << " keep " << r.keep;
        // The pose is read only if pose() returned true; for an object that is not drawn there is
        // nothing to compare.
        if (drawn) {
            EXPECT_NEAR(p.colour.a, r.alpha, 1e-5f) << r.t << " keep " << r.keep;
        }
    }
    // Alpha takes the visibility fade too.
    VeskObject3DData o = white();
    o.visibleKeys = {plainKey(0), {1000, true, false}};
    o.visibleValues = {0, 1};
    VeskObjectPose::Pose p;
    // The fade in began at 750, so at 850 it has reached 100 / 250 = 0.4. At 750 the object is no
    // longer hidden, but its alpha of 0 is reason enough not to draw it.
    ASSERT_TRUE(VeskObjectPose::pose(o, 850.0f, 1.0f, p));
    EXPECT_NEAR(p.colour.a, 0.4f, 1e-5f);
    EXPECT_FALSE(VeskObjectPose::pose(o, 750.0f, 1.0f, p)) << "alpha 0 is not drawn";
}

// The child's own offset (1, 0, 0) is turned by the parent to (0, 0, -1) and then moved to (10, 0,
// -1). Colours multiply per channel, so red becomes 1 x 0.5. Hiding the parent stops only the
// parent from being drawn.
TEST(ObjectPose, AParentComposesItsOwnTransformAndColourEvenWhenHidden) {
    VeskObject3DData parent;
    parent.position = vector3(10.0f, 0.0f, 0.0f);
    parent.rotation = RotateHPB(90.0f, 0.0f, 0.0f);
    parent.colour = color4f(0.5f, 1.0f, 1.0f, 1.0f);
    VeskObject3DData child;
    child.position = vector3(1.0f, 0.0f, 0.0f);
    child.colour = color4f(1.0f, 0.5f, 1.0f, 0.8f);
    // A plain pointer: the parent must outlive the child, and changes made to it later in the test
    // reach the child without linking again.
    child.parent = &parent;
    for (const bool hidden : {false, true}) {
        parent.visibleKeys = {plainKey(0)};
        parent.visibleValues = {static_cast<unsigned char>(hidden ? 0 : 1)};
        VeskObjectPose::Pose p;
        ASSERT_TRUE(VeskObjectPose::pose(child, 100.0f, 1.0f, p)) << hidden;
        expectNear(apply(p.matrix, vector3()), vector3(10, 0, -1), hidden ? "hidden parent" : "parent");
        expectNear(p.colour, color4f(0.5f, 0.5f, 1.0f, 0.8f), hidden ? "hidden parent" : "parent");
        // Reuses p, so it has to come after the checks on the child's pose.
        EXPECT_EQ(VeskObjectPose::pose(parent, 100.0f, 1.0f, p), !hidden);
    }
    // One level only: the parent's own parent does not reach the child.
    VeskObject3DData grand;
    grand.position = vector3(0.0f, 100.0f, 0.0f);
    grand.colour = color4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The grandparent would lift the child by 100, so a y still at 0 shows that it was left out.
    parent.parent = &grand;
    // The loop ended with the parent hidden; without keys it is visible again.
    parent.visibleKeys.clear();
    parent.visibleValues.clear();
    VeskObjectPose::Pose p;
    ASSERT_TRUE(VeskObjectPose::pose(child, 100.0f, 1.0f, p));
    expectNear(apply(p.matrix, vector3()), vector3(10, 0, -1), "grandparent ignored");
}

TEST(ObjectPose, NonFiniteValuesAreNotDrawn) {
    struct Row {
        const char* what;
        // A lambda without captures converts to this plain function pointer, which is why the rows
        // use only constants and their argument.
        void (*spoil)(VeskObject3DData&);
    };
    const Row rows[] = {
        {"base position", [](VeskObject3DData& o) { o.position.x = kNaN; }},
        {"base scale",
         [](VeskObject3DData& o) { o.scale = vector3(1.0f, std::numeric_limits<float>::infinity(), 1.0f); }},
        {"rotation key",
         [](VeskObject3DData& o) {
             o.rotationKeys = {plainKey(0)};
             o.rotationValues = {RotateHPB(kNaN, 0.0f, 0.0f)};
         }},
        {"colour", [](VeskObject3DData& o) { o.colour.g = kNaN; }},
        {"parent", [](VeskObject3DData& o) { o.parent->position.z = kNaN; }},
    };
    for (const Row& r : rows) {
        VeskObject3DData parent = white();
        VeskObject3DData o = white();
        o.parent = &parent;
        VeskObjectPose::Pose p;
        // The same object has to be drawable before it is spoiled, or the refusal afterwards would
        // prove nothing about the one bad value.
        ASSERT_TRUE(VeskObjectPose::pose(o, 0.0f, 1.0f, p)) << r.what;
        r.spoil(o);
        EXPECT_FALSE(VeskObjectPose::pose(o, 0.0f, 1.0f, p)) << r.what;
    }
}

// The second argument is 1 on the beat, which leaves the colour alone, and 0 between beats. Alpha
// is untouched in both cases.
TEST(ObjectPose, BeatColouringDullsAndDarkensBetweenBeats) {
    const color4f red(1.0f, 0.0f, 0.0f, 0.7f);
    // The two weaker channels come out at 153 x (1 - 127 / 255) = 77.
    expectNear(VeskObjectPose::beatColour(red, 1.0f), red, "on the beat");
    // Saturation 255 -> 127, brightness 255 -> 153.
    expectNear(VeskObjectPose::beatColour(red, 0.0f), color4f(153 / 255.0f, 77 / 255.0f, 77 / 255.0f, 0.7f),
               "between beats");
    const color4f grey(0.5f, 0.5f, 0.5f, 1.0f);
    // Grey has no saturation to lose, so only the brightness falls: 127 x 0.6 is 76.
    expectNear(VeskObjectPose::beatColour(grey, 0.0f), color4f(76 / 255.0f, 76 / 255.0f, 76 / 255.0f, 1.0f),
               "grey only darkens");
}
