// The save reader: the input as it stands, then padded to the file size with
// its checksum made right so that the layouts and the conversion are reached.
// An accepted image written out again must be accepted and stay the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/VeskSaveData.h"

namespace {

void roundTrip(VeskSaveData& s) {
    std::vector<unsigned char> first(kSaveDataSize);
    s.BuildSaveImage(first.data());
    auto again = std::make_unique<VeskSaveData>();
    if (!again->LoadGameData(reinterpret_cast<const char*>(first.data()), kSaveDataSize)) std::abort();
    std::vector<unsigned char> second(kSaveDataSize);
    again->BuildSaveImage(second.data());
    if (first != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x20000) return 0;
    auto s = std::make_unique<VeskSaveData>();
    if (s->LoadGameData(reinterpret_cast<const char*>(data), static_cast<int>(size))) roundTrip(*s);

    std::vector<unsigned char> image(kSaveDataSize, 0);
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    std::memcpy(image.data(), "SV00", 4);
    const uint32_t sum = CalcSum(reinterpret_cast<const char*>(image.data() + 8), kSaveDataSize - 8);
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<unsigned char>(sum >> (8 * i));
    auto t = std::make_unique<VeskSaveData>();
    if (t->LoadGameData(reinterpret_cast<const char*>(image.data()), kSaveDataSize)) roundTrip(*t);
    return 0;
}
