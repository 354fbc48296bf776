#include <gtest/gtest.h>

#include <opensles_standin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "qelc/QelcSoundCoreOpenSL.h"
#include "qelc/QelcSoundPlayerOpenSL.h"
#include "tests/sound/SoundTestSupport.h"

using qelc::QelcSoundCoreOpenSL;
using qelc::QelcSoundPlayer;
using qelc::QelcSoundPlayerOpenSL;

namespace {

// Gives what the platform has played for the player's present object. Chunks that are queued but
// not yet played are not in it, so a paused player yields an empty vector.
std::vector<unsigned char> captured(QelcSoundPlayerOpenSL* p) {
    const SLuint32 serial = slstandin_player_serial(p->getPlayerObject());
    std::vector<unsigned char> out(slstandin_captured_size(serial));
    if (!out.empty()) slstandin_captured_copy(serial, 0, out.data(), out.size());
    return out;
}

// Patches the granule position of the last Ogg page (and its CRC) so that
// the stream claims another length.
void claimLength(std::vector<unsigned char>& ogg, uint64_t granule) {
    size_t last = 0;
    // The data must hold at least one page, because last stays 0 if none is found. The bound keeps
    // the 27-byte fixed page header inside the vector and, written as a sum, cannot wrap for short
    // input.
    for (size_t i = 0; i + 27 <= ogg.size(); ++i) {
        if (std::memcmp(&ogg[i], "OggS", 4) == 0) last = i;
    }
    // The granule position is a 64-bit little-endian number at offset 6 of the page.
    for (int b = 0; b < 8; ++b) ogg[last + 6 + b] = static_cast<unsigned char>(granule >> (8 * b));
    // The checksum is computed over the page with its own four bytes at zero, so the old value has
    // to go first.
    std::memset(&ogg[last + 22], 0, 4);
    const size_t segments = ogg[last + 26];
    // A page is its 27-byte header, the segment table and the segments. With two segments of 255
    // and 10 bytes that makes 27 + 2 + 265 = 294 bytes.
    size_t len = 27 + segments;
    for (size_t s = 0; s < segments; ++s) len += ogg[last + 27 + s];
    // Ogg's CRC-32 starts at 0, takes the highest bit first and has no final inversion, so the
    // usual reflected CRC-32 of zlib would give another value.
    uint32_t crc = 0;
    for (size_t i = last; i < last + len; ++i) {
        crc ^= static_cast<uint32_t>(ogg[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    // Stored lowest byte first, like the granule position.
    for (int b = 0; b < 4; ++b) ogg[last + 22 + b] = static_cast<unsigned char>(crc >> (8 * b));
}

class SoundPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        slstandin_reset();
        slstandin_set_mode(SLSTANDIN_MODE_VIRTUAL);
        ASSERT_TRUE(core.initialize());
        // What the core alone keeps alive. A bound player adds two objects, and tests expect this
        // number again once the resource is gone.
        baseline = slstandin_live_objects();
        stereo = soundtest::readFile("stereo_44100_3_9s.ogg");
        loop = soundtest::readFile("loop_1_3s.ogg");
        silence = soundtest::readFile("silence_120s.ogg");
        ASSERT_FALSE(stereo.empty());
        ASSERT_FALSE(loop.empty());
        ASSERT_FALSE(silence.empty());
    }
    void TearDown() override {
        // Players still alive are released by the core, which is why the tests need not destroy
        // theirs and the count must reach 0.
        core.finalize();
        EXPECT_EQ(slstandin_live_objects(), 0u);
        slstandin_clear_failures();
    }
    QelcSoundPlayerOpenSL* make() { return static_cast<QelcSoundPlayerOpenSL*>(core.createPlayer()); }
    static bool bind(QelcSoundPlayer* p, std::vector<unsigned char>& data, bool streaming) {
        return p->setResource(data.data(), static_cast<int>(data.size()), streaming);
    }

    QelcSoundCoreOpenSL core;
    SLuint32 baseline = 0;
    std::vector<unsigned char> stereo, loop, silence;
};

}  // namespace

TEST(SoundPlayerSizing, BufferAndChunkSizes) {
    struct Case {
        uint32_t rate;
        int channels;
        int divisor;
        int buffer;
    };
    // The base size is one second of 16-bit PCM, 44100 * 2 * 2 = 176400. It is divided by the
    // divisor and rounded up to two frames: 176400 / 4 = 44100 becomes 44104, a multiple of 8.
    // Zero and negative divisors leave the full second, and a quotient of 0 still gives two
    // frames, 4 bytes in mono and 8 in stereo.
    const Case cases[] = {
        {44100, 2, 0, 176400}, {44100, 2, 4, 44104}, {22050, 1, 0, 44100}, {44100, 2, 3, 58800},
        {44100, 2, 7, 25200},  // 25200 = 176400 / 7 rounded up to 8 bytes
        {8000, 1, 255, 64},    {1, 1, 255, 4},       {1, 2, 255, 8},       {44100, 2, -3, 176400},
    };
    for (const Case& c : cases) {
        const int b = QelcSoundPlayerOpenSL::bufferBytesFor(c.rate, c.channels, c.divisor);
        EXPECT_EQ(b, c.buffer) << c.rate << "/" << c.channels << "/" << c.divisor;
        // Two chunks share the buffer. Being a multiple of two frames, it splits into halves that
        // do not cut a frame.
        EXPECT_EQ(b % (4 * c.channels), 0);
        EXPECT_GE(b / 2, 2 * c.channels);  // a chunk holds at least one frame
    }
}

TEST(SoundPlayerSizing, MillibelTable) {
    struct Case {
        float v;
        int mb;
    };
    // The level is 2000 * log10(v): 0.25 gives -1204 and 0.01 gives -4000. Below 0.01, and for
    // NaN, it drops to -32768, the platform's minimum, and above 1 it stays at 0.
    const Case cases[] = {{0.5f, -602},   {0.009f, -32768}, {0.0f, -32768}, {-1.0f, -32768}, {0.01f, -4000},
                          {0.25f, -1204}, {1.0f, 0},        {1.5f, 0},      {NAN, -32768}};
    for (const Case& c : cases) EXPECT_EQ(QelcSoundPlayerOpenSL::millibelFor(c.v), c.mb) << c.v;
}

TEST_F(SoundPlayerTest, VolumeIsSetOnceForARepeatedValue) {
    QelcSoundPlayerOpenSL* p = make();
    p->setVolume(0.5f);  // no resource: nothing to set
    ASSERT_TRUE(bind(p, stereo, false));
    // A new binding is silent, and the 0.5 set before it is not remembered, so the volume has to
    // be set after binding.
    EXPECT_EQ(slstandin_volume_level(p->getPlayerObject()), SL_MILLIBEL_MIN);
    EXPECT_EQ(slstandin_stereo_position_enabled(p->getPlayerObject()), 1);
    const SLuint32 before = slstandin_call_count("SetVolumeLevel");
    p->setVolume(0.5f);
    p->setVolume(0.5f);
    // Two calls with the same value reach the platform once, as the player compares with the value
    // it set last.
    EXPECT_EQ(slstandin_call_count("SetVolumeLevel"), before + 1);
    EXPECT_EQ(slstandin_volume_level(p->getPlayerObject()), -602);
    // The second argument forces the platform call although the value has not changed.
    p->__setVolume(0.5f, true);
    EXPECT_EQ(slstandin_call_count("SetVolumeLevel"), before + 2);
    p->setVolume(1.5f);
    EXPECT_EQ(slstandin_volume_level(p->getPlayerObject()), 0);
}

TEST_F(SoundPlayerTest, FormatSizesAndTotalLength) {
    // The divisor is taken over when a sound is bound, so it has to be set before bind() and does
    // not change a sound already bound.
    core.setBufferDivisor(4);
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, stereo, true));
    // 44100 bytes rounded up to whole pairs of frames, so that every chunk
    // holds whole frames.
    EXPECT_EQ(p->getChunkBytes(), 22052);
    // Binding already fills and queues both chunks, 2 * 22052 bytes, so that play() has data from
    // its first moment.
    EXPECT_EQ(slstandin_queued_buffers(p->getPlayerObject()), 2u);
    EXPECT_EQ(slstandin_queued_bytes(p->getPlayerObject()), 44104u);
    SLDataFormat_PCM f;
    ASSERT_EQ(slstandin_pcm_format(p->getPlayerObject(), &f), 1);
    EXPECT_EQ(f.numChannels, 2u);
    // OpenSL ES gives the sample rate in millihertz: 44100 Hz are 44100000.
    EXPECT_EQ(f.samplesPerSec, 44100000u);
    EXPECT_EQ(f.bitsPerSample, 16u);
    EXPECT_EQ(f.channelMask, SL_SPEAKER_FRONT_LEFT | SL_SPEAKER_FRONT_RIGHT);
    EXPECT_EQ(f.endianness, SL_BYTEORDER_LITTLEENDIAN);
    EXPECT_FLOAT_EQ(p->getTotalSec(), 3.0f);  // 3.9 s in whole seconds
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateStopped);

    std::vector<unsigned char> mono = soundtest::readFile("mono_22050_1s.ogg");
    core.setBufferDivisor(0);
    ASSERT_TRUE(bind(p, mono, false));
    // One second of 16-bit mono at 22050 Hz is 44100 bytes, and a chunk is half of that.
    EXPECT_EQ(p->getChunkBytes(), 22050);
    ASSERT_EQ(slstandin_pcm_format(p->getPlayerObject(), &f), 1);
    EXPECT_EQ(f.channelMask, SL_SPEAKER_FRONT_CENTER);
    EXPECT_EQ(p->getTotalBytes(), 44100);
    EXPECT_EQ(slstandin_live_objects(), baseline + 2);  // the first binding is gone
}

