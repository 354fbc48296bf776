/*
 * Finds, loads and writes files by relative name under the cache, resource and save directories,
 * with the OBB archive as the last place of a general lookup. joinPath turns a name into a path
 * and refuses unusable names. The general loads go through vesk_try_loadFile, while save files are
 * read directly and replaced through a temporary file. Loaded data comes back in qelc heap blocks,
 * which freeBuffer can release. Sound files have their own lookup, which can also read a
 * password-protected zip in the resource directory.
 */
#include "engine/host/VeskFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/host/JNILib.h"
#include "engine/host/VeskDeployment.h"
#include "qelc/QelMMapFile.h"
#include "qelc/QelcHeap.h"
#include "qelc/ZipFile.h"

namespace {

// A directory slot the host never set is not a place to look in.
const char* usableDir(const char* dir) {
    return dir && dir[0] ? dir : nullptr;
}

// out is empty after a failure. Directory "/d" and name "a.bin" give "/d/a.bin".
bool joinPath(const char* dir, const char* name, std::string& out) {
    out.clear();
    if (!usableDir(dir) || !vesk_isSafeRelativeName(name)) return false;
    out.reserve(std::strlen(dir) + 1 + std::strlen(name));
    out.append(dir);
    out.push_back('/');
    out.append(name);
    return true;
}

// The plain directories a lookup searches, in order: cache, resource, save
// (null where the lookup leaves one out).
std::array<const char*, 3> searchDirectories(bool useCache, bool useResource, bool useSave) {
    // The order decides which copy wins: a cached file hides one of the same name in the
    // resources.
    return {useCache ? JNILib::getCachePath() : nullptr, useResource ? JNILib::getResourcePath() : nullptr,
            useSave ? JNILib::getSavePath() : nullptr};
}

bool joinIntoBuffer(const char* dir, const char* name, char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    std::string path;
    // The extra 1 is the terminator: a path of 10 characters needs a buffer of 11. A path that
    // doesn't fit is refused with an empty buffer, never cut short.
    if (!joinPath(dir, name, path) || path.size() + 1 > size) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

bool canOpenForReading(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Opening a directory for reading succeeds, so directories have to be ruled out separately.
    const bool regular = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return regular;
}

// The whole regular file in a qelc_malloc block; len = its size when it
// opened. Null when missing, empty or unreadable.
void* readWholeFile(const std::string& path, int& len) {
    len = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    // The length is reported as an int, so larger files are refused before the cast below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX) {
        close(fd);
        return nullptr;
    }
    len = static_cast<int>(st.st_size);
    if (len == 0) {
        close(fd);
        return nullptr;
    }
    unsigned char* data = static_cast<unsigned char*>(qelc_malloc(static_cast<size_t>(len), path.c_str()));
    int done = 0;
    // read may deliver less than asked: a file of 10 bytes can arrive as 6 and then 4. A failed
    // allocation skips the loop.
    while (data && done < len) {
        const ssize_t n = read(fd, data + done, static_cast<size_t>(len - done));
        // A signal interrupted the read before any data came, so the same range is asked for
        // again.
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the file ended early, for example because it shrank after fstat. done
        // then differs from len, and the block is given up below.
        if (n <= 0) break;
        done += static_cast<int>(n);
    }
    close(fd);
    if (!data || done != len) {
        qelc_free(data);
        len = 0;
        return nullptr;
    }
    return data;
}

bytearray toBytes(void* data, int len, bool owned) {
    bytearray b;
    b.data = static_cast<unsigned char*>(data);
    b.size = data ? len : 0;
    b.owned = owned ? 1 : 0;
    return b;
}

}  // namespace

void bytearray::new_byte(int n) {
    // A negative n or a failed allocation leaves data null and size 0.
    data = n >= 0 ? static_cast<unsigned char*>(qelc_malloc(static_cast<size_t>(n), "bytearray")) : nullptr;
    size = data ? n : 0;
    owned = 1;
}

