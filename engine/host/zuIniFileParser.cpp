/*
 * Reads INI text into an array of named sections with key and value pairs, answers lookups on it
 * and writes it back. Loading cuts the data into lines, runs each through the state machine in
 * parseLine and swaps the result in only at the end; AddSection and AddValue extend the same
 * array. A new array goes in through Replace, so pointers from the getters last only until the
 * next load or added section. WriteFile refuses text whose characters the reader would take as
 * syntax.
 */
#include "engine/host/zuIniFileParser.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/host/VeskFile.h"
#include "engine/host/VeskText.h"

namespace {

char* copyText(const char* text) {
    // Null becomes an empty text, so an element that was set never holds null.
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

void copyName(char* dst, const char* src) {
    // Cuts at kNameSize - 1 bytes and terminates in each case; null gives an empty name.
    size_t i = 0;
    if (src != nullptr) {
        for (; i + 1 < static_cast<size_t>(IniFileSection::kNameSize) && src[i] != '\0'; ++i) dst[i] = src[i];
    }
    dst[i] = '\0';
}

bool addElement(IniFileSection& section, const char* key, const char* value) {
    // A full section refuses the entry: the parser drops it silently, while AddValue reports it.
    if (section.count >= IniFileSection::kMaxElements) return false;
    section.elements[section.count].SetValue(key, value);
    ++section.count;
    return true;
}

// The parse of the whole file: sections in order and the one that takes
// entries (-1 before the first header or after an ignored one).
struct ParseState {
    IniFileSection* sections = nullptr;
    int count = 0;
    int current = -1;
};

// The state within one line. A header returns to Start after ']', so "[a]k=v" opens section a and
// stores k there.
enum class LineState { Start, SectionName, Key, Value };

// One line (or one 1,023-character piece of a longer line), NUL-terminated.
void parseLine(ParseState& ps, const char* line) {
    LineState state = LineState::Start;
    std::string key;
    std::string value;
    std::string name;
    bool quoted = false;
    IniFileSection* opened = nullptr;

    for (const char* p = line;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Tested before the state, so '#' and ';' end the line even inside quotes: k="a;b" gives
        // the value a.
        if (zuIniFileParser::_IsEscapeCharacter(c)) break;
        switch (state) {
            case LineState::Start:
                if (zuIniFileParser::_IsIgnoreCharacter(c)) break;
                if (c == '[') {
                    name.clear();
                    opened = nullptr;
                    // The section counts from its '[', so a header without ']' still opens one,
                    // and a repeated name opens a second section.
                    if (ps.count < zuIniFileParser::kMaxSections) {
                        opened = &ps.sections[ps.count];
                        opened->name[0] = '\0';
                        opened->count = 0;
                        ps.current = ps.count;
                        ++ps.count;
                    } else {
                        // Beyond the limit the entries are dropped rather than added to the
                        // section before.
                        ps.current = -1;
                    }
                    state = LineState::SectionName;
                    break;
                }
                key.clear();
                value.clear();
                state = LineState::Key;
                --p;  // read again as part of the key
                break;
            case LineState::SectionName:
                if (c == ']') {
                    state = LineState::Start;
                    break;
                }
                name += static_cast<char>(c);
                if (opened != nullptr) copyName(opened->name, name.c_str());
                break;
            case LineState::Key:
                if (c == '=' || c == ':') {
                    state = LineState::Value;
                    quoted = false;
                } else if (!zuIniFileParser::_IsIgnoreCharacter(c)) {
                    // Blanks are dropped anywhere in a key, and so are characters past the limit:
                    // "max hp" becomes "maxhp".
                    if (key.size() < static_cast<size_t>(zuIniFileParser::kMaxKeyLength))
                        key += static_cast<char>(c);
                }
                break;
            case LineState::Value:
                // Quotes switch whether blanks count and are not stored themselves: a "b c" d
                // gives ab cd.
                if (c == '"') {
                    quoted = !quoted;
                } else if (quoted || !zuIniFileParser::_IsIgnoreCharacter(c)) {
                    value += static_cast<char>(c);
                }
                break;
        }
    }
    // The value runs to the end of the line or the comment; an empty one is
    // dropped, and so is a key without '=' or ':'.
    if (state == LineState::Value && !value.empty() && ps.current >= 0) {
        addElement(ps.sections[ps.current], key.c_str(), value.c_str());
    }
}

// Refuses the characters that would end the line or switch quoting when read back; alsoRefused
// adds those that matter to the one field.
bool isWritableText(const char* text, const char* alsoRefused) {
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '\n' || c == '#' || c == ';' || c == '"') return false;
        if (std::strchr(alsoRefused, c) != nullptr) return false;
    }
    return true;
}

