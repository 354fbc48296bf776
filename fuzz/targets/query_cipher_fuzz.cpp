// Hex ciphertext from the host, as the shop's decrypting native receives it. Whatever it decrypts to, that
// text must survive its own round trip through the cipher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/aesManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int keyed = aesManager::initialize();
    if (keyed != 0) std::abort();
    const std::string hex(reinterpret_cast<const char*>(data), size);  // cut at an inner zero by the reader
    std::string text;
    aesManager::decryptCBC(hex.c_str(), text);
    if (text.size() > hex.size() / 2 + 16) std::abort();
    std::string again;
    std::string back;
    aesManager::encryptCBC(text.c_str(), again);
    aesManager::decryptCBC(again.c_str(), back);
    if (back != text) std::abort();
    return 0;
}
