/*
 * Implements the AES block cipher with two ways of obtaining round keys. aes_set_key expands a key
 * into an AesContext, which aes_encrypt and aes_decrypt read for single blocks and the CBC
 * functions use block after block. The functions ending in _128 and _256 need no context: they
 * step the key schedule inside the caller's oKey buffer while the rounds run. Both ways share the
 * round helpers and the tables in kTables. A return of 0 means success.
 */
#include "net/aes.h"

#include <cassert>
#include <cstring>

namespace {

// Multiplication by x in GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t xtime(uint8_t a) {
    // The cast drops the bit shifted out of the byte, and the XOR with 0x1B stands in for it: 0x80
    // becomes 0x1B, while 0x40 simply becomes 0x80.
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) != 0 ? 0x1B : 0x00));
}

// Shift-and-add multiplication: a doubles for each bit of b and is added, by XOR, where that bit
// is set. For b = 3 the result is a ^ xtime(a), so 0x80 gives 0x80 ^ 0x1B = 0x9B.
constexpr uint8_t gfMul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b != 0) {
        if ((b & 1) != 0) r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t rotl8(uint8_t v, int n) {
    return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}

// The byte tables, computed at compile time from the field arithmetic: the S-box (multiplicative inverse
// followed by the affine map), its inverse, and the products that MixColumns and its inverse need.
struct Tables {
    uint8_t sbox[256] = {};
    uint8_t isbox[256] = {};
    uint8_t mul2[256] = {};
    uint8_t mul3[256] = {};
    uint8_t mul9[256] = {};
    uint8_t mul11[256] = {};
    uint8_t mul13[256] = {};
    uint8_t mul14[256] = {};
};

constexpr Tables makeTables() {
    Tables t;
    // Powers of the generator 3 and their logarithms give the inverses: inv(3^k) = 3^(255 - k).
    uint8_t power[256] = {};
    uint8_t logOf[256] = {};
    uint8_t p = 1;
    for (int k = 0; k < 255; ++k) {
        power[k] = p;
        logOf[p] = static_cast<uint8_t>(k);
        p = gfMul(p, 3);
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t x = static_cast<uint8_t>(i);
        // Zero has no inverse and maps to 0. The modulo matters for x = 1, whose logarithm is 0:
        // index 255 was never filled in power, so it must wrap to index 0, which holds 1.
        const uint8_t inv = x == 0 ? 0 : power[(255 - logOf[x]) % 255];
        const uint8_t s =
            static_cast<uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
        t.sbox[i] = s;
        // The S-box is a permutation, so these scattered writes fill every entry of isbox exactly
        // once.
        t.isbox[s] = x;
        t.mul2[i] = gfMul(x, 2);
        t.mul3[i] = gfMul(x, 3);
        t.mul9[i] = gfMul(x, 9);
        t.mul11[i] = gfMul(x, 11);
        t.mul13[i] = gfMul(x, 13);
        t.mul14[i] = gfMul(x, 14);
    }
    return t;
}

constexpr Tables kTables = makeTables();
static_assert(kTables.sbox[0x00] == 0x63 && kTables.sbox[0x53] == 0xED, "S-box");
static_assert(kTables.isbox[0x63] == 0x00, "inverse S-box");

// An rnd of 0 marks a context without a usable schedule; aes_encrypt and aes_decrypt refuse it.
constexpr uint8_t kRoundsNone = 0;
constexpr uint8_t kFailed = 255;

// Inverse of xtime along the round-constant sequence 0x01 ... 0x80, 0x1B, 0x36.
uint8_t previousRoundConstant(uint8_t rc) {
    // Doubling leaves bit 0 clear, so an odd constant must have been reduced with 0x1B, and its
    // top bit was lost. Thus 0x36 goes back to 0x1B, and 0x1B goes back to 0x80.
    return static_cast<uint8_t>((rc & 1) != 0 ? ((rc ^ 0x1B) >> 1) | 0x80 : rc >> 1);
}

void xorBlock(uint8_t* d, const uint8_t* s) {
    for (int i = 0; i < kAesBlockSize; ++i) d[i] ^= s[i];
}

// The state is column-major: byte r + 4c is row r of column c. ShiftRows moves row r left by r columns.
void shiftRowsSubBytes(uint8_t* s) {
    // Each output column draws on all four input columns, so the result is built aside; writing in
    // place would overwrite bytes still to be read.
    uint8_t t[kAesBlockSize];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) t[r + 4 * c] = kTables.sbox[s[r + 4 * ((c + r) % 4)]];
    std::memcpy(s, t, sizeof t);
}

