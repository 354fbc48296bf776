/*
 * Writes 16-bit PCM WAV files so that a file under the final name is a finished one. open()
 * creates "<path>.part" with a header that claims no data, write() appends samples, and
 * close(true) goes back to fill in the real sizes before renaming. The first failed write marks
 * the writer as failed, after which close() can only discard the partial file.
 */
#include "WavWriter.h"

#include <cstring>
#include <vector>

namespace slstandin {

namespace {

// Stores bytes low first whatever the host's byte order, as RIFF requires.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// The RIFF size field holds 36 + data bytes in 32 bits, so the data must stay 36 below the
// maximum.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

}  // namespace

// A file nobody closed is discarded, not published.
WavWriter::~WavWriter() {
    close(false);
}

bool WavWriter::open(const char* path, uint32_t rate, uint32_t channels) {
    if (file_ != nullptr || path == nullptr || path[0] == '\0') return false;
    path_ = path;
    partPath_ = path_ + ".part";
    file_ = std::fopen(partPath_.c_str(), "wb");
    if (file_ == nullptr) return false;
    // writeHeader reads these fields, so they are set before it is called.
    rate_ = rate;
    channels_ = channels;
    frames_ = 0;
    failed_ = false;
    if (!writeHeader(0)) {
        close(false);
        return false;
    }
    return true;
}

bool WavWriter::writeHeader(uint32_t dataBytes) {
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // integer PCM
    put16(h + 22, channels_);
    put32(h + 24, rate_);
    // Bytes per second: 48000 Hz in stereo gives 192000.
    put32(h + 28, rate_ * channels_ * 2);
    put16(h + 32, channels_ * 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
}

bool WavWriter::write(const int16_t* samples, uint64_t frames) {
    if (file_ == nullptr || failed_) return false;
    const uint64_t bytes = frames * channels_ * 2;
    if ((frames_ * channels_ * 2) + bytes > kMaxDataBytes) {
        failed_ = true;
        return false;
    }
    std::vector<uint8_t> le(static_cast<size_t>(bytes));
    for (uint64_t i = 0; i < frames * channels_; ++i) {
        put16(&le[static_cast<size_t>(i * 2)], static_cast<uint16_t>(samples[i]));
    }
    if (std::fwrite(le.data(), 1, le.size(), file_) != le.size()) {
        failed_ = true;
        return false;
    }
    frames_ += frames;
    return true;
}

// Returns true only for a file kept and renamed, so close(false) returns false even when all went
// well.
bool WavWriter::close(bool keep) {
    if (file_ == nullptr) return false;
    bool ok = !failed_;
    if (keep && ok) {
        ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
             writeHeader(static_cast<uint32_t>(frames_ * channels_ * 2));
        ok = std::fflush(file_) == 0 && ok;
    }
    // fclose comes first in the expression so that it runs even after an earlier failure; it can
    // itself report a late write error.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (keep && ok) {
        ok = std::rename(partPath_.c_str(), path_.c_str()) == 0;
    }
    if (!keep || !ok) std::remove(partPath_.c_str());
    return keep && ok;
}

}  // namespace slstandin
