#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "game/VeskGameData.h"
#include "game/VeskScenery.h"

using namespace VeskScenery;

namespace {

VeskColorKeyData colourKey(int time, unsigned c, int selectorA = 0, int selectorB = 0) {
    VeskColorKeyData k;
    k.time = time;
    for (unsigned& x : k.colours) x = c;
    for (unsigned& x : k.extColours) x = c;
    k.selectorA = selectorA;
    k.selectorB = selectorB;
    return k;
}

VeskStyleKeyData fogKey(int time, bool fog, unsigned colour, float density, bool blend) {
    VeskStyleKeyData k;
    k.time = time;
    k.fog = fog;
    k.fogColour = colour;
    k.fogDensity = density;
    k.fogColourBlend = k.fogDensityBlend = blend;
    return k;
}

int channel(unsigned c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

VisualizerInput input(int frame, float beat, float fall, int a = 200) {
    VisualizerInput in;
    in.frame = frame;
    in.time = static_cast<float>(frame) * 1000.0f / 60.0f;
    in.beat = beat;
    in.fall = fall;
    in.a = a;
    return in;
}

}  // namespace

TEST(SceneryRandom, StepValuesRepeatPerStepAndNegativeStepsAreNotAdvanced) {
    struct Case {
        int step;
        uint32_t value;
    } cases[] = {
        {0, 0u},
        {1, lcgNext(0u)},
        {3, lcgNext(lcgNext(lcgNext(0u)))},
        {8, 8u},
        {9, lcgNext(8u)},
        {-3, 0u},  // seed -3 - (-3) = 0, no advance
        {-8, static_cast<uint32_t>(-8)},
        {-11, static_cast<uint32_t>(-8)},
    };
    for (const Case& c : cases) EXPECT_EQ(stepValue(c.step), c.value) << c.step;
}

TEST(SceneryColour, GradientKeysBlendFadeAndPulse) {
    BGColours c;
    EXPECT_FALSE(backgroundColours({}, 100, 0.0f, c));
    EXPECT_FALSE(backgroundColours({colourKey(200, 0xFF0000FFu)}, 100, 0.0f, c));

    // Four-colour mode shows every colour opaque.
    ASSERT_TRUE(backgroundColours({colourKey(0, 0x10203000u)}, 50, 0.0f, c));
    EXPECT_FALSE(c.nine);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.colours[i], 0x102030FFu);

    // Selector A halfway to a white key: the cross-fade at 0.5 with a 0.25 overlap.
    ASSERT_TRUE(
        backgroundColours({colourKey(0, 0x000000FFu, 1), colourKey(1000, 0xFFFFFFFFu)}, 500, 0.0f, c));
    EXPECT_NEAR(channel(c.colours[0], 24), 127, 1);
    EXPECT_NEAR(channel(c.colours[3], 8), 127, 1);

    // A next key 1 ms later blends over 1 ms instead of dividing by zero.
    ASSERT_TRUE(backgroundColours({colourKey(0, 0x406080FFu, 1), colourKey(1, 0xFFFFFFFFu)}, 0, 0.0f, c));
    EXPECT_EQ(c.colours[0], 0x406080FFu);

    // Selector B: brightness 0.5 at pulse 0, full at pulse 2.
    ASSERT_TRUE(backgroundColours({colourKey(0, 0xFFFFFFFFu, 0, 1)}, 0, 0.0f, c));
    EXPECT_NEAR(channel(c.colours[1], 16), 127, 1);
    ASSERT_TRUE(backgroundColours({colourKey(0, 0xFFFFFFFFu, 0, 1)}, 0, 2.0f, c));
    EXPECT_EQ(channel(c.colours[1], 16), 255);
}

