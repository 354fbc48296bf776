// vesk-content's dump of a texture bank as a whole: detection and the JSON written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static const vesk::content::ContentFormat* format = vesk::content::findFormat("texture-bank");
    if (format == nullptr) return 0;
    vesk::content::DumpInput in;
    in.path = in.name = "img.dat";
    in.directory = "/";
    in.bytes.assign(data, data + size);
    format->detect(in);
    vesk::content::JsonWriter out;
    std::string reason;
    format->dump(in, out, reason);
    return 0;
}
