/*
 * Turns GL's read-back pixels into packed RGB rows and writes such rows as a PNG, which takes its
 * final name only once it is complete.
 */
#include "host/launcher/PngWriter.h"

#include <cstdio>
#include <png.h>

namespace vesk {
namespace host {

std::vector<std::uint8_t> glRowsToRgb(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint8_t> out;
    // A larger buffer passes and its tail is ignored; a shorter one gives an empty vector, which
    // writePngRgb then refuses by its size check.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return out;
    out.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Output row 0 comes from the last source row: with height 4, y = 0 reads row 3 and y = 3
        // reads row 0.
        const std::uint8_t* src = rgba.data() + static_cast<size_t>(height - 1 - y) * width * 4;
        std::uint8_t* dst = out.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return out;
}

bool writePngRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return false;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    std::string tmp = path + ".tmp";
    if (!png_image_write_to_file(&image, tmp.c_str(), 0, rgb.data(), width * 3, nullptr)) {
        png_image_free(&image);
        std::remove(tmp.c_str());
        return false;
    }
    // When the rename fails, the temporary file is removed and whatever stood at path before stays
    // as it was.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace host
}  // namespace vesk
