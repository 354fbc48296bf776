/*
 * Computes what the play background shows at a given time: gradient colours, fades, fog and the
 * triangles of the visualizer patterns. Lookups start from keyAt, which finds the key in effect,
 * and then blend towards the following key. The patterns append to the mesh they are given through
 * quad or vertex and do not clear it, so a reused mesh has to be cleared by the caller. No state
 * is kept between calls: the random look comes from generators seeded with the frame number, so
 * equal input gives equal output, and motion arises because a step's values reappear further along
 * in later frames.
 */
#include "game/VeskScenery.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/QelColor.h"
#include "game/VeskGameData.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// One turn per beat of step time (2 pi x 1000 / 15), and of frame time (2 pi x 1000 / 60).
constexpr float kStepTurn = 418.879f;
constexpr float kFrameTurn = 104.72f;

// Clamping comes before the cast because converting an out-of-range float to int is undefined. NaN
// becomes 0: with 0.0f as its first argument, std::max keeps that when the comparison fails.
int clampByte(float v) {
    return static_cast<int>(std::min(255.0f, std::max(0.0f, v)));
}
int clampByte(int v) {
    return std::min(255, std::max(0, v));
}
float finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

unsigned withAlpha(unsigned c, unsigned a) {
    return (c & 0xFFFFFF00u) | (a & 0xFFu);
}

// Blends one 8-bit channel and returns it already shifted into place, so mixColour can simply OR
// the four parts. From 0 to 255 at u = 0.5 it yields 127.
unsigned mixChannel(unsigned a, unsigned b, int shift, float u) {
    const float x = static_cast<float>((a >> shift) & 0xFFu);
    const float y = static_cast<float>((b >> shift) & 0xFFu);
    return static_cast<unsigned>(clampByte(x + (y - x) * u)) << shift;
}

unsigned mixColour(unsigned a, unsigned b, float u) {
    return mixChannel(a, b, 24, u) | mixChannel(a, b, 16, u) | mixChannel(a, b, 8, u) |
           mixChannel(a, b, 0, u);
}

// A ring of n segments between radii r0 (alpha a0) and r1 (alpha a1).
void ring(VeskSceneryMesh& out, int n, float r0, float r1, int a0, int a1, int r, int g, int b,
          float angle = 0.0f) {
    // Neighbouring segments compute their shared angle with the same expression, so their edges
    // meet exactly. Each point carries its alpha as third component, which quad expects. A radius
    // of 0 on one side turns the ring into a disc.
    for (int i = 0; i < n; ++i) {
        const float t0 = angle + kTwoPi * static_cast<float>(i) / static_cast<float>(n);
        const float t1 = angle + kTwoPi * static_cast<float>(i + 1) / static_cast<float>(n);
        const float c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        const float p0[3] = {c0 * r0, s0 * r0, static_cast<float>(a0)};
        const float p1[3] = {c0 * r1, s0 * r1, static_cast<float>(a1)};
        const float p2[3] = {c1 * r1, s1 * r1, static_cast<float>(a1)};
        const float p3[3] = {c1 * r0, s1 * r0, static_cast<float>(a0)};
        out.quad(p0, p1, p2, p3, r, g, b);
    }
}

}  // namespace

// Adds three floats and four bytes per call, which keeps both arrays in step. Clamping prevents
// the byte casts from wrapping, and a non-finite coordinate becomes 0.
void VeskSceneryMesh::vertex(float x, float y, int r, int g, int b, int a) {
    xyz.push_back(finite(x));
    xyz.push_back(finite(y));
    xyz.push_back(0.0f);
    rgba.push_back(static_cast<uint8_t>(clampByte(r)));
    rgba.push_back(static_cast<uint8_t>(clampByte(g)));
    rgba.push_back(static_cast<uint8_t>(clampByte(b)));
    rgba.push_back(static_cast<uint8_t>(clampByte(a)));
}

// Emits six separate vertices, as there is no index array. The third component of a point goes
// into the alpha; z stays 0.
void VeskSceneryMesh::quad(const float* p0, const float* p1, const float* p2, const float* p3, int r, int g,
                           int b) {
    const float* tri[6] = {p0, p1, p2, p0, p2, p3};
    for (const float* p : tri) vertex(p[0], p[1], r, g, b, static_cast<int>(p[2]));
}

