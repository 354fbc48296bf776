// vesk-content's dumps of an image, a texture bank and a UV bank, each on the
// same bytes under its usual name: detection and the JSON written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static const char* const kFormats[3][2] = {
        {"image", "img0.bin"}, {"texture-bank", "img.dat"}, {"uv-bank", "uv.dat"}};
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
