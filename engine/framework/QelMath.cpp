// spherePolar, color4f and the free functions of QelMath.h.
#include "engine/framework/QelMath.h"

#include <cmath>
#include <cstdint>

namespace {

// Supplies the numeric helpers behind the framework: polar and colour conversion, curve
// evaluation, table-based sine and cosine, and a Fourier transform. SinToDeg and CosToDeg turn an
// angle into a step with turnStep and look it up with tableSine, which reads a quarter-wave table
// filled on first use. Bezier2_time searches by calling Bezier repeatedly, and FFT takes its input
// order from BitScrollArray.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr double kPi = 3.14159265358979323846;

// sin(k/8 degrees) for k = 0..720: a quarter wave in eighth-degree steps.
constexpr int kQuarterSteps = 720;
constexpr int kTurnSteps = 4 * kQuarterSteps;

const float* sineTable() {
    static float table[kQuarterSteps + 1] = {};
    // Initialising a function-local static runs the fill once, even if several threads arrive
    // together, so no caller reads a half-filled table.
    static const bool filled = [] {
        for (int k = 0; k <= kQuarterSteps; ++k) {
            table[k] = static_cast<float>(std::sin(k / 8.0 * kPi / 180.0));
        }
        return true;
    }();
    (void)filled;
    return table;
}

// Sine at step i of a turn of kTurnSteps, folded into the first quadrant.
float tableSine(int i) {
    const float* t = sineTable();
    // Requires i from 0 to 2879, as turnStep delivers. Step 1680 is 210 degrees: the third branch
    // reads entry 240, sin 30, and negates it to -0.5.
    if (i < kQuarterSteps) return t[i];
    if (i < 2 * kQuarterSteps) return t[2 * kQuarterSteps - i];
    if (i < 3 * kQuarterSteps) return -t[i - 2 * kQuarterSteps];
    return -t[kTurnSteps - i];
}

// Truncates toward zero to eighths of a degree, then lifts negatives by a turn: -90 gives -720,
// then 2160. Infinities and NaN become step 0.
int turnStep(float degrees) {
    if (!std::isfinite(degrees)) return 0;
    int i = static_cast<int>(std::fmod(degrees, 360.0f) * 8.0f);
    i %= kTurnSteps;
    if (i < 0) i += kTurnSteps;
    return i;
}

// One colour component in 0-1 to a byte, truncated.
uint32_t componentByte(float c) {
    // Written as a negated test so that NaN also yields 0 and never reaches the integer
    // conversion.
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    return static_cast<uint32_t>(c * 255.0f);
}

}  // namespace

// Theta is measured from the +z axis and phi around it from +x, so theta 0 points along +z
// whatever phi is.
vector3 spherePolar::GetVector() const {
    const float t = theta * kDegToRad;
    const float p = phi * kDegToRad;
    return vector3(radius * std::sin(t) * std::cos(p), radius * std::sin(t) * std::sin(p),
                   radius * std::cos(t));
}

color4f& color4f::FromRGBA(int rgba) {
    const uint32_t v = static_cast<uint32_t>(rgba);
    r = static_cast<float>((v >> 24) & 0xFF) / 255.0f;
    g = static_cast<float>((v >> 16) & 0xFF) / 255.0f;
    b = static_cast<float>((v >> 8) & 0xFF) / 255.0f;
    a = static_cast<float>(v & 0xFF) / 255.0f;
    return *this;
}

int color4f::ToRGBA() const {
    const uint32_t v =
        (componentByte(r) << 24) | (componentByte(g) << 16) | (componentByte(b) << 8) | componentByte(a);
    return static_cast<int>(v);
}

float Sin(float x) {
    return std::sin(x);
}

float Cos(float x) {
    return std::cos(x);
}

float Atan2ToDeg(float y, float x) {
    return std::atan2(y, x) * kRadToDeg;
}

