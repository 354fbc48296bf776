// Reads one zip entry through the library's archive reader and writes it to
// standard output: the whole-process side of the zip benchmark.
#include <cstdio>

#include "qelc/QelcHeap.h"
#include "qelc/ZipFile.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE ENTRY [PASSWORD]\n", argv[0]);
        return 2;
    }
    qelc::ZipFile zip(argv[1], argc == 4 ? argv[3] : nullptr);
    int len = 0;
    void* data = zip.loadFile(argv[2], &len);
    if (!data) return 1;
    const bool ok = std::fwrite(data, 1, static_cast<size_t>(len), stdout) == static_cast<size_t>(len);
    qelc_free(data);
    return ok ? 0 : 1;
}
