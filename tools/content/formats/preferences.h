#pragma once
// The preference store's document as the host keeps it under "DATA".
#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace content {

// The document the store prints after setting the keys in the given order
// (so the last key prints first). False when a key is refused, which is then
// named in refusedKey.
bool buildPreferenceDocument(const std::vector<std::pair<std::string, std::string>>& keys, std::string& out,
                             std::string* refusedKey = nullptr);

}  // namespace content
}  // namespace vesk