// Whole PCM and streamed, each with the platform's STOPPED keeping and
// dropping the queued buffers.
class SoundPlayerModes : public SoundPlayerTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {
  protected:
    void SetUp() override {
        SoundPlayerTest::SetUp();
        slstandin_set_stop_flushes(std::get<1>(GetParam()));
    }
    static bool streamed() { return std::get<0>(GetParam()); }
};

TEST_P(SoundPlayerModes, PlaysTheDecodedPcmAndStopsAtTheEnd) {
    const std::vector<unsigned char> ref = soundtest::decodeAll(stereo);
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, stereo, streamed()));
    ASSERT_TRUE(p->play());
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStatePlaying);
    // The sound lasts 3.9 s: the first advance ends inside it, and the second, 4.5 s in all, goes
    // past its end.
    ASSERT_EQ(slstandin_advance_ms(2000), 0);
    // The margin allows the position to be a millisecond off, with a little room for rounding.
    EXPECT_NEAR(p->getPositionFromSec(), 2.0, 0.0011);
    ASSERT_EQ(slstandin_advance_ms(2500), 0);
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateStopped);
    const std::vector<unsigned char> got = captured(p);
    // Equal sizes mean the last, partly filled chunk is queued at its true length and not padded
    // with silence.
    ASSERT_EQ(got.size(), ref.size());
    EXPECT_TRUE(got == ref);
    // At the end the position stays at the sound's length and does not go back to 0.
    EXPECT_NEAR(p->getPositionFromSec(), 3.9, 0.0011);
}

