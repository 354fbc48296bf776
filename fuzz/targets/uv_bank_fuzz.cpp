// A UV bank loaded into a small list array, then the font character map over
// every list with a few characters of each kind.
#include <cstddef>
#include <cstdint>

#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    bytearray bank;
    bank.data = const_cast<unsigned char*>(data);
    bank.size = static_cast<int>(size);
    UVList lists[8];
    QelTexture* textures = nullptr;  // the lists only point at them
    const int n = UVList::LoadListData(lists, 0, 8, bank, textures, 0, 0);
    static const int kCodes[] = {' ', '!', '"', '%', '+',  ':', '7',   'M',
                                 '-', '(', ')', '?', '\'', 'q', 0xA9C2};
    for (int i = 0; i < n; ++i) {
        for (int kind = -1; kind <= 7; ++kind) {
            for (int code : kCodes) {
                UVData out;
                bool skip = false;
                GetUniCharToUVData(lists[i], code, kind, out, &skip);
            }
        }
    }
    return 0;
}
