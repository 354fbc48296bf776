#pragma once
// For fuzz targets whose reader takes a file: one private directory per
// process, removed at exit, and the input written into it under a fixed name.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace vesk_fuzz {

class ScratchDir {
  public:
    static ScratchDir& get() {
        static ScratchDir dir;
        return dir;
    }
    const std::string& path() const { return m_path; }

    // Writes the input as path()/name and returns the full path ("" on failure).
    std::string put(const std::string& name, const uint8_t* data, size_t size) {
        const std::string full = m_path + "/" + name;
        FILE* f = std::fopen(full.c_str(), "wb");
        if (f == nullptr) return std::string();
        const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !ok) return std::string();
        m_written.insert(full);
        return full;
    }

  private:
    ScratchDir() {
        const char* base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/vesk-fuzz-XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) m_path = pattern;
    }
    ~ScratchDir() {
        for (const std::string& f : m_written) unlink(f.c_str());
        if (!m_path.empty()) rmdir(m_path.c_str());
    }

    std::string m_path;
    std::set<std::string> m_written;
};

}  // namespace vesk_fuzz
