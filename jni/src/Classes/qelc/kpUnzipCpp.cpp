/*
 * Reads an archive's first entry whole into a heap buffer and only then writes it under the
 * resource directory, so a failed read writes nothing.
 */
#include "qelc/kpUnzipCpp.h"

#include <string>

#include "engine/host/VeskFile.h"
#include "qelc/QelcHeap.h"
#include "qelc/ZipDeflate.h"

bool kpUnzipCpp::Unzip(const char* zipPath, const char* password) {
    qelc::ZipDeflate zip;
    if (!zip.openFile(zipPath) || !zip.getCurrentName()) return false;
    // The entry name comes from the archive: it must stay inside the directory.
    std::string path;
    vesk_makeResourcePath(path, zip.getCurrentName());
    const int size = zip.getCurrentSize();
    if (path.empty() || size < 0) return false;
    void* data = qelc_malloc(static_cast<size_t>(size), "kpUnzipCpp");
    // An empty password is passed on as null. A failed allocation skips both the read and the
    // write.
    bool ok = data && zip.unzip(data, password && password[0] ? password : nullptr);
    if (ok) ok = vesk_file_writeAtomic(path.c_str(), data, size);
    qelc_free(data);
    return ok;
}
