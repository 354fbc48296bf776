#pragma once
// What the dump fuzz targets share: vesk-content's detection and dump of one
// registered format on the bytes, as a file of the given name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

inline void vesk_fuzzDumpAs(const char* formatName, const char* fileName, const uint8_t* data, size_t size) {
    const vesk::content::ContentFormat* format = vesk::content::findFormat(formatName);
    if (format == nullptr || format->dump == nullptr) __builtin_trap();  // the registry lost a format
    vesk::content::DumpInput in;
    in.directory = "/";
    in.path = in.name = fileName;
    in.bytes.assign(data, data + size);
    if (format->detect != nullptr) format->detect(in);
    vesk::content::JsonWriter out;
    std::string reason;
    format->dump(in, out, reason);
}
