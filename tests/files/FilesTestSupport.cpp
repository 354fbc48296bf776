#include "tests/files/FilesTestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/host/JNILib.h"

namespace files_test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/vesk_files_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    // Tests may leave read-only directories behind.
    run("chmod -R u+rwx " + quote(path_) + " && rm -rf " + quote(path_));
}

std::string TempDir::file(const std::string& rel) const {
    std::string full = path_ + "/" + rel;
    for (size_t i = path_.size() + 1; i < full.size(); ++i)
        if (full[i] == '/') mkdir(full.substr(0, i).c_str(), 0755);
    return full;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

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
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x & 0xFF);
    }
    return s;
}

ToolResult runTool(const TempDir& dir, const std::string& program, const std::string& args) {
    ToolResult r;
    const std::string out = dir.path() + "/stdout.txt";
    const std::string err = dir.path() + "/stderr.txt";
    r.status = run(quote(program) + " " + args + " > " + quote(out) + " 2> " + quote(err));
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

PathStore::PathStore(const std::string& resource, const std::string& save, const std::string& cache,
                     const std::string& obb) {
    JNILib::setResourcePath(resource.c_str());
    JNILib::setSavePath(save.c_str());
    JNILib::setCachePath(cache.c_str());
    JNILib::setObbPath(obb.c_str(), "");
}

PathStore::~PathStore() {
    JNILib::setResourcePath("");
    JNILib::setSavePath("");
    JNILib::setCachePath("");
    JNILib::setObbPath("", "");
}

}  // namespace files_test