TEST_P(SoundPlayerModes, LoopingContinuesFromSampleZeroWithoutAGap) {
    const std::vector<unsigned char> ref = soundtest::decodeAll(loop);
    // 1.3 s at 44100 Hz are 57330 frames of 4 bytes.
    ASSERT_EQ(ref.size(), 57330u * 4);
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, loop, streamed()));
    p->setLoop(true);
    ASSERT_TRUE(p->play());
    ASSERT_EQ(slstandin_advance_ms(3000), 0);  // 1.3 s twice and a bit
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStatePlaying);
    const std::vector<unsigned char> got = captured(p);
    // 3000 ms are 132300 frames and two passes take 114660. The spare frame asked for here keeps
    // the third comparison from being empty.
    ASSERT_GE(got.size(), 2 * ref.size() + 4);
    EXPECT_EQ(0, std::memcmp(got.data(), ref.data(), ref.size()));
    EXPECT_EQ(0, std::memcmp(got.data() + ref.size(), ref.data(), ref.size()));
    EXPECT_EQ(0, std::memcmp(got.data() + 2 * ref.size(), ref.data(), got.size() - 2 * ref.size()));
}

TEST_P(SoundPlayerModes, ASoundOfOneChunkLoopsWhenTheFlagComesAfterBinding) {
    std::vector<unsigned char> effect = soundtest::readFile("effect_a.ogg");
    const std::vector<unsigned char> ref = soundtest::decodeAll(effect);
    // The default buffer is 176400 bytes, so a chunk of 88200 holds the whole sound. Binding fills
    // the first chunk up to the sound's end before the loop flag is set, and the sound must go
    // round all the same.
    ASSERT_EQ(ref.size(), 88200u);  // exactly one chunk
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, effect, streamed()));
    p->setLoop(true);
    ASSERT_TRUE(p->play());
    ASSERT_EQ(slstandin_advance_ms(1200), 0);
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStatePlaying);
    const std::vector<unsigned char> got = captured(p);
    // 1200 ms at 44.1 frames each are 52920 frames, 211680 bytes. Written as 441 / 10, the product
    // stays in whole numbers.
    ASSERT_EQ(got.size(), 1200u * 441 / 10 * 4);
    for (size_t at = 0; at < got.size(); at += ref.size()) {
        // 211680 bytes are 2.4 passes, so the last comparison covers the remaining 35280 bytes.
        const size_t n = std::min(ref.size(), got.size() - at);
        ASSERT_EQ(0, std::memcmp(got.data() + at, ref.data(), n)) << at;
    }
}

