#pragma once
// Shared pieces of the application-data tests: master files held in memory.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/VeskMasterData.h"
#include "qelc/QelcHeap.h"
#include "tools/content/formats/master_data.h"

namespace app_test {

class MemorySource : public VeskDataSource {
  public:
    void* LoadData(const char* name, int& size) override {
        size = 0;
        auto it = m_files.find(name);
        if (it == m_files.end()) return nullptr;
        void* p = qelc_malloc(it->second.size() + 1, "test");
        if (!it->second.empty()) std::memcpy(p, it->second.data(), it->second.size());
        size = static_cast<int>(it->second.size());
        return p;
    }
    std::map<std::string, std::vector<unsigned char>> m_files;
};

// Creates the directory (when missing) and returns its path.
inline std::string makeDir(const std::string& path) {
    mkdir(path.c_str(), 0755);
    return path;
}

// The sample master set of the content builder in a source.
inline MemorySource sampleSource() {
    MemorySource s;
    for (const vesk::content::MasterFile& f : vesk::content::sampleMasterSet()) s.m_files[f.name] = f.bytes;
    return s;
}

}  // namespace app_test
