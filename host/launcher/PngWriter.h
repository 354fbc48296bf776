#pragma once
// Screenshots as PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace host {

// Writes an RGB image (rows top first, 3 bytes a pixel) to path through a temporary file and a rename.
bool writePngRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

// GL's bottom-up RGBA rows as top-down RGB rows (the screen has no alpha).
std::vector<std::uint8_t> glRowsToRgb(const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace host
}  // namespace vesk
