#pragma once
// One open zip archive read through minizip: entry lookup by exact name and
// whole-entry reads, with the traditional zip encryption done on our side.
#include <cstdint>

namespace qelc {

class ZipDeflate {
  public:
    static constexpr int kNameBufferSize = 260;
    // Entries larger than this are refused before anything is allocated.
    static constexpr uint32_t kMaxEntrySize = 1u << 30;

    ZipDeflate() = default;
    virtual ~ZipDeflate();
    ZipDeflate(const ZipDeflate&) = delete;
    ZipDeflate& operator=(const ZipDeflate&) = delete;

    // Closes any open archive, opens path and reads the first entry's record.
    bool openFile(const char* path);
    // Scans from the first entry for one named exactly name (byte for byte).
    bool searchFile(const char* name);
    bool nextFile();
    bool updateFileInfo();
    // Reads the current entry whole into dst (getCurrentSize() bytes). An
    // encrypted entry needs the password; a plain one ignores it. True only
    // when every byte was read and the CRC-32 matches.
    bool unzip(void* dst, const char* password);
    void closeFile();

    bool isOpen() const { return m_handle != nullptr; }
    // Null when there is no current entry.
    const char* getCurrentName() const { return m_currentName; }
    // Uncompressed size of the current entry; -1 when it is unusable (too
    // large, sizes that the archive cannot hold, a method other than stored
    // or deflate, or no current entry).
    int getCurrentSize() const { return m_currentSize; }
    bool isCurrentEncrypted() const { return m_currentName && (m_info.flags & 1u) != 0; }

  private:
    // The parts of minizip's entry record that the reads need.
    struct EntryInfo {
        uint32_t flags = 0;
        uint32_t method = 0;
        uint32_t crc = 0;
        uint32_t dosDate = 0;
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        uint32_t nameLength = 0;  // bytes of the name in the archive
    };

    bool unzipPlain(unsigned char* dst, int size);
    bool unzipEncrypted(unsigned char* dst, int size, const char* password);
    void clearCurrent();
    bool sizesArePlausible() const;

    void* m_handle = nullptr;  // unzFile
    uint64_t m_archiveSize = 0;
    EntryInfo m_info;
    char m_nameBuffer[kNameBufferSize] = {};
    const char* m_currentName = nullptr;
    int m_currentSize = -1;
};

}  // namespace qelc
