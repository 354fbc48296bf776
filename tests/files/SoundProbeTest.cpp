/*
 * Encodes a generated tone with the oggenc command and checks the format and decoded size that
 * vesk_getWAVEFORMATEX reports for the result. It then checks that bytes which are no real stream,
 * and a length of zero, are refused. The test needs oggenc on the search path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/host/VeskSoundProbe.h"
#include "qelc/QelcDecodeVorbis.h"
#include "tests/files/FilesTestSupport.h"

using files_test::quote;
using vesk::test::TempDir;

namespace {

// Appends the low byte first, as RIFF fields need: 22050 (0x5622) in four bytes becomes 22 56 00
// 00.
void putLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit WAV of n samples at the given rate.
std::string wav(int rate, int n) {
    std::string s = "RIFF";
    // The RIFF size leaves out the first 8 bytes: 36 bytes of header remain, plus 2 for each
    // sample, so 22050 samples give 44136.
    putLE(s, 36 + 2 * n, 4);
    s += "WAVEfmt ";
    putLE(s, 16, 4);
    putLE(s, 1, 2);
    putLE(s, 1, 2);
    putLE(s, rate, 4);
    // Bytes per second: one channel of 2-byte samples, so twice the rate.
    putLE(s, rate * 2, 4);
    putLE(s, 2, 2);
    putLE(s, 16, 2);
    s += "data";
    putLE(s, 2 * n, 4);
    for (int i = 0; i < n; ++i)
        putLE(s, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))), 2);
    return s;
}

TEST(FilesSoundProbe, ReportsFormatAndDecodedSize) {
    TempDir dir;
    files_test::writeFile(dir.path() + "/in.wav", wav(22050, 22050));
    ASSERT_EQ(files_test::run("oggenc -Q -o " + quote(dir.path() + "/out.ogg") + " " +
                              quote(dir.path() + "/in.wav")),
              0);
    const std::string ogg = files_test::readFile(dir.path() + "/out.ogg");
    WAVEFORMATEX format;
    int64_t total = 0;
    ASSERT_TRUE(vesk_getWAVEFORMATEX(ogg.data(), static_cast<int>(ogg.size()), &format, &total));
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.wBitsPerSample, 16);
    // The total is in bytes, not samples: one second of mono at 2 bytes a sample is 44100.
    EXPECT_EQ(total, 22050 * 2);

    // Starts with the Ogg page mark, so a check of the first four bytes alone would accept it.
    const std::string junk = "OggS but not really a stream of any kind";
    EXPECT_FALSE(vesk_getWAVEFORMATEX(junk.data(), static_cast<int>(junk.size()), &format, &total));
    EXPECT_FALSE(vesk_getWAVEFORMATEX(ogg.data(), 0, &format, &total));
}

}  // namespace
