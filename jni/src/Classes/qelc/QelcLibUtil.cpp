/*
 * Wraps C library memory, string and file calls, the Android log, timing and zlib inflate set-up,
 * adding argument checks and bounds. CLibUtil blocks come from the system allocator, while zlib
 * streams draw on the engine heap through qelc_zip_alloc, so a block must go back through the side
 * it came from. The debug prints meet in debugWrite with its fixed buffer; qelc_logPrint formats
 * into a string instead.
 */
#include "qelc/QelcLibUtil.h"

#include "qelc/QelcHeap.h"
#include "qelc/QelcString.h"

#include <android/log.h>
#include <zlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace qelc {

// Adding alignment - 1 and masking the low bits rounds up: 100 bytes at alignment 16 become 115,
// then 112. Size 0 still gets one alignment unit.
void* CLibUtil::allocMemory(size_t size, size_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    size_t rounded = 0;
    if (__builtin_add_overflow(size, alignment - 1, &rounded)) return nullptr;
    rounded &= ~(alignment - 1);
    if (rounded == 0) rounded = alignment;
    // posix_memalign takes no alignment below the pointer size, so 4 becomes 8 on a 64-bit
    // platform.
    size_t al = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    void* p = nullptr;
    if (posix_memalign(&p, al, rounded) != 0) return nullptr;
    return p;
}

// realloc promises the default alignment at best, so a block from allocMemory with a larger one
// may lose it when moved.
void* CLibUtil::reallocMemory(void* p, size_t size) {
    return std::realloc(p, size);
}

bool CLibUtil::freeMemory(void* p) {
    if (p == nullptr) return false;
    std::free(p);
    return true;
}

bool CLibUtil::memCopy(void* dst, const void* src, size_t n) {
    if (dst == nullptr || src == nullptr || n == 0) return false;
    std::memcpy(dst, src, n);
    return true;
}

bool CLibUtil::memMove(void* dst, const void* src, size_t n) {
    if (dst == nullptr || src == nullptr || n == 0) return false;
    std::memmove(dst, src, n);
    return true;
}

bool CLibUtil::memSet(void* dst, int value, size_t n) {
    if (dst == nullptr || n == 0) return false;
    std::memset(dst, value, n);
    return true;
}

int CLibUtil::memComp(const void* a, const void* b, size_t n) {
    if (a == nullptr || b == nullptr || n == 0) return 1;
    return std::memcmp(a, b, n);
}

size_t CLibUtil::strLen(const char* s) {
    return s != nullptr ? std::strlen(s) : 0;
}

// Both strings must be non-null, unlike in strLen.
int CLibUtil::strComp(const char* a, const char* b) {
    return std::strcmp(a, b);
}

bool CLibUtil::strCopy(char* dst, size_t size, const char* src) {
    if (dst == nullptr || src == nullptr || size == 0) return false;
    size_t len = std::strlen(src);
    if (len + 1 <= size) {
        std::memcpy(dst, src, len + 1);
        return true;
    }
    // Does not fit: keep size - 2 characters.
    size_t keep = size >= 2 ? size - 2 : 0;
    // With size 8 and ten characters, six are kept and dst[6] ends them; seven would have fitted
    // whole.
    std::memcpy(dst, src, keep);
    dst[keep] = '\0';
    return false;
}

bool CLibUtil::strCat(char* dst, size_t size, const char* src) {
    if (dst == nullptr || src == nullptr) return false;
    size_t used = strnlen(dst, size);
    if (used >= size) return false;  // not terminated inside its buffer
    size_t len = std::strlen(src);
    // With size 10 and 6 characters used, 3 more and the terminator fit; a longer src leaves dst
    // as it was.
    if (len + 1 > size - used) return false;
    std::memcpy(dst + used, src, len + 1);
    return true;
}

