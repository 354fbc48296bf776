/*
 * Tests the vector, matrix, rotation, camera, colour, spline and FFT helpers against values worked
 * out by hand or by a second, independent route. A matrix44 is sixteen floats in column-major
 * order, so row r of column c is m[c * 4 + r], and a point is a column vector with the matrix on
 * its left. The small helpers at the top build a matrix from rows, make a rotation, apply a matrix
 * to a point and compare results within a tolerance. The rotation tests lean on the matrix ones:
 * they build their expected results with RotateRad and Mul, so a fault there shows up in both
 * places.
 */
#include "engine/framework/QelMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Rounded to float, so the cosine of kPi / 2 is about -4e-8 rather than 0. Rotation results
// therefore need a tolerance even where the exact answer is a whole number.
constexpr float kPi = 3.14159265f;

// The comparison passes when the difference is at most tol, so a tol of 0 asks for equal values
// while still accepting -0 for +0. A NaN component fails at any tolerance.
void expectNear(const vector3& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void expectMatrixNear(const matrix44& a, const matrix44& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Indices 0, 5, 10 and 15 are the diagonal, which is what i % 5 == 0 picks out. The comparison is
// exact, so a matrix that is merely close to the identity is rejected.
bool isIdentity(const matrix44& a) {
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    }
    return true;
}

// Lets a test write a matrix as it looks on paper. The indices swap on the way into column-major
// storage: rows[0][3], the x translation, lands in m[12].
matrix44 fromRows(const float rows[4][4]) {
    matrix44 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) r.m[col * 4 + row] = rows[row][col];
    }
    return r;
}

// The point comes in by value, so the caller's vector keeps its contents whatever Mul does to p.
vector3 apply(const matrix44& m, vector3 p) {
    return p.Mul(m);
}

// The angle is in radians and the axis may have any length. The matrix starts as the identity,
// which is what a default matrix44 holds.
matrix44 rotation(float x, float y, float z, float angle) {
    matrix44 r;
    r.RotateRad(vector3(x, y, z), angle);
    return r;
}

TEST(Vectors, LengthNormalizeAndProducts) {
    EXPECT_FLOAT_EQ(vector2(3, 4).Length(), 5.0f);
    EXPECT_FLOAT_EQ(vector3(3, 4, 0).Length(), 5.0f);
    // All four components count: four ones give sqrt(4) = 2, where leaving out w would give about
    // 1.73.
    EXPECT_FLOAT_EQ(vector4(1, 1, 1, 1).Length(), 2.0f);

    // A zero vector has length 0, and dividing by that would give NaN. Normalize has to leave the
    // zeros as they are.
    vector3 zero;
    zero.Normalize();
    expectNear(zero, 0, 0, 0, 0);
    vector4 zero4;
    zero4.Normalize();
    EXPECT_EQ(zero4.w, 0.0f);
    EXPECT_FALSE(std::isnan(zero4.x));

    vector3 v(0, 3, 4);
    v.Normalize();
    expectNear(v, 0, 0.6f, 0.8f);

    // Cross stores this x argument in the vector it is called on, so the order sets the sign: x
    // cross y is +z and y cross x is -z.
    vector3 c(1, 0, 0);
    c.Cross(vector3(0, 1, 0));
    expectNear(c, 0, 0, 1, 0);
    vector3 c2(0, 1, 0);
    c2.Cross(vector3(1, 0, 0));
    expectNear(c2, 0, 0, -1, 0);
    // 1 * 4 + 2 * -5 + 3 * 6 = 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(vector3(1, 2, 3).Dot(vector3(4, -5, 6)), 12.0f);
}

TEST(Vectors, MixedAssignmentsTouchOnlyTheSharedComponents) {
    vector3 v(1, 2, 3);
    // A shorter vector on the right leaves the remaining components alone, so z stays 3 through
    // both the assignment and the subtraction. A longer one, as with vector4 below, has its extra
    // w dropped.
    v = vector2(7, 8);
    expectNear(v, 7, 8, 3, 0);
    v -= vector2(1, 1);
    expectNear(v, 6, 7, 3, 0);
    v = vector4(9, 10, 11, 12);
    expectNear(v, 9, 10, 11, 0);

    vector4 w(1, 2, 3, 4);
    // w keeps its 4 through the assignment and the Add, so neither treats the missing component as
    // 0 or 1.
    w = vector3(5, 6, 7);
    EXPECT_EQ(w.w, 4.0f);
    w.Add(vector3(1, 1, 1));
    EXPECT_EQ(w.x, 6.0f);
    EXPECT_EQ(w.w, 4.0f);

    vector3 m(1, 2, 3);
    m *= vector3(2, 3, 4);
    expectNear(m, 2, 6, 12, 0);

    vector3 a(1, 2, 3), b(4, 5, 6);
    a.Swap(b);
    expectNear(a, 4, 5, 6, 0);
    expectNear(b, 1, 2, 3, 0);
}

