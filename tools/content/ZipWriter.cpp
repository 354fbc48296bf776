/*
 * Writes zip entries whose bodies are compressed and encrypted here and handed to minizip as raw
 * bytes. An entry goes through CRC, deflateRaw, optional encryption and the raw write in that
 * order, because the encryption header needs the CRC of the plain data and the cipher runs over
 * the compressed bytes. open, add and close share one minizip handle; writeDirectory drives them
 * on a writer of its own and moves the finished archive into place.
 */
#include "tools/content/ZipWriter.h"

#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/host/VeskSafeName.h"
#include "qelc/ZipCrypto.h"
#include "tools/content/PackWriter.h"

#define INCLUDECRYPTINGCODE_IFCRYPTALLOWED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wregister"
#include <minizip/crypt.h>
#pragma GCC diagnostic pop

namespace vesk {
namespace content {
namespace {

// Negative window bits make zlib emit bare deflate data without its own header and checksum, which
// is the form a zip entry holds.
bool deflateRaw(const unsigned char* data, size_t size, std::vector<unsigned char>& out) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // Room for the worst case, so a single deflate call with Z_FINISH can end the stream; anything
    // but Z_STREAM_END is a failure.
    out.resize(deflateBound(&zs, static_cast<uLong>(size)) + 16);
    unsigned char empty = 0;
    // An empty vector may hand over a null pointer, so empty input points at a dummy byte with a
    // length of 0.
    zs.next_in = size ? const_cast<unsigned char*>(data) : &empty;
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    deflateEnd(&zs);
    if (r != Z_STREAM_END) return false;
    out.resize(produced);
    return true;
}

}  // namespace

ZipWriter::~ZipWriter() {
    close();
}

// An archive still open is finished first, and the result of that close is dropped.
bool ZipWriter::open(const std::string& path) {
    close();
    handle_ = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    return handle_ != nullptr;
}

bool ZipWriter::add(const std::string& name, const void* data, size_t size, const char* password,
                    bool deflate) {
    // The limit keeps sizes within the 32-bit counts of zlib and minizip, with room for the
    // encryption header.
    if (!handle_ || !vesk_isSafeRelativeName(name.c_str()) || size > 0x7FFFFFF0u) return false;
    if (!data && size) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const bool encrypt = password && password[0];
    // Taken over the plain data, before compression. With no input it stays at the start value 0.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), size ? bytes : Z_NULL, static_cast<uInt>(size));

    std::vector<unsigned char> body;
    if (deflate) {
        if (!deflateRaw(bytes, size, body)) return false;
    } else {
        body.assign(bytes, bytes + size);
    }
    std::vector<unsigned char> raw;
    if (encrypt) {
        unsigned long keys[3];
        const unsigned long* tab = qelc::ZipCrypto::crcTable();
        unsigned char header[RAND_HEAD_LEN];
        if (crypthead(password, header, RAND_HEAD_LEN, keys, tab, crc) != RAND_HEAD_LEN) return false;
        raw.assign(header, header + RAND_HEAD_LEN);
        raw.reserve(RAND_HEAD_LEN + body.size());
        int t = 0;
        // Each call also advances the keys with the plain byte, so the bytes must pass once and in
        // order, right after crypthead has set the keys up.
        for (unsigned char c : body) raw.push_back(static_cast<unsigned char>(zencode(keys, tab, c, t)));
    } else {
        raw.swap(body);
    }

    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    // A fixed time stamp keeps archives of the same content identical.
    info.tmz_date.tm_year = 2020;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    const int method = deflate ? Z_DEFLATED : 0;
    // Raw mode is on, so minizip stores the bytes as they come and gets no password; flag bit 0
    // alone tells readers that the entry is encrypted.
    if (zipOpenNewFileInZip4(handle_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                             deflate ? Z_BEST_COMPRESSION : 0, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr,
                             0, 0, encrypt ? 1u : 0u) != ZIP_OK)
        return false;
    // A stored, unencrypted, empty entry has nothing to write.
    bool ok =
        raw.empty() || zipWriteInFileInZip(handle_, raw.data(), static_cast<unsigned>(raw.size())) == ZIP_OK;
    // In raw mode minizip cannot know the plain size and CRC, so they are supplied here. The entry
    // is closed even after a failed write.
    if (zipCloseFileInZipRaw(handle_, static_cast<uLong>(size), crc) != ZIP_OK) ok = false;
    return ok;
}

// Clears the handle whatever zipClose returns, so a second call, or the destructor, does nothing
// and reports true.
bool ZipWriter::close() {
    if (!handle_) return true;
    const bool ok = zipClose(handle_, nullptr) == ZIP_OK;
    handle_ = nullptr;
    return ok;
}

bool ZipWriter::writeDirectory(const std::string& dir, const std::string& path, const char* password,
                               std::string& error) {
    std::vector<std::string> names;
    if (!listFilesBelow(dir, names, error)) return false;
    if (names.empty()) {
        error = dir + " holds no files: the game's zip reader cannot open an archive without entries";
        return false;
    }
    // Beside the target, so that the rename stays on one file system, with the process id to keep
    // two runs apart.
    const std::string tmp = path + ".tmp" + std::to_string(static_cast<long>(getpid()));
    ZipWriter zip;
    if (!zip.open(tmp)) {
        error = "cannot create " + path;
        return false;
    }
    for (const std::string& name : names) {
        std::vector<unsigned char> data;
        if (!readWholeFile(dir + "/" + name, data)) {
            error = "cannot read " + dir + "/" + name;
            zip.close();
            unlink(tmp.c_str());
            return false;
        }
        if (!zip.add(name, data.data(), data.size(), password)) {
            error = "cannot add entry " + name;
            zip.close();
            unlink(tmp.c_str());
            return false;
        }
    }
    // close writes the central directory, so it has to succeed before the rename puts the archive
    // in place of an older one.
    if (!zip.close() || std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path;
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace content
}  // namespace vesk
