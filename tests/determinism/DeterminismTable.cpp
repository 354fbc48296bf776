/*
 * Turns computed results into lines of text, reads such lines back and compares a fresh result
 * with the expected one. A result is either exact, kept as a 64-bit hash gathered by a digest, or
 * near, kept as a list of numbers with a tolerance. formatLine and readExpected have to agree on
 * the line format.
 */
#include "tests/determinism/DeterminismTable.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace determinism {

Digest& Digest::bytes(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        // Each byte goes in before the multiplication, so the order of the bytes matters. The
        // product wraps modulo 2^64, which is well defined for unsigned values.
        m_hash ^= p[i];
        m_hash *= 1099511628211ull;
    }
    return *this;
}

// The value is split lowest byte first by shifting, so the digest is the same on machines of
// either byte order: 0x0102 is hashed as 02 01 and six zeros.
Digest& Digest::u64(uint64_t v) {
    unsigned char le[8];
    for (int i = 0; i < 8; ++i) le[i] = static_cast<unsigned char>(v >> (8 * i));
    return bytes(le, sizeof(le));
}

// Hashes the bit pattern, not the numeric value, so 0.0 and -0.0 give different digests. The 32
// bits are widened and go in as eight bytes.
Digest& Digest::f32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    return u64(bits);
}

Result Result::ofHash(const Digest& d) {
    Result r;
    r.hash = d.value();
    return r;
}

Result Result::near(double tolerance, std::vector<double> values) {
    Result r;
    r.exact = false;
    r.tolerance = tolerance;
    r.values = std::move(values);
    return r;
}

std::string formatLine(const std::string& name, const Result& r) {
    char buf[64];
    std::string line = name;
    if (r.exact) {
        std::snprintf(buf, sizeof(buf), " exact %016" PRIx64, r.hash);
        return line + buf;
    }
    std::snprintf(buf, sizeof(buf), " near %g", r.tolerance);
    line += buf;
    for (double v : r.values) {
        std::snprintf(buf, sizeof(buf), " %.9g", v);
        line += buf;
    }
    return line;
}

bool readExpected(const std::string& path, std::map<std::string, Result>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, kind;
        words >> name >> kind;
        Result r;
        bool ok = false;
        if (kind == "exact") {
            std::string hex;
            words >> hex;
            char* end = nullptr;
            r.hash = std::strtoull(hex.c_str(), &end, 16);
            // Demands exactly 16 characters, all consumed as hex, which matches the zero-padded
            // output of formatLine.
            ok = hex.size() == 16 && end && *end == '\0';
        } else if (kind == "near") {
            r.exact = false;
            ok = static_cast<bool>(words >> r.tolerance) && r.tolerance >= 0.0;
            double v = 0.0;
            while (ok && words >> v) r.values.push_back(v);
            // The loop above ends at the end of the line or at a word that is not a number; eof()
            // tells the two apart, so "1.5 abc" is rejected.
            ok = ok && words.eof() && !r.values.empty();
        }
        std::string rest;
        // Reading one more word catches trailing text after an exact hash.
        if (!ok || (words >> rest)) {
            *error = path + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        // emplace does not replace an existing entry, so a repeated name is reported instead of
        // silently overriding the first.
        if (!out->emplace(name, r).second) {
            *error = path + ":" + std::to_string(number) + ": " + name + " given twice";
            return false;
        }
    }
    return true;
}

// An empty string means that the results agree; anything else describes the difference.
std::string compare(const Result& expected, const Result& actual) {
    if (expected.exact != actual.exact) return "kept as another kind of result";
    if (expected.exact) return expected.hash == actual.hash ? "" : "hash differs";
    if (expected.values.size() != actual.values.size()) {
        return "kept " + std::to_string(expected.values.size()) + " values, got " +
               std::to_string(actual.values.size());
    }
    std::ostringstream diff;
    for (size_t i = 0; i < expected.values.size(); ++i) {
        const double e = expected.values[i];
        const double a = actual.values[i];
        // The tolerance is relative above magnitude 1 and absolute below it: with 0.01, an
        // expected 200 allows 2 and an expected 0.5 allows 0.01. The negated form makes a NaN
        // count as a difference, since any comparison with NaN is false.
        if (!(std::fabs(a - e) <= expected.tolerance * std::max(1.0, std::fabs(e)))) {
            diff << "value " << i << ": " << a << " against " << e << "; ";
        }
    }
    return diff.str();
}

}  // namespace determinism