TEST(Vectors, MatrixProductsUseTheTranslationColumnWithoutDividingByW) {
    matrix44 m;
    m.Translate(10, 20, 30);
    m.m[3] = 5.0f;  // a projective row that a w divide would apply
    m.m[15] = 2.0f;
    expectNear(apply(m, vector3(1, 2, 3)), 11, 22, 33, 0);

    // With w = 2 the translation counts twice: x = 1 + 10 * 2 = 21, y = 2 + 40 = 42 and z = 3 + 60
    // = 63. The bottom row gives w = 5 * 1 + 2 * 2 = 9. The vector3 form above acts as if w were 1
    // and discards the resulting w of 7, so x is 11 and not 11 / 7.
    vector4 p(1, 2, 3, 2);
    p.Mul(m);
    EXPECT_FLOAT_EQ(p.x, 21);
    EXPECT_FLOAT_EQ(p.y, 42);
    EXPECT_FLOAT_EQ(p.z, 63);
    EXPECT_FLOAT_EQ(p.w, 5 + 4);
}

TEST(Matrix, MulAppliesTheArgumentFirst) {
    matrix44 t;
    t.Translate(1, 2, 3);
    matrix44 s;
    s.Scale(2, 3, 4, 1);
    // ts is t times s, so the point meets s first: (1, 1, 1) becomes (2, 3, 4) and then (3, 5, 7).
    // In the other order it becomes (2, 3, 4) by the move and (4, 9, 16) by the scale.
    matrix44 ts = t;
    ts.Mul(s);
    expectNear(apply(ts, vector3(1, 1, 1)), 3, 5, 7);  // scaled, then moved
    matrix44 st = s;
    st.Mul(t);
    expectNear(apply(st, vector3(1, 1, 1)), 4, 9, 16);  // moved, then scaled

    // Self-multiplication reads the old contents.
    matrix44 r = rotation(0, 0, 1, kPi / 2);
    // Two quarter turns make a half turn, so +x ends at -x. Writing elements in place while still
    // reading them would spoil the later sums.
    r.Mul(r);
    expectNear(apply(r, vector3(1, 0, 0)), -1, 0, 0);

    // The Mult calls multiply on the right, like Mul, so a chain is written with the outermost
    // transform first and the last call acts on the point first.
    matrix44 chained;
    chained.Translate(1, 2, 3);
    chained.MultScale(2, 3, 4, 1);
    expectMatrixNear(chained, ts, 0);
}

TEST(Matrix, IdentityArgumentsLeaveTheMatrixBitForBitUnchanged) {
    // Multiplying by an identity would turn -0 into +0 and inf into NaN.
    matrix44 m;
    // The fill has no zeros and no repeated values, so a moved or overwritten element would show.
    // The two special values are then planted on the diagonal.
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i) - 7.5f;
    m.m[0] = -0.0f;
    m.m[5] = std::numeric_limits<float>::infinity();
    matrix44 before = m;
    m.MultTranslate(0, 0, 0);
    m.MultTranslate(vector3());
    m.MultScale(1, 1, 1, 1);
    m.MultScale(vector3(1, 1, 1));
    m.MultRotateRad(vector3(0, 1, 0), 0.0f);
    m.MultRotateDeg(vector3(1, 0, 0), 0.0f);
    // Bytes are compared because == treats -0 and +0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(m.m, before.m, sizeof m.m), 0);

    // Shows that the shortcut is taken for identity arguments alone: a real scale must still
    // change the matrix. Column 3 is scaled by 1, so m[15] keeps its 7.5.
    m.MultScale(vector3(2, 2, 2));
    EXPECT_EQ(m.m[15], before.m[15]) << "the vector form scales w by 1";
    EXPECT_NE(std::memcmp(m.m, before.m, sizeof m.m), 0);
}

