#pragma once
// The fever burst's geometry: a shell of streaks turning and growing over the
// first 90 frames of a fever and drifting from the avatar towards the camera
// over 180 frames. Pure; the play scene hands the arrays to the facade.
//
// Threads: free functions on plain data.
#include <cstdint>
#include <vector>

#include "engine/framework/QelMath.h"

struct VeskFeverMesh {
    std::vector<float> xyz;
    std::vector<float> uv;
    std::vector<uint8_t> rgba;
    int vertexCount() const { return static_cast<int>(xyz.size() / 3); }
};

namespace VeskFeverBurst {

constexpr int kCandidates = 320;

// Uniform scale at a burst frame: 0 at frame 0, 0.0474609375 from frame 90 on.
float scaleAt(int frame);
// Rotation about normalise(0, 0.02 frame, 1) by 4 frame degrees, times scaleAt(frame).
matrix44 transformAt(int frame);
// Where the burst sits at frame e: from the avatar to 10 units in front of the eye.
vector3 anchorAt(int e, const vector3& avatar, const vector3& eye, const vector3& viewDirection);
// The shell points (components -256..255, 224 <= length < 256) of a seed, with
// their colours 0xRRGGBB00.
struct ShellPoint {
    vector3 p;
    uint32_t colour = 0;
};
std::vector<ShellPoint> shell(uint32_t seed);
// Texture rectangle in texture pixels (u0, v0, u1, v1) for a fever level.
void textureRect(int level, float* rect);
// Streaks for frame e: quads from the point under frame e - 2 to it under frame
// e, 0.3 units wide in the xy plane, alpha 160; uv already divided (uv[4]:
// u0, v0, u1, v1 in texture units).
void streaks(const std::vector<ShellPoint>& points, int e, const float* uv, VeskFeverMesh& out);

}  // namespace VeskFeverBurst
