// vesk-content's dumps of an image, a texture bank and a UV bank, each on the
// same bytes under its usual name: detection and the JSON written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/DumpFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    vesk_fuzzDumpAs("image", "img0.bin", data, size);
    vesk_fuzzDumpAs("texture-bank", "img.dat", data, size);
    vesk_fuzzDumpAs("uv-bank", "uv.dat", data, size);
    return 0;
}