TEST(SceneryColour, NineColourGridPutsEachColourAtItsPoint) {
    BGColours c;
    c.nine = true;
    for (int i = 0; i < 9; ++i) c.colours[i] = 0x01000000u * static_cast<unsigned>(i + 1) | 0x80u;
    float xyz[48];
    uint8_t rgba[64];
    nineColourQuads(c, 320.0f, 480.0f, xyz, rgba);
    // Expected colour index at each grid point: corners 1-4, centre ext 1, edges ext 2 (top),
    // 3 (bottom), 4 (left), 5 (right).
    auto expected = [](float x, float y) {
        const int gx = x == 0.0f ? 0 : (x == 160.0f ? 1 : 2);
        const int gy = y == 0.0f ? 0 : (y == 240.0f ? 1 : 2);
        const int table[3][3] = {{1, 6, 2}, {8, 5, 9}, {3, 7, 4}};
        return table[gy][gx];
    };
    int centres = 0;
    for (int v = 0; v < 16; ++v) {
        const float x = xyz[v * 3], y = xyz[v * 3 + 1];
        EXPECT_EQ(rgba[v * 4], expected(x, y)) << x << "," << y;
        EXPECT_EQ(rgba[v * 4 + 3], 0x80);  // stored alpha kept
        if (x == 160.0f && y == 240.0f) ++centres;
    }
    EXPECT_EQ(centres, 4);  // every quarter meets at the centre
}

TEST(SceneryFades, KeysFadeInOverTheirFirstBeatAndOutBeforeANextKeyThatIsNotTheLast) {
    std::vector<VeskVisualizerKeyData> v(3);
    v[0] = {0, 1, 0xFFFFFFC8u};
    v[1] = {4000, 2, 0xFFFFFFC8u};
    v[2] = {8000, 3, 0xFFFFFFC8u};
    struct Case {
        int key;
        float t;
        int strength;
    } cases[] = {
        {0, 0.0f, 0},      {0, 250.0f, 100},   {0, 2000.0f, 200}, {0, 3750.0f, 100},  // fades before key 1
        {1, 7750.0f, 200},                                                            // key 2 is the last
        {2, 8250.0f, 100}, {2, 20000.0f, 200},  // the last never fades out
    };
    for (const Case& c : cases) EXPECT_EQ(visualizerStrength(v, c.key, c.t, 500.0f), c.strength) << c.t;
    EXPECT_EQ(visualizerStrength(v, 3, 100.0f, 500.0f), 0);
    EXPECT_EQ(visualizerStrength(v, 0, 100.0f, 0.0f), 200);

    std::vector<VeskImageKeyData> im(3);
    im[0].time = 0;
    im[1].time = 4000;
    im[2].time = 8000;
    EXPECT_FLOAT_EQ(imageFade(im, 0, 125.0f, 500.0f), 0.5f);
    EXPECT_FLOAT_EQ(imageFade(im, 0, 3875.0f, 500.0f), 0.5f);
    EXPECT_FLOAT_EQ(imageFade(im, 1, 7900.0f, 500.0f), 1.0f);
    EXPECT_FLOAT_EQ(imageFade(im, 1, 4100.0f, 0.0f), 1.0f);
}

