// vesk-oggsynth: writes deterministic Ogg Vorbis fixtures. See --help.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OggSynth.h"

namespace {

// Turns command-line options into one SynthParams and hands it to OggSynth to encode. Arguments
// are read left to right: each voice or silence option appends an entry, while a repeated scalar
// option overwrites the earlier value. Checks that depend on several options, such as converting
// seconds to frames or capping the length, wait until all arguments are read. Bad arguments return
// status 2 before encoding starts, and a failed encode returns 1.
const char kUsage[] =
    "Usage: vesk-oggsynth [options] OUT.ogg\n"
    "Writes an Ogg Vorbis file of an exact length. The same arguments always give\n"
    "the same file (fixed stream serial, no timestamps).\n"
    "\n"
    "Length and format:\n"
    "  --samples N        length in sample frames (N >= 1)\n"
    "  --seconds S        length in seconds, rounded to the nearest frame\n"
    "                     (one of --samples and --seconds is required)\n"
    "  --rate HZ          sample rate, 8000-192000 (default 44100)\n"
    "  --channels C       1 or 2 (default 2)\n"
    "  --quality Q        Vorbis VBR quality, -0.1 to 1.0 (default 0.3)\n"
    "  --serial N         Ogg stream serial number (default 0x56534B31)\n"
    "\n"
    "Content (everything is silence unless a voice is given; voices add up and\n"
    "are clipped to full scale):\n"
    "  --tone FREQ[,amp=A][,from=S][,to=S][,ch=N]\n"
    "                     a sine of FREQ Hz at amplitude A (0-1, default 0.3)\n"
    "                     from S to S seconds (default the whole file), on\n"
    "                     channel N only (0 = left, 1 = right; default all)\n"
    "  --clicks BPM[,amp=A][,from=S][,to=S][,len=MS][,freq=HZ][,ch=N]\n"
    "                     a click of MS milliseconds (default 10) of a decaying\n"
    "                     HZ sine (default 2000) on every beat of BPM, the first\n"
    "                     beat at `from` (default amplitude 0.8)\n"
    "  --silence FROM,TO  forces silence from FROM to TO seconds\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 written, 1 the file could not be written, 2 bad arguments.\n";

// Accepts the string only if strtod consumes all of it, so "1.5x" fails. `*out` is written on
// success only, which lets callers keep their defaults.
bool parseDouble(const std::string& s, double* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so a stale value would reject a good
    // number.
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // strtod also parses "inf" and "nan"; rejecting them here lets callers rely on plain range
    // comparisons.
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool parseUint(const std::string& s, uint64_t max, uint64_t* out) {
    // strtoull accepts a minus sign and wraps the result, so "-1" would come back as a huge count
    // without an error.
    if (s.empty() || s[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes the radix from the prefix: "0x10" is 16, and a leading zero means octal, so
    // "010" is 8.
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || v > max) return false;
    *out = v;
    return true;
}

// "HEAD,key=value,..." into the voice; false on an unknown key or a bad number.
bool parseVoice(const std::string& arg, oggsynth::Voice::Kind kind, oggsynth::Voice* v) {
    v->kind = kind;
    // Set before the keys are read, so an explicit amp= still wins over the default for clicks.
    if (kind == oggsynth::Voice::Clicks) v->amp = 0.8;
    size_t pos = arg.find(',');
    // Without a comma `pos` is npos and substr takes the whole argument, so a bare "440" is a
    // complete voice.
    if (!parseDouble(arg.substr(0, pos), &v->freq) || v->freq <= 0.0) return false;
    // `pos` sits on the comma before the next item. For "440,amp=0.5" it starts at 3, the item is
    // "amp=0.5", and `next` is npos, which ends the loop. A trailing comma gives an empty item,
    // which fails for lack of '='. A repeated key keeps its last value.
    while (pos != std::string::npos) {
        const size_t next = arg.find(',', pos + 1);
        const std::string item =
            arg.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        pos = next;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = item.substr(0, eq);
        double val = 0.0;
        if (!parseDouble(item.substr(eq + 1), &val)) return false;
        // Each branch tests key and range together, so a known key with an out-of-range value, or
        // len= on a tone, falls through to the final rejection.
        if (key == "amp" && val >= 0.0 && val <= 1.0) {
            v->amp = val;
        } else if (key == "from" && val >= 0.0) {
            v->from = val;
        } else if (key == "to" && val >= 0.0) {
            v->to = val;
        } else if (key == "ch" && (val == 0.0 || val == 1.0)) {
            v->channel = static_cast<int>(val);
        } else if (key == "len" && kind == oggsynth::Voice::Clicks && val > 0.0 && val <= 1000.0) {
            v->clickMs = val;
        } else if (key == "freq" && kind == oggsynth::Voice::Clicks && val > 0.0) {
            v->clickFreq = val;
        } else {
            return false;
        }
    }
    return true;
}

// Returns the bad-arguments exit status so that callers can report and leave main in one
// statement. A null `arg` drops the ": " part.
int usageError(const char* what, const char* arg) {
    std::fprintf(stderr, "vesk-oggsynth: %s%s%s\nTry --help.\n", what, arg ? ": " : "", arg ? arg : "");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    oggsynth::SynthParams params;
    // Negative means --seconds was not given; the parser accepts only positive values, so the sign
    // alone tells the two cases apart.
    double seconds = -1.0;
    bool haveSamples = false;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Only a leading "--" marks an option, so a name such as "-x.ogg" is taken as the output
        // file.
        if (opt.rfind("--", 0) != 0) {
            if (out != nullptr) return usageError("more than one output file", argv[i]);
            out = argv[i];
            continue;
        }
        // Every option past this point takes a value, and the next argument is consumed even if it
        // starts with "--".
        if (i + 1 >= argc) return usageError("missing value for", argv[i]);
        const std::string val = argv[++i];
        uint64_t u = 0;
        if (opt == "--samples") {
            if (!parseUint(val, UINT64_MAX, &u) || u == 0) return usageError("bad sample count", val.c_str());
            params.samples = u;
            haveSamples = true;
        } else if (opt == "--seconds") {
            if (!parseDouble(val, &seconds) || seconds <= 0.0) return usageError("bad length", val.c_str());
        } else if (opt == "--rate") {
            // parseUint enforces the upper limit, leaving only the lower one to test here.
            if (!parseUint(val, 192000, &u) || u < 8000) return usageError("bad rate", val.c_str());
            params.rate = static_cast<uint32_t>(u);
        } else if (opt == "--channels") {
            if (!parseUint(val, 2, &u) || u < 1) return usageError("bad channel count", val.c_str());
            params.channels = static_cast<uint32_t>(u);
        } else if (opt == "--quality") {
            double q = 0.0;
            if (!parseDouble(val, &q) || q < -0.1 || q > 1.0) return usageError("bad quality", val.c_str());
            params.quality = static_cast<float>(q);
        } else if (opt == "--serial") {
            if (!parseUint(val, 0x7FFFFFFF, &u)) return usageError("bad serial", val.c_str());
            params.serial = static_cast<uint32_t>(u);
        } else if (opt == "--tone" || opt == "--clicks") {
            // A fresh Voice for each option keeps settings from leaking from one voice into the
            // next.
            oggsynth::Voice v;
            if (!parseVoice(val, opt == "--tone" ? oggsynth::Voice::Tone : oggsynth::Voice::Clicks, &v)) {
                return usageError("bad voice", val.c_str());
            }
            params.voices.push_back(v);
        } else if (opt == "--silence") {
            const size_t comma = val.find(',');
            oggsynth::Span s;
            // An empty span, with both ends equal, is accepted; a reversed one is not.
            if (comma == std::string::npos || !parseDouble(val.substr(0, comma), &s.from) ||
                !parseDouble(val.substr(comma + 1), &s.to) || s.from < 0.0 || s.to < s.from) {
                return usageError("bad silence span", val.c_str());
            }
            params.silences.push_back(s);
        } else {
            // `i` has already moved on to the value, so the option's name is one place back.
            return usageError("unknown option", argv[i - 1]);
        }
    }
    if (out == nullptr) return usageError("no output file", nullptr);
    // The two flags are equal when both lengths were given or neither was, and both cases are
    // errors.
    if (haveSamples == (seconds > 0.0))
        return usageError("give exactly one of --samples and --seconds", nullptr);
    if (!haveSamples) {
        // Converted after the loop because --rate may follow --seconds. At 44100 Hz, 0.5 s gives
        // 22050 frames, while 0.00001 s gives floor(0.941) = 0 and is refused.
        const double n = std::floor(seconds * params.rate + 0.5);
        if (n < 1.0) return usageError("length rounds to no samples", nullptr);
        params.samples = static_cast<uint64_t>(n);
    }
    // Four hours is far beyond any fixture; larger counts are a typo.
    if (params.samples > static_cast<uint64_t>(params.rate) * 4 * 3600) {
        return usageError("longer than four hours", nullptr);
    }

    std::string error;
    if (!oggsynth::OggSynth(params).encode(out, error)) {
        std::fprintf(stderr, "vesk-oggsynth: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
