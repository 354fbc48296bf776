#pragma once
// Message tables ("sysmes*.dat"): i16 count, then per text a u16 big-endian
// length and the UTF-8 bytes.
#include <string>
#include <vector>

namespace vesk {
namespace content {

// False when there are more than 32,767 texts or one is longer than 65,535 bytes.
bool buildMessageTable(const std::vector<std::string>& texts, std::vector<unsigned char>& out);

}  // namespace content
}  // namespace vesk
