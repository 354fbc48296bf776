#pragma once
// Writes data packs: a header, a table of entries sorted by name in byte
// order, and the entries' bytes back to back. Unread words are zero and no
// stored-form flag is ever set.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace vesk {
namespace content {

class PackWriter {
  public:
    // False when the name is empty, not a safe relative name, or already added.
    bool add(const std::string& name, const void* data, size_t size);
    bool add(const std::string& name, const std::string& data) { return add(name, data.data(), data.size()); }
    // Every regular file below dir, named by its path relative to dir.
    bool addDirectory(const std::string& dir, std::string& error);

    bool build(std::vector<unsigned char>& out, std::string& error) const;
    // Built, then written through a temporary file and renamed.
    bool writeFile(const std::string& path, std::string& error) const;

    size_t count() const { return entries_.size(); }
    bool isAdded(const std::string& name) const { return entries_.count(name) != 0; }

  private:
    // std::map over std::string orders by unsigned bytes, shorter prefix first.
    std::map<std::string, std::vector<unsigned char>> entries_;
};

// Regular files below dir as relative names ('/' separated), sorted. Symbolic
// links and other special files are skipped.
bool listFilesBelow(const std::string& dir, std::vector<std::string>& names, std::string& error);
bool readWholeFile(const std::string& path, std::vector<unsigned char>& out);
bool writeWholeFile(const std::string& path, const void* data, size_t size, std::string& error);

}  // namespace content
}  // namespace vesk
