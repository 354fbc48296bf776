// The dumps of vesk-content for charts (first byte even) and second-hand files
// (odd), from the rest of the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "android_log_capture.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"
#include "tools/content/formats/ChartFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    android_log::setEcho(false);
    vesk::content::DumpInput in;
    in.path = "fuzz.dat";
    in.directory = "/nonexistent";
    in.name = "fuzz.dat";
    in.bytes.assign(data + 1, data + size);
    vesk::content::JsonWriter out;
    std::string reason;
    if (data[0] % 2 == 0)
        vesk::content::dumpChart(in, out, reason);
    else
        vesk::content::dumpChartExt(in, out, reason);
    return 0;
}