bool hasBlank(const char* text) {
    return std::strchr(text, ' ') != nullptr || std::strchr(text, '\t') != nullptr;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// --- IniFileElement -------------------------------------------------------

IniFileElement::~IniFileElement() {
    Clear();
}

void IniFileElement::Clear() {
    delete[] key_;
    delete[] value_;
    key_ = nullptr;
    value_ = nullptr;
}

void IniFileElement::SetValue(const char* key, const char* value) {
    // Both copies are made before Clear, so the arguments may point into this element's own texts.
    char* k = copyText(key);
    char* v = copyText(value);
    Clear();
    key_ = k;
    value_ = v;
}

void IniFileElement::CopyElement(IniFileElement& dst, const IniFileElement& src) {
    if (&dst == &src) return;
    dst.SetValue(src.key_, src.value_);
}

// --- zuIniFileParser ------------------------------------------------------

zuIniFileParser::~zuIniFileParser() {
    Replace(nullptr, 0);
}

bool zuIniFileParser::_IsEscapeCharacter(int c) {
    // The NUL has to count here: it is what ends the loop in parseLine.
    return c == '\0' || c == '\n' || c == '#' || c == ';';
}

bool zuIniFileParser::_IsIgnoreCharacter(int c) {
    return c == ' ' || c == '\t';
}

void zuIniFileParser::CopySection(IniFileSection& dst, const IniFileSection& src) {
    if (&dst == &src) return;
    std::memcpy(dst.name, src.name, sizeof dst.name);
    dst.name[IniFileSection::kNameSize - 1] = '\0';
    dst.count = src.count;
    // Each element owns its two texts, so they are duplicated; a plain memory copy would have both
    // destructors delete the same buffers.
    for (int i = 0; i < src.count && i < IniFileSection::kMaxElements; ++i) {
        IniFileElement::CopyElement(dst.elements[i], src.elements[i]);
    }
}

// Takes ownership of an array made with new[]. Whatever is to be kept from the old one must be
// copied out before the call, and pointers into it dangle afterwards.
void zuIniFileParser::Replace(IniFileSection* sections, int count) {
    delete[] sections_;
    sections_ = sections;
    sectionCount_ = count;
}

bool zuIniFileParser::LoadFile(const char* name) {
    if (name == nullptr) return false;
    int len = 0;
    // The flags select the resource directory and then the expansion archive; the cache and save
    // directories are not searched.
    void* data = vesk_try_loadFile(name, &len, 0, 0, false, true, false, true);
    if (data == nullptr) return false;
    const bool ok = LoadFromMemory(static_cast<const char*>(data), len);
    freeBuffer(data);
    return ok;
}

// Earlier content is replaced, not merged. Size 0 succeeds and leaves no sections; a null pointer
// or a negative size leaves the old ones in place.
bool zuIniFileParser::LoadFromMemory(const char* data, int size) {
    if (data == nullptr || size < 0) return false;
    ParseState ps;
    ps.sections = new IniFileSection[kMaxSections];

    char* cursor = const_cast<char*>(data);
    int remaining = size;
    char line[kLineBufferSize] = {};
    while (vesk_memory_fgets(&cursor, &remaining, line, kLineBufferSize) != nullptr) {
        parseLine(ps, line);
        // A NUL byte stops the line reader without being consumed: the rest
        // of that line is a comment.
        if (remaining > 0 && *cursor == '\0') {
            // Without this skip the reader would return an empty text at the same NUL again and
            // again.
            while (remaining > 0 && *cursor != '\n') {
                ++cursor;
                --remaining;
            }
            if (remaining > 0) {
                ++cursor;
                --remaining;
            }
        }
    }

    IniFileSection* kept = ps.count > 0 ? new IniFileSection[ps.count] : nullptr;
    for (int i = 0; i < ps.count; ++i) CopySection(kept[i], ps.sections[i]);
    delete[] ps.sections;
    Replace(kept, ps.count);
    return true;
}

const IniFileSection* zuIniFileParser::GetSection(int index) const {
    if (index < 0 || index >= sectionCount_) return nullptr;
    return &sections_[index];
}

const IniFileElement* zuIniFileParser::GetElement(const char* section, const char* key) const {
    if (section == nullptr || key == nullptr) return nullptr;
    // The first match in file order wins; when a section name occurs twice, the later section is
    // searched if the earlier one lacks the key.
    for (int s = 0; s < sectionCount_; ++s) {
        const IniFileSection& sec = sections_[s];
        if (std::strcmp(sec.name, section) != 0) continue;
        for (int e = 0; e < sec.count; ++e) {
            const char* k = sec.elements[e].GetKey();
            if (k != nullptr && std::strcmp(k, key) == 0) return &sec.elements[e];
        }
    }
    return nullptr;
}

const char* zuIniFileParser::GetValuePtr(const char* section, const char* key) const {
    const IniFileElement* element = GetElement(section, key);
    return element != nullptr ? element->GetValue() : nullptr;
}

bool zuIniFileParser::GetValue(const char* section, const char* key, char* buffer, int size) const {
    const char* value = GetValuePtr(section, key);
    if (value == nullptr || buffer == nullptr) return false;
    const long long len = static_cast<long long>(std::strlen(value));
    // Compared as signed numbers, so a size of 0 or less is refused instead of wrapping; the
    // buffer then stays untouched.
    if (len >= static_cast<long long>(size) - 1) return false;
    std::memcpy(buffer, value, static_cast<size_t>(len) + 1);
    return true;
}

IniFileSection* zuIniFileParser::AddSection(const char* name) {
    if (sectionCount_ >= kMaxSections) return nullptr;
    IniFileSection* grown = new IniFileSection[sectionCount_ + 1];
    for (int i = 0; i < sectionCount_; ++i) CopySection(grown[i], sections_[i]);
    copyName(grown[sectionCount_].name, name);
    Replace(grown, sectionCount_ + 1);
    return &sections_[sectionCount_ - 1];
}

bool zuIniFileParser::AddValue(const char* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr) return false;
    IniFileSection* target = nullptr;
    char name[IniFileSection::kNameSize] = {};
    // Cut the same way as the stored names, so an overlong name finds its section again.
    copyName(name, section);
    // Searched from the end, so that among sections of the same name the last one gets the entry.
    for (int s = sectionCount_ - 1; s >= 0 && target == nullptr; --s) {
        if (std::strcmp(sections_[s].name, name) == 0) target = &sections_[s];
    }
    if (target == nullptr) target = AddSection(section);
    if (target == nullptr) return false;
    return addElement(*target, key, value);
}