void bytearray::free() {
    // The block is released without a look at owned; resetting data and size keeps the object from
    // pointing at freed memory.
    qelc_free(data);
    data = nullptr;
    size = 0;
}

void intarray::new_int(int n) {
    data =
        n >= 0 ? static_cast<int*>(qelc_malloc(static_cast<size_t>(n) * sizeof(int), "intarray")) : nullptr;
    count = data ? n : 0;
}

void intarray::free() {
    qelc_free(data);
    data = nullptr;
    count = 0;
}

const char* vesk_makeResourcePath(std::string& out, const char* name) {
    joinPath(JNILib::getResourcePath(), name, out);
    // The pointer belongs to out and lasts until out changes or ends. After a refused name it is
    // an empty text, not null.
    return out.c_str();
}

const char* vesk_makeCachePath(std::string& out, const char* name) {
    joinPath(JNILib::getCachePath(), name, out);
    return out.c_str();
}

const char* vesk_makeSavePath(std::string& out, const char* name) {
    joinPath(JNILib::getSavePath(), name, out);
    return out.c_str();
}

// Only one overload of a name can have C linkage, and the buffer form is the one that C code can
// call.
extern "C" bool vesk_makeResourcePath(char* buffer, size_t size, const char* name) {
    return joinIntoBuffer(JNILib::getResourcePath(), name, buffer, size);
}

extern "C" bool vesk_makeCachePath(char* buffer, size_t size, const char* name) {
    return joinIntoBuffer(JNILib::getCachePath(), name, buffer, size);
}

extern "C" bool vesk_makeSavePath(char* buffer, size_t size, const char* name) {
    return joinIntoBuffer(JNILib::getSavePath(), name, buffer, size);
}

const char* vesk_getResourcePath() {
    return JNILib::getResourcePath();
}
const char* vesk_getCachePath() {
    return JNILib::getCachePath();
}
const char* vesk_getSavePath() {
    return JNILib::getSavePath();
}
const char* NSHomeDirectory() {
    return JNILib::getSavePath();
}

// The requested range is mapped and then copied to the heap, so the result outlives the mapping.
// *len is set to 0 first and changes only on success.
void* vesk_file_simpleLoad(int heapId, const char* path, int* len, int offset, int length) {
    if (len) *len = 0;
    if (!path || offset < 0 || length < 0) return nullptr;
    QelMMapFile file;
    if (!file.init(heapId, 1) || !file.setFile(path)) return nullptr;
    SMMapHandle handle;
    if (!file.openHandle(static_cast<uint32_t>(offset), static_cast<uint32_t>(length), handle))
        return nullptr;
    void* out = qelc_mallocHeap(heapId, handle.size, path);
    if (out) {
        std::memcpy(out, handle.data, handle.size);
        if (len) *len = static_cast<int>(handle.size);
    }
    // The handle is closed after the copy, and also when the allocation failed.
    file.closeHandle(handle, true);
    return out;
}

void* vesk_try_loadFile(const char* name, int* len, int offset, int length, bool useCache, bool useResource,
                        bool useSave, bool useObb) {
    if (len) *len = 0;
    if (!vesk_isSafeRelativeName(name)) return nullptr;
    std::string path;
    for (const char* dir : searchDirectories(useCache, useResource, useSave)) {
        if (dir == nullptr || !joinPath(dir, name, path)) continue;
        // The first directory that yields data ends the search; a failed load there just moves on
        // to the next one.
        if (void* data = vesk_file_simpleLoad(0, path.c_str(), len, offset, length)) return data;
    }
    if (useObb) return vesk_obbLoadFile(name, len, offset, length);
    return nullptr;
}

