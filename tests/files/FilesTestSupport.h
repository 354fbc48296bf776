#pragma once
// Small file helpers for the file-layer tests, and the host's directory slots pointed for one test.
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace files_test {

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// Runs a shell command line built by the test from its own fixture paths.
int run(const std::string& command);
std::string quote(const std::string& s);
// Deterministic bytes that deflate poorly (seeded).
std::string noise(size_t n, unsigned seed);

// Points the five directory slots (the OBB patch slot empty) until `dir` is removed.
void pointSlots(vesk::test::TempDir& dir, const std::string& resource, const std::string& save,
                const std::string& cache, const std::string& obb = std::string());

// A program run with its output caught in files of dir.
struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};
ToolResult runTool(const vesk::test::TempDir& dir, const std::string& program, const std::string& args);


}  // namespace files_test
