// The byte-stream cursor against a hand-written decoder of the same big-endian records.
#include "engine/framework/QelRomRead.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Record: u8 tag, s16, s32, f32, then a short string of 0-15 bytes.
std::vector<uint8_t> makeRecords(size_t bytes) {
    std::vector<uint8_t> out;
    out.reserve(bytes + 32);
    std::mt19937 rng(99);
    // A record takes at most 11 bytes of fixed fields plus 16 of string, one length byte and 15
    // characters. Stopping while 27 bytes still fit means the data ends on a whole record and
    // stays within the requested size.
    while (out.size() + 11 + 16 <= bytes) {
        const uint32_t r = rng();
        out.push_back(static_cast<uint8_t>(r));
        out.push_back(static_cast<uint8_t>(r >> 8));
        out.push_back(static_cast<uint8_t>(r >> 16));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(rng()));
        // Multiples of 0.25 up to 249.75 are exact in a float, and no NaN or infinity can enter
        // the sums.
        const float f = static_cast<float>(r % 1000) * 0.25f;
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        // Highest byte first: 1.0f has the bits 0x3F800000 and is written as 3F 80 00 00.
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(bits >> s));
        // The top four bits give a length of 0 to 15, which the size check above relies on.
        const uint8_t len = static_cast<uint8_t>(r >> 28);
        out.push_back(len);
        for (uint8_t i = 0; i < len; ++i) out.push_back(static_cast<uint8_t>('a' + i));
    }
    return out;
}

const std::vector<uint8_t>& records() {
    static const std::vector<uint8_t> data = makeRecords(1 << 20);
    return data;
}

void BM_RomReadCursor(benchmark::State& state) {
    const std::vector<uint8_t>& data = records();
    const int size = static_cast<int>(data.size());
    for (auto _ : state) {
        int64_t sum = 0;
        float fsum = 0.0f;
        // The cursor is shared state outside this function, so each pass sets it back to offset 0
        // and closes it afterwards. The reads below must follow the record's field order, or later
        // fields are taken from the wrong bytes.
        SetRomRead(data.data(), 0, size);
        while (RomReadPosition() < size) {
            sum += RomReadUByte();
            sum += RomReadShortBig();
            sum += RomReadIntBig();
            fsum += RomReadFloatBig();
            RomSkipString();
        }
        CloseRomRead();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(fsum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_RomReadCursor);

void BM_HandDecoder(benchmark::State& state) {
    const std::vector<uint8_t>& data = records();
    for (auto _ : state) {
        int64_t sum = 0;
        float fsum = 0.0f;
        const uint8_t* p = data.data();
        const uint8_t* end = p + data.size();
        // 12 bytes are the fixed fields plus the length byte, the least that must be present
        // before p[11] is read.
        while (end - p >= 12) {
            sum += p[0];
            // The cast restores the sign: bytes FF FE combine to 65534 and become -2.
            sum += static_cast<int16_t>((p[1] << 8) | p[2]);
            // Widened to unsigned first, since a byte of 0x80 or more shifted left by 24 does not
            // fit a signed int.
            sum += static_cast<int32_t>((uint32_t{p[3]} << 24) | (uint32_t{p[4]} << 16) |
                                        (uint32_t{p[5]} << 8) | p[6]);
            const uint32_t bits =
                (uint32_t{p[7]} << 24) | (uint32_t{p[8]} << 16) | (uint32_t{p[9]} << 8) | p[10];
            float f = 0.0f;
            std::memcpy(&f, &bits, 4);
            fsum += f;
            const uint8_t len = p[11];
            // Ends the pass if the string would run beyond the data, before p moves past end.
            if (end - p < 12 + len) break;
            p += 12 + len;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(fsum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_HandDecoder);

}  // namespace