void* vesk_obbLoadFile(const char* name, int* len, int offset, int length) {
    if (len) *len = 0;
    if (!vesk_isSafeRelativeName(name) || offset < 0) return nullptr;
    qelc::ObbFile obb;
    int size = 0;
    // The entry is loaded whole even when only a part is wanted, and the part is cut out
    // afterwards.
    void* whole = obb.loadFile(name, &size);
    if (!whole) return nullptr;
    // A request for the whole entry hands over the loaded block without a second copy.
    if (offset == 0 && (length <= 0 || length == size)) {
        if (len) *len = size;
        return whole;
    }
    // A length of 0 or less means up to the end. The sum is made in 64 bits, since two large ints
    // could overflow. For size 100 and offset 40, length 0 gives end 100 and 60 bytes, while
    // length 70 gives end 110 and is refused.
    const int64_t end = length <= 0 ? static_cast<int64_t>(size) : static_cast<int64_t>(offset) + length;
    if (offset >= size || end > size) {
        qelc_free(whole);
        return nullptr;
    }
    const int n = static_cast<int>(end - offset);
    void* part = qelc_malloc(static_cast<size_t>(n), name);
    if (part) std::memcpy(part, static_cast<unsigned char*>(whole) + offset, static_cast<size_t>(n));
    qelc_free(whole);
    if (part && len) *len = n;
    return part;
}

void* loadFileNS(const char* name, int& len) {
    // len is both input and output: its value on entry is passed as the length before the callee
    // sets it to 0. Callers must therefore give it a value first.
    return vesk_try_loadFile(name, &len, 0, len, true, true, true, true);
}

void* loadFileNS(const char* name, int offset, int& len) {
    return vesk_try_loadFile(name, &len, offset, len, true, true, true, true);
}

bytearray loadFile(const char* name, const char*) {
    int len = 0;
    void* data = vesk_try_loadFile(name, &len, 0, 0, true, true, true, true);
    return toBytes(data, len, false);
}

bytearray loadFile(const char* name, int offset, int length, const char*) {
    int len = 0;
    void* data = vesk_try_loadFile(name, &len, offset, length, true, true, true, true);
    return toBytes(data, len, false);
}

void* loadSaveFileNS(const char* name, int& len) {
    len = 0;
    std::string path;
    if (!joinPath(JNILib::getSavePath(), name, path)) return nullptr;
    // An empty save file gives null and length 0, just like a missing one.
    return readWholeFile(path, len);
}

bytearray loadSaveFile(const char* name) {
    int len = 0;
    void* data = loadSaveFileNS(name, len);
    // owned is set only when there is a block to own.
    return toBytes(data, len, data != nullptr);
}

bytearray loadReplayDataFile(const char* name) {
    return loadSaveFile(name);
}

void freeBuffer(void* p) {
    if (p) qelc_free(p);
}

bool vesk_file_isExist(const char* path) {
    return path && path[0] && canOpenForReading(path);
}

bool vesk_try_isExistFile(const char* name, bool useCache, bool useResource, bool useSave, bool useObb,
                          std::string* foundPath) {
    if (!vesk_isSafeRelativeName(name)) return false;
    std::string path;
    for (const char* dir : searchDirectories(useCache, useResource, useSave)) {
        if (dir == nullptr || !joinPath(dir, name, path)) continue;
        if (canOpenForReading(path)) {
            // foundPath is written only for a plain file; a hit in the OBB leaves it as it was.
            if (foundPath) *foundPath = path;
            return true;
        }
    }
    return useObb && vesk_obbIsExistFile(name);
}

bool vesk_obbIsExistFile(const char* name) {
    if (!vesk_isSafeRelativeName(name)) return false;
    qelc::ObbFile obb;
    return obb.isExistFile(name);
}

bool isFileExistOnLibrary(const char* name) {
    std::string path;
    // An empty file exists by this test, although loadSaveFileNS returns null for it.
    return joinPath(JNILib::getSavePath(), name, path) && canOpenForReading(path);
}

bool isReplayDataFileExist(const char* name) {
    return isFileExistOnLibrary(name);
}

