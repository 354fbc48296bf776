/*
 * Turns a view shape and a camera into projection matrices, and measures world points and boxes
 * against them. CalcGameProjectionMatrix chooses or mixes the two projections; the orthographic
 * one is derived from the perspective one, so both show the same width at the target. For boxes,
 * Is3DObjView tries each corner with IsPointView and hands the collected extents to ExtentsInView
 * when none is visible.
 */
#include "game/GameCamera.h"

#include <cmath>

namespace {

vector4 transform(const vector3& p, const matrix44& m) {
    vector4 v(p.x, p.y, p.z, 1.0f);
    v.Mul(m);
    return v;
}

}  // namespace

GameViewShape GameViewShape::ForAspectClass(int aspectClass, int width, int height) {
    GameViewShape s;
    // Any class other than 1 or 2 gets 60 degrees. Sizes of zero or less are replaced below, which
    // keeps aspect() from dividing by zero.
    s.fovDegrees = aspectClass == 1 ? 68.5f : aspectClass == 2 ? 75.0f : 60.0f;
    s.width = width > 0 ? width : 320;
    s.height = height > 0 ? height : 480;
    return s;
}

namespace GameCamera {

matrix44 CalcGamePerspectiveMatrix(const GameViewShape& view) {
    matrix44 p;
    p.Perspective(view.fovDegrees, view.aspect(), kNear, kFar);
    return p;
}

matrix44 CalcGameOrthoMatrix(const GameViewShape& view, const camera3D& camera) {
    matrix44 inverse = CalcGamePerspectiveMatrix(view);
    inverse.Invert();
    vector3 unit(1.0f, 0.0f, 0.0f);
    unit.Mul(inverse);
    vector3 d = camera.target;
    d.Sub(camera.eye);
    // unit.x is the half width seen at distance 1. At 60 degrees and 320x480 it is about 0.385, so
    // a target 10 away gives c = 3.85 and h = 5.77.
    const float c = d.Length() * unit.x;
    const float h = c / view.aspect();
    matrix44 o;
    o.Ortho(-c, c, -h, h, kNear, kFar);
    return o;
}

matrix44 CalcGameProjectionMatrix(const GameViewShape& view, const camera3D& camera) {
    const float f = camera.perspectiveFactor;
    if (f >= 1.0f) return CalcGamePerspectiveMatrix(view);
    if (f <= 0.0f) return CalcGameOrthoMatrix(view, camera);
    matrix44 o = CalcGameOrthoMatrix(view, camera);
    matrix44 blend = CalcGamePerspectiveMatrix(view);
    blend.Sub(o);
    // The cube holds the view near orthographic for long: factor 0.5 takes only 0.125 of the
    // perspective.
    blend.Mul(f * f * f);
    blend.Add(o);
    return blend;
}

bool IsPointView(const vector3& point, const matrix44& matrix, float limit, vector3* out) {
    const vector4 v = transform(point, matrix);
    // Dividing by |w| keeps the signs of x and y for a point behind the eye. out is written even
    // when the test fails.
    const float a = std::fabs(v.w);
    const vector3 d(v.x / a, v.y / a, v.z / a);
    if (out != nullptr) *out = d;
    return v.w >= kNear && v.w <= kFar && std::fabs(d.x) <= limit && std::fabs(d.y) <= limit;
}

bool IsPointView(const vector3& point, const matrix44& projection, const matrix44& view, float limit,
                 vector3* out) {
    vector4 v(point.x, point.y, point.z, 1.0f);
    v.Mul(view);
    v.Mul(projection);
    const vector3 d(v.x / v.w, v.y / v.w, v.z / v.w);
    if (out != nullptr) *out = d;
    return v.w >= kNear && v.w <= kFar && std::fabs(d.x) <= limit && std::fabs(d.y) <= limit;
}

bool Is3DObjView(const vector3& a, const vector3& b, const matrix44& matrix) {
    const float big = 3.40282e38f;
    vector3 lo(big, big, big);
    vector3 hi(-big, -big, -big);
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 takes a.x, b.y and a.z, so the order of a and b
        // does not matter.
        const vector3 c((i & 1) ? a.x : b.x, (i & 2) ? a.y : b.y, (i & 4) ? a.z : b.z);
        vector3 d;
        if (IsPointView(c, matrix, 1.0f, &d)) return true;
        lo = vector3(std::fmin(lo.x, d.x), std::fmin(lo.y, d.y), std::fmin(lo.z, d.z));
        hi = vector3(std::fmax(hi.x, d.x), std::fmax(hi.y, d.y), std::fmax(hi.z, d.z));
    }
    return ExtentsInView(lo, hi);
}

bool ExtentsInView(const vector3& lo, const vector3& hi) {
    if (lo.z < 0.0f && !(hi.z > 0.0f)) return false;
    // A large box can cover the screen with every corner off it, so a range across 0 stays: -3..2
    // passes, 0.5..3 passes, 1.5..3 is outside.
    auto outside = [](float mn, float mx) {
        const bool straddles = mn <= 0.0f && mx >= 0.0f;
        return !straddles && std::fabs(mn) > 1.0f && std::fabs(mx) > 1.0f;
    };
    return !outside(lo.x, hi.x) && !outside(lo.y, hi.y);
}

vector3 UnProject(const GameViewShape& view, const vector3& point, const matrix44& projection,
                  const matrix44& view_) {
    vector4 v(point.x, point.y, point.z, 1.0f);
    v.Mul(view_);
    v.Mul(projection);
    const float a = std::fabs(v.w);
    const float hw = static_cast<float>(view.width / 2);
    const float hh = static_cast<float>(view.height / 2);
    return vector3(hw + hw * (v.x / a), hh + hh * (v.y / a), v.z / a);
}

float ScreenAngleDeg(const vector3& a, const vector3& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0f && dy == 0.0f)) return 90.0f;
    const float heading = std::atan2(dx, dy) * 180.0f / 3.14159265f;
    // atan2(dx, dy) measures clockwise from up, so right is heading 90 and gives 0, and left gives
    // 180. Results run from -90 to 270, not 0 to 360.
    return 90.0f - heading;
}

}  // namespace GameCamera
