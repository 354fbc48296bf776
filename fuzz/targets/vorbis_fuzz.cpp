// Ogg Vorbis from memory: open, format, reads, seeks from each origin and a
// looping read across the end, on whatever the stream turns out to hold.
//
// The Ogg layer drops every page whose checksum is wrong, so mutated bytes would
// rarely reach the decoder: the target gives every whole page its right
// checksum first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qelc/QelcDecodeVorbis.h"

namespace {

uint32_t pageCrc(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            table[i] = r;
        }
        made = true;
    }
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ p[i]];
    return crc;
}

void fixPageChecksums(std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i + 27 <= b.size()) {
        if (std::memcmp(&b[i], "OggS", 4) != 0) {
            ++i;
            continue;
        }
        const size_t segments = b[i + 26];
        if (i + 27 + segments > b.size()) break;
        size_t length = 27 + segments;
        for (size_t s = 0; s < segments; ++s) length += b[i + 27 + s];
        if (i + length > b.size()) break;
        std::memset(&b[i + 22], 0, 4);
        const uint32_t crc = pageCrc(&b[i], length);
        for (int k = 0; k < 4; ++k) b[i + 22 + k] = static_cast<uint8_t>(crc >> (8 * k));
        i += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    fixPageChecksums(bytes);
    const int n = static_cast<int>(bytes.size());
    qelc::QelcDecodeVorbis decoder;
    decoder.isSupported(bytes.data(), n);
    if (!decoder.openFromMemory(bytes.data(), n)) return 0;
    WAVEFORMATEX format;
    decoder.getInfo(format);
    static char pcm[8192];
    const int64_t total = decoder.getTotalSamples();
    decoder.getTotalBytes();
    decoder.read(pcm, sizeof pcm, false);
    decoder.read(pcm, sizeof pcm, false);
    decoder.seek(static_cast<long>(total / 2), 0);
    decoder.read(pcm, sizeof pcm, false);
    decoder.seek(-64, 1);
    decoder.read(pcm, 3, false);  // less than one frame of room
    decoder.seek(-16, 2);
    decoder.read(pcm, sizeof pcm, true);
    decoder.read(pcm, sizeof pcm, true);
    decoder.tell();
    decoder.isEOF();
    decoder.close();
    return 0;
}
