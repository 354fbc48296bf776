#pragma once
// Shared helpers of the sound tests: fixture files, a reference decode, and a
// sound-file loader that serves the test's working directory and records
// every name it was asked for.
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

std::vector<unsigned char> readFile(const std::string& path);
// The whole PCM of an Ogg Vorbis buffer through the library's decoder.
std::vector<unsigned char> decodeAll(const std::vector<unsigned char>& ogg);

// Names asked of vesk_try_loadFileSound since the last clear.
const std::vector<std::string>& requestedSoundNames();
void clearRequestedSoundNames();

}  // namespace soundtest
