#pragma once
// The query cipher of the server protocol: AES-256-CBC under the deployment key, always from the deployment
// IV, over the text zero-filled to whole blocks (no padding block), written as lowercase hex. The server
// decrypts exactly this form, so none of it may change.
//
// Threads: one process-wide context under a mutex. The web-request client re-keys it on the rendering
// thread; the shop's natives encrypt and decrypt on host threads. Nothing here logs a text, a key or an IV.
#include <string>

class aesManager {
  public:
    // Keys the process-wide context with the deployment key; 0 on success.
    static int initialize();
    // Sets out to the hex of the encrypted zero-terminated text (empty for an empty text); returns
    // out.c_str(). An unkeyed context is keyed first.
    static const char* encryptCBC(const char* text, std::string& out);
    // Sets out to the decrypted text up to its first zero byte; returns out.c_str(). Odd-length input loses
    // its last digit, a pair that is not hex gives the value of its leading hex digit (0 when none), and a
    // partial last block is zero-filled; buffers are sized from the input.
    static const char* decryptCBC(const char* hex, std::string& out);
};

// What a request URL becomes on the wire: with no '?' it stays as it is; otherwise the query tag is appended
// and everything after the first '?' is replaced by encryptCBC of it.
void vesk_aesCodingUrl(std::string& url);
