// WAV capture: what the players would have sounded like, mixed at their levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "SlesRig.h"

namespace {

// Checks the WAV capture against the PCM that the players were given. Each test queues pattern
// samples, starts its players, opens a capture, advances the clock and closes the capture; readWav
// then parses the file so that its samples can be compared with ones worked out from the queued
// buffers. The close has to come before the read, because the file does not exist under its name
// until then. The refusal test makes no players and looks only at return codes.
struct Wav {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
    std::vector<uint8_t> data;
};

// The caller makes sure that at + 3 is in range. The top byte is widened to unsigned first, since
// 0x80 or more shifted by 24 does not fit an int. Bytes 44 AC 00 00 give 68 + 44032 = 44100.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Accepts only the plain layout with a 44-byte header and the data chunk at offset 36. On false,
// out is untouched. A file that cannot be opened reads as zero bytes and fails the size test,
// which must stay first because the later checks index into the header.
bool readWav(const std::string& path, Wav* out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
        std::string(b.begin() + 36, b.begin() + 40) != "data") {
        return false;
    }
    // The RIFF size leaves out the first 8 bytes and the data size the whole header: 61740 bytes
    // of samples need 61776 and 61740 here.
    if (le32(b, 4) != b.size() - 8 || le32(b, 40) != b.size() - 44) return false;
    out->channels = b[22] | (b[23] << 8);
    out->rate = le32(b, 24);
    out->bits = b[34] | (b[35] << 8);
    out->data.assign(b.begin() + 44, b.end());
    return true;
}

class StandinCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        slstandin_reset();
        path_ = ::testing::TempDir() + "standin_capture_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
        // A file left from an earlier run would defeat the check that nothing appears before the
        // close.
        std::remove(path_.c_str());
    }
    void TearDown() override {
        slstandin_reset();
        std::remove(path_.c_str());
    }
    // Captures ms milliseconds of the players at rate and channels and reads
    // the file back.
    void captureFor(uint32_t ms, uint32_t rate, uint32_t channels, Wav* w) {
        // These asserts leave only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop as well.
        ASSERT_EQ(0, slstandin_capture_open(path_.c_str(), rate, channels));
        slstandin_advance_ms(ms);
        ASSERT_EQ(0, slstandin_capture_close());
        ASSERT_TRUE(readWav(path_, w));
    }
    std::string path_;
};

TEST_F(StandinCapture, EqualsTheBytesEnqueuedAtFullVolume) {
    SlesRig rig;
    SlesPlayer p(rig, 44100, 2);
    ASSERT_TRUE(p.ok());
    const std::vector<uint8_t> a = patternPcm(4410, 2, 11), b = patternPcm(4410, 2, 12);
    ASSERT_EQ(SL_RESULT_SUCCESS, (*p.volume)->SetVolumeLevel(p.volume, 0));
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(a));
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(b));

    ASSERT_EQ(0, slstandin_capture_open(path_.c_str(), 44100, 2));
    slstandin_advance_ms(50);  // stopped: silence
    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));
    slstandin_advance_ms(300);
    // 44.1 frames a millisecond, multiplied before dividing to stay exact: 350 * 441 / 10 = 15435.
    EXPECT_EQ(350u * 441 / 10, slstandin_capture_frames());
    // Only the rename makes the file appear.
    EXPECT_FALSE(std::ifstream(path_).good());
    ASSERT_EQ(0, slstandin_capture_close());

    Wav w;
    ASSERT_TRUE(readWav(path_, &w));
    EXPECT_EQ(44100u, w.rate);
    EXPECT_EQ(2u, w.channels);
    EXPECT_EQ(16u, w.bits);
    ASSERT_EQ(15435u * 4, w.data.size());
    // 50 ms stopped is 2205 silent frames of 4 bytes; a and b follow with 4410 frames each.
    std::vector<uint8_t> expected(2205 * 4, 0);
    expected.insert(expected.end(), a.begin(), a.end());
    expected.insert(expected.end(), b.begin(), b.end());
    // The last 4410 frames, after the queue ran dry, are silence too.
    expected.resize(w.data.size(), 0);
    EXPECT_EQ(expected, w.data);
    // The player's own record holds just the consumed bytes, without the silence around them.
    std::vector<uint8_t> both(a);
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(both, p.recorded());
}

