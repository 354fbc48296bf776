// Option presets ("option_default.dat"): the choice without a model, for a
// model that matches no record (every record read), and for the first one's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/VeskOptionSetting.h"
#include "engine/framework/QelRomRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    const int n = static_cast<int>(size);
    VeskOptionSetting setting;
    setting.loadPresetForModel(data, n, nullptr);
    setting.loadPresetForModel(data, n, "no such model");
    // The first record's model name follows the two-byte count.
    std::string model;
    if (n > 3) {
        const int len = data[2];
        for (int i = 0; i < len && 3 + i < n; ++i) model += static_cast<char>(data[3 + i]);
    }
    setting.loadPresetForModel(data, n, model.c_str());
    CloseRomRead();
    return 0;
}
