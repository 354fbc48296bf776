/*
 * Checks the AES functions against published vectors and against each other. Context tests expand
 * a key with aes_set_key and pass the context to the block and CBC calls, which report failure by
 * their return value. The on-the-fly functions take a raw key instead and hand back the key where
 * their expansion ended, which is what decryption starts from. Results are compared as lowercase
 * hex or byte by byte, often with input and output in the same buffer.
 */
#include "net/aes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/net/HexBytes.h"

namespace {

using nettest::bytesOf;
using nettest::hexOf;

const char kFipsPlain[] = "00112233445566778899aabbccddeeff";

// One row of the key table: the length is passed to aes_set_key as it stands, and rounds is what
// the context must then hold, 10, 12 or 14 for 16, 24 or 32 key bytes.
struct KnownAnswer {
    const char* key;
    unsigned length;
    const char* cipher;
    uint8_t rounds;
};

// FIPS-197 appendix C; the 128- and 192-bit keys also given by their length in bits.
const KnownAnswer kFips[] = {
    {"000102030405060708090a0b0c0d0e0f", 16, "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
    {"000102030405060708090a0b0c0d0e0f", 128, "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", 24, "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", 192, "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 32,
     "8ea2b7ca516745bfeafc49904b496089", 14},
    // Only the low 8 bits of the length count: 256 + 16 is 16.
    {"000102030405060708090a0b0c0d0e0f", 272, "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
};

TEST(AesBlock, KnownAnswersOfEveryKeySizeEncryptAndDecrypt) {
    for (const KnownAnswer& c : kFips) {
        // Two rows can share a key, so the length is what names the failing row.
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> key = bytesOf(c.key);
        AesContext ctx;
        ASSERT_EQ(aes_set_key(key.data(), c.length, &ctx), 0);
        EXPECT_EQ(ctx.rnd, c.rounds);
        std::vector<uint8_t> block = bytesOf(kFipsPlain);
        ASSERT_EQ(aes_encrypt(block.data(), block.data(), &ctx), 0);  // in place
        EXPECT_EQ(hexOf(block), c.cipher);
        // Takes the ciphertext the encryption just left in the same buffer, so both directions are
        // tested with input and output overlapping completely.
        ASSERT_EQ(aes_decrypt(block.data(), block.data(), &ctx), 0);
        EXPECT_EQ(hexOf(block), kFipsPlain);
    }
}

// A refused key length must also wipe the context, so that a caller who ignores the return value
// cannot go on encrypting under the earlier key.
TEST(AesBlock, AnyOtherKeyLengthLeavesAContextThatFailsEveryOperation) {
    const std::vector<uint8_t> key(32, 0x5A);
    // 256 and 512 have zero in their low 8 bits and so count as 0; the 32-byte key has no working
    // length in bits, unlike the 128 and 192 of the table above.
    for (unsigned length : {0u, 1u, 15u, 17u, 31u, 33u, 64u, 256u, 512u}) {
        SCOPED_TRACE(length);
        AesContext ctx;
        ASSERT_EQ(aes_set_key(key.data(), 32, &ctx), 0);  // a valid key first: the failure must clear it
        EXPECT_EQ(aes_set_key(key.data(), length, &ctx), 255);
        EXPECT_EQ(ctx.rnd, 0);
        // Two blocks, as the CBC calls below are given a block count of 2.
        uint8_t block[32] = {};
        uint8_t iv[16] = {};
        EXPECT_EQ(aes_encrypt(block, block, &ctx), 255);
        EXPECT_EQ(aes_decrypt(block, block, &ctx), 255);
        // The CBC calls report a failure as 1, the key and single-block calls as 255.
        EXPECT_EQ(aes_cbc_encrypt(block, block, 2, iv, &ctx), 1);
        EXPECT_EQ(aes_cbc_decrypt(block, block, 2, iv, &ctx), 1);
    }
}

// SP 800-38A F.2.5 and F.2.6, CBC-AES256.
const char kCbcKey[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char kCbcIv[] = "000102030405060708090a0b0c0d0e0f";
// 64 bytes, four blocks; the ciphertext below has the same size because CBC here adds no padding.
const char kCbcPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kCbcCipher[] =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

TEST(AesCbc, Aes256VectorsBothWaysLeaveTheLastCipherBlockInTheIv) {
    const std::vector<uint8_t> key = bytesOf(kCbcKey);
    AesContext ctx;
    ASSERT_EQ(aes_set_key(key.data(), 32, &ctx), 0);
    // 96 hex digits are 48 bytes, the first three blocks, so this is the fourth.
    const std::string lastBlock = std::string(kCbcCipher).substr(96);

    std::vector<uint8_t> data = bytesOf(kCbcPlain);
    std::vector<uint8_t> iv = bytesOf(kCbcIv);
    ASSERT_EQ(aes_cbc_encrypt(data.data(), data.data(), 4, iv.data(), &ctx), 0);
    EXPECT_EQ(hexOf(data), kCbcCipher);
    EXPECT_EQ(hexOf(iv), lastBlock);

    // Separate buffers, and a chain continued over two calls through the IV buffer.
    std::vector<uint8_t> plain(64);
    // The encryption overwrote the IV buffer with its last block, so decryption needs the starting
    // IV again.
    iv = bytesOf(kCbcIv);
    ASSERT_EQ(aes_cbc_decrypt(data.data(), plain.data(), 1, iv.data(), &ctx), 0);
    // The first call left cipher block 1 in the IV buffer, which is the chaining value block 2
    // needs; the remaining three blocks therefore decrypt as if in one call.
    ASSERT_EQ(aes_cbc_decrypt(data.data() + 16, plain.data() + 16, 3, iv.data(), &ctx), 0);
    EXPECT_EQ(hexOf(plain), kCbcPlain);
    EXPECT_EQ(hexOf(iv), lastBlock);
}

TEST(AesOnTheFly, MatchesTheKeyedContextAndHandsTheLastRoundKeyToDecryption) {
    // A fixed seed, so a failing trial comes back on the next run.
    std::mt19937 rng(1147);
    for (int keyBytes : {16, 32}) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(keyBytes);
            std::vector<uint8_t> key(static_cast<size_t>(keyBytes));
            uint8_t in[16];
            for (auto& b : key) b = static_cast<uint8_t>(rng());
            for (auto& b : in) b = static_cast<uint8_t>(rng());
            AesContext ctx;
            ASSERT_EQ(aes_set_key(key.data(), static_cast<unsigned>(keyBytes), &ctx), 0);
            uint8_t expected[16];
            aes_encrypt(in, expected, &ctx);

            uint8_t out[16];
            uint8_t lastKey[32];
            uint8_t back[16];
            uint8_t firstKey[32];
            if (keyBytes == 16) {
                ASSERT_EQ(aes_encrypt_128(in, out, key.data(), lastKey), 0);
                // Round keys take 16 bytes each starting with round 0, so the key of round 10
                // begins at 160.
                EXPECT_EQ(0, std::memcmp(lastKey, ctx.ksch + 10 * 16, 16));
                ASSERT_EQ(aes_decrypt_128(out, back, lastKey, firstKey), 0);
            } else {
                ASSERT_EQ(aes_encrypt_256(in, out, key.data(), lastKey), 0);
                // Round 14 begins at 224. A 256-bit schedule ends at 240, so just the first half
                // of the 32 bytes handed back has a counterpart to compare with.
                EXPECT_EQ(0, std::memcmp(lastKey, ctx.ksch + 14 * 16, 16));
                ASSERT_EQ(aes_decrypt_256(out, back, lastKey, firstKey), 0);
            }
            EXPECT_EQ(0, std::memcmp(out, expected, 16));
            EXPECT_EQ(0, std::memcmp(back, in, 16));
            // Decryption runs the key expansion backwards and must arrive at the key that
            // encryption began with.
            EXPECT_EQ(0, std::memcmp(firstKey, key.data(), key.size()));
        }
    }
}

TEST(AesOnTheFly, KnownAnswersWithTheKeyBufferUpdatedInPlace) {
    std::vector<uint8_t> key = bytesOf(kFips[0].key);
    std::vector<uint8_t> block = bytesOf(kFipsPlain);
    // The key buffer now holds the last round key, which is the key the decryption below expects;
    // that call turns it back into the original.
    aes_encrypt_128(block.data(), block.data(), key.data(), key.data());
    EXPECT_EQ(hexOf(block), kFips[0].cipher);
    aes_decrypt_128(block.data(), block.data(), key.data(), key.data());
    EXPECT_EQ(hexOf(block), kFipsPlain);
    EXPECT_EQ(hexOf(key), kFips[0].key);

    key = bytesOf(kFips[4].key);
    // The block already holds the plaintext again from the decryption above, so it is not
    // reloaded.
    aes_encrypt_256(block.data(), block.data(), key.data(), key.data());
    EXPECT_EQ(hexOf(block), kFips[4].cipher);
    aes_decrypt_256(block.data(), block.data(), key.data(), key.data());
    EXPECT_EQ(hexOf(block), kFipsPlain);
    EXPECT_EQ(hexOf(key), kFips[4].key);
}

}  // namespace
