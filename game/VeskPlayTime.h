#pragma once
// Conversions of play times: a float time in ms becomes an int32 without
// undefined behaviour (held within the int32 range, NaN as 0).
#include <cmath>
#include <cstdint>

inline int vesk_floatToInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
}

// One logic frame in ms.
constexpr float kVeskFrameMs = 16.666666f;
