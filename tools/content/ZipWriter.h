#pragma once
// Writes zip archives through minizip, stored or deflated, with the
// traditional zip encryption done here: the entry is deflated by us and
// written raw behind a 12-byte encryption header.
#include <cstddef>
#include <string>

namespace vesk {
namespace content {

class ZipWriter {
  public:
    ZipWriter() = default;
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool open(const std::string& path);
    // password null or empty: a plain entry. False when the name is not a
    // safe relative name or the write fails.
    bool add(const std::string& name, const void* data, size_t size, const char* password,
             bool deflate = true);
    bool close();

    // Every regular file below dir, named by its relative path, into a new
    // archive at path (written to a temporary file and renamed). A directory
    // without files is refused: minizip, and so the game, cannot open an
    // archive of no entries.
    static bool writeDirectory(const std::string& dir, const std::string& path, const char* password,
                               std::string& error);

  private:
    void* handle_ = nullptr;  // zipFile
};

}  // namespace content
}  // namespace vesk