TEST(Matrix, RotateRadFollowsTheRightHandRuleAndNormalisesTheAxis) {
    // A quarter turn about z takes +x to +y, and one about x takes +y to +z. The y axis is given
    // with length 5, which must not stretch the result.
    expectNear(apply(rotation(0, 0, 1, kPi / 2), vector3(1, 0, 0)), 0, 1, 0);
    expectNear(apply(rotation(1, 0, 0, kPi / 2), vector3(0, 1, 0)), 0, 0, 1);
    expectNear(apply(rotation(0, 5, 0, kPi / 2), vector3(0, 0, 1)), 1, 0, 0);
    // A third of a turn about the diagonal cycles the axes.
    expectNear(apply(rotation(1, 1, 1, 2 * kPi / 3), vector3(1, 0, 0)), 0, 1, 0);

    matrix44 deg;
    deg.MultRotateDeg(vector3(0, 0, 2), 90.0f);
    expectMatrixNear(deg, rotation(0, 0, 1, kPi / 2));

    // A zero axis does not produce NaN.
    matrix44 z = rotation(0, 0, 0, 1.0f);
    for (float e : z.m) EXPECT_FALSE(std::isnan(e));
}

TEST(Matrix, InvertGivesTheInverseOrTheIdentityWhenSingular) {
    matrix44 trs;
    trs.Translate(3, -2, 5);
    trs.MultRotateRad(vector3(1, 2, 3), 0.7f);
    trs.MultScale(2, 0.5f, 3, 1);
    matrix44 persp;
    persp.Perspective(60, 1.5f, 0.5f, 100);
    // The determinant is 6, so an inverse exists although each diagonal element is 0. An
    // elimination that took its pivots from the diagonal without exchanging rows would divide by
    // zero here.
    const float zeroDiagonal[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 3, 0}};
    const float general[4][4] = {{4, 7, 2, 3}, {0, 5, 0, 1}, {1, 0, 6, 2}, {2, 3, 1, 8}};
    const std::vector<matrix44> invertible = {trs, persp, fromRows(zeroDiagonal), fromRows(general)};
    for (size_t i = 0; i < invertible.size(); ++i) {
        SCOPED_TRACE(i);
        matrix44 inv = invertible[i];
        inv.Invert();
        // The product is checked in both orders, so the result has to serve as a right inverse and
        // as a left inverse.
        matrix44 product = invertible[i];
        product.Mul(inv);
        expectMatrixNear(product, matrix44(), 1e-4f);
        product = inv;
        product.Mul(invertible[i]);
        expectMatrixNear(product, matrix44(), 1e-4f);
    }

    const float zeroRow[4][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {1, 0, 0, 1}};
    // Row 1 is twice row 0. A factor of 2 is exact in floats, so the two rows can cancel to true
    // zeros during elimination.
    const float equalRows[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // A default matrix is the identity, so the zeros have to be written in by hand.
    matrix44 zeros;
    for (float& e : zeros.m) e = 0.0f;
    for (const matrix44& singular : {fromRows(zeroRow), fromRows(equalRows), zeros}) {
        matrix44 inv = singular;
        inv.Invert();
        // The failure result is the exact identity, not the input and not NaN. From the matrix
        // alone a caller can't tell it from a real inverse of the identity.
        EXPECT_TRUE(isIdentity(inv));
    }
}

TEST(Matrix, TransposeAndElementwiseOperations) {
    matrix44 a;
    for (int i = 0; i < 16; ++i) a.m[i] = static_cast<float>(i);
    matrix44 t = a;
    t.Transpose();
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_EQ(t.m[c * 4 + r], a.m[r * 4 + c]);
    }
    matrix44 b = a;
    // The steps give 2a, 6a, 5a and then a again. The chain works only if each call returns the
    // matrix it changed, because b itself is what gets checked.
    b.Add(a).Mul(3.0f).Sub(a).Div(5.0f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(b.m[i], a.m[i]);
}

