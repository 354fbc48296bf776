// vesk-content's dumps of a model and of a motion on the same bytes under
// their usual names: detection and the JSON written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/DumpFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    vesk_fuzzDumpAs("model", "a.vkmo", data, size);
    vesk_fuzzDumpAs("motion", "a.vksc", data, size);
    return 0;
}
