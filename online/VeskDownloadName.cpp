/*
 * Cuts the file name out of a download URL and, as a separate step the first does not apply, tests
 * a name against the allowed pattern.
 */
#include "online/VeskDownloadName.h"

namespace {

constexpr size_t kMaxNameLength = 128;

bool endsWith(const std::string& s, const char* tail) {
    const std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::string vesk_downloadNameOfUrl(const std::string& url) {
    // Cutting first keeps a '/' in the query from counting as the last separator: "a/b.ogg?x=c/d"
    // gives "b.ogg".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool vesk_isSafeDownloadName(const std::string& name, VeskDownloadKind kind) {
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    // The comparison is case-sensitive, so "a.OGG" is refused.
    if (kind == VeskDownloadKind::Music) return endsWith(name, ".ogg") || endsWith(name, ".zip");
    return true;
}
