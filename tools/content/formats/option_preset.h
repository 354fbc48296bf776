#pragma once
// "option_default.dat": i16 record count, then per record the device model name
// (1-byte length), effect level (u8), game offset, mark offset, microphone scale,
// value 6, value 7, BGM sync2 offset (i32 each), audio source, microphone
// threshold, value 10, sound-buffer divisor (u8 each), three ignored i32.
#include <string>
#include <vector>

#include "app/VeskOptionSetting.h"

namespace vesk {
namespace content {

struct OptionPresetRecord {
    std::string model = {};
    SOptionSetting values = {};
};

// False when a model name is longer than 255 bytes, a one-byte value lies
// outside 0-255, or there are too many records.
bool buildOptionPreset(const std::vector<OptionPresetRecord>& records, std::vector<unsigned char>& out);

}  // namespace content
}  // namespace vesk
