#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks), as the save backup travels to and
// from the server, and the CRC-32 sent beside it.
//
// A base64 object owns its output buffer: each Encode or Decode replaces it, and the pointer returned stays
// valid until the next call or the object's end. Threads: an object belongs to one thread at a time; the
// static functions keep no state.
#include <iosfwd>
#include <memory>

class base64 {
  public:
    // The 64 digits, then the padding character at index 64.
    static const char szB64[66];

    base64() = default;
    ~base64() = default;
    base64(const base64&) = delete;
    base64& operator=(const base64&) = delete;

    // Encodes length bytes (-1: the zero-terminated text's length); the length becomes the input length.
    // The text returned is zero-terminated.
    char* Encode(const void* data, int length);
    // Decodes a zero-terminated text; the length becomes the number of bytes, and a zero byte follows them.
    // A character outside the alphabet counts as 63, each "=" in a group of four takes one byte off it, and
    // a short last group decodes as far as its characters go.
    char* Decode(const char* text);
    // The input length after Encode, the number of bytes after Decode.
    int GetLength() const { return m_length; }

    // Index of c in szB64 (0-64), -1 when it is not there.
    static int FindIndexInB64(char c);

    // Stream forms: Encode writes a line break after every lineLength characters (-1: never) and after its
    // last group; Decode skips line breaks and blanks.
    static void Encode(std::istream& in, std::ostream& out, int lineLength);
    static void Decode(std::istream& in, std::ostream& out);

    // CRC-32 of IEEE 802.3 over length bytes; 0 for length <= 0.
    static unsigned int crc2(int length, const unsigned char* text);

  private:
    std::unique_ptr<char[]> m_buffer = nullptr;
    int m_length = 0;
};
