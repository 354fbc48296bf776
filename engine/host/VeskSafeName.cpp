/*
 * Both checks scan the text once, byte by byte, and refuse at the first bad byte or component,
 * without decoding anything.
 */
#include "engine/host/VeskSafeName.h"

#include <cstring>

bool vesk_isSafeRelativeName(const char* name) {
    if (!name || !name[0] || name[0] == '/') return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\0') {
            // Length of the component just ended: in "a/../b" the second '/' gives n = 4 - 2 = 2
            // and both bytes are dots, so the name is refused.
            const long n = p - component;
            if (n == 0) return false;  // "a//b" or a trailing '/'
            if (n == 2 && component[0] == '.' && component[1] == '.') return false;
            if (c == '\0') return true;
            component = p + 1;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    }
}

bool vesk_isHttpUrl(const char* url) {
    if (url == nullptr) return false;
    if (std::strncmp(url, "http://", 7) != 0 && std::strncmp(url, "https://", 8) != 0) return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up do not count as negative values below 0x20.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p != 0; ++p) {
        if (*p < 0x20 || *p == 0x7f) return false;
    }
    return true;
}
