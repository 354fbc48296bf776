#pragma once
// Dumps of charts and second-hand files as JSON, through the game's own reader.
#include <string>

namespace vesk {
namespace content {

struct DumpInput;
class JsonWriter;

// The chart with its second-hand file when "<name>_ext.dat" lies beside it.
bool dumpChart(const DumpInput& in, JsonWriter& out, std::string& reason);
bool dumpChartExt(const DumpInput& in, JsonWriter& out, std::string& reason);

}  // namespace content
}  // namespace vesk
