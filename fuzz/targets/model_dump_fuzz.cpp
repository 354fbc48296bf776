// vesk-content's dumps of a model and of a motion on the same bytes under
// their usual names: detection and the JSON written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static const char* const kFormats[2][2] = {{"model", "a.vkmo"}, {"motion", "a.vksc"}};
    vesk::content::DumpInput in;
    in.directory = "/";
    in.bytes.assign(data, data + size);
    for (const auto& f : kFormats) {
        const vesk::content::ContentFormat* format = vesk::content::findFormat(f[0]);
        if (format == nullptr) continue;
        in.path = in.name = f[1];
        format->detect(in);
        vesk::content::JsonWriter out;
        std::string reason;
        format->dump(in, out, reason);
    }
    return 0;
}
