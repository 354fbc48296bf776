#pragma once
// Traditional PKWARE zip encryption (decrypting side), built on the primitives
// of minizip's crypt.h over zlib's CRC table. The minizip of the platform is
// built without it, so encrypted entries are read raw and decrypted here.
#include <cstddef>
#include <cstdint>

namespace qelc {

class ZipCrypto {
  public:
    static constexpr int kHeaderSize = 12;

    // Sets the keys from the password.
    void initKeys(const char* password);
    // Decrypts n bytes in place, advancing the keys.
    void decrypt(unsigned char* p, size_t n);
    // Decrypts the 12-byte encryption header at p in place and tells whether
    // its last byte equals the expected check byte.
    bool checkHeader(unsigned char* p, unsigned char checkByte);

    // The check byte of an entry: the high byte of the DOS time when the entry
    // uses a data descriptor (flag bit 3), else the high byte of its CRC-32.
    static unsigned char checkByteOf(unsigned flags, uint32_t crc, uint32_t dosDateTime);

    // zlib's CRC table widened to the element type crypt.h works with.
    static const unsigned long* crcTable();

  private:
    unsigned long m_keys[3] = {0, 0, 0};
};

}  // namespace qelc
