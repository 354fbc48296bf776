/*
 * Checks Ogg Vorbis decoding from memory, from the bottom up: the read, seek, tell and close
 * callbacks over an OggMemSource, the allocation hooks on the engine heap, then QelcDecodeVorbis
 * itself. The decoder tests share a fixture that loads one stereo and one mono stream before each
 * test. Partial, looped and cut reads are compared with a full decode by soundtest::decodeAll,
 * which one test in turn compares with stored samples. A decoder must be opened before it can read
 * or seek; without an open stream, reads give 0 bytes and seeks fail. Damaged streams then check
 * that a failure stays contained and that the same decoder can be opened again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qelc/QelcDecodeVorbis.h"
#include "qelc/QelcHeap.h"
#include "tests/sound/SoundTestSupport.h"

using qelc::OggMemSource;
using qelc::QelcDecodeVorbis;

namespace {

// The source only points at the bytes, so they must outlive it.
OggMemSource sourceOver(const unsigned char* data, int size, int pos) {
    OggMemSource s;
    s.data = data;
    s.size = size;
    s.pos = pos;
    return s;
}

}  // namespace

TEST(OggMemCallbacks, ReadCopiesWhatRemainsAndCountsWholeElements) {
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* what;
        int pos;
        size_t size;
        size_t count;
        size_t wantReturn;
        int wantPos;
        int wantFirst;  // first byte copied, -1 when nothing
    };
    // The return value counts whole elements while the position moves by bytes. From position 5
    // five bytes remain: three elements of two ask for six, all five are copied, the position
    // reaches 10 and the result is 2. In the last row size x count does not fit in size_t, and the
    // request must be cut to the 8 bytes left, 4 elements, instead of wrapping to a small number.
    const Case cases[] = {
        {"whole bytes", 0, 1, 4, 4, 4, 0},
        {"short at the end", 7, 1, 8, 3, 10, 7},
        {"elements of two, partial tail copied", 5, 2, 3, 2, 10, 5},
        {"nothing left", 10, 1, 4, 0, 10, -1},
        {"zero size", 0, 0, 4, 0, 0, -1},
        {"zero count", 0, 1, 0, 0, 0, -1},
        {"overflowing size x count", 2, 2, SIZE_MAX, 4, 10, 2},
    };
    for (const Case& c : cases) {
        OggMemSource s = sourceOver(bytes, 10, c.pos);
        unsigned char dst[16];
        // 0xEE is not among the source bytes, so an untouched buffer can be recognised.
        std::memset(dst, 0xEE, sizeof(dst));
        EXPECT_EQ(qelc::oggMemRead(dst, c.size, c.count, &s), c.wantReturn) << c.what;
        EXPECT_EQ(s.pos, c.wantPos) << c.what;
        if (c.wantFirst >= 0) {
            EXPECT_EQ(dst[0], c.wantFirst) << c.what;
        } else {
            EXPECT_EQ(dst[0], 0xEE) << c.what;
        }
    }
    OggMemSource s = sourceOver(bytes, 10, 0);
    unsigned char dst[4];
    // A null buffer, a null source and a source without data each read as nothing instead of being
    // followed.
    EXPECT_EQ(qelc::oggMemRead(nullptr, 1, 4, &s), 0u);
    EXPECT_EQ(qelc::oggMemRead(dst, 1, 4, nullptr), 0u);
    OggMemSource empty;
    EXPECT_EQ(qelc::oggMemRead(dst, 1, 4, &empty), 0u);
}

TEST(OggMemCallbacks, SeekClampsOutOfRangeTargetsAndFails) {
    const unsigned char bytes[10] = {};
    struct Case {
        const char* what;
        int pos;
        int64_t offset;
        int whence;
        int wantResult;
        int wantPos;
    };
    // Whence 0, 1 and 2 count from the start, the position and the end. A target outside the data
    // moves to the nearest end and still reports -1: 4 + 7 = 11 stops at 10. The end itself, 10,
    // is a valid target. An unknown whence leaves the position as it was.
    const Case cases[] = {
        {"from start", 3, 6, 0, 0, 6},
        {"to the very end", 3, 10, 0, 0, 10},
        {"relative", 4, 3, 1, 0, 7},
        {"relative past the end", 4, 7, 1, -1, 10},
        {"from the end", 0, -2, 2, 0, 8},
        {"before the start", 5, -1, 0, -1, 0},
        {"relative before start", 2, -3, 1, -1, 0},
        {"unknown whence", 5, 0, 3, -1, 5},
    };
    for (const Case& c : cases) {
        OggMemSource s = sourceOver(bytes, 10, c.pos);
        EXPECT_EQ(qelc::oggMemSeek(&s, c.offset, c.whence), c.wantResult) << c.what;
        EXPECT_EQ(s.pos, c.wantPos) << c.what;
        EXPECT_EQ(qelc::oggMemTell(&s), c.wantPos) << c.what;
    }
    EXPECT_EQ(qelc::oggMemTell(nullptr), 0);
    OggMemSource s = sourceOver(bytes, 10, 4);
    // Closing clears the view but does not free the bytes; here they are an array on the stack.
    EXPECT_EQ(qelc::oggMemClose(&s), 0);
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.size, 0);
    EXPECT_EQ(s.pos, 0);
}

TEST(OggAllocationHooks, UseTheEngineHeapAndRefuseOverflow) {
    int bytes0 = 0, blocks0 = 0;
    // Only differences from this starting point are compared, since the heap may already hold
    // other blocks.
    qelc_memoy_get_info(&bytes0, &blocks0);
    unsigned char* p = static_cast<unsigned char*>(ogg_calloc(16, 4));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    int bytes1 = 0, blocks1 = 0;
    qelc_memoy_get_info(&bytes1, &blocks1);
    // 16 x 4 = 64: the heap's count grows by the size asked for, in a single block.
    EXPECT_EQ(bytes1 - bytes0, 64);
    EXPECT_EQ(blocks1 - blocks0, 1);
    p[63] = 7;
    // The last byte of the old block is marked before it grows, which shows that the whole content
    // moves along.
    p = static_cast<unsigned char*>(ogg_realloc(p, 128));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[63], 7);
    ogg_free(p);
    int bytes2 = 0, blocks2 = 0;
    qelc_memoy_get_info(&bytes2, &blocks2);
    EXPECT_EQ(bytes2, bytes0);
    EXPECT_EQ(blocks2, blocks0);

    // The product does not fit in size_t. It must be refused, as a wrapped product would yield a
    // block smaller than the caller believes it has.
    EXPECT_EQ(ogg_calloc(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(ogg_malloc(SIZE_MAX), nullptr);
    // A refused request leaves the heap usable for the next one.
    void* m = ogg_malloc(10);
    ASSERT_NE(m, nullptr);
    ogg_free(m);
}

class DecodeVorbisTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stereo = soundtest::readFile("stereo_44100_3_9s.ogg");
        mono = soundtest::readFile("mono_22050_1s.ogg");
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on both
        // streams being there.
        ASSERT_FALSE(stereo.empty());
        ASSERT_FALSE(mono.empty());
    }
    // A damaged stream kept from fuzzing (empty when it cannot be read).
    static std::vector<unsigned char> regression(const std::string& name) {
        return soundtest::readFile(std::string(VESK_FUZZ_REGRESSIONS) + "/vorbis/" + name);
    }
    std::vector<unsigned char> stereo;
    std::vector<unsigned char> mono;
};

TEST_F(DecodeVorbisTest, FormatAndTotalsMatchTheFixtures) {
    struct Case {
        const std::vector<unsigned char>* data;
        int channels;
        uint32_t rate;
        int64_t samples;
    };
    // 171990 frames at 44100 Hz are 3.9 seconds. With two channels of 16 bits a frame takes 4
    // bytes, so the stereo stream has 687960 bytes in all. Samples are counted per channel, bytes
    // over both channels.
    const Case cases[] = {{&mono, 1, 22050, 22050}, {&stereo, 2, 44100, 171990}};
    for (const Case& c : cases) {
        QelcDecodeVorbis d;
        ASSERT_TRUE(d.isSupported(c.data->data(), static_cast<int>(c.data->size())));
        EXPECT_FALSE(d.isOpen());  // the probe leaves the decoder alone
        ASSERT_TRUE(d.openFromMemory(c.data->data(), static_cast<int>(c.data->size())));
        WAVEFORMATEX f;
        ASSERT_TRUE(d.getInfo(f));
        EXPECT_EQ(f.wFormatTag, 1);
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(f.nSamplesPerSec, c.rate);
        EXPECT_EQ(f.nBlockAlign, c.channels * 2);
        EXPECT_EQ(f.nAvgBytesPerSec, c.rate * c.channels * 2);
        EXPECT_EQ(f.wBitsPerSample, 16);
        EXPECT_EQ(f.cbSize, 20);
        EXPECT_EQ(d.getTotalSamples(), c.samples);
        EXPECT_EQ(d.getTotalBytes(), c.samples * c.channels * 2);
        EXPECT_EQ(d.tell(), 0);
        EXPECT_FALSE(d.isEOF());
        d.close();
        // Once closed, the decoder no longer gives the format or the length of the earlier stream.
        EXPECT_FALSE(d.getInfo(f));
        EXPECT_EQ(d.getTotalSamples(), 0);
    }
}

TEST_F(DecodeVorbisTest, WholeDecodeAgreesWithTheReferenceDecoder) {
    const std::vector<unsigned char> ours = soundtest::decodeAll(stereo);
    const std::vector<unsigned char> ref = soundtest::readFile("stereo_44100_3_9s.raw");
    ASSERT_EQ(ours.size(), 171990u * 4);
    ASSERT_EQ(ref.size(), ours.size());
    // The integer decoder rounds differently from the float one; the samples
    // must still be the same signal in the same channel order.
    const int16_t* a = reinterpret_cast<const int16_t*>(ours.data());
    const int16_t* b = reinterpret_cast<const int16_t*>(ref.data());
    // Counts single 16-bit values over both channels, two for each frame.
    const size_t n = ours.size() / 2;
    int worst = 0;
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        worst = std::max(worst, std::abs(a[i] - b[i]));
        energy += static_cast<double>(a[i]) * a[i];
    }
    // The largest difference at any one value, on a scale of 32768. Swapped channels or a shift by
    // one frame would show up here as far larger differences.
    EXPECT_LE(worst, 8);
    // The mean square must exceed a million, an RMS level of 1000; two silent buffers would pass
    // the comparison above.
    EXPECT_GT(energy / static_cast<double>(n), 1.0e6);  // not silence
}

TEST_F(DecodeVorbisTest, ReadPastTheEndZeroFillsTheRest) {
    const std::vector<unsigned char> ref = soundtest::decodeAll(stereo);
    QelcDecodeVorbis d;
    ASSERT_TRUE(d.openFromMemory(stereo.data(), static_cast<int>(stereo.size())));
    ASSERT_TRUE(d.seek(-250, 2));  // 250 frames = 1000 bytes left
    std::vector<unsigned char> buf(8192, 0xAA);
    // The result counts decoded bytes only. The other 7192 bytes are zeroed but not counted, so a
    // caller can play the whole buffer and still see where the stream ended.
    EXPECT_EQ(d.read(buf.data(), 8192, false), 1000);
    EXPECT_EQ(0, std::memcmp(buf.data(), ref.data() + ref.size() - 1000, 1000));
    for (size_t i = 1000; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0) << i;
    EXPECT_TRUE(d.isEOF());
    std::fill(buf.begin(), buf.end(), 0xAA);
    // At the end a further read gives 0 and still clears the buffer, so old sound is not played
    // again.
    EXPECT_EQ(d.read(buf.data(), 8192, false), 0);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(DecodeVorbisTest, LoopedReadContinuesFromTheFirstSample) {
    const std::vector<unsigned char> ref = soundtest::decodeAll(stereo);
    QelcDecodeVorbis d;
    ASSERT_TRUE(d.openFromMemory(stereo.data(), static_cast<int>(stereo.size())));
    ASSERT_TRUE(d.seek(-1000, 2));
    // Room for 8000 frames with 1000 left in the stream: 4000 bytes come from the tail and the
    // other 7000 frames from the start, so the position ends at 7000.
    std::vector<unsigned char> buf(8000 * 4);
    EXPECT_EQ(d.read(buf.data(), static_cast<int>(buf.size()), true), static_cast<int>(buf.size()));
    EXPECT_EQ(0, std::memcmp(buf.data(), ref.data() + ref.size() - 4000, 4000));
    EXPECT_EQ(0, std::memcmp(buf.data() + 4000, ref.data(), buf.size() - 4000));
    EXPECT_EQ(d.tell(), 7000);
}

TEST_F(DecodeVorbisTest, ARequestEndingInPartOfAFrameIsNoEndOfStream) {
    // Room for 1000 stereo frames and 3 more bytes: the odd bytes take no
    // frame and must not be mistaken for the end (a looped read would then
    // start the stream over in the middle).
    const std::vector<unsigned char> ref = soundtest::decodeAll(stereo);
    for (const bool loop : {false, true}) {
        QelcDecodeVorbis d;
        ASSERT_TRUE(d.openFromMemory(stereo.data(), static_cast<int>(stereo.size())));
        std::vector<unsigned char> buf(4003, 0xAA);
        EXPECT_EQ(d.read(buf.data(), 4003, loop), 4000) << loop;
        EXPECT_EQ(0, std::memcmp(buf.data(), ref.data(), 4000)) << loop;
        // The three odd bytes are zeroed and not counted.
        EXPECT_EQ(buf[4000], 0);
        EXPECT_EQ(buf[4002], 0);
        EXPECT_EQ(d.tell(), 1000) << loop;
        // The next read goes on at frame 1000, so the odd bytes cost no samples.
        EXPECT_EQ(d.read(buf.data(), 4000, loop), 4000) << loop;
        EXPECT_EQ(0, std::memcmp(buf.data(), ref.data() + 4000, 4000)) << loop;
    }
}

TEST_F(DecodeVorbisTest, SeekIsClampedToTheStream) {
    QelcDecodeVorbis d;
    ASSERT_TRUE(d.openFromMemory(mono.data(), static_cast<int>(mono.size())));
    struct Case {
        long samples;
        int whence;
        int64_t want;
    };
    // The rows run in order on one decoder, and relative seeks start from the row before: 100 - 30
    // = 70, then 70 - 200 stops at 0. A target out of range is moved to the nearest end and counts
    // as success, unlike in oggMemSeek, which returns -1 for it.
    const Case cases[] = {{-5, 0, 0},   {10, 2, 22050},  {100, 0, 100},      {-30, 1, 70},
                          {-200, 1, 0}, {-50, 2, 22000}, {1 << 30, 0, 22050}};
    for (const Case& c : cases) {
        EXPECT_TRUE(d.seek(c.samples, c.whence)) << c.samples << "," << c.whence;
        EXPECT_EQ(d.tell(), c.want) << c.samples << "," << c.whence;
    }
    EXPECT_FALSE(d.seek(0, 5));
}

TEST_F(DecodeVorbisTest, DataThatIsNotVorbisIsRefused) {
    std::vector<unsigned char> garbage(4096);
    // A fixed pattern gives the same bytes on each run; it starts with 11 and 48, not with the
    // OggS mark of an Ogg page.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 37 + 11);
    // Twenty bytes are fewer than the 27 of the fixed part of an Ogg page header.
    std::vector<unsigned char> headOnly(stereo.begin(), stereo.begin() + 20);
    struct Case {
        const char* what;
        const void* data;
        int size;
    };
    const Case cases[] = {{"garbage", garbage.data(), static_cast<int>(garbage.size())},
                          {"first bytes only", headOnly.data(), static_cast<int>(headOnly.size())},
                          {"null", nullptr, 100},
                          {"empty", stereo.data(), 0}};
    for (const Case& c : cases) {
        QelcDecodeVorbis d;
        EXPECT_FALSE(d.isSupported(c.data, c.size)) << c.what;
        EXPECT_FALSE(d.openFromMemory(c.data, c.size)) << c.what;
        char buf[64];
        // A looping read without a stream must return at once with 0 instead of starting over for
        // ever.
        EXPECT_EQ(d.read(buf, sizeof(buf), true), 0) << c.what;
        EXPECT_FALSE(d.seek(0, 0)) << c.what;
    }
}

// One changed byte gives a setup header with a codebook of dimension zero: the
// stream opens, the first read fails, and any further decoding of that stream
// divides by zero inside the decoder. Every way back into it must be closed.
TEST_F(DecodeVorbisTest, AStreamThatFailedToDecodeIsNeverDecodedAgain) {
    const std::vector<unsigned char> damaged = regression("codebook_dimension_zero.ogg");
    ASSERT_FALSE(damaged.empty());
    const int size = static_cast<int>(damaged.size());
    // The three ways back into the decoder: another plain read, a seek followed by a read, and a
    // looping read, which restarts the stream by itself.
    enum class Then { ReadAgain, SeekThenRead, LoopingRead };
    for (const Then then : {Then::ReadAgain, Then::SeekThenRead, Then::LoopingRead}) {
        SCOPED_TRACE(static_cast<int>(then));
        QelcDecodeVorbis d;
        ASSERT_TRUE(d.openFromMemory(damaged.data(), size));
        std::vector<unsigned char> buf(4096, 0x55);
        const bool loop = then == Then::LoopingRead;
        EXPECT_EQ(d.read(buf.data(), static_cast<int>(buf.size()), loop), 0);
        if (then == Then::SeekThenRead) {
            // After the failure both seeks are refused, from the start as well as from the end, so
            // neither can bring the stream back.
            EXPECT_FALSE(d.seek(0, 0));
            EXPECT_FALSE(d.seek(-10, 2));
        }
        // Filled with 0x55 again, so that the zeros counted below must come from the second read.
        std::fill(buf.begin(), buf.end(), 0x55);
        EXPECT_EQ(d.read(buf.data(), static_cast<int>(buf.size()), loop), 0);
        EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), static_cast<long>(buf.size()));

        // Opening a sound stream anew on the same decoder decodes again.
        ASSERT_TRUE(d.openFromMemory(mono.data(), static_cast<int>(mono.size())));
        EXPECT_EQ(d.read(buf.data(), static_cast<int>(buf.size()), false), static_cast<int>(buf.size()));
        EXPECT_TRUE(d.seek(0, 0));
    }
}

// The first link passes the stream test; the open then fails in the second
// link, inside the decoder, where it loses a few bytes that cannot be freed.
TEST_F(DecodeVorbisTest, AChainWithADamagedLaterLinkIsRefusedOnOpen) {
    const std::vector<unsigned char> chain = regression("chained_link_with_damaged_header.ogg");
    ASSERT_FALSE(chain.empty());
    QelcDecodeVorbis d;
    // The probe accepts this stream although the open refuses it, so a positive isSupported does
    // not promise that openFromMemory succeeds.
    EXPECT_TRUE(d.isSupported(chain.data(), static_cast<int>(chain.size())));
    EXPECT_FALSE(d.openFromMemory(chain.data(), static_cast<int>(chain.size())));
    char buf[64];
    EXPECT_EQ(d.read(buf, sizeof buf, true), 0);
    // The failed open leaves nothing behind that stops the next one.
    EXPECT_TRUE(d.openFromMemory(mono.data(), static_cast<int>(mono.size())));
}

// The length comes from the last granule position, which a damaged stream can
// put near the top of the range: the size in bytes must not wrap.
TEST_F(DecodeVorbisTest, AnAbsurdLengthGivesASaturatedByteCount) {
    const std::vector<unsigned char> damaged = regression("last_granule_near_the_top.ogg");
    ASSERT_FALSE(damaged.empty());
    QelcDecodeVorbis d;
    ASSERT_TRUE(d.openFromMemory(damaged.data(), static_cast<int>(damaged.size())));
    WAVEFORMATEX format;
    ASSERT_TRUE(d.getInfo(format));
    // Makes sure the stream really is a case that overflows: samples times bytes per frame must
    // exceed INT64_MAX, or the check below would prove nothing.
    ASSERT_GT(d.getTotalSamples(), INT64_MAX / format.nBlockAlign);
    EXPECT_EQ(d.getTotalBytes(), INT64_MAX);
}

TEST_F(DecodeVorbisTest, TruncatedStreamDecodesAPrefixWithoutReadingPastTheData) {
    const std::vector<unsigned char> ref = soundtest::decodeAll(stereo);
    // An exact-size heap copy, so that a read past its end is caught.
    const size_t cut = stereo.size() / 2;
    unsigned char* part = static_cast<unsigned char*>(std::malloc(cut));
    std::memcpy(part, stereo.data(), cut);
    QelcDecodeVorbis d;
    const bool opened = d.openFromMemory(part, static_cast<int>(cut));
    EXPECT_TRUE(opened);  // the pages present still make a stream
    if (opened) {
        // Larger than the full decode, so the number of bytes read is limited by the stream and
        // not by the buffer.
        std::vector<unsigned char> out(ref.size() + 4096);
        const int got = d.read(out.data(), static_cast<int>(out.size()), false);
        EXPECT_GT(got, 0);
        EXPECT_LT(static_cast<size_t>(got), ref.size());
        // The total follows the pages that are present, not the length of the uncut stream, so a
        // read to the end yields exactly that many bytes.
        EXPECT_EQ(static_cast<int64_t>(got), d.getTotalBytes());
        EXPECT_EQ(0, std::memcmp(out.data(), ref.data(), static_cast<size_t>(got) / 2));
        // Closed before part is freed, so that the decoder is not left open over released memory.
        d.close();
    }
    std::free(part);
}
