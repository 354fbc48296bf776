/*
 * Turns play times, beats and frame counts into the alphas, scales, windows and message choices of
 * the play drawing. The functions work from their arguments alone, so no order of calls matters.
 * Lengths given in beats are scaled by the caller's beat length, and glideOffsetFactor is meant to
 * be fed the progress from glideProgress.
 */
#include "game/VeskDrawRules.h"

#include <algorithm>
#include <cmath>

namespace VeskDrawRules {

namespace {

constexpr float kPi = 3.14159265f;

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Rises over 200 ms, holds, falls over the last 200 ms of length.
float messageAlpha(float u, float length) {
    if (u < 200.0f) return u / 200.0f;
    if (u <= length - 200.0f) return 1.0f;
    return (length - u) / 200.0f;
}

}  // namespace

float calcMarkerAlpha(float t, float appearTime, float disappearTime, float beat) {
    const float h = beat / 2.0f;
    float a = 1.0f;
    if (t < appearTime + h)
        a = (t - appearTime) / h;
    else if (t > disappearTime - h)
        a = (disappearTime - t) / h;
    // A beat of 0 divides by zero outside the marker's span and the infinity becomes 0 here;
    // inside the span neither ramp runs and alpha stays 1.
    return std::isfinite(a) ? clamp01(a) : 0.0f;
}

bool checkMarkerDispSpEffect(float t, float time, bool vanishEarly, bool appearLate) {
    if (vanishEarly && appearLate) return false;
    if (appearLate) return time <= t + 500.0f;
    if (vanishEarly) return time >= t + 200.0f;
    return true;
}

float glideProgress(const GlideInput& in, float frame) {
    if (!in.fadeIn) return 1.0f;
    const float g0 =
        std::max(0.0f, static_cast<float>(in.appearFrame) + in.beat * in.fadeInStart / in.frameMs);
    const float g1 =
        std::max(0.0f, static_cast<float>(static_cast<int>(static_cast<float>(in.time) / in.frameMs)) -
                           in.beat * in.fadeInEnd / in.frameMs);
    const int i0 = static_cast<int>(g0);
    const int i1 = static_cast<int>(g1);
    // These two tests also catch i1 <= i0, so the divisor below is positive. With i0 = 85 and i1 =
    // 175, frame 130 gives 45 / 90 = 0.5.
    if (frame <= static_cast<float>(i0)) return 0.0f;
    if (frame >= static_cast<float>(i1)) return 1.0f;
    return (frame - static_cast<float>(i0)) / static_cast<float>(i1 - i0);
}

float glideCurveStart(float curveFactor) {
    // Factors above 1 are mirrored about 1 (1.5 becomes 0.5); the clamp below keeps asin defined.
    const float c = curveFactor > 1.0f ? 2.0f - curveFactor : curveFactor;
    return std::min(1.0f, std::max(-1.0f, c));
}

float glideOffsetFactor(float g, int curveCount, float curveFactor) {
    if (curveCount < 1) return 1.0f - g;
    const float c = glideCurveStart(curveFactor);
    // With c = 0.5 and one curve, g = 0 gives 0.5 and g = 1 gives 0.5 - |sin(pi / 6 + pi)| = 0.
    return c - std::fabs(std::sin(g * (std::asin(c) + static_cast<float>(curveCount) * kPi)));
}

float flyOffFraction(float t, int judgeTime, float beat) {
    const float q = beat / 4.0f;
    if (!(q > 0.0f)) return 1.0f;
    return std::min(q, t - static_cast<float>(judgeTime)) / q;
}

RouteWindow routeWindow(float t, float beat, float lookAhead, int scoreReferenceMs) {
    RouteWindow w;
    const int b = std::max(1, static_cast<int>(beat));
    // Snapping to a whole beat keeps the window still within that beat: t = 2300, beat 500 and
    // look-ahead 2 give t0 = 2000 and a window of 1000 to 3000.
    const int t0 = b * (static_cast<int>(t) / b);
    const float ahead = beat * lookAhead;
    w.end = std::min(static_cast<int>(static_cast<float>(t0) + ahead), scoreReferenceMs);
    w.start = std::max(0, static_cast<int>(static_cast<float>(t0) - std::max(beat, ahead)));
    return w;
}

int GetFigureCnt(int n) {
    int count = 1;
    // Widened before negating, because the lowest int has no positive counterpart in int.
    long long v = n < 0 ? -static_cast<long long>(n) : n;
    while (v >= 10) {
        v /= 10;
        ++count;
    }
    return count;
}

ChainShown chainShown(int chain, int previous, float sinceChange, float frameMs) {
    ChainShown s;
    if (chain >= 2) {
        s.show = true;
        s.value = chain - 1;
        s.scale = sinceChange <= 500.0f ? 1.0f + 0.5f * (1.0f - sinceChange / 500.0f) : 1.0f;
    } else if (chain == 0 && previous >= 2 && sinceChange >= 0.0f && sinceChange <= 500.0f) {
        // The lost chain blinks, two frames shown and two hidden.
        s.show = (static_cast<int>(sinceChange / frameMs) / 2) % 2 == 0;
        s.value = previous - 1;
    }
    return s;
}

float playFadeAlpha(float seconds, float endSeconds) {
    const float s = std::max(0.0f, seconds);
    if (s < 0.25f) return std::max(0.0f, 1.0f - 4.0f * s);
    if (s >= endSeconds - 0.4f) return std::min(1.0f, (s - (endSeconds - 0.4f)) / 0.4f);
    return -1.0f;
}

HintMessage hintMessage(int t, int totalPlayCount, bool mic, bool replay, int lastTouchTime) {
    HintMessage m;
    if (t <= 5999 && totalPlayCount <= 3) {
        // Returning here while still silent also keeps the reminders below out of the first six
        // seconds of these plays.
        if (t < 1001) return m;
        m.id = (totalPlayCount & 1) ? 71 : 668;
        m.alpha = messageAlpha(static_cast<float>(t - 1000), 5000.0f);
        return m;
    }
    if (!mic && !replay) return m;
    if (lastTouchTime < 0 || !(lastTouchTime < t && t < lastTouchTime + 3000)) return m;
    m.id = mic ? 669 : 670;
    m.alpha = messageAlpha(static_cast<float>(t - lastTouchTime), 3000.0f);
    return m;
}

int resultFlashAlpha(int timer) {
    if (timer >= 30) return 0;
    // 7650 is 255 x 30, so timer 15 gives 127; the min holds negative timers at 255.
    return std::min(255, (7650 - timer * 255) / 30);
}

}  // namespace VeskDrawRules
