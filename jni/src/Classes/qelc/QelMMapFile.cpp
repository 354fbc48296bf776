/*
 * Serves read-only windows of one file through mmap, using a pool of slots that init allocates
 * once. A slot is linked either in m_free or in m_used: openHandle moves it to m_used when it
 * makes a new mapping, and unmapSlot brings it back. Both init and a successful setFile must come
 * before openHandle. No lock is set on the two lists, so callers on several threads must do their
 * own locking.
 */
#include "qelc/QelMMapFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <new>

#include "qelc/QelcHeap.h"

QelMMapFile::~QelMMapFile() {
    term();
}

bool QelMMapFile::init(int heapId, int slots) {
    term();
    if (slots <= 0) return false;
    void* mem = qelc_mallocHeap(heapId, sizeof(SMMapWork) * static_cast<size_t>(slots), "QelMMapFile::init");
    if (!mem) return false;
    m_slots = static_cast<SMMapWork*>(mem);
    m_slotCount = slots;
    for (int i = 0; i < slots; ++i) {
        new (&m_slots[i]) SMMapWork();
        // Pushing to the front reverses the order: with 3 slots, m_slots[2] is handed out first.
        m_free.pushFront(&m_slots[i]);
    }
    const long page = sysconf(_SC_PAGESIZE);
    m_pageSize = page > 0 ? static_cast<int>(page) : 4096;
    return true;
}

void QelMMapFile::unmapSlot(SMMapWork* slot) {
    if (slot->address) munmap(slot->address, slot->length);
    // unchain also clears the slot's links, which pushFront below needs: a leftover next would be
    // taken for a sublist.
    m_used.unchain(slot);
    slot->refCount = 0;
    slot->pageOffset = 0;
    slot->address = nullptr;
    slot->length = 0;
    m_free.pushFront(slot);
}

void QelMMapFile::closeHandleAll() {
    while (SMMapWork* slot = m_used.first()) unmapSlot(slot);
}

void QelMMapFile::resetFile() {
    closeHandleAll();
}

void QelMMapFile::term() {
    resetFile();
    if (m_slots) {
        // Without this, m_free would keep pointing into the block freed below.
        m_free.detachAll();
        for (int i = 0; i < m_slotCount; ++i) m_slots[i].~SMMapWork();
        qelc_free(m_slots);
    }
    m_slots = nullptr;
    m_slotCount = 0;
}

bool QelMMapFile::setFile(const char* path) {
    resetFile();
    // Cleared before the checks, so that openHandle refuses to work after a failed setFile.
    m_path[0] = '\0';
    m_fileSize = 0;
    if (!path) return false;
    const size_t len = std::strlen(path);
    // A cut path would name another file.
    if (len == 0 || len >= static_cast<size_t>(kPathSize)) return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT_MAX;
    close(fd);
    if (!ok) return false;
    std::memcpy(m_path, path, len + 1);
    m_fileSize = static_cast<int>(st.st_size);
    return true;
}

bool QelMMapFile::openHandle(uint32_t offset, uint32_t size, SMMapHandle& handle) {
    handle = SMMapHandle();
    if (!m_slots || !m_path[0] || m_pageSize <= 0) return false;
    const uint64_t fileSize = static_cast<uint64_t>(m_fileSize);
    if (offset >= fileSize) return false;  // also refuses the empty file
    const uint64_t want = size == 0 ? fileSize - offset : size;
    if (static_cast<uint64_t>(offset) + want > fileSize) return false;
    // With 4096-byte pages and a 10000-byte file, offset 5000 and size 0 give want 5000, pageStart
    // 4096 and length 5904; the data starts 904 bytes into the mapping.
    const uint32_t pageStart = offset - offset % static_cast<uint32_t>(m_pageSize);
    const uint32_t length = static_cast<uint32_t>(offset + want - pageStart);

    SMMapWork* slot = m_used.first();
    while (slot && !(slot->pageOffset == pageStart && slot->length == length)) slot = slot->chainLinks.next;
    if (slot) {
        ++slot->refCount;
    } else {
        slot = m_free.first();
        if (!slot) return false;
        const int fd = open(m_path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        void* address = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(pageStart));
        close(fd);
        if (address == MAP_FAILED) return false;
        // The slot leaves m_free only once mmap has succeeded, so the failures above have nothing
        // to undo.
        m_free.unchain(slot);
        slot->refCount = 1;
        slot->pageOffset = pageStart;
        slot->address = address;
        slot->length = length;
        m_used.pushFront(slot);
    }
    handle.data = static_cast<const unsigned char*>(slot->address) + (offset - pageStart);
    handle.size = static_cast<uint32_t>(want);
    handle.offsetInPage = offset - pageStart;
    handle.owner = this;
    return true;
}

void QelMMapFile::closeHandle(SMMapHandle& handle, bool force) {
    if (handle.owner == this && handle.data) {
        const unsigned char* base = handle.data - handle.offsetInPage;
        // Rebuilds the mapped length from the handle to find its slot, 904 + 5000 = 5904 in the
        // example of openHandle.
        const uint32_t length = handle.offsetInPage + handle.size;
        for (SMMapWork* slot = m_used.first(); slot; slot = slot->chainLinks.next) {
            if (slot->address == base && slot->length == length) {
                // With force, other handles on the same range lose their memory too and must not
                // be read again.
                if (force || --slot->refCount <= 0) unmapSlot(slot);
                break;
            }
        }
    }
    handle = SMMapHandle();
}
