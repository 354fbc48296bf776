/*
 * Keeps the list of file formats and the file and command-line helpers the formats share.
 * registerFormat() fills one list, and the find, detect and list functions scan it in registration
 * order. They hand out pointers into that list, so registration has to be over before a pointer is
 * kept. readDumpInput() prepares the input that detectFormat() passes to each candidate.
 */
#include "tools/content/ContentFormat.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vesk {
namespace content {
namespace {

// Formats register from static initialisers in other files: keep the list in a
// function-local static so it exists before the first of them runs.
std::vector<ContentFormat>& registry() {
    static std::vector<ContentFormat> formats;
    return formats;
}

}  // namespace

bool registerFormat(const ContentFormat& format) {
    if (format.name.empty()) return false;
    std::vector<ContentFormat>& formats = registry();
    for (const ContentFormat& f : formats) {
        if (f.name == format.name) return false;
        // Command names are compared across formats because findCommand() looks them up by name
        // alone.
        for (const ContentCommand& c : f.commands)
            for (const ContentCommand& n : format.commands)
                if (c.name == n.name) return false;
    }
    formats.push_back(format);
    return true;
}

const ContentFormat* findFormat(const std::string& name) {
    for (const ContentFormat& f : registry())
        if (f.name == name) return &f;
    return nullptr;
}

const ContentFormat* findCommand(const std::string& name, const ContentCommand** command) {
    for (const ContentFormat& f : registry()) {
        for (const ContentCommand& c : f.commands) {
            if (c.name == name) {
                // Written only on a match; otherwise the caller's pointer keeps its old value.
                if (command) *command = &c;
                return &f;
            }
        }
    }
    return nullptr;
}

const ContentFormat* detectFormat(const DumpInput& in) {
    const ContentFormat* best = nullptr;
    int bestScore = 0;
    for (const ContentFormat& f : registry()) {
        if (!f.detect || !f.dump) continue;
        const int score = f.detect(in);
        // The strict comparison lets the earliest registered format win a tie, and a score of 0
        // never wins: scores 1, 2, 2 pick the second format.
        if (score > bestScore) {
            bestScore = score;
            best = &f;
        }
    }
    return best;
}

std::vector<const ContentFormat*> allFormats() {
    std::vector<const ContentFormat*> out;
    for (const ContentFormat& f : registry()) out.push_back(&f);
    return out;
}

bool readDumpInput(const std::string& path, DumpInput& in) {
    in = DumpInput();
    in.path = path;
    char resolved[PATH_MAX];
    // Symbolic links are resolved, so directory and name describe the link's target while path
    // keeps what was given.
    if (!realpath(path.c_str(), resolved)) return false;
    const std::string full(resolved);
    const size_t slash = full.rfind('/');
    // For "/a.pak" the slash is at 0 and substr would give an empty directory, so the root is
    // named outright.
    in.directory = slash == 0 ? std::string("/") : full.substr(0, slash);
    in.name = full.substr(slash + 1);

    const int fd = open(resolved, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Directories, pipes and devices are refused, as st_size gives no usable length for them.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    in.bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < in.bytes.size()) {
        const ssize_t n = read(fd, in.bytes.data() + done, in.bytes.size() - done);
        // An error or an early end leaves done short, and the size check below then refuses the
        // file. An empty file skips the loop and succeeds.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done != in.bytes.size()) return false;
    return true;
}

int checkCommandLine(const ContentCommand& command, int argc, char** argv) {
    // Help is looked for in a pass of its own, so it wins even after an unknown option.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: vesk-content %s\n%s", command.usage.c_str(), command.details.c_str());
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') continue;
        bool known = false;
        for (const std::string& o : command.options) known = known || o == arg;
        if (!known) {
            std::fprintf(stderr, "vesk-content %s: unknown option \"%s\" (see vesk-content %s --help)\n",
                         command.name.c_str(), arg.c_str(), command.name.c_str());
            return 2;
        }
    }
    return -1;
}

bool hasExtension(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    return name.size() >= n && name.compare(name.size() - n, n, extension) == 0;
}

int writeOutputFile(const char* path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // One check covers all failures: a failed open or write leaves the stream in a failed state
    // that flush() keeps.
    if (!out.flush()) {
        std::fprintf(stderr, "vesk-content: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace content
}  // namespace vesk
