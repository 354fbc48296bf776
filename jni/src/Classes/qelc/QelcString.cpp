/*
 * Wraps the C library's memory and string calls, formats text through a temporary heap block, and
 * measures, packs and validates multi-byte characters. The copying calls funnel into a few
 * primitives, while the character functions first classify a lead byte and then cut the announced
 * length at a NUL. The validators check the trailing bytes themselves, and encoding detection is
 * built on their answers. No state is kept between calls.
 */
#include "qelc/QelcString.h"

#include "qelc/QelcHeap.h"
#include "qelc/QelcLibUtil.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

using qelc::CLibUtil;

void* qelc_memcpy(void* dst, const void* src, size_t n) {
    // The C standard requires valid pointers for memcpy even when the count is zero, so skipping
    // the call lets an empty copy pass null pointers.
    if (n > 0) std::memcpy(dst, src, n);
    return dst;
}

void* qelc_memcpy_s(void* dst, size_t dstSize, const void* src, size_t n) {
    // An oversized n is cut silently: dstSize 8 and n 12 copies 8 bytes, and the returned dst does
    // not reveal it.
    return qelc_memcpy(dst, src, n < dstSize ? n : dstSize);
}

void* qelc_memset(void* dst, int value, size_t n) {
    if (n > 0) std::memset(dst, value, n);
    return dst;
}

void* qelc_memclear(void* dst, size_t n) {
    return qelc_memset(dst, 0, n);
}

char* qelc_strcpy(char* dst, size_t size, const char* src) {
    CLibUtil::strCopy(dst, size, src);
    return dst;
}

bool qelc_strcat(char* dst, size_t size, const char* src) {
    return CLibUtil::strCat(dst, size, src);
}

bool qelc_strncpy(char* dst, size_t size, const char* src, size_t n) {
    return CLibUtil::strNCopy(dst, size, src, n);
}

bool qelc_strncat(char* dst, size_t size, const char* src, size_t n) {
    if (dst == nullptr) return false;
    // strnlen stops at size, so an unterminated dst gives used == size and is refused, as is size
    // 0. With "abc" in 8 bytes, used is 3 and 5 bytes remain, terminator included.
    size_t used = strnlen(dst, size);
    if (used >= size) return false;  // not terminated inside its buffer
    return CLibUtil::strNCopy(dst + used, size - used, src, n);
}

size_t qelc_strlen(const char* s) {
    return s != nullptr ? std::strlen(s) : 0;
}
int qelc_strcmp(const char* a, const char* b) {
    // Unlike qelc_strlen, the comparisons and searches below pass their pointers straight on, so
    // callers must supply non-null strings.
    return std::strcmp(a, b);
}
int qelc_strncmp(const char* a, const char* b, size_t n) {
    return std::strncmp(a, b, n);
}
int qelc_stricmp(const char* a, const char* b) {
    return strcasecmp(a, b);
}
char* qelc_strchr(const char* s, int c) {
    // The cast drops const from the result; writing through it is valid only if the caller's
    // string is itself writable.
    return const_cast<char*>(std::strchr(s, c));
}
char* qelc_strrchr(const char* s, int c) {
    return const_cast<char*>(std::strrchr(s, c));
}
char* qelc_strstr(const char* s, const char* find) {
    return const_cast<char*>(std::strstr(s, find));
}

int qelc_stringSprintf(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = qelc_stringVsprintf(out, format, args);
    va_end(args);
    return r;
}

int qelc_stringVsprintf(std::string& out, const char* format, va_list args) {
    if (format == nullptr) return -1;
    va_list measure;
    // Formatting runs twice, and vsnprintf leaves its va_list unusable afterwards, so the
    // measuring pass consumes a copy and args stays fresh for the second.
    va_copy(measure, args);
    int len = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (len < 0) return len;
    size_t bytes = static_cast<size_t>(len) + 1;
    char* block = static_cast<char*>(qelc_mallocHeap(0, bytes, "stiring_sprintf"));
    if (block == nullptr) return 0;
    int written = std::vsnprintf(block, bytes, format, args);
    // out changes only after formatting has finished in the separate block, so an argument may
    // point into out's own text. The length is capped at len, the most characters the block can
    // hold.
    if (written >= 0) out.assign(block, static_cast<size_t>(written < len ? written : len));
    qelc_freeHeap(block);
    return written;
}