// Writes a complete temporary file and then renames it over path, so a reader sees either the old
// content or the new, not a mixture. A length of 0 creates an empty file.
bool vesk_file_writeAtomic(const char* path, const void* data, int len) {
    if (!path || !path[0] || len < 0 || (!data && len > 0)) return false;
    std::string tmp(path);
    // The temporary file lies beside the target because rename can't cross file systems. mkstemp
    // replaces the six X characters with a unique ending.
    tmp += ".tmpXXXXXX";
    // mkstemp changes the name in place, so it needs a writable, terminated array.
    std::vector<char> tmpName(tmp.begin(), tmp.end());
    tmpName.push_back('\0');
    const int fd = mkstemp(tmpName.data());
    if (fd < 0) return false;
    // mkstemp creates the file for its owner alone; this lets others read it too.
    fchmod(fd, 0644);
    bool ok = true;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    int done = 0;
    while (ok && done < len) {
        const ssize_t n = write(fd, p + done, static_cast<size_t>(len - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<int>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok && fsync(fd) != 0) ok = false;
    // The descriptor is closed on failure as well, and a late write error reported here also stops
    // the rename.
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmpName.data(), path) != 0) ok = false;
    if (!ok) {
        // Only the temporary file is removed; the old file at path is still intact.
        unlink(tmpName.data());
        return false;
    }
    // Make the rename itself durable.
    std::string dir(path);
    const size_t slash = dir.rfind('/');
    // "/s/a.dat" gives "/s", "/a.dat" gives "/" and "a.dat" gives ".".
    dir = slash == std::string::npos ? std::string(".")
                                     : (slash == 0 ? std::string("/") : dir.substr(0, slash));
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // The result is ignored because the new file is already in place.
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool saveSaveFileNS(const char* name, const void* data, int len) {
    std::string path;
    if (!joinPath(JNILib::getSavePath(), name, path)) return false;
    return vesk_file_writeAtomic(path.c_str(), data, len);
}

bool saveFileToLibrary(const char* name, const void* data, int len) {
    return saveSaveFileNS(name, data, len);
}

bool vesk_try_isExistFileSound(const char* name) {
    if (!vesk_isSafeRelativeName(name)) return false;
    std::string zipName(name);
    zipName += ".zip";
    std::string path;
    // Finding the archive is enough here; its entries are not looked at, so a later load can still
    // return null.
    if (joinPath(JNILib::getResourcePath(), zipName.c_str(), path) && canOpenForReading(path)) return true;
    return vesk_try_isExistFile(name, false, true, false, true, nullptr);
}

void* vesk_try_loadFileSound(const char* name, int* len) {
    if (len) *len = 0;
    // Plain resources and the OBB come before the zip. For "a.ogg" the last try is the entry
    // "a.ogg" in "a.ogg.zip".
    if (void* data = vesk_try_loadFile(name, len, 0, 0, false, true, false, true)) return data;
    if (!vesk_isSafeRelativeName(name)) return nullptr;
    std::string zipName(name);
    zipName += ".zip";
    std::string path;
    if (!joinPath(JNILib::getResourcePath(), zipName.c_str(), path)) return nullptr;
    std::string password = vesk::deployment::archivePassword();
    qelc::ZipFile zip(path.c_str(), password.c_str());
    // The password copy is overwritten as soon as zip is built. loadFile runs after this, so the
    // constructor must be done with the pointer by then.
    for (char& c : password) c = '\0';
    return zip.loadFile(name, len);
}

bool vesk_file_delete(const char* path) {
    // unlink does not remove directories, so a directory path gives false.
    return path && path[0] && unlink(path) == 0;
}

bool vesk_getFilelistInDir(const char* dir, std::vector<std::string>& list) {
    // The list is emptied first, so a failure doesn't leave old names in it.
    list.clear();
    if (!dir || !dir[0]) return false;
    DIR* d = opendir(dir);
    if (!d) return false;
    // Names come in the order the file system gives, unsorted, and include subdirectories.
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // The name is copied because the next readdir may overwrite the entry.
        list.emplace_back(e->d_name);
    }
    closedir(d);
    return true;
}