TEST_P(SoundPlayerModes, PlayAfterASeekStartsAtThatSample) {
    const std::vector<unsigned char> ref = soundtest::decodeAll(stereo);
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, stereo, streamed()));
    ASSERT_TRUE(p->setPositionFromSec(1.0f));
    ASSERT_TRUE(p->play());
    ASSERT_EQ(slstandin_advance_ms(100), 0);
    const std::vector<unsigned char> got = captured(p);
    ASSERT_EQ(got.size(), 4410u * 4);
    // One second in is frame 44100, byte 176400 of the reference. Chunks queued from the start at
    // binding must not be heard first.
    EXPECT_EQ(0, std::memcmp(got.data(), ref.data() + 44100 * 4, got.size()));
    EXPECT_NEAR(p->getPositionFromSec(), 1.1, 0.0011);
}

TEST_P(SoundPlayerModes, SeekOutsideTheSoundIsClamped) {
    const std::vector<unsigned char> ref = soundtest::decodeAll(stereo);
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, stereo, streamed()));
    ASSERT_TRUE(p->setPositionFromSec(-3.0f));
    // A seek before the start lands on 0, and the reported position follows the place reached, not
    // the value asked for.
    EXPECT_EQ(p->getPositionFromSec(), 0.0);
    ASSERT_TRUE(p->play());
    ASSERT_EQ(slstandin_advance_ms(100), 0);
    std::vector<unsigned char> got = captured(p);
    ASSERT_GE(got.size(), 4000u);
    EXPECT_EQ(0, std::memcmp(got.data(), ref.data(), got.size()));
    // The position counts from where the sound really went on.
    EXPECT_NEAR(p->getPositionFromSec(), 0.1, 0.0011);

    // A target past the end counts as the end: the player stops, plays nothing more and reports
    // 3.9 s.
    ASSERT_TRUE(p->setPositionFromSec(1000.0f));
    ASSERT_EQ(slstandin_advance_ms(100), 0);
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateStopped);
    EXPECT_EQ(captured(p).size(), got.size());
    EXPECT_NEAR(p->getPositionFromSec(), 3.9, 0.0011);
    // NaN is accepted as a seek and must not make the call fail.
    EXPECT_TRUE(p->setPositionFromSec(NAN));
}

TEST_P(SoundPlayerModes, StopThenPlayGoesOnFromTheStopPoint) {
    struct Case {
        const char* what;
        std::vector<unsigned char>* ogg;
        bool loop;
        // Milliseconds played before each stop; 44.1 frames a millisecond,
        // so stops on whole 10 ms fall on whole frames.
        std::vector<uint32_t> stops;
        uint32_t playOn;
    };
    // The stops are totals since the first play, not gaps between stops. A chunk lasts 500 ms, so
    // 1230 and 2710 fall inside chunks while 500 and 1000 fall on their ends. The loop's second
    // pass runs from 1300 to 2600 ms and holds both 1870 and 2320.
    const Case cases[] = {
        {"within chunks", &stereo, false, {1230, 2710}, 3000},
        {"right after a chunk ended", &stereo, false, {500, 1000}, 3000},
        {"looping, in the second pass", &loop, true, {1870, 2320}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> ref = soundtest::decodeAll(*c.ogg);
        QelcSoundPlayerOpenSL* p = make();
        ASSERT_TRUE(bind(p, *c.ogg, streamed()));
        p->setLoop(c.loop);
        ASSERT_TRUE(p->play());
        uint32_t played = 0;
        for (uint32_t stopAt : c.stops) {
            ASSERT_EQ(slstandin_advance_ms(stopAt - played), 0);
            played = stopAt;
            p->stop();
            // While looping, the position counts on over the passes: after 1870 ms it is 1.87, not
            // 0.57.
            EXPECT_NEAR(p->getPositionFromSec(), played / 1000.0, 0.0011);
            // The clock goes on while the player is stopped, and these 300 ms must show up neither
            // in the position nor in the audio.
            ASSERT_EQ(slstandin_advance_ms(300), 0);
            ASSERT_TRUE(p->play());
        }
        ASSERT_EQ(slstandin_advance_ms(c.playOn), 0);
        played += c.playOn;
        // What the platform played is the sound as if it had never stopped.
        const std::vector<unsigned char> got = captured(p);
        std::vector<unsigned char> expected;
        if (c.loop) {
            // Whole passes are added until the time played is covered, then the surplus is cut.
            // 3320 ms are 146412 frames, so three passes of 57330 are joined and the third is
            // shortened.
            while (expected.size() < static_cast<size_t>(played) * 441 / 10 * 4)
                expected.insert(expected.end(), ref.begin(), ref.end());
            expected.resize(static_cast<size_t>(played) * 441 / 10 * 4);
            EXPECT_EQ(p->getState(), QelcSoundPlayer::kStatePlaying);
        } else {
            expected = ref;
            EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateStopped);
            // Played to its end, it has nothing left to play.
            ASSERT_TRUE(p->play());
            ASSERT_EQ(slstandin_advance_ms(500), 0);
            EXPECT_EQ(captured(p).size(), got.size());
        }
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        core.destroyPlayer(p);
    }
}

