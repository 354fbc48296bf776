/*
 * Turns a text into the lowercase hex of its AES-CBC ciphertext and back. Both directions build a
 * zero-filled buffer of whole blocks, run it through cbcInPlace and zero it once the result is
 * copied out. The expanded key sits in one shared context, set by initialize or by the first
 * cipher call that finds it without rounds. The IV is read afresh for each text, so no chain
 * carries over between texts.
 */
#include "net/aesManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/host/VeskDeployment.h"
#include "net/aes.h"

namespace {

// Held for a whole cipher run and not only for keying, because aes_set_key rewrites the schedule
// the block functions read.
std::mutex gLock;
AesContext gContext;  // guarded by gLock

// Copies of the key and IV do not outlive their use.
void wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
}

// The caller must already hold gLock; std::mutex is not recursive, so locking here would deadlock.
// A key length that aes_set_key refuses leaves rnd at 0, and the next cipher call tries to key
// again.
int keyLocked() {
    std::string key = vesk::deployment::aesKey();
    const int result = aes_set_key(reinterpret_cast<const uint8_t*>(key.data()),
                                   static_cast<unsigned>(key.size()), &gContext);
    wipe(key);
    return result;
}

// CBC from the deployment IV over whole blocks in place, in runs the block functions can count.
void cbcInPlace(std::vector<uint8_t>& buf, bool encrypt) {
    std::string ivText = vesk::deployment::aesIv();
    uint8_t iv[kAesBlockSize] = {};
    // A shorter IV text leaves the remaining bytes zero; a longer one is cut at 16.
    std::memcpy(iv, ivText.data(), std::min(ivText.size(), sizeof iv));
    wipe(ivText);
    std::lock_guard<std::mutex> guard(gLock);
    if (gContext.rnd == 0) keyLocked();
    // A run is at most 2^20 blocks (16 MiB), so its count fits the int parameter. iv leaves each
    // run holding the last ciphertext block, which joins the runs into one chain.
    constexpr size_t kRun = size_t{1} << 20;
    for (size_t at = 0; at < buf.size(); at += kRun * kAesBlockSize) {
        const size_t blocks = std::min(kRun, (buf.size() - at) / kAesBlockSize);
        uint8_t* p = buf.data() + at;
        if (encrypt) {
            aes_cbc_encrypt(p, p, static_cast<int>(blocks), iv, &gContext);
        } else {
            aes_cbc_decrypt(p, p, static_cast<int>(blocks), iv, &gContext);
        }
    }
    std::fill(std::begin(iv), std::end(iv), uint8_t{0});
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two characters as one byte: the value of their leading hex digits, 0 when the first is none.
uint8_t hexPair(char hi, char lo) {
    // "3f" gives 3 * 16 + 15 = 63, "3x" gives 3 and "x3" gives 0.
    const int h = hexDigit(hi);
    if (h < 0) return 0;
    const int l = hexDigit(lo);
    return static_cast<uint8_t>(l < 0 ? h : h * 16 + l);
}

}  // namespace

int aesManager::initialize() {
    std::lock_guard<std::mutex> guard(gLock);
    return keyLocked();
}

const char* aesManager::encryptCBC(const char* text, std::string& out) {
    out.clear();
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n == 0) return out.c_str();
    // Rounds up to whole blocks: 17 characters take 32 bytes, while 16 stay 16 with no extra
    // block.
    std::vector<uint8_t> buf((n + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize, 0);
    std::memcpy(buf.data(), text, n);
    cbcInPlace(buf, true);
    static const char kDigits[] = "0123456789abcdef";
    out.resize(buf.size() * 2);
    for (size_t i = 0; i < buf.size(); ++i) {
        out[2 * i] = kDigits[buf[i] >> 4];
        out[2 * i + 1] = kDigits[buf[i] & 0x0F];
    }
    std::fill(buf.begin(), buf.end(), uint8_t{0});
    return out.c_str();
}

const char* aesManager::decryptCBC(const char* hex, std::string& out) {
    out.clear();
    // The halving drops an odd last digit: 33 digits give 16 bytes.
    const size_t bytes = (hex != nullptr ? std::strlen(hex) : 0) / 2;
    if (bytes == 0) return out.c_str();
    std::vector<uint8_t> buf((bytes + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize, 0);
    for (size_t i = 0; i < bytes; ++i) buf[i] = hexPair(hex[2 * i], hex[2 * i + 1]);
    cbcInPlace(buf, false);
    // Strips the zero fill. A text that filled its last block has no zero byte, so find returns
    // buf.end() and the whole buffer is taken.
    const auto end = std::find(buf.begin(), buf.end(), uint8_t{0});
    out.assign(buf.begin(), end);
    std::fill(buf.begin(), buf.end(), uint8_t{0});
    return out.c_str();
}

void vesk_aesCodingUrl(std::string& url) {
    const size_t mark = url.find('?');
    if (mark == std::string::npos) return;
    std::string query = url.substr(mark + 1) + vesk::deployment::queryTag();
    std::string hex;
    aesManager::encryptCBC(query.c_str(), hex);
    // Keeps the '?' itself readable; query was copied out before this cut.
    url.resize(mark + 1);
    url += hex;
}