namespace VeskScenery {

// Step 11 starts at 8 and advances three times. A multiple of 8 is returned unadvanced, so a small
// one such as 16 has a top byte of 0. Step -3 has remainder -3, which gives seed 0 and no advance.
uint32_t stepValue(int d) {
    const int rest = d % 8;
    uint32_t x = static_cast<uint32_t>(d - rest);
    for (int i = 0; i < rest; ++i) x = lcgNext(x);
    return x;
}

bool backgroundColours(const std::vector<VeskColorKeyData>& keys, int t, float pulse, BGColours& out) {
    const int i = keyAt(keys, t);
    // out is left untouched here, so its colours are only meaningful after a true result.
    if (i < 0) return false;
    const VeskColorKeyData& k = keys[static_cast<size_t>(i)];
    const VeskColorKeyData* n =
        static_cast<size_t>(i + 1) < keys.size() ? &keys[static_cast<size_t>(i + 1)] : nullptr;
    const float f = 0.5f + 0.25f * pulse;
    auto gather = [&](const VeskColorKeyData& key, unsigned* c) {
        for (int j = 0; j < 4; ++j) c[j] = key.colours[j];
        for (int j = 0; j < 5; ++j) c[4 + j] = key.extColours[j];
        // Tests k, the key in effect, even while gathering the next key's colours, so both ends of
        // a cross-fade get the same brightness treatment.
        if (k.selectorB != 0)
            for (int j = 0; j < 9; ++j)
                c[j] = static_cast<unsigned>(CalcBRIChangeColor(static_cast<int>(c[j]), f));
    };
    out.nine = k.extension;
    gather(k, out.colours);
    if (k.selectorA != 0 && n != nullptr) {
        const int span = n->time - k.time;
        // Fraction of the way to the next key: with keys at 1000 and 3000, t = 1500 gives 0.25. A
        // span of -1, 0 or 1 is replaced by 1, which rules out a division by zero.
        const float u = static_cast<float>(t - k.time) / static_cast<float>(std::abs(span) < 2 ? 1 : span);
        unsigned next[9];
        gather(*n, next);
        for (int j = 0; j < 9; ++j)
            out.colours[j] = static_cast<unsigned>(
                CalcCrossFadeColor(static_cast<int>(out.colours[j]), static_cast<int>(next[j]), u, 0.25f));
    }
    // The four-colour gradient is forced opaque; with nine colours the alphas stay as computed.
    if (!out.nine)
        for (int j = 0; j < 4; ++j) out.colours[j] = withAlpha(out.colours[j], 0xFF);
    return true;
}

// Writes 16 points, so the caller has to provide room for 48 floats and 64 bytes. Points shared by
// several quarters are repeated with the same colour, which keeps the gradient continuous across
// the seams.
void nineColourQuads(const BGColours& c, float w, float h, float* xyz, uint8_t* rgba) {
    // Grid points row by row: 0 1 2 / 3 4 5 / 6 7 8, with their colours.
    const float gx[3] = {0.0f, w / 2.0f, w};
    const float gy[3] = {0.0f, h / 2.0f, h};
    // Reorders corners, centre and edge middles into grid order: the top middle, colours[5],
    // becomes point 1 and the centre, colours[4], point 4.
    const unsigned gc[9] = {c.colours[0], c.colours[5], c.colours[1], c.colours[7], c.colours[4],
                            c.colours[8], c.colours[2], c.colours[6], c.colours[3]};
    // Each quarter as a quad tl, tr, br, bl.
    int v = 0;
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const int corner[4][2] = {{qx, qy}, {qx + 1, qy}, {qx + 1, qy + 1}, {qx, qy + 1}};
            for (const auto& p : corner) {
                xyz[v * 3] = gx[p[0]];
                xyz[v * 3 + 1] = gy[p[1]];
                xyz[v * 3 + 2] = 0.0f;
                const unsigned col = gc[p[1] * 3 + p[0]];
                rgba[v * 4] = static_cast<uint8_t>(col >> 24);
                rgba[v * 4 + 1] = static_cast<uint8_t>(col >> 16);
                rgba[v * 4 + 2] = static_cast<uint8_t>(col >> 8);
                rgba[v * 4 + 3] = static_cast<uint8_t>(col);
                ++v;
            }
        }
    }
}

