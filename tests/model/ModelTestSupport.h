/*
 * Builds fixtures by chained appends to one public vector, which the test reads when done, and
 * compares matrices as a gtest assertion result that names the first differing element.
 */
#pragma once
// Helpers of the model tests: byte views, a big-endian byte builder for the
// hand-made fixtures and matrix comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/framework/QelMath.h"

namespace model_test {

class Bytes {
  public:
    Bytes& i32(int v) {
        const uint32_t u = static_cast<uint32_t>(v);
        // High byte first: 0x01020304 gives 01 02 03 04, and -1 gives four FF bytes.
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(u >> s));
        return *this;
    }
    Bytes& f32(float v) {
        int32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return i32(bits);
    }
    Bytes& str8(const std::string& s) {
        // One length byte, so the string may have at most 255 bytes.
        out.push_back(static_cast<uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
    std::vector<uint8_t> out;
};

inline ::testing::AssertionResult matricesNear(const matrix44& a, const matrix44& b,
                                               float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) {
        // The negated <= makes a NaN on either side fail; a plain > would let it through.
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace model_test
