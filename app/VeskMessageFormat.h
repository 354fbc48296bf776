#pragma once
// The checked formatter for texts from message files: only the conversions
// the caller expects are filled in. "%%" is a percent sign; "%d" takes the
// next argument when it is a number and "%s" when it is a text; any other
// conversion (flags, widths, "%n", "%x", ...), and one that does not match the
// next argument or finds none left, is copied as it stands. A null format
// gives the empty text.
#include <cstddef>
#include <initializer_list>
#include <string>

struct VeskFormatArg {
    VeskFormatArg(int v) : m_number(v), m_isText(false) {}
    VeskFormatArg(const char* s) : m_text(s ? s : ""), m_isText(true) {}

    int m_number = 0;
    const char* m_text = "";
    bool m_isText = false;
};

std::string vesk_formatMessage(const char* format, std::initializer_list<VeskFormatArg> args);
// The same into out, cut to size - 1 bytes (never inside a UTF-8 character)
// and terminated; nothing when size is 0.
void vesk_formatMessage(char* out, size_t size, const char* format,
                        std::initializer_list<VeskFormatArg> args);
// Copies text into out like the formatter (cut and terminated).
void vesk_copyText(char* out, size_t size, const std::string& text);