TEST(Matrix, ProjectionsMapTheirVolumesOntoTheUnitCube) {
    // Does the divide by w that Mul leaves out, which turns clip coordinates into normalised ones.
    // The point must not give w = 0.
    auto ndc = [](const matrix44& m, float x, float y, float z) {
        vector4 p(x, y, z, 1);
        p.Mul(m);
        return vector3(p.x / p.w, p.y / p.w, p.z / p.w);
    };
    matrix44 o;
    // The view looks down -z, so the near and far distances 1 and 11 are the planes z = -1 and z =
    // -11, which map to -1 and +1.
    o.Ortho(-2, 6, -1, 3, 1, 11);
    expectNear(ndc(o, -2, -1, -1), -1, -1, -1);
    expectNear(ndc(o, 6, 3, -11), 1, 1, 1);

    matrix44 p;
    // A 90 degree vertical field has a half-height of tan(45) = 1 at distance 1, and the aspect of
    // 2 makes the half-width 2. At distance 10 the corner is ten times as far out, at (20, 10).
    p.Perspective(90, 2.0f, 1, 10);
    expectNear(ndc(p, 2, 1, -1), 1, 1, -1);  // corner of the near plane
    expectNear(ndc(p, -20, -10, -10), -1, -1, 1);
    // With m[11] = -1 and m[15] = 0, w comes out as -z, the distance in front of the eye. That is
    // what makes the later divide shrink far things.
    EXPECT_EQ(p.m[15], 0.0f);
    EXPECT_EQ(p.m[11], -1.0f);
}

TEST(Matrix, ViewPortFlipsY) {
    matrix44 v;
    // x maps to 10 + (x + 1) * 160 and y to 20 + (1 - y) * 240, so y = 1 is the top edge at 20 and
    // y = -1 the bottom edge at 500. z passes through unchanged.
    v.ViewPort(10, 20, 320, 480);
    expectNear(apply(v, vector3(-1, 1, 0.5f)), 10, 20, 0.5f);
    expectNear(apply(v, vector3(1, -1, 0)), 330, 500, 0);
    expectNear(apply(v, vector3(0, 0, 0)), 170, 260, 0);
}

TEST(Matrix, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ) {
    struct Case {
        vector3 eye, target, up;
    };
    // No up vector here is parallel to its view direction, since that would leave the sideways
    // axis undefined. The last one is neither unit length nor perpendicular to the view.
    const std::vector<Case> cases = {
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
        {{3, 4, -2}, {-1, 0, 7}, {0, 1, 0}},
        {{1, 10, 1}, {0, 0, 0}, {0, 0, 1}},
        {{-5, 2, 3}, {4, 4, 4}, {0.2f, 1, 0.1f}},
    };
    for (const Case& c : cases) {
        matrix44 v;
        v.LookAt(c.eye, c.target, c.up);
        expectNear(apply(v, c.eye), 0, 0, 0, 1e-4f);
        vector3 d = c.target;
        d.Sub(c.eye);
        // The target lies straight ahead, so it lands on -z at its distance from the eye; in the
        // first case that is (0, 0, -5).
        expectNear(apply(v, c.target), 0, 0, -d.Length(), 1e-4f);
        vector3 aboveEye = c.eye;
        aboveEye.Add(c.up);
        // Up may lean along the view direction, so it need not map to +y exactly. It must still
        // point to the upper side of the view.
        EXPECT_GT(apply(v, aboveEye).y, 0.0f);

        // The vector, nine-float and camera forms must agree to the last digit, hence the
        // tolerance of 0.
        matrix44 nine;
        nine.LookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y, c.up.z);
        expectMatrixNear(nine, v, 0);
        camera3D cam;
        cam.eye = c.eye;
        cam.target = c.target;
        cam.up = c.up;
        matrix44 fromCamera;
        fromCamera.LookAt(cam);
        expectMatrixNear(fromCamera, v, 0);
    }
}

