/*
 * Computes the avatar's colour by blending two neighbouring style keys, and its rotation by
 * turning the step between two route points into heading and pitch. Missing keys give white and a
 * step without length gives the identity.
 */
#include "game/VeskAvatarPose.h"

#include <cmath>

#include "game/VeskScenery.h"

namespace VeskAvatarPose {

namespace {
// Red is in the top byte and alpha in the lowest: 0xFF8000FF becomes about (1, 0.5, 0, 1).
color4f colourOf(unsigned c) {
    return color4f(static_cast<float>(c >> 24) / 255.0f, static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                   static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f);
}
}  // namespace

color4f tint(const std::vector<VeskStyleKeyData>& keys, float t) {
    const int i = VeskScenery::keyAt(keys, static_cast<int>(t));
    if (i < 0) return color4f(1.0f, 1.0f, 1.0f, 1.0f);
    const VeskStyleKeyData& k = keys[static_cast<size_t>(i)];
    color4f c = colourOf(k.routeColour);
    if (k.routeColourBlend && static_cast<size_t>(i + 1) < keys.size()) {
        const VeskStyleKeyData& n = keys[static_cast<size_t>(i + 1)];
        const float span = static_cast<float>(n.time - k.time);
        // With keys at 1000 and 2000, t = 1250 gives u = 0.25. Two keys at the same time have no
        // span, so the later colour is taken whole.
        const float u =
            span > 0.0f ? std::min(1.0f, std::max(0.0f, (t - static_cast<float>(k.time)) / span)) : 1.0f;
        const color4f d = colourOf(n.routeColour);
        c = color4f(c.r + (d.r - c.r) * u, c.g + (d.g - c.g) * u, c.b + (d.b - c.b) * u,
                    c.a + (d.a - c.a) * u);
    }
    return c;
}

matrix44 routeTurn(int flags, const vector3& q, const vector3& r) {
    if (!(flags & kFaceRoute)) return matrix44();
    vector3 d(r.x - q.x, r.y - q.y, r.z - q.z);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negation so that a NaN length is caught along with zero; the division below
    // needs a finite, positive length.
    if (!(len > 0.0f) || !std::isfinite(len)) return matrix44();
    d = vector3(d.x / len, d.y / len, d.z / len);
    // Done after normalising, so the threshold means the same for long and short steps.
    if (std::fabs(d.x) < 0.001f) d.x = 0.0f;
    if (std::fabs(d.y) < 0.001f) d.y = 0.0f;
    if (std::fabs(d.z) < 0.001f) d.z = 0.0f;
    RotateHPB hpb;
    hpb.SetVector(d);
    if (flags & kReverse) {
        // Half a turn of heading with the pitch negated faces the opposite way: heading 30, pitch
        // 10 becomes 210, -10.
        hpb.heading += 180.0f;
        hpb.pitch = -hpb.pitch;
    }
    hpb.bank = 0.0f;
    return hpb.ToMatrix_Deg();
}

}  // namespace VeskAvatarPose
