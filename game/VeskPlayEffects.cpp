/*
 * Computes directions, offsets and yes-or-no choices from plain values. holdEffectActive and
 * flickSparkActive decide whether a mark qualifies; splitInterval finds its route interval, and
 * splitDirection turns that index into a unit vector once -1 has been ruled out. The hold, scratch
 * and beat builders take such a unit vector and swing a small local vector onto it through
 * turnedTo and turnedAbout.
 */
#include "game/VeskPlayEffects.h"

#include <algorithm>
#include <cmath>

#include "game/MarkInfo.h"

namespace VeskPlayEffects {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

vector3 scaled(const vector3& v, float s) {
    return vector3(v.x * s, v.y * s, v.z * s);
}

vector3 difference(const vector3& a, const vector3& b) {
    return vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

// A zero axis has no turn about it (the rotation builder would scale instead).
vector3 turnedAbout(const vector3& v, const vector3& axis, float degrees) {
    if (axis.Length() <= 0.0f) return v;
    matrix44 turn;
    turn.RotateRad(axis, degrees * kDegToRad);
    vector3 out = v;
    return out.Mul(turn);
}

// The matrix is built from angles in degrees, so kDegToRad is not applied here as it is in
// turnedAbout.
vector3 turnedTo(const vector3& v, const vector3& direction) {
    RotateHPB hpb;
    hpb.SetVector(direction);
    vector3 out = v;
    return out.Mul(hpb.ToMatrix_Deg());
}

// Index 0 is a usable display index; a negative value in either field rules the effect out.
bool hasEffect(const VeskMarkData& m) {
    return m.display6 >= 0 && m.display7 >= 0;
}

}  // namespace

// Only alpha is scaled, and nothing is clamped: 0xFF800040 with alphaScale 0.5 gives red 1, green
// 0.502, blue 0 and alpha 0.125.
color4f colourOf(unsigned rgba, float alphaScale) {
    color4f c;
    c.r = static_cast<float>((rgba >> 24) & 0xFF) / 255.0f;
    c.g = static_cast<float>((rgba >> 16) & 0xFF) / 255.0f;
    c.b = static_cast<float>((rgba >> 8) & 0xFF) / 255.0f;
    c.a = static_cast<float>(rgba & 0xFF) / 255.0f * alphaScale;
    return c;
}

// The result is held to 0 to n - 2 so that point i + 1 exists: with four points, a time past the
// last one still gives 2.
int splitInterval(const VeskMarkData& mark, float t) {
    const int n = mark.splitCount();
    if (n < 2) return -1;
    // Before the first point the search finds none: the first interval holds.
    return std::max(std::min(mark.CalcRootSplitIndex(t), n - 2), 0);
}

// There is no range check: i must lie in 0 to splitCount() - 2, so the -1 of splitInterval must
// not be passed on.
vector3 splitDirection(const VeskMarkData& mark, int i) {
    const VeskRouteSplit& a = mark.split[i];
    const VeskRouteSplit& b = mark.split[i + 1];
    vector3 d(b.x - a.x, b.y - a.y, b.z - a.z);
    return d.Normalize();
}

bool holdEffectActive(const MarkInfo& info, int t) {
    const VeskMarkData& m = *info.mark;
    if (m.arrange != 0 || m.kind == kMarkMerryGoRound || info.isEvaluated() || !m.IsMarkLongShot())
        return false;
    const float tf = static_cast<float>(t);
    // A negative pressTime means no press, and a press before earlyBound does not count. The
    // effect stops at lateBound itself.
    return info.pressTime >= 0 && static_cast<float>(info.pressTime) >= m.earlyBound && tf < m.lateBound &&
           hasEffect(m);
}

// From index 5, with marks 5 and 4 ad-lib and mark 3 reaching t, the result is 3. Index 0 is
// returned untested, so each scanned mark still has to pass holdEffectActive.
int holdScanStart(const std::vector<MarkInfo>& infos, int firstNear, int t) {
    if (firstNear < 0 || firstNear >= static_cast<int>(infos.size())) return -1;
    int k = firstNear;
    while (k > 0 && (infos[k].mark->arrange != 0 || infos[k].mark->extendedExtraEnd < static_cast<float>(t)))
        --k;
    return k;
}

vector3 holdDirection(const vector3& routeDirection) {
    return scaled(routeDirection, -4.0f);
}

vector3 scratchDirection(const vector3& routeDirection, int i) {
    vector3 v = turnedTo(vector3(4.0f, 0.0f, 0.0f), routeDirection);
    v = turnedAbout(v, routeDirection, static_cast<float>(i) * 45.0f);
    // The subtraction adds the same backward part as holdDirection; i only chooses the side, 2
    // being a quarter turn.
    return difference(v, scaled(routeDirection, 4.0f));
}

vector3 beatOffset(const vector3& routeDirection, float side, int r500, int r800) {
    // A draw of 0 to 499 in r500 gives 0.2 to 0.699 sideways, and 0 to 799 in r800 gives -0.4 to
    // 0.399.
    const vector3 o(side * static_cast<float>(r500 + 200) / 1000.0f, 0.0f,
                    static_cast<float>(r800 - 400) / 1000.0f);
    return turnedTo(o, routeDirection);
}

vector3 beatDirection(const vector3& offset, const vector3& routeDirection) {
    return difference(offset, routeDirection).Normalize();
}

bool flickSparkActive(const MarkInfo& info, int judgeFrame, int displayTime, float beat) {
    const VeskMarkData& m = *info.mark;
    return m.kind == kMarkFlick && info.isEvaluated() && rankOf(info.rank) >= 2 &&
           m.appearFrame <= judgeFrame && judgeFrame <= m.disappearFrame &&
           static_cast<float>(displayTime) < static_cast<float>(info.judgeTime) + beat / 2.0f && hasEffect(m);
}

vector3 flickSparkOffset(float screenAngleDeg, int t, int judgeTime, float beat) {
    const float quarter = beat / 4.0f;
    float l = 1.0f;
    // A zero, negative or non-finite beat skips the division and leaves the spark at its full
    // distance. Otherwise, with a beat of 400, 50 after the judge time gives l = 0.5, or 64 units.
    if (quarter > 0.0f && std::isfinite(quarter))
        l = std::max(std::min(quarter, static_cast<float>(t - judgeTime)), 0.0f) / quarter;
    const float a = screenAngleDeg * kDegToRad;
    return vector3(128.0f * std::cos(a) * l, -128.0f * std::sin(a) * l, 0.0f);
}

VeskDrawRules::GlideInput markGlide(const VeskMarkData& m, float beat, float frameMs) {
    VeskDrawRules::GlideInput glide;
    glide.fadeIn = m.fadeIn;
    glide.appearFrame = m.appearFrame;
    glide.time = m.time;
    glide.fadeInStart = m.fadeInStart;
    glide.fadeInEnd = m.fadeInEnd;
    glide.beat = beat;
    glide.frameMs = frameMs;
    return glide;
}

// Dividing judgeTime by frameMs gives the glide its position in frames, so frameMs must not be
// zero. At g = 0.25 three quarters of the direction remain; at 1 the spark sits on the route
// position.
vector3 flickSparkPosition(const VeskMarkData& m, int judgeTime, float beat, float frameMs) {
    const VeskDrawRules::GlideInput glide = markGlide(m, beat, frameMs);
    const float g = VeskDrawRules::glideProgress(glide, static_cast<float>(judgeTime) / frameMs);
    const vector3 d = scaled(m.direction, 1.0f - g);
    return vector3(m.routePosition.x + d.x, m.routePosition.y + d.y, m.routePosition.z + d.z);
}

vector3 routeParticleDirection(const vector3& before, const vector3& now, int r100, float turnDeg,
                               float speed) {
    // The difference runs from now to before, so particles head back along the route. If both
    // positions coincide, d is zero and turnedAbout leaves dir unturned.
    vector3 d = difference(before, now).Normalize();
    vector3 u = turnedTo(vector3(0.0f, 1.0f, 0.0f), d).Normalize();
    // r100 = 0 stretches u to 2 and 99 shrinks it to about 0.67, so low draws lean further away
    // from the route.
    u.Div(static_cast<float>(r100 + 50) / 100.0f);
    vector3 dir(d.x + u.x, d.y + u.y, d.z + u.z);
    dir.Normalize();
    return scaled(turnedAbout(dir, d, turnDeg), speed);
}

}  // namespace VeskPlayEffects