int calcUpper2Pow(int n) {
    int p = 2;
    while (p < n) {
        // Tested before the shift, so p never overflows: any n above 2^30 returns 0.
        if (p > (INT32_MAX >> 1)) return 0;
        p <<= 1;
    }
    return p;
}

float HermiteSpline(float t, float p0, float p1, float m0, float m1) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    // The four weights are 1, 0, 0, 0 at t = 0 and 0, 1, 0, 0 at t = 1, so the curve meets p0 and
    // p1; m0 and m1 are the end slopes.
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * p0 + (3.0f * t2 - 2.0f * t3) * p1 + (t3 - 2.0f * t2 + t) * m0 +
           (t3 - t2) * m1;
}

float Bezier(float x0, float x1, float x2, float x3, float t) {
    // Rewrites the control points as polynomial coefficients. For 0, 0, 1, 1 they are 0, 3 and -2,
    // giving 0.5 at t = 0.5.
    const float c1 = 3.0f * (x1 - x0);
    const float c2 = 3.0f * (x2 - x1) - c1;
    const float c3 = x3 - x0 - c1 - c2;
    return x0 + c1 * t + c2 * t * t + c3 * t * t * t;
}

float Bezier2_time(float x0, float x1, float x2, float x3, float value, float& t0, float& t1) {
    // Halving stops once the midpoint no longer moves: float resolution is reached
    // long before the curve can meet the value to within the smallest subnormal.
    float t = t0 + (t1 - t0) * 0.5f;
    for (int i = 0; i < 256; ++i) {
        const float v = Bezier(x0, x1, x2, x3, t);
        if (!(std::fabs(static_cast<double>(value) - static_cast<double>(v)) > 1.401298464324817e-44)) break;
        if (v > value) {
            t1 = t;
        } else {
            t0 = t;
        }
        const float next = t0 + (t1 - t0) * 0.5f;
        if (next == t0 || next == t1 || next == t) break;
        t = next;
    }
    return t;
}

float SinToDeg(float degrees) {
    return tableSine(turnStep(degrees));
}

float CosToDeg(float degrees) {
    // Cosine is sine a quarter turn ahead; the modulo keeps the step within tableSine's range.
    return tableSine((turnStep(degrees) + kQuarterSteps) % kTurnSteps);
}

int* BitScrollArray(int n) {
    if (n <= 0 || (n & (n - 1)) != 0) return nullptr;
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    int* out = new int[n];
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b) {
            // Mirrors bit b to the opposite end: for n = 8, index 1 (001) maps to 4 (100) and 3
            // (011) to 6 (110).
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        }
        out[i] = r;
    }
    return out;
}

void FFT(const float* re, const float* im, float* outRe, float* outIm, int log2n) {
    if (re == nullptr || im == nullptr || outRe == nullptr || outIm == nullptr) return;
    if (log2n < 0 || log2n > 24) return;
    const int n = 1 << log2n;
    int* order = BitScrollArray(n);
    for (int i = 0; i < n; ++i) {
        // Bit-reversed placement lets the stages below work in place. The outputs must not overlap
        // the inputs, or values would be overwritten before they are read.
        outRe[order[i]] = re[i];
        outIm[order[i]] = im[i];
    }
    delete[] order;
    // Each stage merges transforms of length half into pairs: for 8 points, half is 1, 2, then 4.
    // Results are not divided by n.
    for (int half = 1; half < n; half <<= 1) {
        const double step = -kPi / half;
        for (int k = 0; k < half; ++k) {
            const float wr = static_cast<float>(std::cos(step * k));
            const float wi = static_cast<float>(std::sin(step * k));
            for (int j = k; j < n; j += 2 * half) {
                const int o = j + half;
                const float tr = wr * outRe[o] - wi * outIm[o];
                const float ti = wr * outIm[o] + wi * outRe[o];
                // The lower element is written first because it needs outRe[j] and outIm[j] before
                // they are updated.
                outRe[o] = outRe[j] - tr;
                outIm[o] = outIm[j] - ti;
                outRe[j] += tr;
                outIm[j] += ti;
            }
        }
    }
}
