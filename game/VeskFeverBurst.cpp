/*
 * Builds the burst's triangles from a seed. shell picks the points, transformAt places them for a
 * frame, and streaks joins each point's place two frames ago to its present one, appending to the
 * mesh without clearing it. The mesh stays around the origin, since anchorAt gives the burst's
 * position separately. The pixels from textureRect must be divided by the texture size before they
 * reach streaks.
 */
#include "game/VeskFeverBurst.h"

#include <algorithm>
#include <cmath>

#include "game/VeskScenery.h"

namespace VeskFeverBurst {

float scaleAt(int frame) {
    const float f = static_cast<float>(std::min(std::max(frame, 0), 90));
    // Growth slows towards frame 90: frame 45 gives (32400 - 18225) / 512000, about 0.0277. The
    // clamp at 0 matters because streaks asks for frame -2 when e is 0.
    return (180.0f * 180.0f - (180.0f - f) * (180.0f - f)) / 512000.0f;
}

matrix44 transformAt(int frame) {
    vector3 axis(0.0f, 0.02f * static_cast<float>(frame), 1.0f);
    // The z of 1 keeps the length above zero. The axis tilts further with each frame, 45 degrees
    // at frame 50, and the turning goes on after the scale has stopped.
    axis.Normalize();
    matrix44 m;
    m.MultRotateDeg(axis, 4.0f * static_cast<float>(frame));
    const float s = scaleAt(frame);
    m.MultScale(s, s, s, 1.0f);
    return m;
}

vector3 anchorAt(int e, const vector3& avatar, const vector3& eye, const vector3& viewDirection) {
    const float u = std::min(std::max(static_cast<float>(e) / 180.0f, 0.0f), 1.0f);
    const vector3 front(eye.x + 10.0f * viewDirection.x, eye.y + 10.0f * viewDirection.y,
                        eye.z + 10.0f * viewDirection.z);
    return vector3(avatar.x + (front.x - avatar.x) * u, avatar.y + (front.y - avatar.y) * u,
                   avatar.z + (front.z - avatar.z) * u);
}

std::vector<ShellPoint> shell(uint32_t seed) {
    std::vector<ShellPoint> out;
    uint32_t x = seed;
    auto component = [&]() {
        x = VeskScenery::lcgNext(x);
        return static_cast<int>(x >> 23) - 256;
    };
    auto byte = [&]() {
        x = VeskScenery::lcgNext(x);
        return static_cast<uint32_t>(x >> 24);
    };
    for (int i = 0; i < kCandidates; ++i) {
        const int px = component(), py = component(), pz = component();
        const int d = px * px + py * py + pz * pz;
        // Compares squared lengths: (200, 100, 50) gives 52500 and stays, (100, 100, 100) gives
        // 30000 and is dropped. Drops are not replaced, so kCandidates is only an upper limit.
        if (d < 224 * 224 || d >= 256 * 256) continue;
        ShellPoint s;
        s.p = vector3(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz));
        // Separate statements fix the order of the draws, which a single expression would leave
        // unspecified.
        s.colour = byte() << 24;
        s.colour |= byte() << 16;
        s.colour |= byte() << 8;
        out.push_back(s);
    }
    return out;
}

void textureRect(int level, float* rect) {
    const float low[4] = {128.0f, 480.0f, 192.0f, 512.0f};
    const float high[4] = {256.0f, 352.0f, 320.0f, 384.0f};
    std::copy(level >= 2 ? high : low, (level >= 2 ? high : low) + 4, rect);
}

void streaks(const std::vector<ShellPoint>& points, int e, const float* uv, VeskFeverMesh& out) {
    const matrix44 now = transformAt(e);
    const matrix44 before = transformAt(e - 2);
    for (const ShellPoint& s : points) {
        vector4 a(s.p.x, s.p.y, s.p.z, 1.0f);
        vector4 b(s.p.x, s.p.y, s.p.z, 1.0f);
        a.Mul(before);
        b.Mul(now);
        float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Across the streak in the xy plane; a streak without length still gets a width.
        float nx = 0.15f, ny = 0.0f;
        // At frame 0 both scales are 0, so the default width applies. A move of (3, 4) gives the
        // offset (-0.12, 0.09).
        if (len > 1e-6f && std::isfinite(len)) {
            nx = -dy / len * 0.15f;
            ny = dx / len * 0.15f;
        }
        const float p[4][5] = {{a.x + nx, a.y + ny, a.z, uv[0], uv[1]},
                               {b.x + nx, b.y + ny, b.z, uv[2], uv[1]},
                               {b.x - nx, b.y - ny, b.z, uv[2], uv[3]},
                               {a.x - nx, a.y - ny, a.z, uv[0], uv[3]}};
        // Two triangles sharing the diagonal from corner 0 to corner 2; the three arrays must grow
        // together, vertex by vertex.
        for (int k : {0, 1, 2, 0, 2, 3}) {
            for (int c = 0; c < 3; ++c) out.xyz.push_back(std::isfinite(p[k][c]) ? p[k][c] : 0.0f);
            out.uv.push_back(p[k][3]);
            out.uv.push_back(p[k][4]);
            out.rgba.push_back(static_cast<uint8_t>(s.colour >> 24));
            out.rgba.push_back(static_cast<uint8_t>(s.colour >> 16));
            out.rgba.push_back(static_cast<uint8_t>(s.colour >> 8));
            out.rgba.push_back(160);
        }
    }
}

}  // namespace VeskFeverBurst
