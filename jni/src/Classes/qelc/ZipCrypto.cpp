#include "qelc/ZipCrypto.h"

#include <zlib.h>

// crypt.h is C and brings static helpers; only some are used here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wregister"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <minizip/crypt.h>
#pragma GCC diagnostic pop

namespace qelc {

const unsigned long* ZipCrypto::crcTable() {
    // zlib's table holds 32-bit words while crypt.h indexes unsigned longs, so
    // the table is copied once into the wider form.
    static const struct Table {
        unsigned long v[256];
        Table() : v() {
            const z_crc_t* src = get_crc_table();
            for (int i = 0; i < 256; ++i) v[i] = src[i];
        }
    } table;
    return table.v;
}

void ZipCrypto::initKeys(const char* password) {
    init_keys(password ? password : "", m_keys, crcTable());
}

void ZipCrypto::decrypt(unsigned char* p, size_t n) {
    const unsigned long* tab = crcTable();
    for (size_t i = 0; i < n; ++i) {
        int c = p[i];
        zdecode(m_keys, tab, c);
        p[i] = static_cast<unsigned char>(c);
    }
}

bool ZipCrypto::checkHeader(unsigned char* p, unsigned char checkByte) {
    decrypt(p, kHeaderSize);
    return p[kHeaderSize - 1] == checkByte;
}

unsigned char ZipCrypto::checkByteOf(unsigned flags, uint32_t crc, uint32_t dosDateTime) {
    if (flags & 0x8) return static_cast<unsigned char>((dosDateTime >> 8) & 0xFF);
    return static_cast<unsigned char>((crc >> 24) & 0xFF);
}

}  // namespace qelc
