#pragma once
// Reads a launcher screenshot (PNG) back as RGBA rows, top row first, for pixel checks.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hosttest {

struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    int red(int x, int y) const { return at(x, y)[0]; }
};

inline bool readPng(const std::string& path, Image& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGBA;
    out.w = static_cast<int>(img.width);
    out.h = static_cast<int>(img.height);
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    const bool ok = png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

}  // namespace hosttest
