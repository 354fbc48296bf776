// vesk-oggsynth, checked from the outside: its files are decoded by oggdec
// (the reference decoder) in another process, never by code linked in here.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/BuildProgram.h"
#include "tests/support/TempDir.h"

namespace {

using vesk::test::TempDir;

// Gives the exit code of the shell command, 0 to 255, or -1 when the shell did not end by exiting,
// for example when it was killed by a signal. The tests compare with 0, 1 and 2, so such an end
// can't pass as one of the tool's own results.
int run(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The arguments go to the shell unquoted, so it splits them into words, while the output path
// stands in single quotes and may contain spaces but no single quote. What the tool prints to
// stderr is dropped; the exit code alone carries the result.
int synth(const std::string& args, const std::string& out) {
    return run(vesk::test::buildProgramCommand(VESK_OGGSYNTH_EXE) + " " + args + " '" + out +
               "' 2>/dev/null");
}

// A file that can't be opened gives an empty vector, the same as an empty file. Callers that
// compare two files must therefore check that one of them isn't empty.
std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Decodes to raw 16-bit little-endian interleaved samples.
bool decode(const std::string& ogg, std::vector<int16_t>* pcm) {
    const std::string raw = ogg + ".raw";
    // -R writes bare samples without a WAV header, so the byte count alone gives the sample count.
    // A failed decode returns before pcm is touched.
    if (run(std::string("'") + VESK_OGGDEC_EXE + "' -Q -R -o '" + raw + "' '" + ogg + "'") != 0) return false;
    const std::vector<uint8_t> b = slurp(raw);
    std::remove(raw.c_str());
    pcm->resize(b.size() / 2);
    // Low byte first: the bytes 0x34 0x12 give 0x1234, and 0xFF 0xFF gives 65535, which becomes -1
    // as a signed sample.
    for (size_t i = 0; i < pcm->size(); ++i) {
        (*pcm)[i] = static_cast<int16_t>(static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
    }
    return true;
}

// Root mean square of one channel over the frames from up to, but not including, to. The positions
// count frames, not values: with two channels, frame 100 of channel 1 is pcm[201]. The caller
// keeps to within the decoded length; nothing here checks it.
double rms(const std::vector<int16_t>& pcm, size_t channels, size_t channel, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        // Scales full range to 1.0, so results compare directly with the amp values given to the
        // tool.
        const double x = pcm[i * channels + channel] / 32768.0;
        sum += x * x;
    }
    // An empty range gives 0.0 instead of a division by zero.
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

TEST(OggSynth, WritesExactlyTheAskedSampleCount) {
    struct Case {
        const char* args;
        size_t frames;
        size_t channels;
    };
    // Lengths in seconds become frames through the rate: 0.5 s at 44100 is 22050 and 120 s at 8000
    // is 960000. The last two rows cover a single frame and a count one past 1024.
    const Case cases[] = {
        {"--samples 22050 --rate 22050 --channels 1 --tone 440", 22050, 1},
        {"--samples 171990 --rate 44100 --channels 2 --tone 440 --clicks 120", 171990, 2},
        {"--seconds 0.5 --rate 44100 --channels 2 --clicks 240,len=30", 22050, 2},
        {"--seconds 120 --rate 8000 --channels 1", 960000, 1},
        {"--samples 1 --rate 44100 --channels 2 --tone 1000", 1, 2},
        {"--samples 1025 --rate 48000 --channels 1 --tone 50", 1025, 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string out = dir.file("count.ogg");
        ASSERT_EQ(0, synth(c.args, out));
        std::vector<int16_t> pcm;
        ASSERT_TRUE(decode(out, &pcm));
        // The decoder interleaves the channels, so 171990 stereo frames come back as 343980
        // values.
        EXPECT_EQ(c.frames * c.channels, pcm.size());
    }
}

TEST(OggSynth, SameArgumentsGiveTheSameFile) {
    const std::string args = "--samples 44100 --rate 44100 --channels 2 --tone 330 --clicks 90";
    TempDir dir;
    const std::string a = dir.file("det_a.ogg"), b = dir.file("det_b.ogg"), c = dir.file("det_c.ogg");
    ASSERT_EQ(0, synth(args, a));
    ASSERT_EQ(0, synth(args, b));
    ASSERT_EQ(0, synth(args + " --serial 7", c));
    const std::vector<uint8_t> fa = slurp(a);
    // Without this check two unreadable files would compare as equal.
    EXPECT_FALSE(fa.empty());
    EXPECT_EQ(fa, slurp(b));
    // The serial number is the one argument that differs, and it must show in the bytes.
    EXPECT_NE(fa, slurp(c));
}

TEST(OggSynth, PutsTonesClicksAndSilenceWhereAsked) {
    TempDir dir;
    const std::string out = dir.file("content.ogg");
    // Left: a 440 Hz tone silenced from 1.1 s to 1.4 s. Right: clicks at 120 BPM.
    ASSERT_EQ(0, synth("--seconds 2 --rate 44100 --channels 2 --tone 440,amp=0.5,ch=0 "
                       "--clicks 120,amp=0.8,ch=1,len=10 --silence 1.1,1.4",
                       out));
    std::vector<int16_t> pcm;
    ASSERT_TRUE(decode(out, &pcm));
    ASSERT_EQ(88200u * 2, pcm.size());
    const double toneRms = 0.5 / std::sqrt(2.0);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. Frames 4410 to 39690 are
    // 0.1 s to 0.9 s, well before the silence, which covers frames 48510 to 61740.
    EXPECT_NEAR(toneRms, rms(pcm, 2, 0, 4410, 39690), 0.02);
    EXPECT_LT(rms(pcm, 2, 0, 50000, 60000), 0.01);  // silenced span, away from its edges
    EXPECT_NEAR(toneRms, rms(pcm, 2, 0, 70000, 88000), 0.02);
    for (size_t beat = 0; beat < 4; ++beat) {
        SCOPED_TRACE(beat);
        // 120 BPM is a beat each half second, or 22050 frames. The four beats start at 0, 22050,
        // 44100 and 66150, all outside the silenced span, so each click must be audible.
        const size_t at = beat * 22050;
        EXPECT_GT(rms(pcm, 2, 1, at, at + 441), 0.1);            // the click
        EXPECT_LT(rms(pcm, 2, 1, at + 4410, at + 17640), 0.01);  // quiet between beats
    }
}

TEST(OggSynth, RefusesBadArgumentsAndDocumentsItsOptions) {
    TempDir dir;
    const std::string out = dir.file("bad.ogg");
    const char* bad[] = {
        "--rate 44100",                         // no length
        "--samples 10 --seconds 1",             // both lengths
        "--samples 0",                          // empty
        "--samples 100 --channels 3",           // channels
        "--samples 100 --rate 4000",            // rate
        "--samples 100 --tone 440,amp=2",       // amplitude
        "--samples 100 --tone 440,colour=red",  // unknown key
        "--samples 100 --silence 2,1",          // backwards span
        "--samples 100 --bogus 1",              // unknown option
        "--seconds 20000 --rate 192000",        // beyond four hours
    };
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        EXPECT_EQ(2, synth(args, out));
        // The rows share one path, so a refused call must not leave even an empty file behind; a
        // leftover would also fail the rows after it.
        EXPECT_FALSE(std::ifstream(out).good());
    }
    // Valid arguments with an output that can't be created end with 1, which keeps file errors
    // apart from the 2 of bad arguments.
    EXPECT_EQ(1, synth("--samples 100", "/nonexistent-dir/x.ogg"));
    const std::string help = dir.file("help.txt");
    ASSERT_EQ(0, run(vesk::test::buildProgramCommand(VESK_OGGSYNTH_EXE) + " --help > '" + help + "'"));
    const std::vector<uint8_t> text = slurp(help);
    const std::string s(text.begin(), text.end());
    for (const char* opt : {"--samples", "--seconds", "--rate", "--channels", "--tone", "--clicks",
                            "--silence", "--serial", "--quality"}) {
        EXPECT_NE(std::string::npos, s.find(opt)) << opt;
    }
}

}  // namespace