TEST_P(SoundPlayerModes, SeekWhilePlayingGoesOnFromTheTargetWithCallsAPhoneTakes) {
    const std::vector<unsigned char> ref = soundtest::decodeAll(stereo);
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, stereo, streamed()));
    ASSERT_TRUE(p->play());
    ASSERT_EQ(slstandin_advance_ms(400), 0);
    const SLuint32 registrations = slstandin_call_count("BufferQueue.RegisterCallback");
    // Reading the error clears it, so the check after the seek sees nothing older than the seek.
    EXPECT_FALSE(core.getError());
    ASSERT_TRUE(p->setPositionFromSec(2.0f));
    EXPECT_FALSE(core.getError());
    // A phone refuses the callback's registration while the player plays.
    EXPECT_EQ(slstandin_call_count("BufferQueue.RegisterCallback"), registrations);
    ASSERT_EQ(slstandin_advance_ms(1000), 0);
    EXPECT_NEAR(p->getPositionFromSec(), 3.0, 0.0011);
    const std::vector<unsigned char> got = captured(p);
    const size_t ms400 = 17640 * 4;
    // 400 ms before the seek and 1000 ms after it, with nothing between: the chunks queued for the
    // old place are dropped.
    ASSERT_EQ(got.size(), ms400 + 44100 * 4);
    EXPECT_EQ(0, std::memcmp(got.data(), ref.data(), ms400));
    // The target of 2.0 s is frame 88200 of the reference.
    EXPECT_EQ(0, std::memcmp(got.data() + ms400, ref.data() + 88200 * 4, 44100 * 4));
}

INSTANTIATE_TEST_SUITE_P(WholeAndStreamed, SoundPlayerModes,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& i) {
                             // The first choice is made a std::string so that + joins text; two
                             // plain literals could not be added.
                             return std::string(std::get<0>(i.param) ? "Streamed" : "Whole") +
                                    (std::get<1>(i.param) ? "Flushing" : "Keeping");
                         });

class SoundPlayerStops : public SoundPlayerTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        SoundPlayerTest::SetUp();
        slstandin_set_stop_flushes(GetParam());
    }
};

TEST_P(SoundPlayerStops, SeekOnAStoppedStreamHoldsUntilPlayed) {
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, silence, true));
    EXPECT_FLOAT_EQ(p->getTotalSec(), 120.0f);
    // With the player stopped, the target is held as the position, whatever time passes, until
    // play() starts from it.
    ASSERT_TRUE(p->setPositionFromSec(10.0f));
    EXPECT_DOUBLE_EQ(p->getPositionFromSec(), 10.0);
    ASSERT_EQ(slstandin_advance_ms(500), 0);
    EXPECT_DOUBLE_EQ(p->getPositionFromSec(), 10.0);
    ASSERT_TRUE(p->play());
    ASSERT_EQ(slstandin_advance_ms(1000), 0);
    EXPECT_NEAR(p->getPositionFromSec(), 11.0, 0.0011);
    // A seek while playing reports the target at once and counts on from it.
    ASSERT_TRUE(p->setPositionFromSec(50.0f));
    EXPECT_NEAR(p->getPositionFromSec(), 50.0, 0.0011);
    ASSERT_EQ(slstandin_advance_ms(250), 0);
    EXPECT_NEAR(p->getPositionFromSec(), 50.25, 0.0011);
}

TEST_P(SoundPlayerStops, StopKeepsThePositionAndPlayCountsOn) {
    QelcSoundPlayerOpenSL* p = make();
    ASSERT_TRUE(bind(p, silence, true));
    ASSERT_TRUE(p->play());
    ASSERT_EQ(slstandin_advance_ms(1500), 0);
    p->stop();
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateStopped);
    EXPECT_NEAR(p->getPositionFromSec(), 1.5, 0.0011);
    ASSERT_EQ(slstandin_advance_ms(700), 0);
    EXPECT_NEAR(p->getPositionFromSec(), 1.5, 0.0011);
    ASSERT_TRUE(p->play());
    ASSERT_EQ(slstandin_advance_ms(500), 0);
    EXPECT_NEAR(p->getPositionFromSec(), 2.0, 0.0011);
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStatePlaying);
    // If the stop dropped the queue, play() has to fill it again: with no buffer to finish there
    // is no callback, and the stream would stay silent.
    EXPECT_GT(slstandin_queued_buffers(p->getPlayerObject()), 0u);
}

INSTANTIATE_TEST_SUITE_P(StopFlushes, SoundPlayerStops, ::testing::Values(0, 1));

