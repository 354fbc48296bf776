/*
 * Writes each log message as one line to stderr and to the file named by VESK_LOGCAT, and records
 * it in memory while a Capture is active. The print variants format their text and end in
 * __android_log_write, which does the output. A single mutex guards the output, the record and the
 * two flags, so lines from different threads do not mix.
 */
#include <android/log.h>
#include "android_log_capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
bool g_capturing = false;
bool g_echo = true;
std::vector<android_log::Entry>& captured() {
    static std::vector<android_log::Entry> v;
    return v;
}

// Like a device's log buffer that a host reads back: when VESK_LOGCAT names a file, every message is also
// appended to it, one line each, flushed at once.
std::FILE* logcatFile() {
    // The lambda runs once, at the first message, so changing the variable later has no effect. An
    // unset or empty name, or a failed open, leaves null and turns the file copy off.
    static std::FILE* f = [] {
        const char* path = std::getenv("VESK_LOGCAT");
        return path != nullptr && path[0] != '\0' ? std::fopen(path, "a") : nullptr;
    }();
    return f;
}

char priorityLetter(int prio) {
    // The priority is the index into the text: ANDROID_LOG_INFO is 4 and gives 'I'.
    static const char kLetters[] = "??VDIWEFS";
    return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

}  // namespace

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
    if (tag == nullptr) tag = "";
    if (text == nullptr) text = "";
    size_t len = std::strlen(text);
    // One message is one line; a trailing line feed is the message's own.
    int shown = static_cast<int>(len > 0 && text[len - 1] == '\n' ? len - 1 : len);
    std::lock_guard<std::mutex> g(logMutex());
    if (g_echo) std::fprintf(stderr, "%c/%s: %.*s\n", priorityLetter(prio), tag, shown, text);
    if (std::FILE* f = logcatFile()) {
        std::fprintf(f, "%c/%s: %.*s\n", priorityLetter(prio), tag, shown, text);
        std::fflush(f);
    }
    if (g_capturing) {
        android_log::Entry e;
        e.priority = prio;
        e.tag = tag;
        e.text = text;
        captured().push_back(std::move(e));
    }
    return static_cast<int>(len);
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
    char buf[4096];
    if (fmt == nullptr) fmt = "";
    // A longer message is cut to 4095 characters and a zero, and the returned length is then that
    // of the cut text.
    if (std::vsnprintf(buf, sizeof buf, fmt, ap) < 0) buf[0] = '\0';
    return __android_log_write(prio, tag, buf);
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return r;
}

namespace android_log {

Capture::Capture() {
    std::lock_guard<std::mutex> g(logMutex());
    captured().clear();
    g_capturing = true;
}

Capture::~Capture() {
    std::lock_guard<std::mutex> g(logMutex());
    g_capturing = false;
    captured().clear();
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<Entry> Capture::entries() const {
    std::lock_guard<std::mutex> g(logMutex());
    return captured();
}

void Capture::clear() {
    std::lock_guard<std::mutex> g(logMutex());
    captured().clear();
}

void setEcho(bool echo) {
    std::lock_guard<std::mutex> g(logMutex());
    g_echo = echo;
}

}  // namespace android_log
