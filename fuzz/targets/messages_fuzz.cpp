// Message tables from a file image, and every text looked up.
#include <cstddef>
#include <cstdint>

#include "engine/framework/QelMessageManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    QelMessageManager messages;
    messages.Initialize();
    messages.Load(0, data, static_cast<int>(size));
    const int count = messages.GetCount(0);
    for (int id = -1; id <= count + 1; ++id) messages.GetMessage(id, 0);
    messages.GetMessage(10001, 0);
    messages.Release();
    return 0;
}
