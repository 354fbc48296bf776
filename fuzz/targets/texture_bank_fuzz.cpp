// A texture bank loaded into a small texture array, twice: whole from slot 0
// and from entry 1 on at base 2, as the skins load.
#include <cstddef>
#include <cstdint>

#include "engine/framework/QelTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    bytearray bank;
    bank.data = const_cast<unsigned char*>(data);
    bank.size = static_cast<int>(size);
    QelTexture slots[8];
    QelTexture::LoadListData(slots, 0, bank, 0, -1, 8);
    QelTexture::LoadListData(slots, 2, bank, 1, -1, 8);
    return 0;
}
