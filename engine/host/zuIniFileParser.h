#pragma once
// INI-style settings files ("setting.cfg", the resource-pack version file).
// Sections keep file order and entries line order; names may repeat.

class IniFileElement {
  public:
    IniFileElement() = default;
    ~IniFileElement();
    IniFileElement(const IniFileElement&) = delete;
    IniFileElement& operator=(const IniFileElement&) = delete;

    // Replaces key and value with fresh copies (a null text becomes "").
    void SetValue(const char* key, const char* value);
    static void CopyElement(IniFileElement& dst, const IniFileElement& src);

    const char* GetKey() const { return key_; }
    const char* GetValue() const { return value_; }

  private:
    void Clear();
    char* key_ = nullptr;
    char* value_ = nullptr;
};

struct IniFileSection {
    static constexpr int kNameSize = 32;
    static constexpr int kMaxElements = 64;

    char name[kNameSize] = {};
    IniFileElement elements[kMaxElements];
    int count = 0;
};

class zuIniFileParser {
  public:
    static constexpr int kMaxSections = 64;
    static constexpr int kMaxKeyLength = 255;
    static constexpr int kLineBufferSize = 1024;

    zuIniFileParser() = default;
    ~zuIniFileParser();
    zuIniFileParser(const zuIniFileParser&) = delete;
    zuIniFileParser& operator=(const zuIniFileParser&) = delete;

    // Loads from the resource directory, then the expansion archive. False, with
    // the previous content kept, when the file is not found.
    bool LoadFile(const char* name);
    // Parses a file image (not NUL-terminated) and replaces the content.
    bool LoadFromMemory(const char* data, int size);

    const char* GetValuePtr(const char* section, const char* key) const;
    // Copies only when the value's length is below size - 1.
    bool GetValue(const char* section, const char* key, char* buffer, int size) const;
    const IniFileElement* GetElement(const char* section, const char* key) const;

    // Writes every section atomically (temporary file, flush, rename). Values
    // with blanks are quoted. False, with the old file untouched, when a name or
    // value cannot be read back as written (line feed, NUL, '#', ';', '"', and
    // for keys also blanks, '=', ':'; ']' in a section name), an entry's line
    // would be longer than the reader takes whole (1,023 characters), or a
    // write fails.
    bool WriteFile(const char* path) const;

    static void CopySection(IniFileSection& dst, const IniFileSection& src);
    static bool _IsEscapeCharacter(int c);
    static bool _IsIgnoreCharacter(int c);

    int GetSectionCount() const { return sectionCount_; }
    const IniFileSection* GetSection(int index) const;

    // Building a file in memory: a new section at the end (null when 64 exist,
    // the name cut to 31 characters), and an entry added to the last section of
    // that name (created when missing). False when a cap is reached.
    IniFileSection* AddSection(const char* name);
    bool AddValue(const char* section, const char* key, const char* value);

  private:
    void Replace(IniFileSection* sections, int count);

    IniFileSection* sections_ = nullptr;
    int sectionCount_ = 0;
};