float imageFade(const std::vector<VeskImageKeyData>& keys, int i, float t, float beat) {
    if (i < 0 || static_cast<size_t>(i) >= keys.size()) return 0.0f;
    const float half = beat / 2.0f;
    // Written as a negation so that a NaN beat also takes this way out, with no fade, as a beat of
    // 0 does.
    if (!(half > 0.0f)) return 1.0f;
    float f = 1.0f;
    const float since = t - static_cast<float>(keys[static_cast<size_t>(i)].time);
    // With beat 500, 100 ms after the key gives 100 / 250 = 0.4. If the key is also 200 ms from a
    // fading end, the factors multiply to 0.4 * 0.8 = 0.32.
    if (since < half) f *= std::max(0.0f, since) / half;
    const size_t next = static_cast<size_t>(i) + 1;
    if (next + 1 < keys.size()) {
        const float until = static_cast<float>(keys[next].time) - t;
        if (until < half) f *= std::max(0.0f, until) / half;
    }
    return f;
}

// The colour's alpha byte is the full strength, so the result stays within 0-255. Unlike in
// imageFade the two fades do not multiply: while the first beat runs, its fade alone decides.
// Alpha 200 at 100 ms into a 500 ms beat gives 40.
int visualizerStrength(const std::vector<VeskVisualizerKeyData>& keys, int i, float t, float beat) {
    if (i < 0 || static_cast<size_t>(i) >= keys.size()) return 0;
    const VeskVisualizerKeyData& k = keys[static_cast<size_t>(i)];
    const float a = static_cast<float>(k.colour & 0xFFu);
    if (!(beat > 0.0f)) return static_cast<int>(a);
    const float since = t - static_cast<float>(k.time);
    if (since < beat) return static_cast<int>(a * std::max(0.0f, since) / beat);
    const size_t next = static_cast<size_t>(i) + 1;
    if (next + 1 < keys.size()) {
        const float until = static_cast<float>(keys[next].time) - t;
        if (until < beat) return static_cast<int>(a * std::max(0.0f, until) / beat);
    }
    return static_cast<int>(a);
}

FogState fogAt(const VeskGameData& chart, int t) {
    FogState s;
    const std::vector<VeskStyleKeyData>& keys = chart.m_styleKeys;
    const int i = keyAt(keys, t);
    // A style key without fog does not switch the fog off; it falls through to the chart's default
    // fog below.
    if (i >= 0 && keys[static_cast<size_t>(i)].fog) {
        const VeskStyleKeyData& y = keys[static_cast<size_t>(i)];
        s.applied = true;
        s.colour = y.fogColour;
        s.density = y.fogDensity;
        // The last key has nothing to blend towards and keeps its own colour and density.
        if (static_cast<size_t>(i + 1) < keys.size()) {
            const VeskStyleKeyData& z = keys[static_cast<size_t>(i + 1)];
            const float span = static_cast<float>(z.time - y.time);
            // The blends move linearly over the key's span, so the division is in floats.
            const float u = span > 0.0f ? std::min(1.0f, static_cast<float>(t - y.time) / span) : 1.0f;
            // When the next key has no fog, the blend heads for the chart's default colour; the
            // density below does likewise.
            if (y.fogColourBlend)
                s.colour = mixColour(y.fogColour, z.fog ? z.fogColour : chart.m_fogColour, u);
            if (y.fogDensityBlend) {
                const float target = z.fog ? z.fogDensity : chart.m_fogDensity;
                s.density = y.fogDensity + (target - y.fogDensity) * u;
            }
        }
    } else if (chart.m_fogOn) {
        float density = chart.m_fogDensity;
        const float end = chart.m_fogEndTime * 1000.0f;
        // After the end time the default fog thins out over 100 units of t: at 50 past the end,
        // half the density is left.
        if (static_cast<float>(t) > end)
            density *= std::min(1.0f, std::max(0.0f, 1.0f - (static_cast<float>(t) - end) / 100.0f));
        s.colour = chart.m_fogColour;
        s.density = density;
        // Fully thinned default fog counts as not applied, whereas a style key with fog sets
        // applied even at density 0.
        s.applied = density > 0.0f;
    }
    s.density = finite(s.density);
    s.enabled = s.density > 0.0f;
    return s;
}