TEST(Rotations, HpbMatrixIsHeadingAfterNegatedPitchAfterBank) {
    // The first three sets turn one angle at a time, so a failure there names the axis. The last
    // two mix all three with different signs, which also exposes a wrong order.
    const float angles[][3] = {{0.3f, 0.0f, 0.0f},
                               {0.0f, 0.4f, 0.0f},
                               {0.0f, 0.0f, 0.5f},
                               {1.1f, -0.7f, 2.3f},
                               {-2.0f, 1.2f, -0.4f}};
    for (const auto& a : angles) {
        const RotateHPB hpb(a[0], a[1], a[2]);
        matrix44 expected = rotation(0, 1, 0, a[0]);
        // The product is Ry(heading) * Rx(-pitch) * Rz(bank), so a point is banked first and
        // turned to its heading last.
        expected.Mul(rotation(1, 0, 0, -a[1])).Mul(rotation(0, 0, 1, a[2]));
        expectMatrixNear(hpb.ToMatrix(), expected);

        const float d = 57.29578f;
        expectMatrixNear(RotateHPB(a[0] * d, a[1] * d, a[2] * d).ToMatrix_Deg(), expected, 1e-5f);

        Quaternion q;
        // The quaternion takes pitch before heading, unlike the RotateHPB constructor, and it does
        // not negate the pitch. The two types therefore give different matrices for the same
        // nonzero pitch.
        q.FromPitchHeadBank(a[1], a[0], a[2]);
        matrix44 qe = rotation(0, 1, 0, a[0]);
        qe.Mul(rotation(1, 0, 0, a[1])).Mul(rotation(0, 0, 1, a[2]));
        expectMatrixNear(q.ToMatrix(), qe);
    }
    // A positive pitch turns +z upward.
    EXPECT_GT(RotateHPB(0, 0.5f, 0).ToVector().y, 0.0f);
    expectNear(RotateHPB(0, 0, 0).ToVector(3), 0, 0, 3);
}

TEST(Rotations, SetVectorGivesHeadingAndPitchInDegrees) {
    struct Case {
        vector3 dir;
        float heading, pitch;
    };
    // Heading is measured from +z towards +x, so (1, 0, 1) gives 45, and pitch is the elevation
    // above the xz plane. Straight up and straight down have no heading of their own and must
    // report 0.
    const std::vector<Case> cases = {
        {{0, 0, -1}, 180, 0}, {{0, 1, 0}, 0, 90},   {{1, 0, 0}, 90, 0}, {{0, 0, 2}, 0, 0},
        {{0, -3, 0}, 0, -90}, {{-1, 0, 0}, -90, 0}, {{1, 0, 1}, 45, 0}, {{0, 1, 1}, 0, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir.x << "," << c.dir.y << "," << c.dir.z);
        // Starts from nonzero angles so that a field SetVector forgot to write would show. Bank
        // can't be read from a direction and is reset to 0.
        RotateHPB r(1, 2, 3);
        r.SetVector(c.dir);
        EXPECT_NEAR(r.heading, c.heading, 1e-4f);
        EXPECT_NEAR(r.pitch, c.pitch, 1e-4f);
        EXPECT_EQ(r.bank, 0.0f);
    }
}

TEST(Rotations, ToVectorDegInvertsSetVector) {
    const std::vector<vector3> dirs = {{1, 2, 3}, {-4, 1, -1}, {0.5f, -2, 0.1f}, {0, 0.3f, -1}, {-1, -1, 1}};
    for (const vector3& d : dirs) {
        RotateHPB r;
        r.SetVector(d);
        vector3 unit = d;
        unit.Normalize();
        // Angles hold no length, so the result has the length passed in: each direction comes back
        // as its unit vector times 2, whatever its own length was.
        const vector3 back = r.ToVector_Deg(2.0f);
        expectNear(back, unit.x * 2, unit.y * 2, unit.z * 2, 1e-4f);
        const vector3 calc = RotateHPB::CalcVector_Deg(2.0f, r.heading, r.pitch, r.bank);
        expectNear(calc, back.x, back.y, back.z, 0);
    }
}

TEST(Rotations, QuaternionProductComposesRotations) {
    Quaternion a, b;
    a.FromPitchHeadBank(0.3f, -1.2f, 0.8f);
    b.FromPitchHeadBank(-0.9f, 0.4f, 2.0f);
    Quaternion ab = a;
    ab.Mul(b);
    // The quaternion product follows the matrix order, with b applied first. Comparing matrices
    // accepts either sign of the quaternion, since q and -q are the same rotation.
    matrix44 expected = a.ToMatrix();
    expected.Mul(b.ToMatrix());
    expectMatrixNear(ab.ToMatrix(), expected);

    Quaternion i;  // the identity
    Quaternion ai = a;
    ai.Mul(i);
    EXPECT_FLOAT_EQ(ai.w, a.w);
    EXPECT_FLOAT_EQ(ai.x, a.x);
    EXPECT_FLOAT_EQ(ai.y, a.y);
    EXPECT_FLOAT_EQ(ai.z, a.z);
}

