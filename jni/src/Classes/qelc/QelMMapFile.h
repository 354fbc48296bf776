#pragma once
// Read-only memory maps of one plain file through a fixed pool of slots.
// Identical ranges share one mapping, counted by references.
#include <cstdint>

#include "qelc/QelcChain.h"

class QelMMapFile;

struct SMMapWork {
    int refCount = 0;
    uint32_t pageOffset = 0;  // page-aligned start in the file
    void* address = nullptr;
    uint32_t length = 0;  // mapped bytes from pageOffset
    qelc::CChainLinks<SMMapWork> chainLinks;
};

struct SMMapHandle {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    uint32_t offsetInPage = 0;  // offset of data inside the first mapped page
    QelMMapFile* owner = nullptr;
};

class QelMMapFile {
  public:
    static constexpr int kPathSize = 256;

    QelMMapFile() = default;
    virtual ~QelMMapFile();
    QelMMapFile(const QelMMapFile&) = delete;
    QelMMapFile& operator=(const QelMMapFile&) = delete;

    // Takes the slot pool from the engine heap; all slots start free.
    bool init(int heapId, int slots);
    // Unmaps everything and measures the file. False when the path does not
    // fit, or the file cannot be opened or measured.
    bool setFile(const char* path);
    // Maps [offset, offset + size) of the file (size 0: to the end). False
    // when the range does not lie inside the file or no slot is free.
    bool openHandle(uint32_t offset, uint32_t size, SMMapHandle& handle);
    // Drops one reference of the handle's mapping (all of them with force) and
    // clears the handle.
    void closeHandle(SMMapHandle& handle, bool force);
    void resetFile();
    void closeHandleAll();
    void term();

    int getFileSize() const { return m_fileSize; }
    int getPageSize() const { return m_pageSize; }
    // Slots in use (for diagnostics and tests).
    int getUsedSlotCount() const { return m_used.count(); }

  private:
    void unmapSlot(SMMapWork* slot);

    char m_path[kPathSize] = {};
    int m_fileSize = 0;
    int m_pageSize = 0;
    SMMapWork* m_slots = nullptr;
    int m_slotCount = 0;
    qelc::CChainHead<SMMapWork> m_free;
    qelc::CChainHead<SMMapWork> m_used;
};
