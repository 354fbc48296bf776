#pragma once
// Byte-oriented AES (FIPS-197) with 128-, 192- and 256-bit keys: a keyed context for block and CBC
// operations, and single-block forms that expand the key on the fly. Every function returns 0 on success.
//
// Threads: the functions keep no state but the context they are given; a context may be read by several
// threads at once, never written while it is read.
#include <cstdint>

constexpr int kAesBlockSize = 16;

// The expanded key schedule (rounds + 1 round keys of 16 bytes, room for 15) and the round count: 10, 12 or
// 14, or 0 when no valid key was set.
struct AesContext {
    uint8_t ksch[15 * kAesBlockSize] = {};
    uint8_t rnd = 0;
};

// A key length of 16 or 128 selects AES-128, 24 or 192 AES-192, 32 AES-256; only the low 8 bits of the
// length count. Any other length leaves the context without rounds and returns 255.
uint8_t aes_set_key(const uint8_t* key, unsigned keyLength, AesContext* ctx);

// One block; in and out may be the same buffer. 255 when the context has no rounds.
uint8_t aes_encrypt(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const AesContext* ctx);
uint8_t aes_decrypt(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const AesContext* ctx);

// CBC over whole blocks; in and out may be the same buffer. The IV buffer ends holding the last ciphertext
// block, so consecutive calls continue one chain. 1 when a block fails.
uint8_t aes_cbc_encrypt(const uint8_t* in, uint8_t* out, int blocks, uint8_t iv[kAesBlockSize],
                        const AesContext* ctx);
uint8_t aes_cbc_decrypt(const uint8_t* in, uint8_t* out, int blocks, uint8_t iv[kAesBlockSize],
                        const AesContext* ctx);

// Single blocks without a context. The encrypting forms leave the last round key in oKey (16 bytes for
// AES-128; the last two round keys, 32 bytes, for AES-256); the decrypting forms take that as key and leave
// the cipher key in oKey. key and oKey may be the same buffer.
uint8_t aes_encrypt_128(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const uint8_t key[16],
                        uint8_t oKey[16]);
uint8_t aes_decrypt_128(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const uint8_t key[16],
                        uint8_t oKey[16]);
uint8_t aes_encrypt_256(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const uint8_t key[32],
                        uint8_t oKey[32]);
uint8_t aes_decrypt_256(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const uint8_t key[32],
                        uint8_t oKey[32]);
