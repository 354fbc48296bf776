/*
 * Blends and brightens colours packed into one int, red in the top byte, then green, blue and
 * alpha, and blends colours held as floats. The packed functions split their input into 0-255
 * lanes, compute on those, and hold every result within a byte before packing it again. A
 * brightness change goes through HSBColor, where SetRGBColor fills the fields that BuildRGBColor
 * then reads.
 */
#include "engine/framework/QelColor.h"

#include "engine/framework/QelMath.h"

#include <cstdint>

namespace {

int lane(int c, int shift) {
    return static_cast<int>((static_cast<uint32_t>(c) >> shift) & 0xFFu);
}

// A blended lane value, truncated and held within 0-255 (NaN gives 0). Callers
// fading between keys may overshoot t, so both ends are held: an unheld negative
// lane would spill into its neighbours when packed.
uint32_t laneByte(float v) {
    if (v >= 255.0f) return 255;
    if (!(v > 0.0f)) return 0;
    return static_cast<uint32_t>(v);
}

int pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return static_cast<int>((r << 24) | (g << 16) | (b << 8) | a);
}

int clampByte(int64_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

// Float to int for the integer HSB arithmetic, kept far inside the int range.
int64_t boundedInt(float v) {
    // The negated test also catches NaN, which becomes 0. With inputs capped at a million, the
    // products in BuildRGBColor stay near 4e15, well inside int64_t.
    if (!(v > -1.0e6f)) return v != v ? 0 : -1000000;
    if (v > 1.0e6f) return 1000000;
    return static_cast<int64_t>(v);
}

float clampUnit(float v) {
    if (v > 1.0f) return 1.0f;
    if (!(v > 0.0f)) return 0.0f;
    return v;
}

}  // namespace

void HSBColor::SetRGBColor(int red, int green, int blue) {
    r = red;
    g = green;
    b = blue;
    int max = red, min = red;
    if (green > max) max = green;
    if (blue > max) max = blue;
    if (green < min) min = green;
    if (blue < min) min = blue;
    const int delta = max - min;
    if (delta == 0) {
        hue = 0.0f;
    } else if (max == green) {
        hue = 120.0f + 60.0f * static_cast<float>(blue - red) / static_cast<float>(delta);
    } else if (max == blue) {
        hue = 240.0f + 60.0f * static_cast<float>(red - green) / static_cast<float>(delta);
    } else {
        // Negative when blue exceeds green: 255, 0, 128 gives about -30, stored as 330.
        hue = 60.0f * static_cast<float>(green - blue) / static_cast<float>(delta);
        if (hue < 0.0f) hue += 360.0f;
    }
    saturation = max == 0 ? 0.0f : static_cast<float>(delta) * 255.0f / static_cast<float>(max);
    brightness = static_cast<float>(max);
}

void HSBColor::BuildRGBColor() {
    const int64_t v = boundedInt(brightness);
    if (saturation == 0.0f) {
        r = g = b = clampByte(v);
        return;
    }
    // The gap between the highest and lowest channel. Fractions are dropped, so a round trip can
    // drift: 200, 100, 50 has a gap of 149 here and returns as 200, 100, 51.
    const int64_t k = v * boundedInt(saturation) / 255;
    const int64_t h = boundedInt(hue);
    int64_t nr = 0, ng = 0, nb = 0;
    // Hue is expected within 0-360. Nothing wraps it, and beyond that a ramp runs past its end
    // until clampByte holds the channel.
    if (h < 60) {
        nr = v;
        ng = v - k + k * h / 60;
        nb = v - k;
    } else if (h < 120) {
        nr = v - k * (h - 60) / 60;
        ng = v;
        nb = v - k;
    } else if (h < 180) {
        nr = v - k;
        ng = v;
        nb = v - k + k * (h - 120) / 60;
    } else if (h < 240) {
        nr = v - k;
        ng = v - k * (h - 180) / 60;
        nb = v;
    } else if (h < 300) {
        nr = v - k + k * (h - 240) / 60;
        ng = v - k;
        nb = v;
    } else {
        nr = v;
        ng = v - k;
        nb = v - k * (h - 300) / 60;
    }
    r = clampByte(nr);
    g = clampByte(ng);
    b = clampByte(nb);
}

int CalcGradationColor(int c0, int c1, float t) {
    uint32_t out[4] = {};
    for (int i = 0; i < 4; ++i) {
        const int shift = 24 - 8 * i;
        const float l0 = static_cast<float>(lane(c0, shift));
        const float l1 = static_cast<float>(lane(c1, shift));
        out[i] = laneByte(l0 + (l1 - l0) * t);
    }
    return pack(out[0], out[1], out[2], out[3]);
}

int CalcGradationColorRGBA(int c0, int c1, float t) {
    return CalcGradationColor(c0, c1, t);
}

int CalcCrossFadeColor(int c0, int c1, float t, float d) {
    float w0 = 0.0f;
    if (d < 1.0f) {
        const float rest = 1.0f - t - d;
        w0 = (rest > 0.0f ? rest : 0.0f) / (1.0f - d);
    }
    uint32_t out[4] = {};
    for (int i = 0; i < 4; ++i) {
        const int shift = 24 - 8 * i;
        const float l0 = static_cast<float>(lane(c0, shift));
        const float l1 = static_cast<float>(lane(c1, shift));
        out[i] = laneByte(l1 * t + l0 * w0);
    }
    return pack(out[0], out[1], out[2], out[3]);
}

// Alpha is carried over unchanged. A factor above 1 can shift the hue, since channels are capped
// separately: 200, 100, 50 doubled gives 255, 200, 101.
int CalcBRIChangeColor(int c, float factor) {
    HSBColor hsb;
    hsb.SetRGBColor(lane(c, 24), lane(c, 16), lane(c, 8));
    hsb.brightness *= factor;
    hsb.BuildRGBColor();
    return pack(static_cast<uint32_t>(hsb.r), static_cast<uint32_t>(hsb.g), static_cast<uint32_t>(hsb.b),
                static_cast<uint32_t>(lane(c, 0)));
}

// Channels are held to 0-1 even at t = 0, so an input above 1 comes back as 1.
color4f CalcGradationColor4f(const color4f& a, const color4f& b, float t) {
    return color4f(clampUnit(a.r + (b.r - a.r) * t), clampUnit(a.g + (b.g - a.g) * t),
                   clampUnit(a.b + (b.b - a.b) * t), clampUnit(a.a + (b.a - a.a) * t));
}
