#pragma once
// Bounded memory and string operations, printf into a std::string and the
// character codes of UTF-8 and Shift_JIS text. "size" is always the size of
// the destination in bytes, terminator included.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

void* qelc_memcpy(void* dst, const void* src, size_t n);
// Copies min(n, dstSize) bytes.
void* qelc_memcpy_s(void* dst, size_t dstSize, const void* src, size_t n);
void* qelc_memset(void* dst, int value, size_t n);
void* qelc_memclear(void* dst, size_t n);

// Cuts a string that does not fit (see CLibUtil::strCopy).
char* qelc_strcpy(char* dst, size_t size, const char* src);
// Appends all of src or nothing.
bool qelc_strcat(char* dst, size_t size, const char* src);
// Copies up to n characters when src fits both n and size; always terminated.
bool qelc_strncpy(char* dst, size_t size, const char* src, size_t n);
bool qelc_strncat(char* dst, size_t size, const char* src, size_t n);

size_t qelc_strlen(const char* s);  // 0 for null
int qelc_strcmp(const char* a, const char* b);
int qelc_strncmp(const char* a, const char* b, size_t n);
int qelc_stricmp(const char* a, const char* b);
char* qelc_strchr(const char* s, int c);
char* qelc_strrchr(const char* s, int c);
char* qelc_strstr(const char* s, const char* find);

// Formats into out; returns the number of characters written, a negative
// value on a format error (out unchanged) or 0 when no memory (out unchanged).
int qelc_stringSprintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int qelc_stringVsprintf(std::string& out, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

// Text types.
enum : int { QELC_CHARCODE_NONE = 0, QELC_CHARCODE_UTF8 = 1, QELC_CHARCODE_SJIS = 2 };

// Bytes of the character at p (0 for null and invalid lead bytes). Never
// counts past a terminating NUL, whatever the lead byte claims.
int qelc_getCharByteUTF8(const char* p);
// The character's bytes packed little-endian (first byte in bits 0-7).
uint32_t qelc_getCharCodeUTF8(const char* p);
int qelc_getCharByteSJIS(const char* p);
// The byte, or (first << 8) | second for a two-byte character.
uint32_t qelc_getCharCodeSJIS(const char* p);
// type QELC_CHARCODE_SJIS selects Shift_JIS, anything else UTF-8.
int qelc_getCharByte(int type, const char* p);
uint32_t qelc_getCharCode(int type, const char* p);

int qelc_isUTF8(const char* s);  // 1 or 0; null and "" are UTF-8
int qelc_isSJIS(const char* s);  // 1 or 0
// QELC_CHARCODE_UTF8 when UTF-8 (so also pure ASCII), else QELC_CHARCODE_SJIS
// when Shift_JIS, else QELC_CHARCODE_NONE.
int qelc_checkCharCode(const char* s);