TEST(Rotations, ScaleRotateTranslateScalesAfterRotating) {
    ScaleRotateTranslate srt;
    srt.scale = vector3(2, 3, 4);
    srt.translate = vector3(10, 20, 30);
    srt.rotate = RotateHPB(kPi / 2, 0, 0);  // heading 90: +x goes to -z
    // The heading takes +x to (0, 0, -1), the z scale makes that -4, and the translation gives 30
    // - 4 = 26. Scaling before rotating would use the x factor of 2 and give 28.
    expectNear(apply(srt.ToMatrix(), vector3(1, 0, 0)), 10, 20, 30 - 4);
    expectNear(apply(srt.ToMatrix(), vector3(0, 0, 1)), 10 + 2, 20, 30);

    // Initialize sets the scale to zero, not one: the whole upper part of the matrix is 0 and each
    // point collapses to the origin. A caller must set a scale before the matrix is useful.
    srt.Initialize();
    const matrix44 m = srt.ToMatrix();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(m.m[i], 0.0f) << i;
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(Camera, BuildUpVectorIsPerpendicularAndRolls) {
    camera3D c;
    c.eye = vector3(0, 0, 10);
    c.target = vector3(0, 0, 0);
    c.BuildUpVector(0);
    expectNear(c.up, 0, 1, 0);
    // The roll is in degrees and right-handed about the view direction: (0, 0, -1) cross (0, 1, 0)
    // is (1, 0, 0).
    c.BuildUpVector(90);
    // Rolled a quarter turn about the view direction (0, 0, -1).
    expectNear(c.up, 1, 0, 0);

    // Straight down and straight up fall back to the (0, 0, 1) reference.
    for (float y : {-5.0f, 5.0f}) {
        camera3D v;
        v.eye = vector3(1, 2, 3);
        v.target = vector3(1, 2 + y, 3);
        v.BuildUpVector(0);
        EXPECT_NEAR(v.up.Length(), 1.0f, 1e-5f);
        // Either sign of z is accepted; the point is that up lies along the z axis and has unit
        // length.
        EXPECT_NEAR(std::fabs(v.up.z), 1.0f, 1e-5f);
    }

    camera3D oblique;
    oblique.eye = vector3(3, 4, 5);
    oblique.target = vector3(-1, 0, 2);
    oblique.perspective = true;
    oblique.perspectiveFactor = 0.25f;
    oblique.BuildUpVector(33);
    vector3 d = oblique.target;
    d.Sub(oblique.eye).Normalize();
    // Rolling about the view direction must keep up perpendicular to it, so the dot product stays
    // 0 for an angle like 33 as well.
    EXPECT_NEAR(oblique.up.Dot(d), 0.0f, 1e-5f);
    EXPECT_NEAR(oblique.up.Length(), 1.0f, 1e-5f);
    camera3D copy;
    copy.Copy(oblique);
    EXPECT_TRUE(copy.perspective);
    EXPECT_EQ(copy.perspectiveFactor, 0.25f);
    expectNear(copy.up, oblique.up.x, oblique.up.y, oblique.up.z, 0);
}

TEST(Polar, GetVectorUsesDegrees) {
    struct Case {
        spherePolar p;
        vector3 v;
    };
    auto polar = [](float r, float t, float ph) {
        spherePolar s;
        s.radius = r;
        s.theta = t;
        s.phi = ph;
        return s;
    };
    // Theta is the angle from +z and phi turns around z from +x towards +y. At theta 0 phi has no
    // effect, and at theta 90 it picks the point on the xy circle.
    const std::vector<Case> cases = {{polar(2, 0, 0), {0, 0, 2}},
                                     {polar(2, 90, 0), {2, 0, 0}},
                                     {polar(2, 90, 90), {0, 2, 0}},
                                     {polar(1, 180, 0), {0, 0, -1}}};
    for (const Case& c : cases) expectNear(c.p.GetVector(), c.v.x, c.v.y, c.v.z, 1e-5f);
}

TEST(Color4f, PackedColoursRoundTrip) {
    for (unsigned v : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x80FF017Fu, 0xFE01C3A5u}) {
        color4f c;
        // The packed order is red, green, blue, alpha from the highest byte down. Values with the
        // top bit set go through a cast because the functions work in int.
        c.FromRGBA(static_cast<int>(v));
        EXPECT_EQ(static_cast<unsigned>(c.ToRGBA()), v) << std::hex << v;
    }
    color4f c;
    c.FromRGBA(static_cast<int>(0xFF000080u));
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    // Out-of-range components are held in 0-1 instead of spilling into other bytes.
    EXPECT_EQ(static_cast<unsigned>(color4f(1.5f, -0.5f, 0.5f, std::nanf("")).ToRGBA()), 0xFF007F00u);
}

