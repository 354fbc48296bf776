#pragma once
// Static helpers of the engine core, the log facility, time and zlib set-up.
#include <cstddef>

struct z_stream_s;

namespace qelc {

class CLibUtil {
  public:
    // size rounded up to the power-of-two alignment, from the system allocator;
    // give it back with freeMemory. Null for a bad alignment or on overflow.
    static void* allocMemory(size_t size, size_t alignment);
    static void* reallocMemory(void* p, size_t size);
    static bool freeMemory(void* p);  // false for null

    // false when a pointer is null or n is 0.
    static bool memCopy(void* dst, const void* src, size_t n);
    static bool memMove(void* dst, const void* src, size_t n);
    static bool memSet(void* dst, int value, size_t n);
    // 1 when a pointer is null or n is 0, else the byte comparison.
    static int memComp(const void* a, const void* b, size_t n);

    static size_t strLen(const char* s);  // 0 for null
    static int strComp(const char* a, const char* b);
    // true when all of src fits; otherwise size - 2 characters are kept and
    // terminated (false). Null pointers or size 0: false, nothing written.
    static bool strCopy(char* dst, size_t size, const char* src);
    static bool strCat(char* dst, size_t size, const char* src);
    static bool strNCopy(char* dst, size_t size, const char* src, size_t n);

    // false when the file cannot be opened for reading or is not a regular file.
    static bool getFileSize(const char* path, long* size);

    // Android log, priority INFO, tag "debugPrint" (or tag); nothing when
    // enabled is 0. Output is cut at 511 characters.
    static void debugPrint(int enabled, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void debugPrintA(int enabled, const char* tag, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
};

class CFileManager {
  public:
    static bool adjust_file_path(char* dst, size_t size, const char* src);
};

}  // namespace qelc

// Whether the diagnostic log is on: only when the process was started with VESK_DEBUG_PRINT=1 (the
// reference host does so); 0 otherwise. The `enabled` argument of the debug prints.
int qelc_debugPrintEnabled();

// Android log, priority INFO, tag "debugPrint".
void qelc_logPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Processor time of the process in milliseconds (diagnostics only).
long qelc_getElapsedMillisecond();
void qelc_sleepMicroSecond(long microSeconds);

// inflate streams on the engine heap; false for null or a zlib error.
bool qelc_zlib_inflateInit(z_stream_s* stream);
bool qelc_zlib_inflateReset(z_stream_s* stream);
bool qelc_zlib_inflateEnd(z_stream_s* stream);
