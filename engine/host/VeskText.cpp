/*
 * Reads lines from a bounded buffer, cuts a value out of a URI and orders version texts with a
 * table-driven state machine. The three functions share no state; the tables and digit helpers
 * serve the comparison.
 */
#include "engine/host/VeskText.h"

#include <cstring>

char* vesk_memory_fgets(char** cursor, int* remaining, char* buf, int size) {
    if (!cursor || !*cursor || !remaining || *remaining <= 0 || !buf || size <= 0) return nullptr;
    int n = 0;
    char* p = *cursor;
    // One byte stays free for the terminator. A NUL is not consumed, so the caller has to step
    // over it before the next call.
    while (n < size - 1 && *remaining > 0 && *p != '\0') {
        const char c = *p++;
        --*remaining;
        buf[n++] = c;
        if (c == '\n') break;
    }
    buf[n] = '\0';
    *cursor = p;
    return buf;
}

int vesk_uri_get_query(const char* uri, const char* key, std::string& out) {
    if (!uri || !key || !key[0]) return 0;
    const char* at = std::strstr(uri, key);
    if (!at) return 0;
    const char* value = at + std::strlen(key);
    const char* end = std::strchr(value, '&');
    // Copied as it stands, without percent-decoding: "a?id=12&x=3" with key "id=" gives "12".
    out.assign(value, end ? static_cast<size_t>(end - value) : std::strlen(value));
    return 1;
}

namespace {

// The states of the comparison: plain text, an integral digit run, a
// fractional run (after leading zeros) and a run of leading zeros.
enum { S_N = 0, S_I = 3, S_F = 6, S_Z = 9 };
enum { CMP = 2, LEN = 3 };

const unsigned char kNextState[] = {
    /*        x    d    0 */
    /* S_N */ S_N, S_I, S_Z,
    /* S_I */ S_N, S_I, S_I,
    /* S_F */ S_N, S_F, S_F,
    /* S_Z */ S_N, S_F, S_Z,
};

const signed char kResultType[] = {
    /*        x/x  x/d  x/0  d/x  d/d  d/0  0/x  0/d  0/0 */
    /* S_N */ CMP, CMP, CMP, CMP, LEN, CMP, CMP, CMP, CMP,
    /* S_I */ CMP, -1,  -1,  +1,  LEN, LEN, +1,  LEN, LEN,
    /* S_F */ CMP, CMP, CMP, CMP, CMP, CMP, CMP, CMP, CMP,
    /* S_Z */ CMP, +1,  +1,  -1,  CMP, CMP, -1,  CMP, CMP,
};

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
int classOf(unsigned char c) {
    // 0 for other characters, 1 for '1' to '9', 2 for '0': the column within a state's group of
    // three.
    return (c == '0') + isDigit(c);
}

}  // namespace

int vesk_version_compare(const char* a, const char* b) {
    if (!a || !b || a == b) return 0;
    const unsigned char* p1 = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* p2 = reinterpret_cast<const unsigned char*>(b);
    unsigned char c1 = *p1++;
    unsigned char c2 = *p2++;
    int state = S_N + classOf(c1);
    int diff;
    while ((diff = c1 - c2) == 0) {
        if (c1 == '\0') return 0;
        state = kNextState[state];
        c1 = *p1++;
        c2 = *p2++;
        state += classOf(c1);
    }
    // "1.9" against "1.10" differs at '9' and '1' in state S_N: index (0 + 1) * 3 + 1 = 4 gives
    // LEN. The second text has one more digit, so the result is -1.
    const int result = kResultType[state * 3 + classOf(c2)];
    switch (result) {
        case CMP:
            return diff;
        case LEN:
            // The longer digit run is the larger number; with equal lengths the first differing
            // digit decides.
            while (isDigit(*p1++))
                if (!isDigit(*p2++)) return 1;
            return isDigit(*p2) ? -1 : diff;
        default:
            return result;
    }
}
