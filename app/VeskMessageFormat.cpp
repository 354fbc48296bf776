/*
 * Fills "%d" and "%s" in message texts from typed arguments instead of trusting the format, and
 * cuts the result to a fixed buffer for callers that hold a char array.
 */
#include "app/VeskMessageFormat.h"

#include <cstring>

std::string vesk_formatMessage(const char* format, std::initializer_list<VeskFormatArg> args) {
    std::string out;
    if (format == nullptr) return out;
    const VeskFormatArg* next = args.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char c = p[1];
        if (c == '%') {
            out += '%';
            ++p;
        } else if (c == 'd' && next != args.end() && !next->m_isText) {
            out += std::to_string(next->m_number);
            ++next;
            ++p;
        } else if (c == 's' && next != args.end() && next->m_isText) {
            out += next->m_text;
            ++next;
            ++p;
        } else {
            // Just the percent sign goes out and the argument stays unused; the next pass copies
            // the letter after it.
            out += '%';
        }
    }
    return out;
}

void vesk_copyText(char* out, size_t size, const std::string& text) {
    if (out == nullptr || size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // Back off to the start of a UTF-8 character when the cut falls inside one.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void vesk_formatMessage(char* out, size_t size, const char* format,
                        std::initializer_list<VeskFormatArg> args) {
    vesk_copyText(out, size, vesk_formatMessage(format, args));
}
