/*
 * Decodes integers, floats and counted strings from a byte buffer through one shared cursor, and
 * reads or writes the same encodings at explicit offsets. SetRomRead places the cursor; the typed
 * reads then ask romTake for their bytes and assemble them by shifts, so the host's byte order
 * does not matter. A null from romTake becomes zero or an empty string, which lets a caller run
 * through a whole file and look at the overrun flag at the end. The offset functions neither move
 * the cursor nor touch the flag.
 */
#include "engine/framework/QelRomRead.h"

#include <cstdint>
#include <cstring>

namespace {

// The cursor. Only the rendering thread reads files, one stream at a time.
const unsigned char* g_romBuffer = nullptr;
int g_romPosition = -1;
int g_romSize = kRomReadUnbounded;
bool g_romOverrun = false;

// Meant for bounded buffers: its callers check for kRomReadUnbounded first, because g_romSize
// would otherwise put -1 into the cursor.
void markOverrun() {
    g_romOverrun = true;
    g_romPosition = g_romSize;
}

// The next n bytes, advancing the cursor; null while no buffer is set or when
// they run past the end (then the cursor sits at the end and the flag is set).
const unsigned char* romTake(int n) {
    if (g_romBuffer == nullptr) return nullptr;
    if (g_romSize != kRomReadUnbounded) {
        // The sum is made in 64 bits so that a large n cannot wrap past the check. With size 10
        // and position 8, n = 2 ends at 10 and passes; n = 3 gives 11 and overruns.
        if (n < 0 || g_romPosition < 0 || int64_t{g_romPosition} + n > g_romSize) {
            markOverrun();
            return nullptr;
        }
    }
    const unsigned char* p = g_romBuffer + g_romPosition;
    g_romPosition = static_cast<int>(int64_t{g_romPosition} + n);
    return p;
}

uint32_t big32(const unsigned char* p) {
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint32_t little32(const unsigned char* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}
uint16_t big16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint16_t little16(const unsigned char* p) {
    return static_cast<uint16_t>((p[1] << 8) | p[0]);
}

float floatFromBits(uint32_t bits) {
    float f = 0.0f;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0. A pointer
    // cast would break the aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

char* copyBytes(const unsigned char* p, size_t n) {
    char* s = new char[n + 1];
    // emptyString passes a null p with n = 0, so the copy is skipped then.
    if (n > 0) std::memcpy(s, p, n);
    s[n] = '\0';
    return s;
}

char* emptyString() {
    return copyBytes(nullptr, 0);
}

// A string whose length takes lengthBytes bytes (1, or 2 big-endian).
char* romReadCountedString(int lengthBytes) {
    // Separates the two failures: null means no buffer is set, while an overrun gives an empty
    // string that the caller still has to delete[].
    if (g_romBuffer == nullptr) return nullptr;
    const unsigned char* lp = romTake(lengthBytes);
    if (lp == nullptr) return emptyString();
    // The length is unsigned, at most 255 or 65535, so it is never negative. With a 1-byte length,
    // 03 41 42 43 yields "ABC" and moves the cursor by 4.
    const int length = lengthBytes == 1 ? lp[0] : big16(lp);
    const unsigned char* p = romTake(length);
    if (p == nullptr) return emptyString();
    return copyBytes(p, static_cast<size_t>(length));
}

}  // namespace

const unsigned char* SetRomRead(const void* buffer, int position, int size) {
    g_romBuffer = static_cast<const unsigned char*>(buffer);
    g_romPosition = position;
    // A negative size other than kRomReadUnbounded counts as an empty buffer, so it cannot switch
    // the bounds check off.
    g_romSize = (size < 0 && size != kRomReadUnbounded) ? 0 : size;
    g_romOverrun = false;
    // A position equal to the size is accepted; the first read of one or more bytes then overruns.
    if (g_romBuffer != nullptr && g_romSize != kRomReadUnbounded && (position < 0 || position > g_romSize)) {
        markOverrun();
    }
    return g_romBuffer;
}

// Forgets the buffer without freeing it. Later reads return their zero or null result without
// setting the flag, since romTake leaves before its bounds check.
void CloseRomRead() {
    g_romBuffer = nullptr;
    g_romPosition = -1;
    g_romSize = kRomReadUnbounded;
}

bool RomReadOverrun() {
    return g_romOverrun;
}

int RomReadPosition() {
    return g_romPosition;
}

int GetRomPoint() {
    return g_romPosition;
}

const unsigned char* GetRomBuffer() {
    if (g_romBuffer == nullptr) return nullptr;
    return g_romBuffer + g_romPosition;
}

// Returns n whether or not the cursor moved. A negative n steps back, but going below 0 in a
// bounded buffer is an overrun too: position 4 with n = -5 sends the cursor to the end, not the
// start.
int RomReadSkip(int n) {
    if (g_romBuffer == nullptr) return n;
    const int64_t target = int64_t{g_romPosition} + n;
    if (g_romSize != kRomReadUnbounded) {
        if (target < 0 || target > g_romSize) {
            markOverrun();
            return n;
        }
    }
    g_romPosition = static_cast<int>(target);
    return n;
}

char RomReadByte() {
    const unsigned char* p = romTake(1);
    // A zero can be real data or a failed read; only RomReadOverrun tells them apart.
    return p ? static_cast<char>(p[0]) : 0;
}

unsigned char RomReadUByte() {
    const unsigned char* p = romTake(1);
    return p ? p[0] : 0;
}

short RomReadShort() {
    const unsigned char* p = romTake(2);
    // The cast to short brings back the sign: bytes FE FF form 0xFFFE, which reads as -2.
    return p ? static_cast<short>(little16(p)) : 0;
}

short RomReadShortBig() {
    const unsigned char* p = romTake(2);
    return p ? static_cast<short>(big16(p)) : 0;
}

int RomReadInt() {
    const unsigned char* p = romTake(4);
    return p ? static_cast<int>(little32(p)) : 0;
}

int RomReadIntBig() {
    const unsigned char* p = romTake(4);
    return p ? static_cast<int>(big32(p)) : 0;
}

float RomReadFloat() {
    const unsigned char* p = romTake(4);
    return p ? floatFromBits(little32(p)) : 0.0f;
}

float RomReadFloatBig() {
    const unsigned char* p = romTake(4);
    return p ? floatFromBits(big32(p)) : 0.0f;
}

char* RomReadString() {
    return romReadCountedString(1);
}

char* RomReadStringUTF8() {
    char* raw = RomReadString();
    if (raw == nullptr) return nullptr;
    char* converted = ChangeFormatCStringToUTF8NS(raw);
    // The conversion made its own copy, so the raw string must be released here.
    delete[] raw;
    return converted;
}

void RomSkipString() {
    const unsigned char* lp = romTake(1);
    if (lp != nullptr) RomReadSkip(lp[0]);
}

char* RomReadString2() {
    return romReadCountedString(2);
}

unsigned char GetBuffToUByte(const void* buf, int pos) {
    return static_cast<const unsigned char*>(buf)[pos];
}

unsigned short GetBuffToWord(const void* buf, int pos) {
    return big16(static_cast<const unsigned char*>(buf) + pos);
}

int GetBuffToLong(const void* buf, int pos) {
    return static_cast<int>(big32(static_cast<const unsigned char*>(buf) + pos));
}

float GetBuffToFloat(const void* buf, int pos) {
    return floatFromBits(big32(static_cast<const unsigned char*>(buf) + pos));
}

unsigned short GetLittleWord(const void* buf, int pos) {
    return little16(static_cast<const unsigned char*>(buf) + pos);
}

unsigned int GetLittleLong(const void* buf, int pos) {
    return little32(static_cast<const unsigned char*>(buf) + pos);
}

char* GetBuffToString(const void* buf, int pos, int size) {
    if (buf == nullptr) return nullptr;
    const unsigned char* b = static_cast<const unsigned char*>(buf);
    if (size != kRomReadUnbounded) {
        // Must come before b[pos] is read, as the length byte itself has to lie inside the buffer.
        if (pos < 0 || pos >= size) return nullptr;
        // Counts the length byte and the text: pos 2 with length 5 needs 2 + 1 + 5 = 8 bytes, so
        // size 8 passes and size 7 gives null.
        if (int64_t{pos} + 1 + b[pos] > size) return nullptr;
    }
    return copyBytes(b + pos + 1, b[pos]);
}

void SetWordToBuff(int value, void* buf, int pos) {
    unsigned char* p = static_cast<unsigned char*>(buf) + pos;
    // Shifting the unsigned form keeps negative values well defined: -2 is written as FF FE. The
    // upper 16 bits are dropped.
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// Keeps the low 24 bits only; -1 is written as FF FF FF.
void SetInt3ToBuff(int value, void* buf, int pos) {
    unsigned char* p = static_cast<unsigned char*>(buf) + pos;
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v >> 16);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v);
}

void SetLongToBuff(int value, void* buf, int pos) {
    unsigned char* p = static_cast<unsigned char*>(buf) + pos;
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

void SetStringToBuff(const char* text, void* buf, int pos) {
    unsigned char* p = static_cast<unsigned char*>(buf) + pos;
    size_t n = text ? std::strlen(text) : 0;
    // The length byte cannot say more than 255; a longer text would be misread.
    if (n > 255) n = 255;
    // Takes n + 1 bytes of the buffer and writes no terminator. A null text writes a single zero
    // length byte.
    p[0] = static_cast<unsigned char>(n);
    if (n > 0) std::memcpy(p + 1, text, n);
}

char* STRDUP(const char* text) {
    if (text == nullptr) return nullptr;
    return copyBytes(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// The data files already hold UTF-8; the conversion is a plain copy.
char* ChangeFormatCStringToUTF8NS(const char* text) {
    return STRDUP(text);
}