TEST_F(SoundPlayerTest, SuspendPausesAndResumePlays) {
    QelcSoundPlayerOpenSL* a = make();
    ASSERT_TRUE(bind(a, silence, true));
    ASSERT_TRUE(a->play());
    core.onSuspend();
    EXPECT_TRUE(core.isSuspended());
    EXPECT_EQ(a->getState(), QelcSoundPlayer::kStatePaused);

    // Made and played while suspended: stays paused.
    QelcSoundPlayerOpenSL* b = make();
    // The core is still suspended, so a new player takes over that mark when it is made.
    EXPECT_TRUE(b->isMarkedSuspended());
    ASSERT_TRUE(bind(b, silence, false));
    // play() succeeds but ends in the paused state. The wish to play is kept, and onResume carries
    // it out.
    ASSERT_TRUE(b->play());
    EXPECT_EQ(b->getState(), QelcSoundPlayer::kStatePaused);
    ASSERT_EQ(slstandin_advance_ms(400), 0);
    EXPECT_DOUBLE_EQ(b->getPositionFromSec(), 0.0);
    EXPECT_EQ(captured(b).size(), 0u);

    core.onResume();
    EXPECT_FALSE(core.isSuspended());
    EXPECT_EQ(a->getState(), QelcSoundPlayer::kStatePlaying);
    EXPECT_EQ(b->getState(), QelcSoundPlayer::kStatePlaying);
    ASSERT_EQ(slstandin_advance_ms(400), 0);
    EXPECT_NEAR(b->getPositionFromSec(), 0.4, 0.0011);
    // This sound is 16-bit mono at 8000 Hz: 400 ms * 8 frames * 2 bytes are 6400 bytes.
    EXPECT_EQ(captured(b).size(), 400u * 8 * 2);

    // A stopped player is not started by a resume.
    b->stop();
    // A resume starts the players the suspension had paused; one stopped beforehand stays stopped.
    core.onSuspend();
    core.onResume();
    EXPECT_EQ(b->getState(), QelcSoundPlayer::kStateStopped);
}

TEST_F(SoundPlayerTest, FilePlayersSeekThroughTheirSeekInterface) {
    QelcSoundPlayerOpenSL* p = make();
    // The platform reads the file itself here, so there is no PCM queue, but the binding still
    // makes an output mix and a player.
    ASSERT_TRUE(p->setResourceFilename("BGM/x.ogg"));
    SLDataFormat_PCM format;
    EXPECT_EQ(slstandin_pcm_format(p->getPlayerObject(), &format), 0);  // not a PCM source
    EXPECT_EQ(slstandin_live_objects(), baseline + 2);
    ASSERT_TRUE(p->play());
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStatePlaying);
    ASSERT_TRUE(p->setPositionFromSec(2.5f));
    // The seek goes straight to the platform in milliseconds: 2.5 s become 2500.
    EXPECT_EQ(slstandin_position_ms(p->getPlayerObject()), 2500u);
    // Without a decoder there is no length, position or volume of its own.
    const SLuint32 levels = slstandin_call_count("SetVolumeLevel");
    p->setVolume(0.5f);
    EXPECT_EQ(slstandin_call_count("SetVolumeLevel"), levels);
    EXPECT_EQ(p->getPositionFromSec(), 0.0);
    EXPECT_EQ(p->getTotalSec(), 0.0f);
    p->unsetResource();
    EXPECT_EQ(slstandin_live_objects(), baseline);
    // This step fails after objects have been created, so the call has to undo them before it
    // returns false.
    ASSERT_EQ(slstandin_fail_next("SetCallbackEventsMask", 1, SL_RESULT_FEATURE_UNSUPPORTED), 0);
    EXPECT_FALSE(p->setResourceFilename("BGM/x.ogg"));
    EXPECT_EQ(slstandin_live_objects(), baseline);
    EXPECT_FALSE(p->setResourceFilename(nullptr));
}

