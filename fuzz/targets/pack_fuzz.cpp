// Data packs: the table, every entry's lookup and read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/framework/QelFileManager.h"
#include "engine/host/JNILib.h"

// The input has to become a real file, because the pack is opened by name under the resource path;
// that path is therefore set before SetFileData.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk_fuzz::ScratchDir& dir = vesk_fuzz::ScratchDir::get();
    if (dir.put("data.pak", data, size).empty()) return 0;
    JNILib::setResourcePath(dir.path().c_str());

    QelFileManager pack;
    pack.Initialize();
    if (pack.SetFileData("data.pak", 0)) {
        for (int i = 0; i < pack.getEntryCount(); ++i) {
            QelFileManager::Entry e;
            if (!pack.getEntry(i, e)) continue;
            // Both calls go by name and not by index, so entries sharing a name ask for the same
            // thing.
            pack.isExistFile(e.name.c_str());
            pack.LoadFile(e.name.c_str()).free();
        }
    }
    pack.Release();
    // The path is static state that would otherwise carry over into the next run.
    JNILib::setResourcePath("");
    return 0;
}
