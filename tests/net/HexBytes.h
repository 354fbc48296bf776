/*
 * Converts hex test vectors to bytes and results back to lowercase hex, so expected values must be
 * lowercase as well.
 */
#pragma once
// Hex text of test vectors as bytes and back.
#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

inline std::vector<uint8_t> bytesOf(const std::string& hex) {
    std::vector<uint8_t> out;
    // Takes whole pairs, so an odd last digit is dropped: "abc" gives AB.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string hexOf(const uint8_t* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // High half first: 0x5A gives "5a".
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

inline std::string hexOf(const std::vector<uint8_t>& v) {
    return hexOf(v.data(), v.size());
}

}  // namespace nettest
