// Settings files: the parse, the lookups, and the writer's promise that what it
// writes reads back as it was (or is refused).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "engine/host/zuIniFileParser.h"

namespace {

// Compares by position, so a changed order counts as a difference and repeated keys are each
// compared. Element counts are checked before the elements, which keeps the index valid for both
// sections.
bool sameContent(const zuIniFileParser& a, const zuIniFileParser& b) {
    if (a.GetSectionCount() != b.GetSectionCount()) return false;
    for (int s = 0; s < a.GetSectionCount(); ++s) {
        const IniFileSection* x = a.GetSection(s);
        const IniFileSection* y = b.GetSection(s);
        if (std::strcmp(x->name, y->name) != 0 || x->count != y->count) return false;
        for (int e = 0; e < x->count; ++e) {
            if (std::strcmp(x->elements[e].GetKey(), y->elements[e].GetKey()) != 0 ||
                std::strcmp(x->elements[e].GetValue(), y->elements[e].GetValue()) != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

// Parses the input, looks up each key by name, then writes the result to a scratch file, parses
// that and compares the two parsers. The size check keeps the cast to int in range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    zuIniFileParser ini;
    ini.LoadFromMemory(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // Deliberately small next to the input size, with its size passed along, so long values meet
    // the limit.
    char buffer[64];
    for (int s = 0; s < ini.GetSectionCount(); ++s) {
        const IniFileSection* section = ini.GetSection(s);
        for (int e = 0; e < section->count; ++e)
            ini.GetValue(section->name, section->elements[e].GetKey(), buffer, sizeof buffer);
    }

    // Whatever the parser kept, the writer writes back faithfully or not at all.
    vesk_fuzz::ScratchDir& dir = vesk_fuzz::ScratchDir::get();
    // Putting zero bytes creates an empty file and yields the path that WriteFile then fills.
    const std::string path = dir.put("setting.cfg", nullptr, 0);
    // A refusal to write is an accepted outcome and ends the run without a comparison.
    if (path.empty() || !ini.WriteFile(path.c_str())) return 0;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    std::string text;
    char chunk[4096];
    // Appends by the count read, so zero bytes and a short last chunk are kept exactly.
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, got);
    std::fclose(f);
    zuIniFileParser back;
    back.LoadFromMemory(text.data(), static_cast<int>(text.size()));
    // The comparison is between parsed contents and not against the input text, so formatting the
    // parser drops does not matter.
    if (!sameContent(ini, back)) {
        std::fprintf(stderr, "settings: the written file reads back differently\n");
        std::abort();
    }
    return 0;
}