bool zuIniFileParser::WriteFile(const char* path) const {
    if (path == nullptr || path[0] == '\0') return false;
    // The reader takes a longer line in pieces, each parsed as a line of its
    // own: the cut would lose a byte or turn the tail into another entry.
    const size_t longestLine = static_cast<size_t>(kLineBufferSize - 1);
    // The whole text is built and checked in memory first, so a refusal leaves the disk untouched.
    std::string text;
    std::string line;
    for (int s = 0; s < sectionCount_; ++s) {
        const IniFileSection& sec = sections_[s];
        if (!isWritableText(sec.name, "]")) return false;
        text += "\n[";
        text += sec.name;
        text += "]\n";
        for (int e = 0; e < sec.count; ++e) {
            const char* key = sec.elements[e].GetKey();
            const char* value = sec.elements[e].GetValue();
            if (key == nullptr || value == nullptr) continue;
            // A leading '[' would read as a header, blanks would vanish from the key, and '=' or
            // ':' would end it; a value may hold all of these.
            if (key[0] == '[' || !isWritableText(key, " \t=:") || !isWritableText(value, "")) return false;
            line = key;
            line += " = ";
            if (hasBlank(value)) {
                line += '"';
                line += value;
                line += '"';
            } else {
                line += value;
            }
            // Exactly longestLine still fits: the reader then takes the line feed as a piece of
            // its own, which parses to nothing.
            if (line.size() > longestLine) return false;
            text += line;
            text += '\n';
        }
    }

    // Placed next to the target, so that rename stays within one directory and replaces the old
    // file in one step.
    const std::string temp = std::string(path) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Flushed before the rename, so that after a crash the path does not name a half-written file.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}