TEST_F(StandinCapture, MixesPlayersAtTheirLevels) {
    SlesRig rig;
    SlesPlayer p(rig, 22050, 1), q(rig, 22050, 1), muted(rig, 22050, 1);
    ASSERT_TRUE(p.ok() && q.ok() && muted.ok());
    const std::vector<uint8_t> pa = patternPcm(2205, 1, 13), qa = patternPcm(2205, 1, 14),
                               ma = patternPcm(2205, 1, 15);
    ASSERT_EQ(SL_RESULT_SUCCESS, (*q.volume)->SetVolumeLevel(q.volume, -602));
    ASSERT_EQ(SL_RESULT_SUCCESS, (*muted.volume)->SetVolumeLevel(muted.volume, SL_MILLIBEL_MIN));
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(pa));
    ASSERT_EQ(SL_RESULT_SUCCESS, q.enqueue(qa));
    ASSERT_EQ(SL_RESULT_SUCCESS, muted.enqueue(ma));
    for (SlesPlayer* x : {&p, &q, &muted}) ASSERT_EQ(SL_RESULT_SUCCESS, x->setState(SL_PLAYSTATE_PLAYING));

    Wav w;
    ASSERT_NO_FATAL_FAILURE(captureFor(100, 22050, 1, &w));
    ASSERT_EQ(2205u * 2, w.data.size());
    // Millibels are hundredths of a decibel, so the gain is 10^(-602 / 2000), about 0.50003; a
    // sample of 1000 becomes 500.
    const double half = std::pow(10.0, -602 / 2000.0);
    int mismatches = 0;
    for (size_t i = 0; i < 2205; ++i) {
        // The scaled sample is rounded before the sum, and the muted player adds nothing. A long
        // keeps the sum from wrapping, so one beyond 16 bits would count as a mismatch.
        const long want = sampleAt(pa, i) + std::lround(sampleAt(qa, i) * half);
        mismatches += sampleAt(w.data, i) != want ? 1 : 0;
    }
    EXPECT_EQ(0, mismatches);
}

TEST_F(StandinCapture, SpreadsMonoOverBothChannelsAtTheCaptureRate) {
    SlesRig rig;
    SlesPlayer p(rig, 22050, 1);
    ASSERT_TRUE(p.ok());
    const std::vector<uint8_t> pa = patternPcm(2205, 1, 16);
    ASSERT_EQ(SL_RESULT_SUCCESS, p.enqueue(pa));
    ASSERT_EQ(SL_RESULT_SUCCESS, p.setState(SL_PLAYSTATE_PLAYING));
    Wav w;
    ASSERT_NO_FATAL_FAILURE(captureFor(100, 44100, 2, &w));
    ASSERT_EQ(4410u * 4, w.data.size());
    int mismatches = 0;
    for (size_t i = 0; i < 4410; ++i) {
        // Doubling the rate repeats samples without interpolation: output frames 0 and 1 both take
        // source sample 0, and frame 4409 takes 2204.
        const int16_t want = sampleAt(pa, i / 2);
        mismatches += (sampleAt(w.data, 2 * i) != want || sampleAt(w.data, 2 * i + 1) != want) ? 1 : 0;
    }
    EXPECT_EQ(0, mismatches);
}

TEST_F(StandinCapture, RefusesBadArgumentsAndUnwritablePaths) {
    EXPECT_EQ(-1, slstandin_capture_open(path_.c_str(), 44100, 3));
    EXPECT_EQ(-1, slstandin_capture_open(path_.c_str(), 100, 2));
    EXPECT_EQ(-1, slstandin_capture_open(nullptr, 44100, 2));
    EXPECT_EQ(-1, slstandin_capture_open("/nonexistent-dir/x.wav", 44100, 2));
    // With no capture open, close fails, which also shows that the refused opens left none behind.
    EXPECT_EQ(-1, slstandin_capture_close());
}

}  // namespace
