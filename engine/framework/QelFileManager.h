#pragma once
// A data pack: a sorted table of named entries followed by their bytes, opened
// from a file (table read once, entries read on demand) or from the expansion
// archive (the whole pack held in memory). Same-named files in the archive win
// over the pack; names the pack lacks go to the general loader.
#include <cstdint>
#include <string>

#include "engine/host/VeskFile.h"

class QelFileManager {
  public:
    enum Source { kSourceNone = 0, kSourceFile = 1, kSourceImage = 2 };

    struct Entry {
        std::string name;
        int64_t position = 0;  // absolute offset of the data in the pack
        int64_t size = 0;      // may be 0 or negative in a damaged pack
        unsigned flags = 0;
    };

    QelFileManager() = default;
    ~QelFileManager();
    QelFileManager(const QelFileManager&) = delete;
    QelFileManager& operator=(const QelFileManager&) = delete;

    void Initialize();
    void Release();
    // A pack file found by the general loader. False (and the manager empty)
    // when it cannot be read or its table is damaged.
    bool SetFileData(const char* name, int offset = 0);
    // A pack held whole in the expansion archive.
    bool SetObbData(const char* name);

    bool isExistFile(const char* name) const;
    bytearray LoadFile(const char* name) const;

    bool isReady() const { return m_ready != 0; }
    int getSource() const { return m_source; }
    unsigned getTableFlags() const { return m_tableFlags; }
    // The entries of the table, in table order (none without a table).
    int getEntryCount() const { return m_table ? m_entryCount : 0; }
    bool getEntry(int index, Entry& out) const;

    // A whole pack image whose table parses and whose every entry lies inside it (a downloaded pack is
    // checked before it replaces the one in use).
    static bool CheckPackImage(const unsigned char* data, int64_t size);

  private:
    // Checks the table and keeps a copy of it; false when it is damaged.
    bool buildTable(const unsigned char* head, int64_t headSize, int64_t packSize);
    int findEntry(const char* name) const;
    uint32_t recordField(int index, int field) const;

    unsigned char m_ready = 0;
    int m_source = kSourceNone;
    std::string m_name;
    unsigned char* m_image = nullptr;
    int m_imageSize = 0;
    uint32_t m_tableLength = 0;
    unsigned m_tableFlags = 0;
    unsigned char* m_table = nullptr;
    int m_entryCount = 0;
    int m_tablePosition = 4;
    int64_t m_dataBase = 0;  // from the table position
    int m_packOffset = 0;
};
