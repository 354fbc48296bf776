// Ogg Vorbis sounds (music and sound effects), dumped through the library's
// Tremor decoder: channels, rate and length.
#include "qelc/QelcDecodeVorbis.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {
namespace {

// The bytes "OggS" mark any Ogg container, so a 2 does not prove Vorbis; dumpSound finds that out
// by opening the stream.
int detectSound(const DumpInput& in) {
    if (in.bytes.size() >= 4 && in.bytes[0] == 'O' && in.bytes[1] == 'g' && in.bytes[2] == 'g' &&
        in.bytes[3] == 'S')
        return 2;
    return hasExtension(in.name, ".ogg") ? 1 : 0;
}

bool dumpSound(const DumpInput& in, JsonWriter& out, std::string& reason) {
    qelc::QelcDecodeVorbis decoder;
    WAVEFORMATEX format;
    // The tests run left to right and stop at the first failure, so getInfo is asked only of an
    // opened decoder, and format is read below only after getInfo succeeded.
    if (in.bytes.size() > 0x7FFFFFFF ||
        !decoder.openFromMemory(in.bytes.data(), static_cast<int>(in.bytes.size())) ||
        !decoder.getInfo(format)) {
        reason = "not an Ogg Vorbis stream the decoder opens";
        return false;
    }
    // The length is asked for while the stream is still open.
    const int64_t samples = decoder.getTotalSamples();
    decoder.close();
    // The rate is the divisor of "seconds" below, so 0 is refused. Zero samples pass and give 0
    // seconds.
    if (samples < 0 || format.nSamplesPerSec == 0) {
        reason = "the stream has no length";
        return false;
    }
    out.beginObject();
    out.field("channels", static_cast<int>(format.nChannels));
    out.field("rate", static_cast<int>(format.nSamplesPerSec));
    out.field("bits", static_cast<int>(format.wBitsPerSample));
    out.field("samples", samples);
    // The cast keeps the fraction: 66150 samples at 44100 give 1.5, where integer division would
    // give 1.
    out.field("seconds", static_cast<double>(samples) / format.nSamplesPerSec);
    out.endObject();
    return true;
}

ContentFormat makeFormat() {
    ContentFormat f;
    f.name = "sound";
    f.summary = "Ogg Vorbis sound (.ogg): channels, rate and length in sample frames";
    f.detect = detectSound;
    f.dump = dumpSound;
    return f;
}

const bool kRegistered = registerFormat(makeFormat());

}  // namespace
}  // namespace content
}  // namespace vesk
