#pragma once
// Download names: what a downloaded file may be called in the cache and
// resource directories.
#include <string>

enum class VeskDownloadKind {
    Any,    // a resource pack or other content
    Music,  // music: ".ogg" or ".zip"
};

// The file name of a download URL: its last path component with query and
// fragment removed.
std::string vesk_downloadNameOfUrl(const std::string& url);

// True for [A-Za-z0-9._-]{1,128} with no leading '.'; music also needs ".ogg"
// or ".zip" at the end.
bool vesk_isSafeDownloadName(const std::string& name, VeskDownloadKind kind);