TEST(FreeFunctions, CalcUpper2Pow) {
    // The result is at least 2, even for 0 and 1, and a power of two from 2 up returns itself.
    // Above 1 << 30 the next power doesn't fit in an int, so 0 signals failure.
    const int cases[][2] = {{0, 2},
                            {1, 2},
                            {2, 2},
                            {3, 4},
                            {64, 64},
                            {65, 128},
                            {1000, 1024},
                            {1 << 30, 1 << 30},
                            {(1 << 30) + 1, 0},
                            {INT_MAX, 0}};
    for (const auto& c : cases) EXPECT_EQ(calcUpper2Pow(c[0]), c[1]) << c[0];
}

TEST(FreeFunctions, AnglesAndSplines) {
    EXPECT_FLOAT_EQ(Atan2ToDeg(1, 1), 45.0f);
    // The first argument is y: (0, -1) points along -x, which is 180 degrees. Read the other way
    // round it would give -90.
    EXPECT_FLOAT_EQ(Atan2ToDeg(0, -1), 180.0f);
    EXPECT_FLOAT_EQ(Sin(kPi / 2), 1.0f);
    EXPECT_FLOAT_EQ(Cos(0), 1.0f);

    EXPECT_FLOAT_EQ(HermiteSpline(0, 3, 7, 1, 1), 3.0f);
    EXPECT_FLOAT_EQ(HermiteSpline(1, 3, 7, 1, 1), 7.0f);
    // Midpoint: (p0 + p1)/2 + (m0 - m1)/8
    EXPECT_FLOAT_EQ(HermiteSpline(0.5f, 3, 7, 2, 1), 5.0f + 1.0f / 8.0f);

    EXPECT_FLOAT_EQ(Bezier(1, 2, 5, 9, 0), 1.0f);
    EXPECT_FLOAT_EQ(Bezier(1, 2, 5, 9, 1), 9.0f);
    // Bernstein form at 0.5: (x0 + 3x1 + 3x2 + x3) / 8
    EXPECT_FLOAT_EQ(Bezier(1, 2, 5, 9, 0.5f), (1 + 6 + 15 + 9) / 8.0f);
}

TEST(FreeFunctions, Bezier2TimeFindsTheParameterAndAlwaysStops) {
    struct Case {
        float x[4];
        float value;
    };
    // The third curve is nearly flat around its middle, where x changes slowly with t. The last
    // one has values in the hundreds, so the search can't assume a range of 0 to 1.
    const std::vector<Case> cases = {
        {{0, 0.3f, 0.7f, 1}, 0.25f}, {{0, 0.3f, 0.7f, 1}, 0.9999f}, {{0, 0.9f, 0.1f, 1}, 0.5f},
        {{0, 1, 2, 3}, 1.7f},        {{100, 300, 700, 1000}, 512},
    };
    for (const Case& c : cases) {
        float t0 = 0.0f, t1 = 1.0f;
        const float t = Bezier2_time(c.x[0], c.x[1], c.x[2], c.x[3], c.value, t0, t1);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
        // The result is checked through the curve value rather than t itself. The tolerance grows
        // with the value, to about 0.05 for 512, because float spacing grows too.
        EXPECT_NEAR(Bezier(c.x[0], c.x[1], c.x[2], c.x[3], t), c.value, 1e-4f * (std::fabs(c.value) + 1));
    }
    // Values the curve never reaches still return, at the nearer end.
    float t0 = 0.0f, t1 = 1.0f;
    EXPECT_NEAR(Bezier2_time(0, 0.3f, 0.7f, 1, 5.0f, t0, t1), 1.0f, 1e-6f);
    // The bounds are set again before each search, since a search may have moved the variables
    // passed to it.
    t0 = 0.0f, t1 = 1.0f;
    EXPECT_NEAR(Bezier2_time(0, 0.3f, 0.7f, 1, -5.0f, t0, t1), 0.0f, 1e-6f);
    // NaN is never "above the tolerance", so the first midpoint is the answer and the bounds stay.
    t0 = 0.25f, t1 = 0.75f;
    EXPECT_EQ(Bezier2_time(0, 0.3f, 0.7f, 1, std::nanf(""), t0, t1), 0.5f);
    EXPECT_EQ(t0, 0.25f);
    EXPECT_EQ(t1, 0.75f);
}