// Draws 16 rings of spokes that travel outwards. A step's ring moves one unit per frame through
// within, and after four frames the step passes to the next n: step 2 starts at 0 in frame 8, at 3
// in frame 11 and at 4 in frame 12, without a jump.
void burstPattern(const VisualizerInput& in, VeskSceneryMesh& out) {
    const float scale = 5.0f * in.layout;
    const int f4 = in.frame / 4;
    const int within = in.frame % 4;
    for (int n = 0; n < 16; ++n) {
        const int d = f4 - n;
        const float phase = in.beat > 0.0f ? std::sin(kStepTurn * static_cast<float>(d) / in.beat) : 0.0f;
        // The level runs up to 31 and follows a sine over the beat; in its negative half the ring
        // is left out.
        const int l = static_cast<int>(static_cast<float>(top5(stepValue(d))) * phase);
        if (l <= 0) continue;
        const float r0 = static_cast<float>(4 * n + within) * scale;
        const float r1 = r0 + 4.0f * scale;
        const float half = 0.4f * scale;
        // The level sets how wide the fan is: 1 gives one spoke, 3 gives five, and from 5 on there
        // are eight. With the copies half a turn away, those eight fill all 16 directions.
        for (int j = std::max(-4, 1 - l); j <= std::min(l, 4) - 1; ++j) {
            for (int copy = 0; copy < 2; ++copy) {
                // The integer d / 2 turns the fan by a sixteenth of a circle every two steps.
                const float angle = kTwoPi * static_cast<float>(d / 2 + j) / 16.0f + (copy == 1 ? kPi : 0.0f);
                const float c = std::cos(angle), s = std::sin(angle);
                // Radial axis (c, s), tangent (-s, c).
                const float p0[3] = {c * r0 - s * half, s * r0 + c * half, 0.0f};
                const float p1[3] = {c * r1 - s * half, s * r1 + c * half, static_cast<float>(in.a)};
                const float p2[3] = {c * r1 + s * half, s * r1 - c * half, static_cast<float>(in.a)};
                const float p3[3] = {c * r0 + s * half, s * r0 - c * half, 0.0f};
                out.quad(p0, p1, p2, p3, in.r, in.g, in.b);
            }
        }
    }
}

// Alphas are prepared per circle first, because each band of quads blends between two neighbouring
// circles.
void ripplePattern(const VisualizerInput& in, VeskSceneryMesh& out) {
    const float scale = 10.0f * in.layout;
    const int f4 = in.frame / 4;
    const int within = in.frame % 4;
    // Alphas of the 17 points of circles 0..8; circle 0 stays dark.
    int alpha[9][17] = {};
    for (int c = 1; c < 9; ++c) {
        // Circle c shows the step that circle c - 1 showed four frames earlier. Seeding with the
        // step number reproduces the same alphas there, so a ripple keeps its pattern while moving
        // outwards.
        const int step = f4 - (c - 1);
        const float phase =
            in.beat > 0.0f ? 0.5f + 0.5f * std::sin(kStepTurn * static_cast<float>(step) / in.beat) : 0.5f;
        const int level = static_cast<int>(static_cast<float>(in.a) * phase);
        uint32_t x = static_cast<uint32_t>(step);
        for (int p = 0; p < 17; ++p) {
            x = lcgNext(x);
            alpha[c][p] = topByte(x) * level / 256;
        }
    }
    for (int j = 0; j < 8; ++j) {
        const float r0 = static_cast<float>(4 * j + within) * scale;
        const float r1 = static_cast<float>(4 * (j + 1) + within) * scale;
        for (int p = 0; p < 16; ++p) {
            const float t0 = kTwoPi * static_cast<float>(p) / 16.0f;
            const float t1 = kTwoPi * static_cast<float>(p + 1) / 16.0f;
            const float c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
            const float p0[3] = {c0 * r0, s0 * r0, static_cast<float>(alpha[j][p])};
            const float p1[3] = {c0 * r1, s0 * r1, static_cast<float>(alpha[j + 1][p])};
            const float p2[3] = {c1 * r1, s1 * r1, static_cast<float>(alpha[j + 1][p + 1])};
            const float p3[3] = {c1 * r0, s1 * r0, static_cast<float>(alpha[j][p + 1])};
            out.quad(p0, p1, p2, p3, in.r, in.g, in.b);
        }
    }
}

