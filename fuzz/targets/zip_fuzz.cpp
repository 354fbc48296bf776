// Zip archives, plain and encrypted entries: every entry read whole with the
// deployment's password, the lookup by name, and the archive accessor.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/host/VeskDeployment.h"
#include "qelc/QelcHeap.h"
#include "qelc/ZipDeflate.h"
#include "qelc/ZipFile.h"

// The scratch copy is read twice: first entry by entry through ZipDeflate, then again by path
// through ZipFile.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vesk_fuzz::ScratchDir::get().put("archive.zip", data, size);
    if (path.empty()) return 0;
    const std::string password = vesk::deployment::archivePassword();

    std::string firstName;
    qelc::ZipDeflate zip;
    if (zip.openFile(path.c_str())) {
        int entries = 0;
        // A null first name, as for an archive with no current entry, skips the loop. Each
        // continue still runs nextFile, so a skipped entry cannot stall it, and the limit of 256
        // bounds an archive with a very long directory.
        for (bool ok = zip.getCurrentName() != nullptr; ok && entries < 256; ok = zip.nextFile(), ++entries) {
            if (entries == 0) firstName = zip.getCurrentName();
            const int n = zip.getCurrentSize();
            if (n < 0) continue;
            void* buffer = qelc_malloc(static_cast<size_t>(n), "fuzz");
            if (buffer == nullptr) continue;
            zip.unzip(buffer, password.c_str());
            qelc_free(buffer);
        }
        zip.searchFile("missing.bin");
        zip.closeFile();
    }

    // Opened only after closeFile has ended the first pass. The lookup runs even when that pass
    // found no entry.
    qelc::ZipFile archive(path.c_str(), password.c_str());
    int len = 0;
    void* entry = archive.loadFile(firstName.c_str(), &len);
    if (entry != nullptr) qelc_free(entry);
    return 0;
}
