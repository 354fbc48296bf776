/*
 * Converts bytes to Base64 and back, into a buffer the object owns or from stream to stream, and
 * computes a CRC-32 through zlib. The converters cut their input into groups of three bytes or
 * four characters and leave the bit work to encodeGroup and decodeGroup. The stream decoder drops
 * blanks and line breaks first, whereas the buffer decoder passes them on as characters outside
 * the alphabet.
 */
#include "net/base64.h"

#include <zlib.h>

#include <cassert>
#include <cstring>
#include <istream>
#include <ostream>

// The 66 are 64 digits, "=" and the terminating zero, which the strchr in FindIndexInB64 needs.
const char base64::szB64[66] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

namespace {

// One above the largest 6-bit value, so no digit can be mistaken for padding.
constexpr int kPad = 64;

// n (1-3) bytes as four characters, "=" for the missing ones.
void encodeGroup(const unsigned char* in, int n, char* out) {
    // in[1] and in[2] are read only when n covers them, so a short last group does not read past
    // the input.
    const unsigned v = (unsigned{in[0]} << 16) | (n > 1 ? unsigned{in[1]} << 8 : 0u) | (n > 2 ? in[2] : 0u);
    out[0] = base64::szB64[(v >> 18) & 63];
    out[1] = base64::szB64[(v >> 12) & 63];
    // The single byte 77 ("M") gives the indexes 19 and 16, then two pads: "TQ==".
    out[2] = base64::szB64[n > 1 ? (v >> 6) & 63 : kPad];
    out[3] = base64::szB64[n > 2 ? v & 63 : kPad];
}

// Four characters as up to three bytes; returns how many.
int decodeGroup(const char* in, unsigned char* out) {
    unsigned v = 0;
    int pads = 0;
    for (int i = 0; i < 4; ++i) {
        int d = base64::FindIndexInB64(in[i]);
        if (d < 0) d = 63;
        if (d == kPad) {
            ++pads;
            // Padding still shifts in six zero bits, which keeps the digits before it in place.
            // "TQ==" gives v = 0x4D0000 and two pads, so one byte, 77, counts.
            d = 0;
        }
        v = (v << 6) | static_cast<unsigned>(d);
    }
    // All three bytes are written whatever the count returned, so out needs room for three.
    out[0] = static_cast<unsigned char>(v >> 16);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v);
    return pads < 3 ? 3 - pads : 0;
}

}  // namespace

int base64::FindIndexInB64(char c) {
    // strchr also finds the terminating zero and would give index 65 for it.
    if (c == '\0') return -1;
    const char* at = std::strchr(szB64, c);
    return at != nullptr ? static_cast<int>(at - szB64) : -1;
}

char* base64::Encode(const void* data, int length) {
    if (length == -1)
        length = data != nullptr ? static_cast<int>(std::strlen(static_cast<const char*>(data))) : 0;
    assert(length >= 0 && (data != nullptr || length == 0));
    // Where assert is compiled out, bad arguments yield an empty, terminated text.
    if (length < 0 || data == nullptr) length = 0;
    const size_t n = static_cast<size_t>(length);
    const size_t groups = (n + 2) / 3;
    // Four bytes make two groups, so 8 characters and the zero. The old buffer is freed before the
    // input is read, so data must not point into it.
    m_buffer.reset(new char[groups * 4 + 1]);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    for (size_t g = 0; g < groups; ++g) {
        const size_t left = n - g * 3;
        encodeGroup(in + g * 3, left < 3 ? static_cast<int>(left) : 3, m_buffer.get() + g * 4);
    }
    m_buffer[groups * 4] = '\0';
    m_length = length;
    return m_buffer.get();
}

char* base64::Decode(const char* text) {
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    const size_t groups = (n + 3) / 4;
    // Three bytes per group even for a short one, because decodeGroup writes all three; one more
    // for the final zero.
    m_buffer.reset(new char[groups * 3 + 1]);
    unsigned char* out = reinterpret_cast<unsigned char*>(m_buffer.get());
    size_t count = 0;
    for (size_t g = 0; g < groups; ++g) {
        // A short last group is read as if "=" filled it.
        char group[4] = {'=', '=', '=', '='};
        std::memcpy(group, text + g * 4, n - g * 4 < 4 ? n - g * 4 : 4);
        count += static_cast<size_t>(decodeGroup(group, out + count));
    }
    out[count] = '\0';
    m_length = count <= 0x7FFFFFFF ? static_cast<int>(count) : 0;
    return m_buffer.get();
}

void base64::Encode(std::istream& in, std::ostream& out, int lineLength) {
    int column = 0;
    bool any = false;
    unsigned char bytes[3];
    while (true) {
        in.read(reinterpret_cast<char*>(bytes), 3);
        // A short read at the end of input sets the stream's fail bit although bytes arrived, so
        // the count decides.
        const int n = static_cast<int>(in.gcount());
        if (n <= 0) break;
        char group[4];
        encodeGroup(bytes, n, group);
        for (char c : group) {
            out.put(c);
            // Counts characters, not groups, so a line may break inside a group. Without a line
            // length the column stays 0, which is why the final test checks lineLength as well.
            if (lineLength > 0 && ++column == lineLength) {
                out.put('\n');
                column = 0;
            }
        }
        any = true;
        if (n < 3) break;
    }
    // The last group ends its line, unless it just filled one.
    if (any && (lineLength <= 0 || column != 0)) out.put('\n');
}

void base64::Decode(std::istream& in, std::ostream& out) {
    char group[4];
    int have = 0;
    unsigned char bytes[3];
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        // Skipping leaves have untouched, so a group may span a line break.
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        group[have++] = static_cast<char>(c);
        if (have == 4) {
            // decodeGroup runs as an argument, so bytes is filled before write starts.
            out.write(reinterpret_cast<char*>(bytes), decodeGroup(group, bytes));
            have = 0;
        }
    }
    // One leftover character becomes a group with three pads and yields no byte; two yield one,
    // three yield two.
    if (have > 0) {
        while (have < 4) group[have++] = '=';
        out.write(reinterpret_cast<char*>(bytes), decodeGroup(group, bytes));
    }
}

unsigned int base64::crc2(int length, const unsigned char* text) {
    if (length <= 0 || text == nullptr) return 0;
    // The inner call returns zlib's starting value for a new checksum.
    return static_cast<unsigned int>(crc32(crc32(0L, Z_NULL, 0), text, static_cast<uInt>(length)));
}
