// The vesk-content dumps of master files and saves. The first byte picks the
// format, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kFormats[] = {"stage-param", "player", "player-names", "item",
                                           "skin",        "level",  "achievements", "save"};
    if (size < 1 || size > 0x20000) return 0;
    const vesk::content::ContentFormat* format = vesk::content::findFormat(kFormats[data[0] % 8]);
    if (format == nullptr || format->dump == nullptr) return 0;
    vesk::content::DumpInput in;
    in.name = "input";
    in.bytes.assign(data + 1, data + size);
    vesk::content::JsonWriter out;
    std::string reason;
    format->dump(in, out, reason);
    return 0;
}