TEST(SceneryFog, StyleKeysBlendLinearlyAndTheDefaultFogFadesAfterItsEnd) {
    VeskGameData chart;
    EXPECT_FALSE(fogAt(chart, 100).enabled);
    EXPECT_FALSE(fogAt(chart, 100).applied);

    chart.m_fogOn = true;
    chart.m_fogDensity = 0.4f;
    chart.m_fogColour = 0x0000FFFFu;
    chart.m_fogEndTime = 1.0f;
    struct Case {
        int t;
        float density;
    } defaults[] = {{500, 0.4f}, {1000, 0.4f}, {1050, 0.2f}, {1100, 0.0f}, {5000, 0.0f}};
    for (const Case& c : defaults) {
        const FogState f = fogAt(chart, c.t);
        EXPECT_NEAR(f.density, c.density, 1e-5f) << c.t;
        EXPECT_EQ(f.enabled, c.density > 0.0f) << c.t;
        EXPECT_EQ(f.applied, c.density > 0.0f) << c.t;
    }

    chart.m_styleKeys = {fogKey(0, true, 0x000000FFu, 0.2f, true),
                         fogKey(1000, true, 0xFF0000FFu, 0.6f, false),
                         fogKey(2000, true, 0x00FF00FFu, 0.1f, true), fogKey(3000, false, 0, 0.0f, false)};
    FogState f = fogAt(chart, 500);
    EXPECT_TRUE(f.applied);
    EXPECT_NEAR(f.density, 0.4f, 1e-5f);  // halfway, not held at the start
    EXPECT_NEAR(channel(f.colour, 24), 127, 1);
    f = fogAt(chart, 1500);  // no blend flags: the key's own values
    EXPECT_NEAR(f.density, 0.6f, 1e-5f);
    EXPECT_EQ(f.colour, 0xFF0000FFu);
    f = fogAt(chart, 2500);  // the next key has no fog: towards the default
    EXPECT_NEAR(f.density, 0.25f, 1e-5f);
    EXPECT_NEAR(channel(f.colour, 8), 127, 1);
    EXPECT_FALSE(fogAt(chart, 3000).applied);  // back to the default fog, faded out by then

    // Two keys at one time blend fully rather than dividing by zero.
    chart.m_styleKeys = {fogKey(0, true, 0, 0.2f, true), fogKey(0, true, 0, 0.6f, true),
                         fogKey(500, true, 0, 0.8f, false)};
    EXPECT_TRUE(std::isfinite(fogAt(chart, 0).density));
}

TEST(SceneryVisualizer, PatternsStayFiniteAndWithinTheirStrengthForAnyClock) {
    const float beats[] = {500.0f, 0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN()};
    const int frames[] = {0, 7, 129, -13};
    for (float beat : beats) {
        for (int frame : frames) {
            for (float fall : {0.0f, 0.5f, 1.0f}) {
                VeskSceneryMesh m[7];
                VeskSceneryMesh glow;
                const VisualizerInput in = input(frame, beat, fall, 180);
                burstPattern(in, m[1]);
                ripplePattern(in, m[2]);
                barPattern(in, 0.0f, 0.0f, m[3]);
                pulseRingPattern(in, m[4]);
                starPattern(in, m[5]);
                sunPattern(in, m[6], glow);
                for (int k = 1; k < 7; ++k) {
                    EXPECT_EQ(m[k].xyz.size() % 9, 0u) << k;
                    EXPECT_EQ(m[k].rgba.size() / 4, m[k].xyz.size() / 3) << k;
                    for (float x : m[k].xyz) ASSERT_TRUE(std::isfinite(x)) << k << " beat " << beat;
                    if (k == 6) continue;  // the sun is opaque
                    for (size_t i = 3; i < m[k].rgba.size(); i += 4) ASSERT_LE(m[k].rgba[i], 180) << k;
                }
            }
        }
    }
}

TEST(SceneryVisualizer, BurstRingsMoveOutwardsOneUnitPerFrameWithinAStep) {
    // Beat 1000: step 1 sits near a sine crest, so rings light up.
    VeskSceneryMesh a, b;
    VisualizerInput in = input(40, 1000.0f, 1.0f);
    burstPattern(in, a);
    in.frame = 41;
    burstPattern(in, b);
    ASSERT_GT(a.vertexCount(), 0);
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    for (int v = 0; v < a.vertexCount(); ++v) {
        const float* p = &a.xyz[static_cast<size_t>(v) * 3];
        const float* q = &b.xyz[static_cast<size_t>(v) * 3];
        // Outwards by 5 units along the segment's radial axis: the tangential offset stays.
        const float moved = std::hypot(q[0] - p[0], q[1] - p[1]);
        EXPECT_NEAR(moved, 5.0f, 1e-3f);
        // Inner ends dark, outer ends at full strength.
        const int alpha = a.rgba[static_cast<size_t>(v) * 4 + 3];
        EXPECT_TRUE(alpha == 0 || alpha == 200);
    }
    // A strength of zero still draws, but nothing shows.
    VeskSceneryMesh dark;
    burstPattern(input(40, 1000.0f, 1.0f, 0), dark);
    for (size_t i = 3; i < dark.rgba.size(); i += 4) EXPECT_EQ(dark.rgba[i], 0);
}

