/*
 * Reads a zip archive through minizip, one current entry at a time. openFile, nextFile and
 * searchFile move to an entry, and updateFileInfo copies its record and derives the name and size
 * that unzip depends on. A plain entry is decompressed and checked by minizip; an encrypted one is
 * fetched raw, then decrypted, inflated and checked against its CRC here. Callers size the
 * destination with getCurrentSize before calling unzip.
 */
#include "qelc/ZipDeflate.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>

#include "qelc/QelcHeap.h"
#include "qelc/ZipCrypto.h"

namespace qelc {
namespace {

constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;

}  // namespace

ZipDeflate::~ZipDeflate() {
    closeFile();
}

// Sets the state for no current entry: the null name and the size of -1 each make unzip refuse.
void ZipDeflate::clearCurrent() {
    m_info = EntryInfo();
    m_nameBuffer[0] = '\0';
    m_currentName = nullptr;
    m_currentSize = -1;
}

bool ZipDeflate::openFile(const char* path) {
    closeFile();
    if (!path || !path[0]) return false;
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    m_handle = unzOpen(path);
    if (!m_handle) return false;
    // Kept as the upper bound for the compressed size that an entry may claim.
    m_archiveSize = static_cast<uint64_t>(st.st_size);
    if (unzGoToFirstFile(static_cast<unzFile>(m_handle)) != UNZ_OK) return true;  // empty archive
    // The result is ignored: if the first record cannot be read, the archive stays open without a
    // current entry.
    updateFileInfo();
    return true;
}

bool ZipDeflate::updateFileInfo() {
    // Cleared first, so that a failed read cannot leave the previous entry's name and size in
    // place.
    clearCurrent();
    if (!m_handle) return false;
    unz_file_info info;
    std::memset(&info, 0, sizeof info);
    // One byte is kept for the terminator: minizip does not write one when
    // the name fills the buffer.
    if (unzGetCurrentFileInfo(static_cast<unzFile>(m_handle), &info, m_nameBuffer, kNameBufferSize - 1,
                              nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // A 5-byte name is ended at index 5; a 300-byte name is cut to 259 bytes and ended at index
    // 259, while nameLength still says 300.
    const uLong stored = info.size_filename < static_cast<uLong>(kNameBufferSize - 1)
                             ? info.size_filename
                             : static_cast<uLong>(kNameBufferSize - 1);
    m_nameBuffer[stored] = '\0';
    m_info.flags = static_cast<uint32_t>(info.flag);
    m_info.method = static_cast<uint32_t>(info.compression_method);
    m_info.crc = static_cast<uint32_t>(info.crc);
    m_info.dosDate = static_cast<uint32_t>(info.dosDate);
    m_info.compressedSize = info.compressed_size;
    m_info.uncompressedSize = info.uncompressed_size;
    m_info.nameLength = static_cast<uint32_t>(info.size_filename);
    m_currentName = m_nameBuffer;
    m_currentSize = sizesArePlausible() ? static_cast<int>(m_info.uncompressedSize) : -1;
    return true;
}

// Sizes from the central directory decide how much is allocated before a byte
// is read: they must fit in the archive and in what the method can expand to.
// An entry of any other method can never be read, so it is sized as unusable.
bool ZipDeflate::sizesArePlausible() const {
    const uint64_t packed = m_info.compressedSize;
    const uint64_t size = m_info.uncompressedSize;
    // The size limit also keeps the later casts to int in range.
    if (size > kMaxEntrySize || packed > m_archiveSize) return false;
    const uint64_t header = (m_info.flags & 1u) ? static_cast<uint64_t>(ZipCrypto::kHeaderSize) : 0;
    // Stored data keeps its length, so 100 bytes must take up 100 in the archive, or 112 with the
    // 12-byte encryption header.
    if (m_info.method == kMethodStored) return size + header == packed;
    // Deflate cannot expand a byte by more than 1032 times.
    if (m_info.method == kMethodDeflated) return size <= (packed + 1) * 1032;
    return false;
}

bool ZipDeflate::nextFile() {
    if (!m_handle) return false;
    if (unzGoToNextFile(static_cast<unzFile>(m_handle)) != UNZ_OK) {
        clearCurrent();
        return false;
    }
    return updateFileInfo();
}

// A match becomes the current entry, ready for unzip, and among duplicate names the first one
// wins. A scan without a match leaves no current entry, even if there was one before the call.
bool ZipDeflate::searchFile(const char* name) {
    if (!m_handle || !name) return false;
    const size_t len = std::strlen(name);
    if (unzGoToFirstFile(static_cast<unzFile>(m_handle)) != UNZ_OK) {
        clearCurrent();
        return false;
    }
    bool ok = updateFileInfo();
    // The scan also ends at a record that cannot be read. The longest name that can match is 259
    // bytes, because a longer one is not held whole in the buffer.
    while (ok) {
        // A name longer than the buffer was cut: its full length tells it apart.
        if (m_info.nameLength == len && len < static_cast<size_t>(kNameBufferSize) &&
            std::memcmp(m_nameBuffer, name, len) == 0)
            return true;
        ok = nextFile();
    }
    clearCurrent();
    return false;
}

// When this returns false, dst may already hold part or all of the data, so the caller must
// discard it.
bool ZipDeflate::unzip(void* dst, const char* password) {
    if (!m_handle || !m_currentName || m_currentSize < 0) return false;
    // An empty entry needs no destination.
    if (!dst && m_currentSize > 0) return false;
    unsigned char* out = static_cast<unsigned char*>(dst);
    if (m_info.flags & 1u) return unzipEncrypted(out, m_currentSize, password);
    return unzipPlain(out, m_currentSize);
}

bool ZipDeflate::unzipPlain(unsigned char* dst, int size) {
    unzFile h = static_cast<unzFile>(m_handle);
    if (unzOpenCurrentFile(h) != UNZ_OK) return false;
    int done = 0;
    bool ok = true;
    // One read may return fewer bytes than asked for, so it is repeated. Zero before size is
    // reached means that the entry is shorter than its record says.
    while (done < size) {
        const int n = unzReadCurrentFile(h, dst + done, static_cast<unsigned>(size - done));
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    if (ok) {
        // The entry must end exactly here.
        unsigned char extra = 0;
        if (unzReadCurrentFile(h, &extra, 1) != 0) ok = false;
    }
    // The close reports a CRC mismatch once the whole entry was read.
    if (unzCloseCurrentFile(h) != UNZ_OK) ok = false;
    return ok;
}

bool ZipDeflate::unzipEncrypted(unsigned char* dst, int size, const char* password) {
    if (!password) return false;
    if (m_info.method != kMethodStored && m_info.method != kMethodDeflated) return false;
    // The lower bound keeps bodySize from going negative, and the upper one lets the size fit an
    // int.
    if (m_info.compressedSize < static_cast<uint64_t>(ZipCrypto::kHeaderSize) ||
        m_info.compressedSize > kMaxEntrySize)
        return false;
    const int rawSize = static_cast<int>(m_info.compressedSize);
    unzFile h = static_cast<unzFile>(m_handle);
    int method = 0;
    int level = 0;
    // The last argument asks for raw bytes, just as they lie in the archive, neither decrypted nor
    // inflated.
    if (unzOpenCurrentFile2(h, &method, &level, 1) != UNZ_OK) return false;
    unsigned char* raw = static_cast<unsigned char*>(qelc_malloc(rawSize, "ZipDeflate::unzip"));
    bool ok = raw != nullptr;
    int done = 0;
    while (ok && done < rawSize) {
        const int n = unzReadCurrentFile(h, raw + done, static_cast<unsigned>(rawSize - done));
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    // minizip checks no CRC for a raw read, so the result of closing says nothing about the data;
    // the CRC is compared below.
    unzCloseCurrentFile(h);

    if (ok) {
        ZipCrypto crypto;
        crypto.initKeys(password);
        // The keys advance with each byte, so the header must be decrypted before the body with
        // the same object. A wrong password can still match this one byte by chance; the CRC has
        // the last word.
        ok = crypto.checkHeader(raw, ZipCrypto::checkByteOf(m_info.flags, m_info.crc, m_info.dosDate));
        if (ok)
            crypto.decrypt(raw + ZipCrypto::kHeaderSize,
                           static_cast<size_t>(rawSize - ZipCrypto::kHeaderSize));
    }
    const unsigned char* body = raw ? raw + ZipCrypto::kHeaderSize : nullptr;
    const int bodySize = rawSize - ZipCrypto::kHeaderSize;
    if (ok && m_info.method == kMethodStored) {
        ok = bodySize == size;
        if (ok && size > 0) std::memcpy(dst, body, static_cast<size_t>(size));
    } else if (ok) {
        z_stream zs;
        std::memset(&zs, 0, sizeof zs);
        // Negative window bits select a bare deflate stream, since zip entries carry no zlib
        // header.
        ok = inflateInit2(&zs, -MAX_WBITS) == Z_OK;
        if (ok) {
            unsigned char dummy = 0;
            zs.next_in = const_cast<unsigned char*>(body);
            zs.avail_in = static_cast<uInt>(bodySize);
            // inflate refuses a null output pointer, so an empty entry gets the address of dummy;
            // with avail_out 0 nothing is written there.
            zs.next_out = size > 0 ? dst : &dummy;
            zs.avail_out = static_cast<uInt>(size);
            // All input and the full output space are given at once, so a single call must reach
            // the end of the stream. A body that inflates to more than size stops short of it, and
            // one that gives less fails the total_out test.
            const int r = inflate(&zs, Z_FINISH);
            ok = r == Z_STREAM_END && zs.total_out == static_cast<uLong>(size);
            inflateEnd(&zs);
        }
    }
    if (ok) {
        // For an empty entry the result is 0, so its record must hold a CRC of 0.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), size > 0 ? dst : Z_NULL, static_cast<uInt>(size));
        ok = static_cast<uint32_t>(crc) == m_info.crc;
    }
    // Failures after the allocation also come through here, so the raw copy is released on each of
    // those paths.
    if (raw) qelc_free(raw);
    return ok;
}

void ZipDeflate::closeFile() {
    if (m_handle) unzClose(static_cast<unzFile>(m_handle));
    m_handle = nullptr;
    m_archiveSize = 0;
    clearCurrent();
}

}  // namespace qelc
