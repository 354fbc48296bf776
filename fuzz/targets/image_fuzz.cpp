// PNG and TGA decoding into a texture buffer, then every accessor on the
// corners of what was decoded.
#include <cstddef>
#include <cstdint>

#include "qelc/QelcGLTBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    qelc::QelcGLTBuffer image;
    if (!image.createFromMemory(data, static_cast<int>(size))) return 0;
    const int w = image.getTextureWidth();
    const int h = image.getTextureHeight();
    uint8_t r = 0, g = 0, b = 0, a = 0;
    const int xs[3] = {0, w / 2, w - 1};
    const int ys[3] = {0, h / 2, h - 1};
    for (int x : xs)
        for (int y : ys) image.getPixelColor(x, y, &r, &g, &b, &a);
    image.getPaletteColor(image.getPaletteEntries() - 1, &r, &g, &b, &a);
    image.toFullColor(true);
    return 0;
}
