#pragma once
// Float-to-int conversion of values from files, the host and callers. C++ leaves
// the conversion of a NaN or an out-of-range value undefined, so this truncates
// toward zero, holds the result to the int range and gives 0 for NaN.
#include <cmath>
#include <cstdint>

inline int qelc_truncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(v);
}