TEST(SceneryVisualizer, PulseRingsFollowTheBeatFall) {
    VeskSceneryMesh off, on;
    pulseRingPattern(input(0, 500.0f, 0.0f), off);
    for (size_t i = 3; i < off.rgba.size(); i += 4) EXPECT_EQ(off.rgba[i], 0);
    pulseRingPattern(input(0, 500.0f, 1.0f), on);
    // On the beat the rings start at radii 0, 32 and 64 and are 8 wide; the disc spans 256.
    float outer = 0.0f;
    for (int v = 0; v < on.vertexCount(); ++v) {
        const float r =
            std::hypot(on.xyz[static_cast<size_t>(v) * 3], on.xyz[static_cast<size_t>(v) * 3 + 1]);
        outer = std::max(outer, r);
        const int alpha = on.rgba[static_cast<size_t>(v) * 4 + 3];
        if (v < 3 * 32 * 6) {
            const int ring = (v / 6) / 32;
            EXPECT_NEAR(r, alpha == 0 ? 32.0f * ring : 32.0f * ring + 8.0f, 1e-3f);
        }
    }
    EXPECT_NEAR(outer, 256.0f, 1e-3f);
}

TEST(SceneryVisualizer, BarsRunAlongTheRouteOnScreen) {
    VeskSceneryMesh down, right;
    barPattern(input(30, 500.0f, 1.0f), 0.0f, 2.0f, down);
    barPattern(input(30, 500.0f, 1.0f), 3.0f, 0.0f, right);
    ASSERT_EQ(down.vertexCount(), 32 * 12);
    ASSERT_EQ(down.vertexCount(), right.vertexCount());
    for (int v = 0; v < down.vertexCount(); ++v) {
        const float* d = &down.xyz[static_cast<size_t>(v) * 3];
        const float* r = &right.xyz[static_cast<size_t>(v) * 3];
        // The same pattern turned by a quarter: (x, y) -> (y, -x).
        EXPECT_NEAR(r[0], d[1], 1e-3f);
        EXPECT_NEAR(r[1], -d[0], 1e-3f);
        if (down.rgba[static_cast<size_t>(v) * 4 + 3] != 0) {
            EXPECT_NEAR(d[0], 0.0f, 1e-4f);  // bright spine
        }
    }
    // The spine spans -320..320 along the route.
    float lo = 1e9f, hi = -1e9f;
    for (int v = 0; v < down.vertexCount(); ++v) {
        lo = std::min(lo, down.xyz[static_cast<size_t>(v) * 3 + 1]);
        hi = std::max(hi, down.xyz[static_cast<size_t>(v) * 3 + 1]);
    }
    EXPECT_NEAR(lo, -320.0f, 1e-3f);
    EXPECT_NEAR(hi, 320.0f, 1e-3f);
}

TEST(SceneryVisualizer, SunNoiseWrapsAndChangesSmoothlyAcrossItsSeedBoundary) {
    int a[3][33], b[3][33], c[3][33];
    for (int frame : {0, 17, 64, 1000, -5}) {
        sunNoise(frame, a);
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(a[ch][32], a[ch][0]) << frame;
    }
    // Frames 127 and 128 mix nearly the same seeds; frames 100 and 128 do not.
    sunNoise(127, a);
    sunNoise(128, b);
    sunNoise(100, c);
    int near = 0, far = 0;
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 33; ++i) {
            near = std::max(near, std::abs(a[ch][i] - b[ch][i]));
            far = std::max(far, std::abs(c[ch][i] - b[ch][i]));
        }
    EXPECT_LE(near, 12);
    EXPECT_GT(far, near);
    // Same frame, same pattern.
    sunNoise(128, c);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 33; ++i) EXPECT_EQ(b[ch][i], c[ch][i]);
}
