/*
 * Opens a pack by checking and copying its table once, then serves single entries by name.
 * SetFileData and SetObbData both start from Release, run buildTable and set m_ready last, so a
 * failed open leaves an empty manager. LoadFile asks the expansion archive first, then searches
 * the copied table and either reads the entry's range from the pack file or copies it out of the
 * image in memory. Records hold only start offsets, so an entry ends where the next record starts,
 * and one closing record follows the last entry.
 */
#include "engine/framework/QelFileManager.h"

#include <cstring>

#include "qelc/QelcHeap.h"

namespace {

constexpr int kHeaderSize = 13;  // 4 unread, u32 table length, 4 unread, flags
// A u32 name offset, a u32 data offset, 4 bytes not read here and a flags byte, all big-endian.
constexpr int kRecordSize = 13;
constexpr int kRecordsStart = 2;

uint32_t readU32(const unsigned char* p) {
    // The bytes are widened to unsigned first, because a top byte of 0x80 or more would overflow a
    // signed int when shifted by 24.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

QelFileManager::~QelFileManager() {
    Release();
}

void QelFileManager::Initialize() {
    m_ready = 0;
    m_source = kSourceNone;
    m_name.clear();
    m_image = nullptr;
    m_imageSize = 0;
    m_tableLength = 0;
    m_tableFlags = 0;
    m_table = nullptr;
    m_entryCount = 0;
    m_tablePosition = 4;
    m_dataBase = 0;
    m_packOffset = 0;
}

void QelFileManager::Release() {
    qelc_free(m_image);
    qelc_free(m_table);
    Initialize();
}

uint32_t QelFileManager::recordField(int index, int field) const {
    return readU32(m_table + kRecordsStart + kRecordSize * index + 4 * field);
}

// On failure some fields may already be set, so the opening methods call Release afterwards. The
// table is copied, so the caller may free head.
bool QelFileManager::buildTable(const unsigned char* head, int64_t headSize, int64_t packSize) {
    if (headSize < kHeaderSize) return false;
    const uint32_t length = readU32(head + 4);
    // Added in 64 bits, so a length near the u32 limit cannot wrap to a small number.
    const int64_t needed = static_cast<int64_t>(kHeaderSize) + length;
    if (length == 0 || needed > headSize || needed > packSize) return false;
    m_tableLength = length;
    m_tableFlags = head[12];
    // Counted from m_tablePosition, which is 4, so data starts right after the table: length 100
    // gives 109 + 4 = 113, the header's 13 plus 100.
    m_dataBase = static_cast<int64_t>(length) + 9;
    // The pack still opens, but with no table every lookup misses and LoadFile goes on to the
    // general loader.
    if (m_tableFlags & 1u) return true;  // a stored form this system does not read: no table

    const unsigned char* table = head + kHeaderSize;
    if (length < static_cast<uint32_t>(kRecordsStart)) return false;
    const int count = (table[0] << 8) | table[1];
    // The + 1 is the closing record: 3 entries need 2 + 13 * 4 = 54 bytes.
    const int64_t recordsEnd = kRecordsStart + static_cast<int64_t>(kRecordSize) * (count + 1);
    if (recordsEnd > length) return false;
    // Name offsets must stay inside the table and never go backwards, so that
    // every name is a slice of it.
    uint32_t previous = 0;
    // The closing record is included, since it ends the last name.
    for (int i = 0; i <= count; ++i) {
        const uint32_t nameOffset = readU32(table + kRecordsStart + kRecordSize * i);
        if (nameOffset > length || nameOffset < previous) return false;
        previous = nameOffset;
    }
    m_table = static_cast<unsigned char*>(qelc_malloc(length, "QelFileManager::table"));
    if (!m_table) return false;
    std::memcpy(m_table, table, length);
    m_entryCount = count;
    return true;
}

bool QelFileManager::SetFileData(const char* name, int offset) {
    Release();
    if (!name || offset < 0) return false;
    // The length is read alone first to learn how much to read next: a table of 100 bytes means a
    // head of 113.
    bytearray lengthField = loadFile(name, offset + 4, 4);
    if (!lengthField.data || lengthField.size != 4) {
        lengthField.free();
        return false;
    }
    const uint32_t length = readU32(lengthField.data);
    lengthField.free();
    // Keeps length plus header within an int for the cast below.
    if (length == 0 || length > 0x7FFFFFFFu - kHeaderSize) return false;
    const int headSize = static_cast<int>(length) + kHeaderSize;
    bytearray head = loadFile(name, offset, headSize);
    if (!head.data || head.size != headSize) {
        head.free();
        return false;
    }
    // Only the head is in memory, so its size stands for the pack size too; the entries' data
    // ranges are not checked here.
    const bool ok = buildTable(head.data, head.size, head.size);
    head.free();
    if (!ok) {
        Release();
        return false;
    }
    m_name = name;
    m_packOffset = offset;
    m_source = kSourceFile;
    m_ready = 1;
    return true;
}

bool QelFileManager::SetObbData(const char* name) {
    Release();
    if (!name) return false;
    int size = 0;
    void* image = vesk_obbLoadFile(name, &size);
    if (!image) return false;
    if (!buildTable(static_cast<unsigned char*>(image), size, size)) {
        // m_image does not hold the image yet, so Release would not free it.
        qelc_free(image);
        Release();
        return false;
    }
    m_image = static_cast<unsigned char*>(image);
    m_imageSize = size;
    m_name = name;
    m_source = kSourceImage;
    m_ready = 1;
    return true;
}

int QelFileManager::findEntry(const char* name) const {
    if (!m_ready || !m_table || !name) return -1;
    const size_t wantLength = std::strlen(name);
    const unsigned char* want = reinterpret_cast<const unsigned char*>(name);
    int lo = 0;
    int hi = m_entryCount;
    // The halving relies on names sorted by unsigned bytes, with the shorter first when one begins
    // the other: "ab" comes before "abc".
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const uint32_t start = recordField(mid, 0);
        // Valid for the last entry too, because mid + 1 is then the closing record.
        const size_t length = recordField(mid + 1, 0) - start;
        const size_t common = wantLength < length ? wantLength : length;
        int cmp = common ? std::memcmp(want, m_table + start, common) : 0;
        if (cmp == 0) cmp = wantLength < length ? -1 : (wantLength > length ? 1 : 0);
        if (cmp == 0) return mid;
        if (cmp < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

bool QelFileManager::getEntry(int index, Entry& out) const {
    if (!m_table || index < 0 || index >= m_entryCount) return false;
    const uint32_t start = recordField(index, 0);
    const uint32_t end = recordField(index + 1, 0);
    out.name.assign(reinterpret_cast<const char*>(m_table + start), end - start);
    const int64_t dataOffset = recordField(index, 1);
    // With a table of 100 bytes, data offset 20 in a pack at offset 0 lies at 20 + 109 + 4 = 133.
    out.position = dataOffset + m_dataBase + m_tablePosition + m_packOffset;
    // Subtracted as signed 64-bit, so offsets out of order show up as a negative size instead of a
    // huge one.
    out.size = static_cast<int64_t>(recordField(index + 1, 1)) - dataOffset;
    out.flags = m_table[kRecordsStart + kRecordSize * index + 12];
    return true;
}

bool QelFileManager::CheckPackImage(const unsigned char* data, int64_t size) {
    if (data == nullptr || size <= 0) return false;
    QelFileManager pack;
    // A pack in the stored form passes buildTable without a table, so the null test is needed to
    // refuse it.
    if (!pack.buildTable(data, size, size) || pack.m_table == nullptr) return false;
    Entry e;
    for (int i = 0; i < pack.m_entryCount; ++i) {
        if (!pack.getEntry(i, e) || e.size < 0 || e.position < 0 || e.position + e.size > size) return false;
    }
    return true;
}

bool QelFileManager::isExistFile(const char* name) const {
    return findEntry(name) >= 0;
}

bytearray QelFileManager::LoadFile(const char* name) const {
    bytearray out;
    int len = 0;
    if (void* obb = vesk_try_loadFile(name, &len, 0, 0, false, false, false, true)) {
        out.data = static_cast<unsigned char*>(obb);
        out.size = len;
        return out;
    }
    const int index = findEntry(name);
    if (index < 0) return loadFile(name);
    Entry entry;
    getEntry(index, entry);
    if (entry.size <= 0) return out;
    // An entry with this bit gives an empty result and does not fall back to the general loader.
    if (entry.flags & 1u) return out;
    if (m_source == kSourceFile) {
        // loadFile is given int positions, so a range ending beyond that is refused before the
        // casts.
        if (entry.position + entry.size > 0x7FFFFFFF) return out;
        bytearray data =
            loadFile(m_name.c_str(), static_cast<int>(entry.position), static_cast<int>(entry.size));
        // A short read is dropped, so the caller gets the whole entry or nothing.
        if (data.data && data.size != entry.size) data.free();
        return data;
    }
    // buildTable did not compare data ranges with the image, so the copy is bounded here.
    if (m_source == kSourceImage && entry.position + entry.size <= m_imageSize) {
        out.new_byte(static_cast<int>(entry.size));
        if (!out.data) return bytearray();
        std::memcpy(out.data, m_image + entry.position, static_cast<size_t>(entry.size));
        out.owned = 0;
    }
    return out;
}
