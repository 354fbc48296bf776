/*
 * Writes and reads fixture files, runs shell commands and points the host's directory slots at
 * test paths. runTool ties the pieces together: it builds a command line with quote, executes it
 * through run and reads the caught output back with readFile. File errors are not reported here,
 * so a test notices one by the content or status it checks.
 */
#include "tests/files/FilesTestSupport.h"
#include "tests/support/BuildProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/HostPathSlots.h"

namespace files_test {

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Returns the exit code, -1 when system() itself failed, and 128 when the shell did not exit
// normally, for example after a signal.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The shell expands nothing inside single quotes. An inner quote closes the string, adds an
// escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string noise(size_t n, unsigned seed) {
    std::string s(n, '\0');
    // The + 1 gives seed 0 the start value 1; from 0 the shifts below would yield zeros for ever.
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x & 0xFF);
    }
    return s;
}

void pointSlots(vesk::test::TempDir& dir, const std::string& resource, const std::string& save,
                const std::string& cache, const std::string& obb) {
    dir.pointSlot(vesk::test::kResourceSlot, resource);
    dir.pointSlot(vesk::test::kSaveSlot, save);
    dir.pointSlot(vesk::test::kCacheSlot, cache);
    dir.pointSlot(vesk::test::kObbMainSlot, obb);
    dir.pointSlot(vesk::test::kObbPatchSlot, "");
}

// args enters the command line as it stands, so the caller quotes its own paths. Each run in the
// same dir overwrites the output files of the run before.
ToolResult runTool(const vesk::test::TempDir& dir, const std::string& program, const std::string& args) {
    ToolResult r;
    const std::string out = dir.path() + "/stdout.txt";
    const std::string err = dir.path() + "/stderr.txt";
    // Run inside the directory: a command that took an option for a file name would leave that file
    // there.
    r.status = run("cd " + quote(dir.path()) + " && " + vesk::test::buildProgramCommand(program) + " " + args + " > " + quote(out) +
                   " 2> " + quote(err));
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

}  // namespace files_test