void invShiftRowsSubBytes(uint8_t* s) {
    uint8_t t[kAesBlockSize];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) t[r + 4 * ((c + r) % 4)] = kTables.isbox[s[r + 4 * c]];
    std::memcpy(s, t, sizeof t);
}

void mixColumns(uint8_t* s) {
    for (int c = 0; c < 4; ++c) {
        uint8_t* a = s + 4 * c;
        // The old column is kept because a[0] is overwritten before the other three rows use it.
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = kTables.mul2[a0] ^ kTables.mul3[a1] ^ a2 ^ a3;
        a[1] = a0 ^ kTables.mul2[a1] ^ kTables.mul3[a2] ^ a3;
        a[2] = a0 ^ a1 ^ kTables.mul2[a2] ^ kTables.mul3[a3];
        a[3] = kTables.mul3[a0] ^ a1 ^ a2 ^ kTables.mul2[a3];
    }
}

// The factors 14, 11, 13 and 9 form the inverse of the 2, 3, 1, 1 matrix in mixColumns.
void invMixColumns(uint8_t* s) {
    for (int c = 0; c < 4; ++c) {
        uint8_t* a = s + 4 * c;
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = kTables.mul14[a0] ^ kTables.mul11[a1] ^ kTables.mul13[a2] ^ kTables.mul9[a3];
        a[1] = kTables.mul9[a0] ^ kTables.mul14[a1] ^ kTables.mul11[a2] ^ kTables.mul13[a3];
        a[2] = kTables.mul13[a0] ^ kTables.mul9[a1] ^ kTables.mul14[a2] ^ kTables.mul11[a3];
        a[3] = kTables.mul11[a0] ^ kTables.mul13[a1] ^ kTables.mul9[a2] ^ kTables.mul14[a3];
    }
}

// One encryption round: SubBytes, ShiftRows, MixColumns (not in the last round), AddRoundKey.
void aes_forward_round(uint8_t* s, const uint8_t* roundKey, bool mix) {
    shiftRowsSubBytes(s);
    if (mix) mixColumns(s);
    xorBlock(s, roundKey);
}

// One decryption round after the first: AddRoundKey, InvMixColumns, InvShiftRows, InvSubBytes.
void aes_inverse_round(uint8_t* s, const uint8_t* roundKey) {
    // Undoes a round that had MixColumns. The last encryption round had none, so callers first
    // undo it with a key XOR and invShiftRowsSubBytes alone.
    xorBlock(s, roundKey);
    invMixColumns(s);
    invShiftRowsSubBytes(s);
}

// The 128-bit schedule one round key forward (and back) in place.
void aes_next_key_128(uint8_t* k, uint8_t rc) {
    // The first word takes the last word, rotated and substituted, so it must be done while k[12]
    // to k[15] still hold the old key. The ascending loop then feeds each new word into the next.
    k[0] ^= kTables.sbox[k[13]] ^ rc;
    k[1] ^= kTables.sbox[k[14]];
    k[2] ^= kTables.sbox[k[15]];
    k[3] ^= kTables.sbox[k[12]];
    for (int i = 4; i < 16; ++i) k[i] ^= k[i - 4];
}

void previousKey128(uint8_t* k, uint8_t rc) {
    // Runs downwards so that k[i - 4] is still the later key's byte. Afterwards k[12] to k[15] are
    // the old last word again, which the first word needs to be undone.
    for (int i = 15; i >= 4; --i) k[i] ^= k[i - 4];
    k[0] ^= kTables.sbox[k[13]] ^ rc;
    k[1] ^= kTables.sbox[k[14]];
    k[2] ^= kTables.sbox[k[15]];
    k[3] ^= kTables.sbox[k[12]];
}

// The 256-bit schedule two round keys forward (and back) in place.
void aes_next_key_256(uint8_t* k, uint8_t rc) {
    k[0] ^= kTables.sbox[k[29]] ^ rc;
    k[1] ^= kTables.sbox[k[30]];
    k[2] ^= kTables.sbox[k[31]];
    k[3] ^= kTables.sbox[k[28]];
    for (int i = 4; i < 16; ++i) k[i] ^= k[i - 4];
    // The fifth word is substituted without rotation or round constant, a step only the 256-bit
    // schedule has.
    for (int i = 16; i < 20; ++i) k[i] ^= kTables.sbox[k[i - 4]];
    for (int i = 20; i < 32; ++i) k[i] ^= k[i - 4];
}