bool CLibUtil::strNCopy(char* dst, size_t size, const char* src, size_t n) {
    if (dst == nullptr || src == nullptr || n == 0) return false;
    if (n >= size) return false;  // size < n + 1
    size_t len = std::strlen(src);
    // The whole of src must fit even when n would cut it: size 4, n 3 and a five-character src are
    // refused.
    if (len >= size) return false;  // size < strlen(src) + 1
    size_t copy = len < n ? len : n;
    std::memcpy(dst, src, copy);
    // Room for the terminator is guaranteed by size >= n + 1.
    dst[copy] = '\0';
    return true;
}

bool CLibUtil::getFileSize(const char* path, long* size) {
    if (path == nullptr) return false;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    // A directory opens for reading too, and its "end" is a meaningless huge offset.
    struct stat st = {};
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    ok = ok && std::fseek(f, 0, SEEK_END) == 0;
    long pos = ok ? std::ftell(f) : -1;
    std::fclose(f);
    if (pos < 0) return false;
    if (size != nullptr) *size = pos;
    return true;
}

namespace {

void debugWrite(int enabled, const char* tag, const char* format, va_list args) {
    if (enabled == 0 || format == nullptr) return;
    char buf[512];
    int r = std::vsnprintf(buf, sizeof buf, format, args);
    if (r < 0) return;
    size_t len = std::strlen(buf);
    // Newline and terminator reach index 510 at the most, inside the 512 bytes; text of 510 or 511
    // characters goes out without an added newline.
    if (len <= 509 && (len == 0 || buf[len - 1] != '\n')) {
        buf[len] = '\n';
        buf[len + 1] = '\0';
    }
    __android_log_write(ANDROID_LOG_INFO, tag, buf);
}

}  // namespace

void CLibUtil::debugPrint(int enabled, const char* format, ...) {
    va_list args;
    va_start(args, format);
    debugWrite(enabled, "debugPrint", format, args);
    va_end(args);
}

void CLibUtil::debugPrintA(int enabled, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    debugWrite(enabled, tag, format, args);
    va_end(args);
}

bool CFileManager::adjust_file_path(char* dst, size_t size, const char* src) {
    return CLibUtil::strCopy(dst, size, src);
}

}  // namespace qelc

int qelc_debugPrintEnabled() {
    // The environment is read once, at the first call; later changes to it go unnoticed.
    static const int enabled = [] {
        const char* v = std::getenv("VESK_DEBUG_PRINT");
        return v != nullptr && std::strcmp(v, "1") == 0 ? 1 : 0;
    }();
    return enabled;
}

void qelc_logPrint(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    int r = qelc_stringVsprintf(text, format, args);
    va_end(args);
    if (r < 0) return;
    __android_log_write(ANDROID_LOG_INFO, "debugPrint", text.c_str());
}

long qelc_getElapsedMillisecond() {
    clock_t ticks = std::clock();
    if (ticks == static_cast<clock_t>(-1)) return 0;
    // POSIX sets CLOCKS_PER_SEC to 1000000, so the divisor is 1000 and 2500000 ticks give 2500.
    return static_cast<long>(ticks / (CLOCKS_PER_SEC / 1000));
}

void qelc_sleepMicroSecond(long microSeconds) {
    if (microSeconds <= 0) return;
    // 2500000 microseconds become 2 s and 500000000 ns. When a signal cuts the sleep short, the
    // loop below goes on with the rest.
    timespec req = {static_cast<time_t>(microSeconds / 1000000),
                    static_cast<long>(microSeconds % 1000000) * 1000};
    timespec rem = {0, 0};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

bool qelc_zlib_inflateInit(z_stream_s* stream) {
    if (stream == nullptr) return false;
    // inflateInit reads the allocators and the input fields, so they have to be set before it.
    std::memset(stream, 0, sizeof *stream);
    stream->zalloc = qelc_zip_alloc;
    stream->zfree = qelc_zip_free;
    stream->opaque = Z_NULL;
    return inflateInit(stream) == Z_OK;
}

bool qelc_zlib_inflateReset(z_stream_s* stream) {
    return stream != nullptr && inflateReset(stream) == Z_OK;
}

bool qelc_zlib_inflateEnd(z_stream_s* stream) {
    return stream != nullptr && inflateEnd(stream) == Z_OK;
}
