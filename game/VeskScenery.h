#pragma once
// The pure half of the play background: key lookups and fades of the
// background tracks, the colour gradient, the fog step and the vertex and
// colour arrays of the visualizer patterns. Nothing here touches GL; the play
// scene hands the arrays to the graphics facade.
//
// Threads: free functions on plain data; call from any one thread at a time.
#include <cstdint>
#include <vector>

#include "game/VeskChartData.h"

class VeskGameData;

// Triangles with one RGBA colour per vertex, in the visualizer's 2D space
// (origin at the screen centre, y down).
struct VeskSceneryMesh {
    std::vector<float> xyz;
    std::vector<uint8_t> rgba;

    int vertexCount() const { return static_cast<int>(xyz.size() / 3); }
    void clear() {
        xyz.clear();
        rgba.clear();
    }
    void vertex(float x, float y, int r, int g, int b, int a);
    // Two triangles p0 p1 p2, p0 p2 p3; every point a 2D position and an alpha.
    void quad(const float* p0, const float* p1, const float* p2, const float* p3, int r, int g, int b);
};

namespace VeskScenery {

// The visual generator x := 1103515245 x + 12345 (32-bit).
inline uint32_t lcgNext(uint32_t x) {
    return x * 1103515245u + 12345u;
}
// Generator value of step d: seed d - (d % 8) advanced (d % 8) times (C
// truncating %, so a negative step is not advanced at all).
uint32_t stepValue(int d);
inline int topByte(uint32_t x) {
    return static_cast<int>(x >> 24);
}
inline int top5(uint32_t x) {
    return static_cast<int>(x >> 27);
}

// Index of the last key whose time is <= t, or -1.
template <class Key>
int keyAt(const std::vector<Key>& keys, int t) {
    int lo = 0;
    int hi = static_cast<int>(keys.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (keys[static_cast<size_t>(mid)].time <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

// The 4 or 9 colours (0xRRGGBBAA) of the background gradient at t.
struct BGColours {
    bool nine = false;
    // Corners tl, tr, bl, br, then the centre and the edge middles top,
    // bottom, left, right (extension colours 1-5).
    unsigned colours[9] = {};
};
// False when no key is in effect.
bool backgroundColours(const std::vector<VeskColorKeyData>& keys, int t, float pulse, BGColours& out);

// Nine-colour mode: the four quarter quads as 16 points (x, y, z) and colours.
void nineColourQuads(const BGColours& c, float w, float h, float* xyz, uint8_t* rgba);

// Alpha factor of image key i at t (fades in over the first half beat, out over
// the last half beat before a next key that is not the last one).
float imageFade(const std::vector<VeskImageKeyData>& keys, int i, float t, float beat);
// Strength of visualizer key i at t after its one-beat fades.
int visualizerStrength(const std::vector<VeskVisualizerKeyData>& keys, int i, float t, float beat);

// The fog of the background objects at t.
struct FogState {
    bool enabled = false;
    bool applied = false;  // fog of a style key or the default fog was applied
    unsigned colour = 0;   // 0xRRGGBBAA
    float density = 0.0f;
};
FogState fogAt(const VeskGameData& chart, int t);

// The visualizer's clock: the frame number of t, the beat length, the beat
// fall (1 on a beat, falling to 0 before the next), the layout factor and the
// colour with its strength a.
struct VisualizerInput {
    int frame = 0;
    float beat = 500.0f;
    float fall = 0.0f;
    float layout = 1.0f;
    float time = 0.0f;
    int r = 255;
    int g = 255;
    int b = 255;
    int a = 255;
};

void burstPattern(const VisualizerInput& in, VeskSceneryMesh& out);   // kind 1
void ripplePattern(const VisualizerInput& in, VeskSceneryMesh& out);  // kind 2
// Kind 3; (dx, dy) the route's on-screen direction, normalised.
void barPattern(const VisualizerInput& in, float dx, float dy, VeskSceneryMesh& out);
void pulseRingPattern(const VisualizerInput& in, VeskSceneryMesh& out);  // kind 4
void starPattern(const VisualizerInput& in, VeskSceneryMesh& out);       // kind 5
// Kind 6 noise: 33 values per channel, value 32 equal to value 0.
void sunNoise(int frame, int noise[3][33]);
void sunPattern(const VisualizerInput& in, VeskSceneryMesh& disc, VeskSceneryMesh& glow);  // kind 6

}  // namespace VeskScenery
