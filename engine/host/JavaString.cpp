/*
 * Converts between UTF-8 bytes and Java strings one code point at a time, replacing malformed
 * input with U+FFFD instead of failing. newJavaString decodes with decodeUtf8 and splits large
 * code points into surrogate pairs; javaStringToUtf8 joins such pairs and encodes with appendUtf8.
 * Neither keeps state between calls.
 */
#include "engine/host/JavaString.h"

#include <vector>

namespace vesk {
namespace {

const unsigned kReplacement = 0xFFFD;

// cp must be at most 0x10FFFF. U+3042 takes the three-byte branch and gives E3 81 82. U+0000
// becomes one zero byte, where a reader of c_str() stops.
void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One code point from s[i..n); advances i by at least one byte.
unsigned decodeUtf8(const unsigned char* s, size_t n, size_t& i) {
    const unsigned c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    unsigned cp = 0;
    unsigned minimum = 0;
    // C0 and C1 could only start overlong forms, so they fall to the last branch with stray
    // continuation bytes and F5 to FF.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1, cp = c & 0x1F, minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, cp = c & 0x0F, minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, cp = c & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + static_cast<size_t>(extra) >= n) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned b = s[i + k];
        if ((b & 0xC0) != 0x80) {
            // Skips only the lead byte, so the next one is decoded afresh: E3 41 42 gives U+FFFD,
            // A, B.
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms such as E0 80 80 and encoded surrogates such as ED A0 80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

}  // namespace

jstring newJavaString(JNIEnv* env, const char* utf8, size_t length) {
    if (env == nullptr) return nullptr;
    std::vector<jchar> units;
    units.reserve(length);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8 != nullptr ? utf8 : "");
    if (utf8 == nullptr) length = 0;
    size_t i = 0;
    while (i < length) {
        const unsigned cp = decodeUtf8(s, length, i);
        if (cp >= 0x10000) {
            // For U+1F600, v is 0xF600 and the pair is D83D DE00.
            const unsigned v = cp - 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (v >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(cp));
        }
    }
    // data() of an empty vector may be null, so NewString gets a valid pointer with length 0.
    const jchar none = 0;
    jstring result = env->NewString(units.empty() ? &none : units.data(), static_cast<jsize>(units.size()));
    if (vesk::clearJavaException(env)) return nullptr;
    return result;
}

bool javaStringToUtf8(JNIEnv* env, jstring s, std::string& out) {
    out.clear();
    if (env == nullptr || s == nullptr) return false;
    const jsize n = env->GetStringLength(s);
    if (vesk::clearJavaException(env)) return false;
    const jchar* units = env->GetStringChars(s, nullptr);
    if (vesk::clearJavaException(env) || units == nullptr) return false;
    for (jsize i = 0; i < n; ++i) {
        unsigned u = units[i];
        // The test i + 1 < n keeps the look-ahead inside the string.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = kReplacement;
        }
        appendUtf8(out, u);
    }
    env->ReleaseStringChars(s, units);
    return true;
}

}  // namespace vesk
