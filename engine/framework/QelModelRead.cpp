/*
 * Gives the model and motion parsers bounded counts, terminated names and whole-file loading, all
 * but the last two helpers working on the shared byte cursor.
 */
#include "engine/framework/QelModelRead.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/framework/QelRomRead.h"
#include "engine/host/VeskFile.h"

namespace qelmodel {

// The room left is measured after the count itself. With 80 bytes left and 12-byte records, 6 (72
// bytes) passes and 7 (84) gives -1. The product is long long because a large count would overflow
// an int.
int readCount(int minRecordBytes, int size) {
    const int n = RomReadIntBig();
    if (n < 0 || RomReadOverrun()) return -1;
    const long long left = static_cast<long long>(size) - RomReadPosition();
    if (static_cast<long long>(n) * minRecordBytes > left) return -1;
    return n;
}

// The pointer is taken before the skip moves the cursor; on overrun nothing is copied and the name
// reads as empty.
std::vector<char> readName() {
    const int n = RomReadUByte();
    std::vector<char> name(static_cast<size_t>(n) + 1, '\0');
    const unsigned char* at = GetRomBuffer();
    RomReadSkip(n);
    if (!RomReadOverrun() && at != nullptr) std::memcpy(name.data(), at, static_cast<size_t>(n));
    return name;
}

std::vector<char> copyName(const char* text) {
    if (text == nullptr) return std::vector<char>(1, '\0');
    return std::vector<char>(text, text + std::strlen(text) + 1);
}

// The bytes are freed on return, so parse must copy what it keeps.
bool parseWholeFile(const char* path, const std::function<bool(const unsigned char*, int)>& parse) {
    if (path == nullptr) return false;
    bytearray file = loadFile(path);
    if (file.data == nullptr) return false;
    const bool ok = parse(file.data, file.size);
    file.free();
    return ok;
}

}  // namespace qelmodel
