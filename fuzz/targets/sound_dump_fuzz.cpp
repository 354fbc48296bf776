// vesk-content's dump of an Ogg Vorbis sound: detection and the decoder's
// format and length, on whatever the bytes hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/DumpFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    vesk_fuzzDumpAs("sound", "SE_TITLE.ogg", data, size);
    return 0;
}
