/*
 * Collects named byte blocks, from memory or from a directory tree, and lays them out as one
 * big-endian pack image. Entries gather in a sorted map, so the order of the add calls has no
 * effect on the bytes that come out. build measures everything first, then fills header, records
 * and names in place and appends the data; writeFile hands that image to writeWholeFile. The
 * listing and reading helpers stand apart from the class, and ZipWriter uses them too.
 */
#include "tools/content/PackWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/host/VeskFile.h"

namespace vesk {
namespace content {
namespace {

// Overwrites four bytes that must already exist: nothing grows here, so out needs at least at + 4
// bytes.
void putU32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    out[at] = static_cast<unsigned char>(v >> 24);
    out[at + 1] = static_cast<unsigned char>(v >> 16);
    out[at + 2] = static_cast<unsigned char>(v >> 8);
    out[at + 3] = static_cast<unsigned char>(v);
}

bool walk(const std::string& root, const std::string& rel, std::vector<std::string>& names,
          std::string& error) {
    const std::string dirPath = rel.empty() ? root : root + "/" + rel;
    DIR* d = opendir(dirPath.c_str());
    if (!d) {
        error = "cannot read directory " + dirPath;
        return false;
    }
    std::vector<std::string> children;
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        children.emplace_back(e->d_name);
    }
    // Closed before the recursion below, so a deep tree holds one directory handle open at a time.
    closedir(d);
    std::sort(children.begin(), children.end());
    for (const std::string& child : children) {
        const std::string childRel = rel.empty() ? child : rel + "/" + child;
        struct stat st;
        // lstat looks at the link itself, so a symbolic link counts as neither directory nor
        // regular file and the walk cannot loop through one. An entry that vanished since readdir
        // is passed over.
        if (lstat((root + "/" + childRel).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!walk(root, childRel, names, error)) return false;
        } else if (S_ISREG(st.st_mode)) {
            names.push_back(childRel);
        }
    }
    return true;
}

}  // namespace

bool listFilesBelow(const std::string& dir, std::vector<std::string>& names, std::string& error) {
    names.clear();
    if (!walk(dir, "", names, error)) return false;
    // The per-directory order of walk is not byte order of whole names: it visits directory "a"
    // before file "a.txt", yet "a.txt" sorts before "a/b" because '.' is 0x2E and '/' is 0x2F.
    std::sort(names.begin(), names.end());
    return true;
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>& out) {
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    // A failed read or a file that shrank leaves done short and gives false; an empty file
    // succeeds with an empty vector.
    return done == out.size();
}

bool writeWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
    // The size goes on as an int, hence the limit checked before the cast.
    if (size > 0x7FFFFFFFu || !vesk_file_writeAtomic(path.c_str(), data, static_cast<int>(size))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool PackWriter::add(const std::string& name, const void* data, size_t size) {
    // c_str() ends at the first NUL, so the name check alone would not see what follows one; find
    // covers the whole string.
    if (!vesk_isSafeRelativeName(name.c_str()) || name.find('\0') != std::string::npos) return false;
    if (entries_.count(name)) return false;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    entries_[name] = std::vector<unsigned char>(p, p + size);
    return true;
}

// Stops at the first failure; entries added before it stay in the pack.
bool PackWriter::addDirectory(const std::string& dir, std::string& error) {
    std::vector<std::string> names;
    if (!listFilesBelow(dir, names, error)) return false;
    for (const std::string& name : names) {
        std::vector<unsigned char> data;
        if (!readWholeFile(dir + "/" + name, data)) {
            error = "cannot read " + dir + "/" + name;
            return false;
        }
        if (!add(name, data.data(), data.size())) {
            error = "refused entry name " + name;
            return false;
        }
    }
    return true;
}

bool PackWriter::build(std::vector<unsigned char>& out, std::string& error) const {
    out.clear();
    if (entries_.size() > 0xFFFF) {
        error = "too many entries for one pack (65535 at most)";
        return false;
    }
    const uint64_t count = entries_.size();
    uint64_t namesSize = 0;
    uint64_t dataSize = 0;
    for (const auto& e : entries_) {
        namesSize += e.first.size();
        dataSize += e.second.size();
    }
    // One record more than there are entries: the extra one marks where the last name and the last
    // data end. For a single entry "a" of 5 bytes, recordsEnd is 2 + 13 * 2 = 28 and tableLength
    // 29; its record holds 28 and 0, the terminator 29 and 5, and the pack is 13 + 29 + 5 = 47
    // bytes.
    const uint64_t recordsEnd = 2 + 13 * (count + 1);
    const uint64_t tableLength = recordsEnd + namesSize;
    // Summed in 64 bits and checked before the 32-bit offsets below are formed, so none of them
    // can wrap.
    if (13 + tableLength + dataSize > 0x7FFFFFFFu) {
        error = "pack larger than 2 GiB";
        return false;
    }
    out.assign(static_cast<size_t>(13 + tableLength), 0);
    putU32(out, 4, static_cast<uint32_t>(tableLength));
    const size_t table = 13;
    out[table] = static_cast<unsigned char>(count >> 8);
    out[table + 1] = static_cast<unsigned char>(count);
    uint32_t nameOffset = static_cast<uint32_t>(recordsEnd);
    uint32_t dataOffset = 0;
    size_t record = table + 2;
    for (const auto& e : entries_) {
        // Name offsets count from the start of the table, data offsets from the end of the names.
        putU32(out, record, nameOffset);
        putU32(out, record + 4, dataOffset);
        std::memcpy(out.data() + table + nameOffset, e.first.data(), e.first.size());
        nameOffset += static_cast<uint32_t>(e.first.size());
        dataOffset += static_cast<uint32_t>(e.second.size());
        record += 13;
    }
    putU32(out, record, nameOffset);  // terminator record
    putU32(out, record + 4, dataOffset);
    // Same map, same order as the records; the data offsets hold only because of that.
    for (const auto& e : entries_) out.insert(out.end(), e.second.begin(), e.second.end());
    return true;
}

bool PackWriter::writeFile(const std::string& path, std::string& error) const {
    std::vector<unsigned char> bytes;
    if (!build(bytes, error)) return false;
    return writeWholeFile(path, bytes.data(), bytes.size(), error);
}

}  // namespace content
}  // namespace vesk