// ---------------------------------------------------------------------------
// Character codes. Bytes are read unsigned, and no walker looks past the
// terminating NUL, whatever length a lead byte announces.
// ---------------------------------------------------------------------------
namespace {

const unsigned char* bytesOf(const char* p) {
    return reinterpret_cast<const unsigned char*>(p);
}

// Length of a UTF-8 character by its lead byte; 0 for 0xFE-0xFF.
int utf8ClassLength(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b <= 0xF7) return 4;  // 0x80-0xC1 and 0xF0-0xF7
    if (b <= 0xFB) return 5;
    if (b <= 0xFD) return 6;
    return 0;
}

// Lead bytes from 0xF0 up give 0, while 0xA0-0xDF count as single-byte characters.
int sjisClassLength(unsigned char b) {
    if (b < 0x80 || (b >= 0xA0 && b <= 0xDF)) return 1;
    if (b <= 0xEF) return 2;  // 0x80-0x9F and 0xE0-0xEF
    return 0;
}

// The class length cut at the first NUL after the lead byte.
int boundedLength(const unsigned char* p, int classLength) {
    // The lead byte is counted without being tested, so an empty string measures 1 and a loop over
    // text must check for NUL itself. The bytes E3 81 00 have class length 3 but measure 2.
    int n = classLength > 0 ? 1 : 0;
    while (n < classLength && p[n] != 0) ++n;
    return n;
}

}  // namespace

int qelc_getCharByteUTF8(const char* p) {
    if (p == nullptr) return 0;
    const unsigned char* s = bytesOf(p);
    return boundedLength(s, utf8ClassLength(s[0]));
}

uint32_t qelc_getCharCodeUTF8(const char* p) {
    if (p == nullptr) return 0;
    const unsigned char* s = bytesOf(p);
    int cls = utf8ClassLength(s[0]);
    // Five and six byte forms do not fit in 32 bits and yield 0, though qelc_getCharByteUTF8 still
    // reports their length.
    if (cls == 0 || cls > 4) return 0;
    int n = boundedLength(s, cls);
    uint32_t code = 0;
    // This packs raw bytes, not a Unicode code point: C3 A9 becomes 0xA9C3.
    for (int i = 0; i < n; ++i) code |= static_cast<uint32_t>(s[i]) << (8 * i);
    return code;
}

int qelc_getCharByteSJIS(const char* p) {
    if (p == nullptr) return 0;
    const unsigned char* s = bytesOf(p);
    return boundedLength(s, sjisClassLength(s[0]));
}

uint32_t qelc_getCharCodeSJIS(const char* p) {
    if (p == nullptr) return 0;
    const unsigned char* s = bytesOf(p);
    int n = boundedLength(s, sjisClassLength(s[0]));
    if (n == 0) return 0;
    // Also reached when a two-byte lead is followed by NUL, in which case the lead byte alone is
    // the code.
    if (n == 1) return s[0];
    return (static_cast<uint32_t>(s[0]) << 8) | s[1];
}

int qelc_getCharByte(int type, const char* p) {
    return type == QELC_CHARCODE_SJIS ? qelc_getCharByteSJIS(p) : qelc_getCharByteUTF8(p);
}

uint32_t qelc_getCharCode(int type, const char* p) {
    return type == QELC_CHARCODE_SJIS ? qelc_getCharCodeSJIS(p) : qelc_getCharCodeUTF8(p);
}

int qelc_isUTF8(const char* str) {
    if (str == nullptr) return 1;
    const unsigned char* s = bytesOf(str);
    while (*s != 0) {
        int n = utf8ClassLength(*s);
        if (n == 0) return 0;
        for (int i = 1; i < n; ++i) {
            // A NUL is not a continuation byte, so this stops at the end.
            if (s[i] < 0x80 || s[i] > 0xBF) return 0;
        }
        s += n;
    }
    return 1;
}

int qelc_isSJIS(const char* str) {
    if (str == nullptr) return 1;
    const unsigned char* s = bytesOf(str);
    while (*s != 0) {
        unsigned char b = *s;
        if (b < 0x80 || (b >= 0xA0 && b <= 0xDF)) {
            ++s;
            continue;
        }
        if (b > 0xEF) return 0;
        unsigned char t = s[1];
        // NUL lies outside both ranges, so a lead byte at the end of the text fails here and the
        // step of two cannot jump the terminator.
        if (!((t >= 0x41 && t <= 0x7D) || (t >= 0x81 && t <= 0xFB))) return 0;
        s += 2;
    }
    return 1;
}

int qelc_checkCharCode(const char* s) {
    // The order decides ambiguous text: C3 A9 passes both checks, as one UTF-8 character or two
    // single-byte Shift_JIS ones, and is reported as UTF-8.
    if (qelc_isUTF8(s)) return QELC_CHARCODE_UTF8;
    if (qelc_isSJIS(s)) return QELC_CHARCODE_SJIS;
    return QELC_CHARCODE_NONE;
}
