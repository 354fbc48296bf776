#pragma once
// The table of named results that must agree on every architecture, and the file that keeps them
// (tests/determinism/expected.txt). One line per result:
//   NAME exact HASH              FNV-1a 64 of the result's bytes, 16 hex digits
//   NAME near TOLERANCE V1 V2 ...  values that depend on the platform's libm, each within
//                                TOLERANCE x max(1, |expected|) of the kept value
// Lines starting with '#' and empty lines are comments.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace determinism {

// FNV-1a over a canonical byte form: integers as 64-bit little-endian, floats by their bit pattern.
class Digest {
  public:
    Digest& bytes(const void* data, size_t size);
    Digest& u64(uint64_t v);
    Digest& i64(int64_t v) { return u64(static_cast<uint64_t>(v)); }
    Digest& f32(float v);
    uint64_t value() const { return m_hash; }

  private:
    uint64_t m_hash = 14695981039346656037ull;
};

struct Result {
    bool exact = true;
    uint64_t hash = 0;
    double tolerance = 0.0;
    std::vector<double> values;

    static Result ofHash(const Digest& d);
    static Result near(double tolerance, std::vector<double> values);
};

// The line the expected file holds for this result.
std::string formatLine(const std::string& name, const Result& r);

// Reads the expected file; false (with a reason) on a line it cannot read or a name given twice.
bool readExpected(const std::string& path, std::map<std::string, Result>* out, std::string* error);

// Empty when actual agrees with expected, else what differs.
std::string compare(const Result& expected, const Result& actual);

}  // namespace determinism
