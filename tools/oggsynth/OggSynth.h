// Synthesises test sounds (tones, clicks on a beat grid, silence) and encodes
// them as Ogg Vorbis of an exact length. Links libvorbisenc: never link this
// into a process that also holds the Tremor decoder (their symbols clash).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oggsynth {

struct Voice {
    enum Kind { Tone, Clicks };
    Kind kind = Tone;
    double freq = 440.0;  // Hz for a tone; beats per minute for clicks
    double amp = 0.3;     // 0..1 of full scale
    double from = 0.0;    // seconds
    double to = -1.0;     // seconds; < 0 = to the end
    double clickMs = 10.0;
    double clickFreq = 2000.0;
    int channel = -1;  // -1 = every channel
};

struct Span {
    double from = 0.0;
    double to = 0.0;
};

struct SynthParams {
    uint64_t samples = 0;  // sample frames
    uint32_t rate = 44100;
    uint32_t channels = 2;
    float quality = 0.3f;
    uint32_t serial = 0x56534B31u;
    std::vector<Voice> voices;
    std::vector<Span> silences;
};

class OggSynth {
  public:
    explicit OggSynth(const SynthParams& params) : params_(params) {}

    // The frames [first, first + frames) as interleaved floats in -1..1.
    void render(uint64_t first, uint32_t frames, std::vector<float>& out) const;
    // Encodes the whole sound to `path` (through "<path>.part", renamed at
    // the end). False with a message in `error` on failure.
    bool encode(const std::string& path, std::string& error) const;

  private:
    uint64_t sampleAt(double seconds) const;

    SynthParams params_;
};

}  // namespace oggsynth