TEST_F(SoundPlayerTest, BadDataLeavesThePlayerWithoutResource) {
    // No "OggS" mark occurs in this block, so it is refused as a stream from the start.
    std::vector<unsigned char> garbage(2048, 0x5A);
    std::vector<unsigned char> truncated(stereo.begin(), stereo.begin() + 64);
    std::vector<unsigned char> huge = stereo;
    // 2^40 frames of 4 bytes would be 2^42 bytes of PCM, far beyond what an int can count, so a
    // whole decode has to be refused before it asks for memory.
    claimLength(huge, 1ULL << 40);
    QelcSoundPlayerOpenSL* p = make();
    struct Case {
        const char* what;
        std::vector<unsigned char>* data;
        bool streaming;
    };
    const Case cases[] = {{"garbage", &garbage, false},
                          {"truncated header", &truncated, true},
                          {"absurd length, whole", &huge, false}};
    for (const Case& c : cases) {
        // A good sound is bound first, to show that a failed binding also takes away the former
        // resource and does not leave the old sound playable.
        ASSERT_TRUE(bind(p, stereo, false));
        EXPECT_FALSE(bind(p, *c.data, c.streaming)) << c.what;
        EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateNoPlayer) << c.what;
        EXPECT_FALSE(p->play()) << c.what;
        EXPECT_EQ(p->getPositionFromSec(), 0.0) << c.what;
        EXPECT_EQ(p->getTotalSec(), 0.0f) << c.what;
        EXPECT_EQ(slstandin_live_objects(), baseline) << c.what;
    }
    // Null data and a size of 0 are refused before anything is decoded.
    EXPECT_FALSE(p->setResource(nullptr, 100, false));
    EXPECT_FALSE(p->setResource(stereo.data(), 0, false));
    // Streaming needs no block of the claimed size.
    EXPECT_TRUE(bind(p, huge, true));
}

TEST_F(SoundPlayerTest, FailuresOfTheAudioSystemReleaseEverything) {
    // Calls made while a sound is bound. Each fails once in turn, so the clean-up is tried from
    // many stages of a half-built resource.
    const char* names[] = {"CreateOutputMix",
                           "Realize",
                           "CreateAudioPlayer",
                           "GetInterface",
                           "Enqueue",
                           "EnableStereoPosition",
                           "SetVolumeLevel",
                           "BufferQueue.GetState",
                           "BufferQueue.RegisterCallback"};
    QelcSoundPlayerOpenSL* p = make();
    for (const char* name : names) {
        EXPECT_FALSE(core.getError());
        ASSERT_EQ(slstandin_fail_next(name, 1, SL_RESULT_RESOURCE_ERROR), 0);
        EXPECT_FALSE(bind(p, stereo, true)) << name;
        // The order of these two lines matters: the first read reports the error and resets it,
        // and the second finds it gone.
        EXPECT_TRUE(core.getError()) << name;
        EXPECT_FALSE(core.getError()) << name;  // the read cleared it
        EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateNoPlayer) << name;
        EXPECT_EQ(slstandin_live_objects(), baseline) << name;
        // Drops a failure that was not used up, so it cannot spoil the next name's run.
        slstandin_clear_failures();
    }
    // The second Realize (the audio player's) too.
    ASSERT_EQ(slstandin_inject_failure("Realize", 1, 1, SL_RESULT_MEMORY_FAILURE), 0);
    EXPECT_FALSE(bind(p, stereo, false));
    EXPECT_EQ(slstandin_live_objects(), baseline);
    slstandin_clear_failures();
    // The same player binds normally after all these failures, so none of them leaves it unusable.
    EXPECT_TRUE(bind(p, stereo, false));

    ASSERT_EQ(slstandin_fail_next("SetPlayState", 1, SL_RESULT_RESOURCE_LOST), 0);
    EXPECT_FALSE(p->play());
    EXPECT_TRUE(core.getError());
}

TEST_F(SoundPlayerTest, PlayResultsStayApartFromAnotherPlayersRefills) {
    core.setBufferDivisor(50);  // 10 ms chunks: a refill every 10 ms
    QelcSoundPlayerOpenSL* music = make();
    ASSERT_TRUE(bind(music, loop, true));
    music->setLoop(true);
    ASSERT_TRUE(music->play());
    // The music keeps the 10 ms chunks it was bound with; the effect gets the full size.
    core.setBufferDivisor(0);
    QelcSoundPlayerOpenSL* effect = make();
    ASSERT_TRUE(bind(effect, stereo, false));
    // Empties the error flag, so that later reads speak of the calls below.
    core.getError();

    // The refills between a failed play() and the read keep the failure.
    ASSERT_EQ(slstandin_fail_next("Play.SetPlayState", 1, SL_RESULT_RESOURCE_LOST), 0);
    EXPECT_FALSE(effect->play());
    SLuint32 enqueued = slstandin_call_count("Enqueue");
    ASSERT_EQ(slstandin_advance_ms(100), 0);
    // Ten refills fall into 100 ms with 10 ms chunks; nine are asked for, as one may lie on the
    // edge.
    EXPECT_GE(slstandin_call_count("Enqueue"), enqueued + 9);
    EXPECT_TRUE(core.getError());

    // Nor does a failed refill make a good play() look broken.
    ASSERT_TRUE(effect->play());
    ASSERT_EQ(slstandin_fail_next("Enqueue", 1, SL_RESULT_BUFFER_INSUFFICIENT), 0);
    enqueued = slstandin_call_count("Enqueue");
    ASSERT_EQ(slstandin_advance_ms(100), 0);
    // The failed refill counts as a call, and the other queued chunk keeps the callbacks coming,
    // so the music goes on.
    EXPECT_GE(slstandin_call_count("Enqueue"), enqueued + 9);
    // An error in a callback is kept out of the core's flag, which callers read as the result of
    // their own call.
    EXPECT_FALSE(core.getError());
    EXPECT_EQ(music->getState(), QelcSoundPlayer::kStatePlaying);
    EXPECT_EQ(effect->getState(), QelcSoundPlayer::kStatePlaying);
}

