/*
 * Decodes Ogg Vorbis buffers to PCM in one pass and loads sound files into qelc_malloc blocks. The
 * loader logs names in one process-wide list. That list carries over between tests until it is
 * cleared.
 */
#include "tests/sound/SoundTestSupport.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "qelc/QelcDecodeVorbis.h"
#include "qelc/QelcHeap.h"

namespace soundtest {

namespace {
std::vector<std::string>& names() {
    static std::vector<std::string> list;
    return list;
}
}  // namespace

std::vector<unsigned char> decodeAll(const std::vector<unsigned char>& ogg) {
    std::vector<unsigned char> pcm;
    qelc::QelcDecodeVorbis decoder;
    if (!decoder.openFromMemory(ogg.data(), static_cast<int>(ogg.size()))) return pcm;
    pcm.resize(static_cast<size_t>(decoder.getTotalBytes()));
    const int got = decoder.read(pcm.data(), static_cast<int>(pcm.size()), false);
    pcm.resize(static_cast<size_t>(got));
    return pcm;
}

// This is the live list, not a snapshot: later loads and clears show through the reference.
const std::vector<std::string>& requestedSoundNames() {
    return names();
}
void clearRequestedSoundNames() {
    names().clear();
}

void* loadSoundFile(const char* name, int* len) {
    // Zeroed first, so each early return leaves a length of 0.
    if (len != nullptr) *len = 0;
    if (name == nullptr) return nullptr;
    // Logged before the read, so names of missing files are listed too.
    names().push_back(name);
    const std::vector<unsigned char> data = readFile(name);
    if (data.empty()) return nullptr;
    void* block = qelc_malloc(data.size(), "test");
    if (block == nullptr) return nullptr;
    std::memcpy(block, data.data(), data.size());
    if (len != nullptr) *len = static_cast<int>(data.size());
    return block;
}

}  // namespace soundtest
