#pragma once
// Temporary directories, small file helpers and a guard over the host path
// store for the file-layer tests.
#include <string>
#include <vector>

namespace files_test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + rel, creating the parent directories of rel.
    std::string file(const std::string& rel) const;

  private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// Runs a shell command line built by the test from its own fixture paths.
int run(const std::string& command);
std::string quote(const std::string& s);
// Deterministic bytes that deflate poorly (seeded).
std::string noise(size_t n, unsigned seed);

// A program run with its output caught in files of dir.
struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};
ToolResult runTool(const TempDir& dir, const std::string& program, const std::string& args);

// Sets the five directory slots for one test and empties them afterwards.
class PathStore {
  public:
    PathStore(const std::string& resource, const std::string& save, const std::string& cache,
              const std::string& obb = std::string());
    ~PathStore();
    PathStore(const PathStore&) = delete;
    PathStore& operator=(const PathStore&) = delete;
};

}  // namespace files_test
