#pragma once
// Shared helpers of the sound tests: fixture files, a reference decode, and a
// sound-file loader for the sound manager that serves the test's working
// directory and records every name it was asked for.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace soundtest {

// The whole file, or nothing when it cannot be read.
inline std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return data;
    unsigned char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    return data;
}
// The whole PCM of an Ogg Vorbis buffer through the library's decoder.
std::vector<unsigned char> decodeAll(const std::vector<unsigned char>& ogg);

// The sound lookup of the file layer, reduced to the working directory.
void* loadSoundFile(const char* name, int* len);
// Names asked of loadSoundFile since the last clear.
const std::vector<std::string>& requestedSoundNames();
void clearRequestedSoundNames();

}  // namespace soundtest
