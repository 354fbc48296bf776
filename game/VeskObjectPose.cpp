/*
 * Evaluates a background object's key tracks at a given time and combines them into one matrix and
 * one colour. The tracks are looked up through VeskGameData's key search, so looping and blending
 * follow the same rules for position, rotation, scale, colour and visibility. pose joins these
 * parts with the parent and the fades and decides whether there is anything to draw. No state is
 * kept between calls.
 */
#include "game/VeskObjectPose.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/QelColor.h"
#include "game/VeskGameData.h"

namespace VeskObjectPose {

namespace {

float mix(float a, float b, float f) {
    return a + (b - a) * f;
}

vector3 mix(const vector3& a, const vector3& b, float f) {
    return vector3(mix(a.x, b.x, f), mix(a.y, b.y, f), mix(a.z, b.z, f));
}

// Each angle is mixed as a plain number, without wrapping: halfway from 350 to 10 is 180.
RotateHPB mix(const RotateHPB& a, const RotateHPB& b, float f) {
    return RotateHPB(mix(a.heading, b.heading, f), mix(a.pitch, b.pitch, f), mix(a.bank, b.bank, f));
}

color4f mix(const color4f& a, const color4f& b, float f) {
    return color4f(mix(a.r, b.r, f), mix(a.g, b.g, f), mix(a.b, b.b, f), mix(a.a, b.a, f));
}

// The value of a track at t: false without a key in effect.
template <class T>
bool trackValue(const std::vector<VeskObj3DTimeData>& keys, const std::vector<T>& values, float t, T& out) {
    // Keys and values are separate lists, and only the part that both cover is used.
    const int n = static_cast<int>(std::min(keys.size(), values.size()));
    float f = 0.0f;
    const int i = VeskGameData::CalcObjTimeSetDataIndex(t, n, keys.data(), &f);
    if (i < 0) return false;
    out = values[static_cast<size_t>(i)];
    // Without a key in effect, out keeps what the caller put there; colour relies on this for its
    // base value.
    if (f > 0.0f && i + 1 < n) out = mix(out, values[static_cast<size_t>(i) + 1], f);
    return true;
}

bool zero(const vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool zero(const RotateHPB& r) {
    return r.heading == 0.0f && r.pitch == 0.0f && r.bank == 0.0f;
}

bool finite(const matrix44& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

bool finite(const color4f& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// Clamps to 0 to 1 and truncates, so 0.5 becomes 127.
int toByte(float v) {
    return static_cast<int>(std::min(1.0f, std::max(0.0f, v)) * 255.0f);
}

}  // namespace

matrix44 localMatrix(const VeskObject3DData& o, float t) {
    matrix44 m;
    m.MultTranslate(o.position);
    vector3 v;
    if (trackValue(o.positionKeys, o.positionValues, t, v)) m.MultTranslate(v);
    if (!zero(o.rotation)) m.Mul(o.rotation.ToMatrix_Deg());
    RotateHPB r;
    if (trackValue(o.rotationKeys, o.rotationValues, t, r)) m.Mul(r.ToMatrix_Deg());
    if (!zero(o.scale)) m.MultScale(o.scale.x, o.scale.y, o.scale.z, 1.0f);
    if (trackValue(o.scaleKeys, o.scaleValues, t, v)) m.MultScale(v.x, v.y, v.z, 1.0f);
    return m;
}

color4f colour(const VeskObject3DData& o, float t) {
    color4f c = o.colour;
    trackValue(o.colourKeys, o.colourValues, t, c);
    return c;
}

// An object without a visibility key in effect is shown. Hidden is -1 rather than 0, so that pose
// can tell it from a fade that has just reached zero.
float visibility(const VeskObject3DData& o, float t) {
    const int n = static_cast<int>(std::min(o.visibleKeys.size(), o.visibleValues.size()));
    const int i = VeskGameData::CalcObjTimeSetDataIndex(t, n, o.visibleKeys.data(), nullptr);
    if (i < 0) return 1.0f;
    const bool shown = o.visibleValues[static_cast<size_t>(i)] != 0;
    if (i + 1 < n) {
        const VeskObj3DTimeData& next = o.visibleKeys[static_cast<size_t>(i) + 1];
        const bool nextShown = o.visibleValues[static_cast<size_t>(i) + 1] != 0;
        // Measured on the track's own time, so that a looping track fades on every pass.
        const float at = VeskGameData::CalcObjTrackTime(t, n, o.visibleKeys.data());
        const float nextTime = static_cast<float>(next.time);
        // The fade runs ahead of the next key, and only if that key blends and changes the state.
        if (nextShown != shown && next.blend && nextTime <= at + kFadeMs) {
            // Share of the fade still to come: 100 ms before the key it is 0.4, giving 0.6 for an
            // object about to appear and 0.4 for one about to vanish.
            const float m = std::max(0.0f, (nextTime - at) / kFadeMs);
            return nextShown ? 1.0f - m : m;
        }
    }
    return shown ? 1.0f : -1.0f;
}

float finaleFade(float t, float fogEndSeconds) {
    const float end = fogEndSeconds * 1000.0f;
    // Written as a negation so that a NaN on either side counts as not yet fading.
    if (!(t > end)) return 1.0f;
    return std::min(1.0f, std::max(0.0f, 1.0f - (t - end) / kFinaleFadeMs));
}

// Tests visibility and alpha before building matrices, so hidden objects cost little. out is
// written only when the result is true.
bool pose(const VeskObject3DData& o, float t, float c, Pose& out) {
    const float v = visibility(o, t);
    if (v < 0.0f) return false;
    color4f col = colour(o, t);
    if (o.parent != nullptr) {
        const color4f p = colour(*o.parent, t);
        col = color4f(p.r * col.r, p.g * col.g, p.b * col.b, p.a * col.a);
    }
    // Only the object's own keepInFinale exempts it from the finale fade; the parent's flag is not
    // consulted.
    col.a = col.a * (o.keepInFinale ? 1.0f : c) * v;
    // The negated comparison also turns away a NaN alpha.
    if (!(col.a > 0.0f)) return false;
    matrix44 m;
    if (o.parent != nullptr) m = localMatrix(*o.parent, t);
    // The parent's matrix stands on the left, so the object's own transform applies within the
    // parent's space.
    m.Mul(localMatrix(o, t));
    if (!finite(m) || !finite(col)) return false;
    out.matrix = m;
    out.colour = col;
    return true;
}

// A pulse of 1 keeps saturation and brightness, and a pulse of 0 lowers them to 0.5 and 0.6 of
// their values. The colour passes through bytes, so channels are clamped to 0 to 1 and rounded
// down to steps of 1/255 on the way in.
color4f beatColour(const color4f& c, float pulse) {
    HSBColor h;
    h.SetRGBColor(toByte(c.r), toByte(c.g), toByte(c.b));
    h.saturation *= 0.5f + 0.5f * pulse;
    h.brightness *= 0.6f + 0.4f * pulse;
    h.BuildRGBColor();
    return color4f(static_cast<float>(h.r) / 255.0f, static_cast<float>(h.g) / 255.0f,
                   static_cast<float>(h.b) / 255.0f, c.a);
}

}  // namespace VeskObjectPose
