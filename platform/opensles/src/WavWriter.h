// A 16-bit PCM WAV file written to "<path>.part" and renamed into place on close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace slstandin {

class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const char* path, uint32_t rate, uint32_t channels);
    bool isOpen() const { return file_ != nullptr; }
    // Appends interleaved frames; false once a write failed or the 4 GB RIFF
    // limit would be passed (the frames are then dropped).
    bool write(const int16_t* samples, uint64_t frames);
    // keep = false removes the partial file instead of renaming it.
    bool close(bool keep);
    uint64_t frames() const { return frames_; }

  private:
    bool writeHeader(uint32_t dataBytes);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string partPath_;
    uint32_t rate_ = 0;
    uint32_t channels_ = 0;
    uint64_t frames_ = 0;
    bool failed_ = false;
};

}  // namespace slstandin
