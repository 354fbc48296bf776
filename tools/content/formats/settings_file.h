#pragma once
// Settings files (INI): written through the library's own writer.
#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace content {

struct SettingsSection {
    std::string name = {};
    std::vector<std::pair<std::string, std::string>> entries = {};
};

// False when a section or entry does not fit the format (see zuIniFileParser).
bool writeSettingsFile(const std::string& path, const std::vector<SettingsSection>& sections);

}  // namespace content
}  // namespace vesk
