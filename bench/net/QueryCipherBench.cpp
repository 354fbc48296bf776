// The query cipher on a typical request query (about 150 characters with the tag), against OpenSSL's EVP
// AES-256-CBC doing the same work: zero fill to whole blocks, encryption from a fixed IV, lowercase hex.
// bench/java/QueryCipherTiming.java measures javax.crypto on the same input.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/aesManager.h"
#include "net/base64.h"

#if VESK_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// These 154 bytes fill up to ten AES blocks, 160 bytes, which makes 320 hex characters.
const std::string& typicalQuery() {
    static const std::string q =
        "os=android&os_ver=13&tid=0200000000a1&vid=5f0c6d2e-94b1-4c1f-8a7e-3d2b9c0e1f42"
        "&sid=8d41f07a3c9e2b65&ver=2.1.0&lang=en&stts=1&id=12&mode=2"  // and a 17-character tag:
        "TTTTTTTTTTTTTTTTT";
    return q;
}

// Writes the high four bits first, so 0xA3 becomes "a3". The caller reuses out, which lets later
// iterations keep its storage.
void toHex(const unsigned char* p, size_t n, std::string& out) {
    static const char kDigits[] = "0123456789abcdef";
    out.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 15];
    }
}

void BM_EncryptCBC(benchmark::State& state) {
    // Set up ahead of the loop so that only the encryption is timed.
    aesManager::initialize();
    std::string out;
    for (auto _ : state) {
        aesManager::encryptCBC(typicalQuery().c_str(), out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the query's own bytes, not the filled blocks or the hex. The three cipher benchmarks
    // all do this, so their rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * typicalQuery().size()));
}
BENCHMARK(BM_EncryptCBC);

void BM_DecryptCBC(benchmark::State& state) {
    aesManager::initialize();
    std::string hex;
    // The input for decryption is made once, outside the timed loop.
    aesManager::encryptCBC(typicalQuery().c_str(), hex);
    std::string out;
    for (auto _ : state) {
        aesManager::decryptCBC(hex.c_str(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * typicalQuery().size()));
}
BENCHMARK(BM_DecryptCBC);

#if VESK_BENCH_OPENSSL
void BM_OpenSslEvpCbc(benchmark::State& state) {
    // The literal's 31 characters and its closing zero fill the 32 bytes of an AES-256 key; the IV
    // fills its 16 in the same way.
    const unsigned char key[32] = "0123456789abcdef0123456789abcde";
    const unsigned char iv[16] = "0123456789abcde";
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
    // Without padding, whole blocks of input all come out of EVP_EncryptUpdate, so len covers the
    // full result and no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<unsigned char> in;
    std::vector<unsigned char> cipher;
    std::string out;
    for (auto _ : state) {
        const std::string& q = typicalQuery();
        // Rounds up to whole blocks: 154 becomes 160, while a length already divisible by 16 gains
        // nothing. The zeros left after the copy are the fill.
        in.assign((q.size() + 15) / 16 * 16, 0);
        std::memcpy(in.data(), q.data(), q.size());
        cipher.resize(in.size());
        int len = 0;
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv);  // same key, the IV again
        EVP_EncryptUpdate(ctx, cipher.data(), &len, in.data(), static_cast<int>(in.size()));
        toHex(cipher.data(), static_cast<size_t>(len), out);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * typicalQuery().size()));
}
BENCHMARK(BM_OpenSslEvpCbc);
#endif

// The save backup's size: 98,304 bytes.
void BM_Base64SaveImage(benchmark::State& state) {
    std::vector<unsigned char> image(98304);
    // i * 131 alone would repeat every 256 bytes; the shifted term moves each repeat on, so byte 0
    // is 0 and byte 256 is 2.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
    base64 enc;
    base64 dec;
    for (auto _ : state) {
        const char* text = enc.Encode(image.data(), static_cast<int>(image.size()));
        // The text from enc is still being read here, so decoding uses an object of its own.
        benchmark::DoNotOptimize(dec.Decode(text));
    }
    // Each iteration encodes and decodes but counts the image once, so the rate is that of the
    // round trip.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_Base64SaveImage);

}  // namespace