void previousKey256(uint8_t* k, uint8_t rc) {
    // The four steps of aes_next_key_256 in reverse order, each undone while the bytes it was
    // computed from are in place.
    for (int i = 31; i >= 20; --i) k[i] ^= k[i - 4];
    for (int i = 16; i < 20; ++i) k[i] ^= kTables.sbox[k[i - 4]];
    for (int i = 15; i >= 4; --i) k[i] ^= k[i - 4];
    k[0] ^= kTables.sbox[k[29]] ^ rc;
    k[1] ^= kTables.sbox[k[30]];
    k[2] ^= kTables.sbox[k[31]];
    k[3] ^= kTables.sbox[k[28]];
}

// The state of a single-block operation: the input with the key's first round key added; oKey takes the key.
void startSingleBlock(uint8_t* s, const uint8_t* in, const uint8_t* key, uint8_t* oKey, int keyBytes) {
    // The key is copied before the input is read, so oKey must not overlap in. It may be the key
    // buffer itself, which is then overwritten by the schedule.
    if (oKey != key) std::memmove(oKey, key, static_cast<size_t>(keyBytes));
    std::memcpy(s, in, kAesBlockSize);
    xorBlock(s, oKey);
}

}  // namespace

uint8_t aes_set_key(const uint8_t* key, unsigned keyLength, AesContext* ctx) {
    assert(ctx != nullptr);
    int nk = 0;
    switch (keyLength & 0xFF) {
        case 16:
        case 128:
            nk = 4;
            break;
        case 24:
        case 192:
            nk = 6;
            break;
        case 32:
            nk = 8;
            break;
        default:
            // A refused length also invalidates the context, so an older schedule in it cannot be
            // used by mistake.
            ctx->rnd = kRoundsNone;
            return kFailed;
    }
    assert(key != nullptr);
    // A 16-byte key has nk = 4, giving 10 rounds and 44 words (176 bytes); a 32-byte key has nk =
    // 8, giving 14 rounds and 60 words (240 bytes).
    const int rounds = nk + 6;
    const int words = 4 * (rounds + 1);
    uint8_t* w = ctx->ksch;
    std::memcpy(w, key, static_cast<size_t>(4 * nk));
    uint8_t rc = 1;
    for (int i = nk; i < words; ++i) {
        uint8_t t[4] = {w[4 * i - 4], w[4 * i - 3], w[4 * i - 2], w[4 * i - 1]};
        // At every nk-th word the previous word is rotated by one byte, substituted and mixed with
        // the round constant.
        if (i % nk == 0) {
            const uint8_t first = t[0];
            t[0] = kTables.sbox[t[1]] ^ rc;
            t[1] = kTables.sbox[t[2]];
            t[2] = kTables.sbox[t[3]];
            t[3] = kTables.sbox[first];
            rc = xtime(rc);
        } else if (nk > 6 && i % nk == 4) {
            // Reached only with nk = 8, at words 12, 20, 28 and so on.
            for (uint8_t& b : t) b = kTables.sbox[b];
        }
        for (int b = 0; b < 4; ++b) w[4 * i + b] = w[4 * (i - nk) + b] ^ t[b];
    }
    ctx->rnd = static_cast<uint8_t>(rounds);
    return 0;
}

// Works on a local copy, so in and out may be the same buffer, as aes_cbc_encrypt requires.
uint8_t aes_encrypt(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const AesContext* ctx) {
    if (ctx->rnd == kRoundsNone) return kFailed;
    uint8_t s[kAesBlockSize];
    std::memcpy(s, in, sizeof s);
    xorBlock(s, ctx->ksch);
    for (int r = 1; r <= ctx->rnd; ++r) aes_forward_round(s, ctx->ksch + r * kAesBlockSize, r < ctx->rnd);
    std::memcpy(out, s, sizeof s);
    return 0;
}

uint8_t aes_decrypt(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const AesContext* ctx) {
    if (ctx->rnd == kRoundsNone) return kFailed;
    uint8_t s[kAesBlockSize];
    std::memcpy(s, in, sizeof s);
    xorBlock(s, ctx->ksch + ctx->rnd * kAesBlockSize);
    invShiftRowsSubBytes(s);
    // Round keys are used from the end of the schedule back to the start; round key 0 is added
    // last, after the loop.
    for (int r = ctx->rnd - 1; r >= 1; --r) aes_inverse_round(s, ctx->ksch + r * kAesBlockSize);
    xorBlock(s, ctx->ksch);
    std::memcpy(out, s, sizeof s);
    return 0;
}

