// Base64 text from the server (the save backup). Whatever bytes it decodes to must encode and decode back
// to themselves, and the stream form must agree with the buffer form on text without blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "net/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    base64 codec;
    const char* bytes = codec.Decode(text.c_str());
    const int n = codec.GetLength();
    if (n < 0 || static_cast<size_t>(n) > (std::strlen(text.c_str()) + 3) / 4 * 3 || bytes[n] != '\0')
        std::abort();
    const std::string decoded(bytes, static_cast<size_t>(n));

    base64 again;
    const char* back = again.Decode(codec.Encode(decoded.data(), n));
    if (again.GetLength() != n || std::memcmp(back, decoded.data(), decoded.size()) != 0) std::abort();

    const std::string clean(text.c_str());
    if (clean.find_first_of("\r\n\t ") == std::string::npos) {
        std::istringstream in(clean);
        std::ostringstream out;
        base64::Decode(in, out);
        if (out.str() != decoded) std::abort();
    }
    return 0;
}
