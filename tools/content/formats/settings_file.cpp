// Settings files: writer through zuIniFileParser::WriteFile, and the dump
// through its parser.
#include "tools/content/formats/settings_file.h"

#include "engine/host/zuIniFileParser.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {

// The sections are gathered in a parser object first and path is used only in the last statement,
// so a refused section or entry leaves the file at path as it was.
bool writeSettingsFile(const std::string& path, const std::vector<SettingsSection>& sections) {
    zuIniFileParser parser;
    for (const SettingsSection& s : sections) {
        // A name of exactly kNameSize characters is refused too; the longest that passes has
        // kNameSize - 1.
        if (s.name.size() >= static_cast<size_t>(IniFileSection::kNameSize)) return false;
        IniFileSection* section = parser.AddSection(s.name.c_str());
        if (section == nullptr) return false;
        for (const auto& e : s.entries) {
            // The entry goes straight into the elements array, so count is tested before it serves
            // as the index, and is raised only once the slot is filled.
            if (section->count >= IniFileSection::kMaxElements) return false;
            section->elements[section->count].SetValue(e.first.c_str(), e.second.c_str());
            ++section->count;
        }
    }
    return parser.WriteFile(path.c_str());
}

namespace {

int detectSettings(const DumpInput& in) {
    return hasExtension(in.name, ".cfg") ? 1 : 0;
}

bool dumpSettings(const DumpInput& in, JsonWriter& out, std::string& reason) {
    zuIniFileParser parser;
    // An empty file is a settings file without sections.
    static const char kEmpty = '\0';
    // An empty vector may give a null data pointer, so the parser gets the address of a real zero
    // byte with length 0.
    const char* text = in.bytes.empty() ? &kEmpty : reinterpret_cast<const char*>(in.bytes.data());
    // The parser takes the length as an int; the size test comes first so that the cast cannot
    // overflow.
    if (in.bytes.size() > 0x7FFFFFFF || !parser.LoadFromMemory(text, static_cast<int>(in.bytes.size()))) {
        reason = "settings file cannot be read";
        return false;
    }
    out.beginObject();
    out.key("sections");
    out.beginArray();
    for (int i = 0; i < parser.GetSectionCount(); ++i) {
        const IniFileSection* s = parser.GetSection(i);
        out.beginObject();
        out.field("name", s->name);
        out.key("entries");
        out.beginArray();
        for (int e = 0; e < s->count; ++e) {
            out.beginObject();
            out.field("key", s->elements[e].GetKey());
            out.field("value", s->elements[e].GetValue());
            out.endObject();
        }
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return true;
}

ContentFormat makeFormat() {
    ContentFormat f;
    f.name = "settings";
    f.summary = "settings file (INI, setting.cfg and the version file): sections, keys and values";
    f.detect = detectSettings;
    f.dump = dumpSettings;
    return f;
}

// Needed for its initializer, which registers the format before main looks it up.
const bool kRegistered = registerFormat(makeFormat());

}  // namespace
}  // namespace content
}  // namespace vesk
