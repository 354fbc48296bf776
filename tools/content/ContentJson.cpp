/*
 * Builds JSON text by appending to one string, with commas and escaping handled here. Each value,
 * key and opening bracket first calls separate(), which decides on a comma from a stack holding
 * one flag per open container. The caller supplies the structure: a key before each value in an
 * object, and a matching end for each begin. Strings pass through appendEscaped(), which keeps
 * valid UTF-8 and marks other bytes.
 */
#include "tools/content/ContentJson.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace vesk {
namespace content {
namespace {

// Length of the well-formed UTF-8 sequence at p (1-4), or 0 when it is not one.
size_t utf8Length(const unsigned char* p, size_t n) {
    const unsigned char b = p[0];
    size_t len = 0;
    if (b < 0x80) return 1;
    // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms,
    // and leads above 0xF4 would pass U+10FFFF; all of these give 0.
    if (b >= 0xC2 && b <= 0xDF)
        len = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        len = 3;
    else if (b >= 0xF0 && b <= 0xF4)
        len = 4;
    else
        return 0;
    // A sequence cut off by the end of the data is refused before its missing bytes are read.
    if (len > n) return 0;
    for (size_t i = 1; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return len;
}

void appendEscaped(std::string& out, const unsigned char* p, size_t n) {
    out += '"';
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        char buf[8];
        switch (c) {
            case '"':
                out += "\\\"";
                ++i;
                continue;
            case '\\':
                out += "\\\\";
                ++i;
                continue;
            case '\n':
                out += "\\n";
                ++i;
                continue;
            case '\r':
                out += "\\r";
                ++i;
                continue;
            case '\t':
                out += "\\t";
                ++i;
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
            continue;
        }
        const size_t len = utf8Length(p + i, n - i);
        if (len == 0) {
            // \u00XX would decode to a real character (0xE9 to "é"): the
            // reader of the dump must see that this byte is not text.
            std::snprintf(buf, sizeof buf, "\\\\x%02X", c);
            out += buf;
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    out += '"';
}

}  // namespace

void JsonWriter::separate() {
    // The value after a key needs no comma. In {"a":1,"b":2} the key a finds the flag true and
    // clears it, 1 lands here, and the key b finds it false and writes the comma.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void JsonWriter::beginObject() {
    separate();
    out_ += '{';
    first_.push_back(true);
}

void JsonWriter::endObject() {
    out_ += '}';
    // The enclosing container's flag was already cleared by the matching begin, so a following
    // sibling gets its comma.
    if (!first_.empty()) first_.pop_back();
}

void JsonWriter::beginArray() {
    separate();
    out_ += '[';
    first_.push_back(true);
}

void JsonWriter::endArray() {
    out_ += ']';
    if (!first_.empty()) first_.pop_back();
}

void JsonWriter::key(const std::string& k) {
    separate();
    appendEscaped(out_, reinterpret_cast<const unsigned char*>(k.data()), k.size());
    out_ += ':';
    // Makes the next separate() skip its comma, which would otherwise follow the colon.
    afterKey_ = true;
}

void JsonWriter::value(const std::string& s) {
    separate();
    appendEscaped(out_, reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

void JsonWriter::value(const char* s) {
    if (!s) {
        // null() does its own separate(), so calling it here as well would spoil the comma state.
        null();
        return;
    }
    value(std::string(s));
}

void JsonWriter::value(const void* bytes, size_t n) {
    separate();
    appendEscaped(out_, static_cast<const unsigned char*>(bytes), n);
}

void JsonWriter::value(int64_t v) {
    separate();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, v);
    out_ += buf;
}

void JsonWriter::value(uint64_t v) {
    separate();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRIu64, v);
    out_ += buf;
}

void JsonWriter::value(double v) {
    separate();
    // JSON has no notation for infinities or NaN.
    if (!std::isfinite(v)) {
        out_ += "null";
        return;
    }
    char buf[40];
    // Nine significant digits are enough to restore any 32-bit float exactly; a double may be
    // rounded, so 1.0/3 prints as 0.333333333.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    out_ += buf;
}

void JsonWriter::value(bool v) {
    separate();
    out_ += v ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

}  // namespace content
}  // namespace vesk