uint8_t aes_cbc_encrypt(const uint8_t* in, uint8_t* out, int blocks, uint8_t iv[kAesBlockSize],
                        const AesContext* ctx) {
    for (int b = 0; b < blocks; ++b) {
        // The iv buffer carries the chain and ends up holding the last cipher block, so a
        // following call with it continues the same message. No padding is added: blocks counts
        // whole blocks, and 0 leaves everything unchanged.
        xorBlock(iv, in + b * kAesBlockSize);
        if (aes_encrypt(iv, iv, ctx) != 0) return 1;
        std::memcpy(out + b * kAesBlockSize, iv, kAesBlockSize);
    }
    return 0;
}

uint8_t aes_cbc_decrypt(const uint8_t* in, uint8_t* out, int blocks, uint8_t iv[kAesBlockSize],
                        const AesContext* ctx) {
    for (int b = 0; b < blocks; ++b) {
        uint8_t cipher[kAesBlockSize];
        // The cipher block is saved first because it becomes the next iv, and out may be the same
        // buffer as in.
        std::memcpy(cipher, in + b * kAesBlockSize, sizeof cipher);
        uint8_t plain[kAesBlockSize];
        if (aes_decrypt(cipher, plain, ctx) != 0) return 1;
        xorBlock(plain, iv);
        std::memcpy(out + b * kAesBlockSize, plain, sizeof plain);
        std::memcpy(iv, cipher, sizeof cipher);
    }
    return 0;
}

uint8_t aes_encrypt_128(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const uint8_t key[16],
                        uint8_t oKey[16]) {
    uint8_t s[kAesBlockSize];
    startSingleBlock(s, in, key, oKey, 16);
    uint8_t rc = 1;
    for (int r = 1; r <= 10; ++r) {
        // After ten steps oKey holds the last round key, which is the key aes_decrypt_128 expects.
        aes_next_key_128(oKey, rc);
        rc = xtime(rc);
        aes_forward_round(s, oKey, r < 10);
    }
    std::memcpy(out, s, sizeof s);
    return 0;
}

uint8_t aes_decrypt_128(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const uint8_t key[16],
                        uint8_t oKey[16]) {
    uint8_t s[kAesBlockSize];
    startSingleBlock(s, in, key, oKey, 16);
    invShiftRowsSubBytes(s);
    // The tenth round constant. Going back gives 0x1B, 0x80, 0x40 and so on, down to 0x01 for the
    // step after the loop, which restores the original cipher key in oKey.
    uint8_t rc = 0x36;
    for (int r = 9; r >= 1; --r) {
        previousKey128(oKey, rc);
        rc = previousRoundConstant(rc);
        aes_inverse_round(s, oKey);
    }
    previousKey128(oKey, rc);
    xorBlock(s, oKey);
    std::memcpy(out, s, sizeof s);
    return 0;
}

uint8_t aes_encrypt_256(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const uint8_t key[32],
                        uint8_t oKey[32]) {
    uint8_t s[kAesBlockSize];
    startSingleBlock(s, in, key, oKey, 32);
    uint8_t rc = 1;
    for (int r = 1; r <= 14; ++r) {
        if (r % 2 == 0) {
            aes_next_key_256(oKey, rc);
            rc = xtime(rc);
        }
        // oKey holds two round keys. Round 1 uses the second half of the key itself; each even
        // round first steps the schedule and takes the first half, and the next odd round takes
        // the second.
        aes_forward_round(s, oKey + (r % 2 == 0 ? 0 : kAesBlockSize), r < 14);
    }
    std::memcpy(out, s, sizeof s);
    return 0;
}

uint8_t aes_decrypt_256(const uint8_t in[kAesBlockSize], uint8_t out[kAesBlockSize], const uint8_t key[32],
                        uint8_t oKey[32]) {
    uint8_t s[kAesBlockSize];
    startSingleBlock(s, in, key, oKey, 32);
    invShiftRowsSubBytes(s);
    // The key given here is the pair that aes_encrypt_256 leaves in oKey, seven steps on, so the
    // constants run from the seventh, 0x40, back to 0x01. Each odd round steps back first: round
    // 13 uses the second half, round 12 the first half of the same pair.
    uint8_t rc = 0x40;
    for (int r = 13; r >= 1; --r) {
        if (r % 2 == 1) {
            previousKey256(oKey, rc);
            rc = previousRoundConstant(rc);
        }
        aes_inverse_round(s, oKey + (r % 2 == 0 ? 0 : kAesBlockSize));
    }
    xorBlock(s, oKey);
    std::memcpy(out, s, sizeof s);
    return 0;
}