void barPattern(const VisualizerInput& in, float dx, float dy, VeskSceneryMesh& out) {
    const float len = std::sqrt(dx * dx + dy * dy);
    // A missing or non-finite direction falls back to straight down the screen, which also avoids
    // dividing by zero.
    if (!(len > 0.0f) || !std::isfinite(len)) {
        dx = 0.0f;
        dy = 1.0f;
    } else {
        dx /= len;
        dy /= len;
    }
    const float sx = 0.75f * in.layout;
    const float sy = 20.0f * in.layout;
    // 32 rows of 20 units starting at -320 centre the pattern on the origin.
    const float oy = -320.0f * in.layout;
    // Local x across the route, local y along it.
    auto place = [&](float x, float y, float a, float* p) {
        const float lx = x * sx;
        const float ly = oy + y * sy;
        p[0] = lx * dy + ly * dx;
        p[1] = -lx * dx + ly * dy;
        p[2] = a;
    };
    for (int l = 0; l < 32; ++l) {
        // Row l shows the value of l frames ago, so the bars run along the route by one row per
        // frame.
        const int step = in.frame - l;
        const float phase =
            in.beat > 0.0f ? std::sin(kFrameTurn * static_cast<float>(step) / in.beat) + 1.0f : 1.0f;
        // Half width of the bar: fall 0.5, phase 1 and top byte 72 give 0.5 * 200 = 100 local
        // units. At fall 0 the bar has no width.
        const float y = in.fall * phase * static_cast<float>(topByte(stepValue(step)) + 128);
        const float a = static_cast<float>(in.a);
        const float fy = static_cast<float>(l);
        float p[4][3];
        // Two mirrored quads share the route axis, where the alpha is full, and fade to 0 at their
        // outer ends.
        place(-y, fy, 0.0f, p[0]);
        place(0.0f, fy, a, p[1]);
        place(0.0f, fy + 1.0f, a, p[2]);
        place(-y, fy + 1.0f, 0.0f, p[3]);
        out.quad(p[0], p[1], p[2], p[3], in.r, in.g, in.b);
        place(0.0f, fy, a, p[0]);
        place(y, fy, 0.0f, p[1]);
        place(y, fy + 1.0f, 0.0f, p[2]);
        place(0.0f, fy + 1.0f, a, p[3]);
        out.quad(p[0], p[1], p[2], p[3], in.r, in.g, in.b);
    }
}

void pulseRingPattern(const VisualizerInput& in, VeskSceneryMesh& out) {
    const float k = in.layout;
    // Full strength on the beat, easing to 0 as fall reaches 0, by which time the rings are at
    // their widest.
    const int peak = static_cast<int>(static_cast<float>(in.a) * std::sin(in.fall * kPi / 2.0f));
    for (int i = 0; i < 3; ++i) {
        // The inner radius grows as fall drops: ring 1 goes from 32 at fall 1 to 160 at fall 0.
        const float r = 32.0f * static_cast<float>(i) + 128.0f * (1.0f - in.fall);
        ring(out, 32, r * k, (r + 8.0f) * k, 0, peak, in.r, in.g, in.b);
    }
    // An inner radius of 0 makes this a disc, brightest at the centre and transparent at 256.
    ring(out, 32, 256.0f * k, 0.0f, 0, peak, in.r, in.g, in.b);
}

void starPattern(const VisualizerInput& in, VeskSceneryMesh& out) {
    const float k = in.layout;
    // A hundredth of a degree per unit of time, so a full turn takes 36000.
    const float turn = in.time * 0.01f * kPi / 180.0f;
    uint32_t x = static_cast<uint32_t>(in.frame);
    for (int m = 0; m < 32; ++m) {
        x = lcgNext(x);
        // Rounds down to a multiple of 16, so spike lengths change in visible steps: fall 0.5 with
        // top byte 200 gives 100, then 96, and an outer radius of 180.
        const int l = (static_cast<int>(in.fall * static_cast<float>(topByte(x))) / 16) * 16;
        const float lf = static_cast<float>(l);
        const float angle = turn + kTwoPi * static_cast<float>(m) / 32.0f;
        const float c = std::cos(angle), s = std::sin(angle);
        const float radius[3] = {40.0f, 80.0f + 0.625f * lf, 120.0f + 0.625f * lf};
        const float half[3] = {3.0f, 6.0f + 0.046875f * lf, 9.0f + 0.046875f * lf};
        const int alpha[3] = {0, in.a, in.a};
        auto at = [&](int i, float side, float* p) {
            p[0] = (c * radius[i] - s * half[i] * side) * k;
            p[1] = (s * radius[i] + c * half[i] * side) * k;
            p[2] = static_cast<float>(alpha[i]);
        };
        // Across the middle section and the two lengths of the spike.
        float p[4][3];
        for (int i = 0; i < 2; ++i) {
            at(i, -1.0f, p[0]);
            at(i + 1, -1.0f, p[1]);
            at(i + 1, 1.0f, p[2]);
            at(i, 1.0f, p[3]);
            out.quad(p[0], p[1], p[2], p[3], in.r, in.g, in.b);
        }
        at(1, -1.0f, p[0]);
        at(1, 1.0f, p[1]);
        at(2, 1.0f, p[2]);
        at(2, -1.0f, p[3]);
        out.quad(p[0], p[1], p[2], p[3], in.r, in.g, in.b);
    }
}

