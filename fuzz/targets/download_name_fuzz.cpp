// Download URLs from the server: the file name taken from one, and the check that it is a plain file name
// that stays inside the directory it is joined to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/VeskDownloadName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string name = vesk_downloadNameOfUrl(url);
    if (name.find_first_of("/?#") != std::string::npos) std::abort();
    for (const VeskDownloadKind kind : {VeskDownloadKind::Any, VeskDownloadKind::Music}) {
        if (!vesk_isSafeDownloadName(name, kind)) continue;
        if (name.empty() || name.size() > 128 || name[0] == '.' || name.find("..") == 0) std::abort();
        for (const char c : name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-'))
                std::abort();
    }
    return 0;
}