TEST(FreeFunctions, SineTableMatchesSinfWithinItsResolution) {
    // One step is 1/8 degree; the lookup truncates, so the error stays below a step's slope.
    const float step = 0.125f * 0.017453292f;
    // The range covers just over two turns either way, so negative and wrapped angles are looked
    // up. Steps of 0.37 fall mostly between table entries.
    for (float d = -725.0f; d <= 725.0f; d += 0.37f) {
        const float r = d * 0.017453292f;
        EXPECT_NEAR(SinToDeg(d), std::sin(r), step) << d;
        EXPECT_NEAR(CosToDeg(d), std::cos(r), step) << d;
    }
    EXPECT_EQ(SinToDeg(90), 1.0f);
    EXPECT_EQ(SinToDeg(270), -1.0f);
    EXPECT_EQ(CosToDeg(0), 1.0f);
    // An infinite angle has no place in the table; the lookup must give 0 rather than form an
    // index from it.
    EXPECT_EQ(SinToDeg(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(FreeFunctions, BitScrollArrayIsTheBitReversalPermutation) {
    int* p = BitScrollArray(8);
    ASSERT_NE(p, nullptr);
    // Each entry is its index with the three bits reversed: index 1 is 001 and gives 100 = 4,
    // index 3 is 011 and gives 110 = 6. The array comes from new[] and belongs to the caller.
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{0, 4, 2, 6, 1, 5, 3, 7}));
    delete[] p;
    int* one = BitScrollArray(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 0);
    delete[] one;
    // Bit reversal needs a power-of-two length, so 6 and 0 give nullptr and there is nothing to
    // free.
    EXPECT_EQ(BitScrollArray(6), nullptr);
    EXPECT_EQ(BitScrollArray(0), nullptr);
}

TEST(FreeFunctions, FftMatchesADirectTransform) {
    const int log2n = 4, n = 16;
    std::vector<float> re(n, 0.0f), im(n, 0.0f), outRe(n), outIm(n);

    re[0] = 1.0f;  // impulse: flat spectrum
    FFT(re.data(), im.data(), outRe.data(), outIm.data(), log2n);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(outRe[k], 1.0f, 1e-6f);
        EXPECT_NEAR(outIm[k], 0.0f, 1e-6f);
    }

    for (int i = 0; i < n; ++i) re[i] = std::cos(2 * kPi * 3 * i / n);  // one cosine at bin 3
    FFT(re.data(), im.data(), outRe.data(), outIm.data(), log2n);
    for (int k = 0; k < n; ++k) {
        // A real cosine splits evenly between bin 3 and its mirror 16 - 3 = 13. The transform is
        // not divided by n, so each holds 16 / 2 = 8.
        EXPECT_NEAR(outRe[k], (k == 3 || k == 13) ? n / 2.0f : 0.0f, 1e-4f) << k;
        EXPECT_NEAR(outIm[k], 0.0f, 1e-4f) << k;
    }

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < n; ++i) {
        re[i] = u(rng);
        im[i] = u(rng);
    }
    // Copies taken before the call show that FFT leaves its inputs alone, and they feed the direct
    // sum below.
    const std::vector<float> inRe = re, inIm = im;
    FFT(re.data(), im.data(), outRe.data(), outIm.data(), log2n);
    EXPECT_EQ(re, inRe);
    EXPECT_EQ(im, inIm);
    for (int k = 0; k < n; ++k) {
        double sr = 0, si = 0;
        for (int j = 0; j < n; ++j) {
            // The negative angle makes this the forward transform. The sum runs in double so that
            // its own rounding stays far below the tolerance.
            const double a = -2.0 * 3.141592653589793 * j * k / n;
            sr += inRe[j] * std::cos(a) - inIm[j] * std::sin(a);
            si += inRe[j] * std::sin(a) + inIm[j] * std::cos(a);
        }
        EXPECT_NEAR(outRe[k], sr, 1e-4) << k;
        EXPECT_NEAR(outIm[k], si, 1e-4) << k;
    }
}

}  // namespace
