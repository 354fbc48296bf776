/*
 * Tests the query cipher without Java: text goes in as a C string and comes out as hex of
 * zero-filled CBC blocks, and decryption returns the text up to that fill. The encrypt and decrypt
 * helpers also check how results are returned. On these rest the tests of damaged hex and of the
 * URL function, which encrypts what follows the first question mark.
 */
#include "net/aesManager.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/host/VeskDeployment.h"

namespace {

std::string encrypt(const std::string& text) {
    // Starts with content so that a result appended to it, or not written at all, shows up in the
    // tests.
    std::string out = "left over";
    const char* returned = aesManager::encryptCBC(text.c_str(), out);
    // Both sides are pointers, so this compares addresses: the returned text must be the output
    // string's own buffer.
    EXPECT_EQ(returned, out.c_str());
    return out;
}

std::string decrypt(const std::string& hex) {
    std::string out = "left over";
    const char* returned = aesManager::decryptCBC(hex.c_str(), out);
    EXPECT_EQ(returned, out.c_str());
    return out;
}

std::string randomText(std::mt19937& rng, size_t n) {
    std::string s(n, ' ');
    // A zero byte would end the C string given to the cipher, and decryption could not tell it
    // from the fill.
    for (char& c : s) c = static_cast<char>(1 + rng() % 255);  // every byte but zero
    return s;
}

class QueryCipher : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(aesManager::initialize(), 0); }
};

TEST_F(QueryCipher, TextIsZeroFilledToWholeBlocksWithNoPaddingBlock) {
    // Two digits a byte, rounded up to 16 bytes: 17 bytes fill 32 and give 64 digits, 150 fill 160
    // and give 320. A length of exactly 16 stays at 32 digits.
    const struct {
        size_t length;
        size_t digits;
    } cases[] = {{0, 0}, {1, 32}, {15, 32}, {16, 32}, {17, 64}, {31, 64}, {32, 64}, {33, 96}, {150, 320}};
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string hex = encrypt(randomText(rng, c.length));
        EXPECT_EQ(hex.size(), c.digits);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST_F(QueryCipher, EveryTextStartsTheChainFromTheSameIv) {
    // Same IV, CBC, no padding: a text's ciphertext begins with the ciphertext of its whole leading blocks.
    const std::string block = "0123456789abcdef";
    const std::string one = encrypt(block);
    EXPECT_EQ(encrypt(block + "x").substr(0, 32), one);
    EXPECT_EQ(encrypt(block + block + "tail").substr(0, 32), one);
    // Several encryptions later the result is the same, so no call leaves its chain behind for the
    // next one.
    EXPECT_EQ(encrypt(block), one);
    // One changed letter in the block must change its ciphertext.
    EXPECT_NE(encrypt("0123456789abcdeF"), one);
}

TEST_F(QueryCipher, DecryptionGivesBackEveryTextUpToItsZeroFill) {
    std::mt19937 rng(11);
    for (size_t n = 0; n <= 100; ++n) {
        const std::string text = randomText(rng, n);
        EXPECT_EQ(decrypt(encrypt(text)), text) << n;
    }
}

TEST_F(QueryCipher, MalformedHexIsReadWithinItsLength) {
    const std::string hex = encrypt("os=android&os_ver=13&tid=1&vid=2&sid=3");  // 3 blocks
    // 38 characters fill 48 bytes, hence 96 digits.
    ASSERT_EQ(hex.size(), 96u);
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string firstByte01 = "01" + hex.substr(2);
    // Each damaged input is paired with a clean one that must read the same. The 40 digits are 20
    // bytes, one block and 4 bytes of the next, so 24 zero digits complete the 64 of two blocks.
    const struct {
        std::string input;
        std::string sameAs;
    } cases[] = {
        {hex + "7", hex},                                               // odd last digit ignored
        {upper, hex},                                                   // either case of digits
        {"1g" + hex.substr(2), firstByte01},                            // leading valid digit only
        {"g1" + hex.substr(2), "00" + hex.substr(2)},                   // no leading digit: 0
        {hex.substr(0, 40), hex.substr(0, 40) + std::string(24, '0')},  // partial block zero-filled
        {hex.substr(0, 1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Compares two decryptions because a damaged block turns into noise that has no expected
        // text of its own.
        EXPECT_EQ(decrypt(c.input), decrypt(c.sameAs));
    }
    // Nothing of it is hex at all: still one block decrypted, the output bounded by the input.
    EXPECT_LE(decrypt(std::string(33, 'z')).size(), 16u);
    EXPECT_EQ(decrypt(""), "");
}

TEST_F(QueryCipher, RequestUrlKeepsItsPageAndCarriesTheTaggedQueryAsHex) {
    const std::string tag = vesk::deployment::queryTag();
    // The digit counts include the tag. Alone it already needs two blocks, and with nine
    // characters of query it still fits in them, so they hold for a tag of 17 to 23 bytes.
    const struct {
        std::string url;
        std::string page;  // up to and including the first "?"
        std::string query;
        size_t digits;
    } cases[] = {
        {"http://127.0.0.1/start.php?abc", "http://127.0.0.1/start.php?", "abc", 64},
        {"http://h/p.php?", "http://h/p.php?", "", 64},
        {"http://h/p.php?a=1?b=2&c", "http://h/p.php?", "a=1?b=2&c", 64},
        {"?" + std::string(40, 'q'), "?", std::string(40, 'q'), 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string url = c.url;
        vesk_aesCodingUrl(url);
        ASSERT_EQ(url.compare(0, c.page.size(), c.page), 0);
        const std::string hex = url.substr(c.page.size());
        EXPECT_EQ(hex.size(), c.digits);
        // The fixed IV makes encryption repeatable, so the query can be encrypted again here and
        // compared.
        EXPECT_EQ(hex, encrypt(c.query + tag));
        EXPECT_EQ(decrypt(hex), c.query + tag);
    }
    // Without a "?" there is no query to encrypt, and no tag is added either.
    std::string plain = "http://127.0.0.1/register";
    vesk_aesCodingUrl(plain);
    EXPECT_EQ(plain, "http://127.0.0.1/register");
}

}  // namespace