TEST_F(SoundPlayerTest, CoreRefusesToStartWithoutAnEngine) {
    QelcSoundCoreOpenSL other;
    ASSERT_EQ(slstandin_fail_next("slCreateEngine", 1, SL_RESULT_MEMORY_FAILURE), 0);
    EXPECT_FALSE(other.initialize());
    EXPECT_FALSE(other.isInitialized());
    // The engine object exists by now, so the core must destroy it on failure. The baseline holds
    // because it counts the fixture's own core.
    ASSERT_EQ(slstandin_fail_next("Realize", 1, SL_RESULT_MEMORY_FAILURE), 0);
    EXPECT_FALSE(other.initialize());
    EXPECT_EQ(slstandin_live_objects(), baseline);
    // A core that failed to start can be started again. Its objects must be gone when it leaves
    // scope, as TearDown expects none.
    EXPECT_TRUE(other.initialize());
    // Render thread and buffer callbacks both call into the engine, so it is created in its
    // thread-safe mode.
    EXPECT_EQ(slstandin_engine_thread_safe(), 1);
    QelcSoundPlayer* p = other.createPlayer();
    // A core ignores a player it did not make. Were it destroyed here, the next line would touch
    // freed memory.
    core.destroyPlayer(p);  // not this core's player
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateNoPlayer);
    other.destroyPlayer(p);
    other.destroyPlayer(nullptr);
}

TEST_F(SoundPlayerTest, RenderThreadCallsRaceTheCallbacksSafely) {
    QelcSoundPlayerOpenSL* p = make();
    core.setBufferDivisor(50);  // 10 ms chunks: many callbacks
    ASSERT_TRUE(bind(p, loop, true));
    p->setLoop(true);
    ASSERT_TRUE(p->play());
    // The two sides go in lockstep, two render-side calls per 5 ms step of
    // the clock (left alone, either would starve the other of the
    // stand-in's lock); half way the render side tears the player down
    // while the clock goes on by itself.
    std::atomic<int> steps{0};
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    // The thread uses locals by reference, so join() has to come before the test returns. Hence
    // EXPECT and not ASSERT from here on: an early return would destroy a running std::thread,
    // which ends the program.
    std::thread clock([&] {
        // 600 steps of 5 ms are 3 s of sound. Step i waits for 2 * i calls, while call i waits for
        // i / 2 steps: step 1 needs calls 0 and 1, which need no step at all. So the two never
        // wait for each other at once.
        for (int i = 0; i < 600; ++i) {
            while (!released.load() && calls.load() < 2 * i) std::this_thread::yield();
            slstandin_advance_ms(5);
            steps.store(i + 1);
        }
    });
    for (int i = 0; steps.load() < 300; ++i) {
        while (steps.load() < i / 2 && steps.load() < 300) std::this_thread::yield();
        switch (i % 6) {
            case 0:
                // Seeks once in 30 calls, to targets between 0 and 1.2 s, inside the 1.3 s sound.
                if (i % 30 == 0) p->setPositionFromSec(static_cast<float>(i % 13) * 0.1f);
                break;
            case 1:
                p->setVolume(static_cast<float>(i % 10) / 10.0f);
                break;
            case 2:
                p->getPositionFromSec();
                break;
            case 3:
                if (i % 60 == 3) {
                    p->stop();
                    p->play();
                }
                break;
            case 4:
                p->play();
                break;
            default:
                // For a moment the loop flag is off, and a refill on the other thread may see
                // either value.
                p->setLoop(false);
                p->setLoop(true);
                break;
        }
        calls.fetch_add(1);
    }
    // Audio was consumed, and so callbacks ran, while the render side worked.
    const size_t consumed = slstandin_captured_size(slstandin_player_serial(p->getPlayerObject()));
    p->unsetResource();
    // Set only once the release has returned. The clock then runs its remaining steps without
    // waiting, and a callback into the released player would show up as a stale call.
    released.store(true);
    EXPECT_EQ(p->getState(), QelcSoundPlayer::kStateNoPlayer);
    clock.join();
    // A 10 ms chunk is 441 frames of 4 bytes, 1764 bytes.
    EXPECT_GT(consumed, 10u * 1764);  // ten chunks at least
    EXPECT_EQ(slstandin_live_objects(), baseline);
    EXPECT_EQ(slstandin_stale_calls(), 0u);
}
