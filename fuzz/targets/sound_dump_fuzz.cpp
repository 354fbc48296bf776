// vesk-content's dump of an Ogg Vorbis sound: detection and the decoder's
// format and length, on whatever the bytes hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const vesk::content::ContentFormat* format = vesk::content::findFormat("sound");
    if (format == nullptr || format->dump == nullptr) __builtin_trap();  // the registry lost the format
    vesk::content::DumpInput in;
    in.directory = "/";
    in.path = in.name = "SE_TITLE.ogg";
    in.bytes.assign(data, data + size);
    format->detect(in);
    vesk::content::JsonWriter out;
    std::string reason;
    format->dump(in, out, reason);
    return 0;
}