// Builds three closed noise curves that drift smoothly with the frame. Two generators, seeded with
// the current and the next multiple of 64, are mixed by the position between them. Frame 100 uses
// seeds 64 and 128 with weights 28 and 36. When the next block begins, its seed already has full
// weight, so nothing jumps.
void sunNoise(int frame, int noise[3][33]) {
    // The second modulo keeps the result within 0-63 for negative frames as well.
    const int within = ((frame % 64) + 64) % 64;
    const int base = frame - within;
    uint32_t x0 = static_cast<uint32_t>(base);
    uint32_t x1 = static_cast<uint32_t>(base + 64);
    // Both generators advance on each call, so the order of calls decides which random value lands
    // on which point.
    auto next = [&]() {
        x0 = lcgNext(x0);
        x1 = lcgNext(x1);
        return (topByte(x0) * (64 - within) + topByte(x1) * within) / 64;
    };
    for (int c = 0; c < 3; ++c) {
        int* v = noise[c];
        v[0] = next();
        v[16] = next();
        v[32] = v[0];
        // Midpoint displacement: each pass fills the points halfway between those already set,
        // first 8 and 24, then 4, 12, 20 and 28, down to the odd ones. The offset shrinks with
        // span. Results can leave 0-255, which is why sunPattern clamps.
        for (int span = 8; span >= 1; span /= 2)
            for (int m = span; m < 32; m += 2 * span)
                v[m] = (v[m - span] + v[m + span]) / 2 + span * (next() - 128) / 4;
    }
}

void sunPattern(const VisualizerInput& in, VeskSceneryMesh& disc, VeskSceneryMesh& glow) {
    const float k = in.layout;
    int noise[3][33];
    sunNoise(in.frame, noise);
    int colour[33][3];
    for (int p = 0; p < 33; ++p) {
        const int sum = noise[0][p] + noise[1][p] + noise[2][p];
        const int tint[3] = {in.r, in.g, in.b};
        // The average of the three curves carries the tint, and a quarter of the channel's own
        // curve adds variation. Noise 120 everywhere with tint and strength 255 gives 119 + 30 =
        // 149, then 148. The strength dims the colour because the disc is drawn with alpha 255.
        for (int c = 0; c < 3; ++c)
            colour[p][c] = clampByte((sum / 3 * tint[c] / 256 + noise[c][p] / 4) * in.a / 256);
    }
    const float radii[3] = {0.0f, 80.0f * k, 320.0f * k};
    for (int band = 0; band < 2; ++band) {
        for (int p = 0; p < 32; ++p) {
            const float t0 = kTwoPi * static_cast<float>(p) / 32.0f;
            const float t1 = kTwoPi * static_cast<float>(p + 1) / 32.0f;
            const float c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
            const float r0 = radii[band], r1 = radii[band + 1];
            // The third value is no alpha here: it selects the colour of point p or p + 1.
            const float pts[6][3] = {{c0 * r0, s0 * r0, 0}, {c0 * r1, s0 * r1, 0}, {c1 * r1, s1 * r1, 1},
                                     {c0 * r0, s0 * r0, 0}, {c1 * r1, s1 * r1, 1}, {c1 * r0, s1 * r0, 1}};
            for (const auto& q : pts) {
                // The index reaches 32 at the last sector, whose noise equals that of point 0, so
                // the disc closes without a seam.
                const int* col = colour[p + static_cast<int>(q[2])];
                disc.vertex(q[0], q[1], col[0], col[1], col[2], 255);
            }
        }
    }
    // The alpha halves from ring to ring, 255, 127, 63 and so on, and each outer edge matches the
    // next inner one. The last ring is forced to 0 so that the glow ends softly at 160.
    for (int i = 0; i < 8; ++i) {
        const int inner = in.a >> i;
        const int outer = i == 7 ? 0 : in.a >> (i + 1);
        ring(glow, 8, 20.0f * static_cast<float>(i) * k, 20.0f * static_cast<float>(i + 1) * k, inner, outer,
             255, 255, 255);
    }
}

}  // namespace VeskScenery
