// Fixed inputs through the code whose results must not depend on the machine, hashed and compared with the
// results kept in expected.txt, on every architecture the tests run on.
//
// Exact: IEEE arithmetic (+ - * / and sqrt, with contraction off) and integer code, so the bits must agree.
// The table sines and the FFT's twiddle factors come from the double-precision sin and cos, rounded to
// float: a libm within an ulp of double gives the same float unless the true value lies within 2^-29 of a
// float rounding midpoint, which none of these fixed inputs does (the kept hash shows it).
// Near: the float sin, cos, tan and atan2 of libm (rotations, perspective, angles) and the stand-in's
// volume gain (pow) may differ in the last bits between C libraries, so those are kept as values and
// compared within a stated tolerance.
//
// A new result joins by a row in kResults and a line in expected.txt; a missing or different line fails
// with the line this build computes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/framework/QelColor.h"
#include "engine/framework/QelMath.h"
#include "engine/host/FpsCalc.h"
#include "opensles_standin.h"
#include "qelc/QelcDecodeVorbis.h"
#include "tests/determinism/DeterminismTable.h"
#include "tests/opensles/SlesRig.h"
#include "tests/sound/SoundTestSupport.h"

namespace {

using determinism::Digest;
using determinism::Result;

Digest& addMatrix(Digest& d, const matrix44& m) {
    for (float v : m.m) d.f32(v);
    return d;
}

Digest& addVector(Digest& d, const vector3& v) {
    return d.f32(v.x).f32(v.y).f32(v.z);
}

void pushMatrix(std::vector<double>& out, const matrix44& m) {
    out.insert(out.end(), m.m, m.m + 16);
}

// A scrambled but fixed matrix with no special structure.
matrix44 sampleMatrix(int seed) {
    matrix44 m;
    uint32_t x = 2463534242u + static_cast<uint32_t>(seed) * 7919u;
    for (float& v : m.m) {
        x = x * 1103515245u + 12345u;
        v = static_cast<float>(static_cast<int>((x >> 8) & 0xFFFF) - 32768) / 4096.0f;
    }
    return m;
}

Result matrices() {
    Digest d;
    matrix44 a = sampleMatrix(1), b = sampleMatrix(2);
    addMatrix(d, matrix44(a).Mul(b));
    addMatrix(d, matrix44(a).Invert());
    addMatrix(d, matrix44(a).Transpose().Add(b).Sub(a).Mul(0.375f).Div(3.0f));
    addMatrix(d, matrix44().Ortho(0.0f, 320.0f, 480.0f, 0.0f, -1.0f, 1.0f));
    addMatrix(d, matrix44().ViewPort(0.0f, 0.0f, 375.0f, 734.0f));
    addMatrix(d, matrix44().LookAt(vector3(3.5f, 7.25f, -12.0f), vector3(0.1f, 0.2f, 40.0f),
                                   vector3(0.0f, 1.0f, 0.0f)));
    addMatrix(d, matrix44(b).MultTranslate(1.5f, -2.25f, 9.0f).MultScale(0.5f, 3.0f, 1.25f, 1.0f));
    vector3 v(0.3f, -1.7f, 2.9f);
    addVector(d, vector3(v).Mul(a));
    addVector(d, vector3(v).Cross(vector3(4.0f, 0.5f, -0.25f)).Normalize());
    vector4 w(1.0f, -2.0f, 0.5f, 1.0f);
    w.Mul(b).Normalize();
    d.f32(w.x).f32(w.y).f32(w.z).f32(w.w);
    d.f32(vector2(3.0f, 4.5f).Length());
    return Result::ofHash(d);
}

Result quaternions() {
    Digest d;
    Quaternion q(0.8f, 0.1f, -0.4f, 0.3f);
    const Quaternion r(0.2f, 0.9f, 0.1f, -0.35f);
    for (int i = 0; i < 8; ++i) {
        q.Mul(r);
        d.f32(q.w).f32(q.x).f32(q.y).f32(q.z);
        addMatrix(d, q.ToMatrix());
    }
    return Result::ofHash(d);
}

Result splines() {
    Digest d;
    for (int i = 0; i <= 64; ++i) {
        const float t = static_cast<float>(i) / 64.0f;
        d.f32(HermiteSpline(t, -3.0f, 5.5f, 12.0f, -7.25f));
        d.f32(Bezier(0.0f, 0.1f, 0.85f, 1.0f, t));
    }
    for (int i = 1; i < 16; ++i) {
        float t0 = 0.0f, t1 = 1.0f;
        d.f32(Bezier2_time(0.0f, 0.42f, 0.58f, 1.0f, static_cast<float>(i) / 16.0f, t0, t1));
        d.f32(t0).f32(t1);
    }
    return Result::ofHash(d);
}

Result tableSines() {
    Digest d;
    for (int k = -2880; k <= 5760; k += 7) {
        const float degrees = static_cast<float>(k) / 8.0f + 0.0625f;
        d.f32(SinToDeg(degrees)).f32(CosToDeg(degrees));
    }
    return Result::ofHash(d);
}

Result fft() {
    constexpr int kLog2 = 7;
    constexpr int kN = 1 << kLog2;
    std::vector<float> re(kN), im(kN), outRe(kN), outIm(kN);
    for (int i = 0; i < kN; ++i) {
        // A sum of table sines: exact inputs with energy in several bins.
        re[i] = SinToDeg(static_cast<float>(i * 360 * 3) / kN) +
                0.5f * CosToDeg(static_cast<float>(i * 360 * 17) / kN);
        im[i] = (i % 5 == 0) ? 0.25f : 0.0f;
    }
    FFT(re.data(), im.data(), outRe.data(), outIm.data(), kLog2);
    Digest d;
    for (int i = 0; i < kN; ++i) d.f32(outRe[i]).f32(outIm[i]);
    return Result::ofHash(d);
}

// Host frame times of a phone: steady, jittery, a stall, a clock that steps back.
const long kHostFrames[] = {16,   17, 17, 16, 33, 8,  9,  50, 0,   16, 17,
                            1000, 16, -5, 16, 3,  29, 17, 17, 250, 16, 16};

Result framePacer() {
    Digest d;
    for (int debug : {0, 1}) {
        gDebugFPSCalc = debug;
        for (int fps : {60, 30, 50}) {
            qelc::FpsCalc pacer;
            pacer.setFps(fps);
            for (int round = 0; round < 12; ++round) {
                for (long ms : kHostFrames) {
                    pacer.update(ms);
                    d.i64(pacer.getFramesDue()).i64(pacer.getConsumedMs()).i64(pacer.getAccumulator());
                }
                d.i64(pacer.getLastSecondCount()).i64(pacer.getMinCount()).i64(pacer.getMaxCount());
            }
        }
    }
    gDebugFPSCalc = 0;
    return Result::ofHash(d);
}

Result colours() {
    Digest d;
    const int keys[] = {0x00000000, static_cast<int>(0xFFFFFFFFu), 0x12345678, static_cast<int>(0xFF8000C0u),
                        0x7F7F7F7F, static_cast<int>(0xC0FFEE10u)};
    for (int a : keys) {
        for (int b : keys) {
            for (int i = -2; i <= 18; ++i) {
                const float t = static_cast<float>(i) / 16.0f;
                d.i64(CalcGradationColor(a, b, t)).i64(CalcGradationColorRGBA(a, b, t));
                d.i64(CalcCrossFadeColor(a, b, t, 0.75f));
            }
        }
        for (float f : {0.0f, 0.33f, 1.0f, 1.7f, 4.0f}) d.i64(CalcBRIChangeColor(a, f));
        color4f c;
        c.FromRGBA(a);
        d.f32(c.r).f32(c.g).f32(c.b).f32(c.a).i64(c.ToRGBA());
        const color4f mid = CalcGradationColor4f(c, color4f(0.1f, 0.9f, 0.33f, 1.0f), 0.3f);
        d.f32(mid.r).f32(mid.g).f32(mid.b).f32(mid.a);
    }
    for (int rgb = 0; rgb < 0x1000; rgb += 3) {
        HSBColor h;
        h.SetRGBColor((rgb >> 8) * 17, ((rgb >> 4) & 0xF) * 17, (rgb & 0xF) * 17);
        d.f32(h.hue).f32(h.saturation).f32(h.brightness);
        h.hue += 37.5f;
        if (h.hue >= 360.0f) h.hue -= 360.0f;
        h.BuildRGBColor();
        d.i64(h.r).i64(h.g).i64(h.b);
    }
    return Result::ofHash(d);
}

// The kept fixture, so that the decoder's input is the same bytes on every machine (the encoder is
// floating point and need not be).
Result vorbisPcm() {
    const std::vector<unsigned char> ogg = soundtest::readFile(VESK_DETERMINISM_DIR "/tone.ogg");
    qelc::QelcDecodeVorbis dec;
    if (ogg.empty() || !dec.openFromMemory(ogg.data(), static_cast<int>(ogg.size())))
        return Result::ofHash(Digest());
    Digest d;
    WAVEFORMATEX fmt;
    dec.getInfo(fmt);
    d.i64(fmt.nChannels).i64(fmt.nSamplesPerSec).i64(dec.getTotalSamples());
    std::vector<unsigned char> pcm(4096);
    while (!dec.isEOF()) {
        const int n = dec.read(pcm.data(), static_cast<int>(pcm.size()), false);
        if (n <= 0) break;
        d.bytes(pcm.data(), static_cast<size_t>(n));
    }
    // Seeking lands on the same sample everywhere.
    dec.seek(3001, 0);
    d.i64(dec.tell());
    const int n = dec.read(pcm.data(), static_cast<int>(pcm.size()), true);
    d.bytes(pcm.data(), static_cast<size_t>(n));
    return Result::ofHash(d);
}

// Full scale, so that two players together clip.
std::vector<uint8_t> loudPcm(uint32_t frames, uint32_t channels) {
    std::vector<uint8_t> out(static_cast<size_t>(frames) * channels * 2);
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const int16_t v = static_cast<int16_t>((i / channels) % 40 < 20 ? 30000 : -30000);
        out[2 * i] = static_cast<uint8_t>(v);
        out[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    }
    return out;
}

// The WAV capture of a stereo player at 44.1 kHz and a mono one at 22.05 kHz, at the given levels.
std::vector<unsigned char> standinMix(SLmillibel stereoLevel, SLmillibel monoLevel) {
    // ctest runs each result in a process of its own, side by side.
    const std::string path = ::testing::TempDir() + "determinism_mix_" + std::to_string(getpid()) + ".wav";
    std::vector<unsigned char> wav;
    slstandin_reset();
    {
        // The queue reads the buffers while playing: they outlive the players.
        const std::vector<uint8_t> stereoA = patternPcm(4410, 2, 7), stereoB = loudPcm(4410, 2);
        const std::vector<uint8_t> monoA = loudPcm(2205, 1), monoB = patternPcm(2205, 1, 9);
        SlesRig rig;
        SlesPlayer stereo(rig, 44100, 2), mono(rig, 22050, 1);
        if (!stereo.ok() || !mono.ok()) return wav;
        (*stereo.volume)->SetVolumeLevel(stereo.volume, stereoLevel);
        (*mono.volume)->SetVolumeLevel(mono.volume, monoLevel);
        stereo.enqueue(stereoA);
        stereo.enqueue(stereoB);
        mono.enqueue(monoA);
        mono.enqueue(monoB);
        if (slstandin_capture_open(path.c_str(), 44100, 2) != 0) return wav;
        stereo.setState(SL_PLAYSTATE_PLAYING);
        slstandin_advance_ms(30);
        mono.setState(SL_PLAYSTATE_PLAYING);
        slstandin_advance_ms(200);
        slstandin_capture_close();
    }
    slstandin_reset();
    wav = soundtest::readFile(path);
    std::remove(path.c_str());
    return wav;
}

Result mixAtFullVolume() {
    const std::vector<unsigned char> wav = standinMix(0, 0);
    return Result::ofHash(Digest().u64(wav.size()).bytes(wav.data(), wav.size()));
}

// Attenuated players: the gain is libm's pow, so every 401st sample is kept (as a fraction of full scale),
// within one step of 16 bits.
Result mixAttenuated() {
    const std::vector<unsigned char> wav = standinMix(-600, -1500);
    std::vector<double> samples;
    for (size_t at = 44; at + 1 < wav.size(); at += 2 * 401) {
        samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(wav[at] | (wav[at + 1] << 8))) /
                          32768.0);
    }
    return Result::near(1.01 / 32768.0, samples);
}

Result libmRotations() {
    std::vector<double> v;
    pushMatrix(v, matrix44().RotateRad(vector3(0.267f, 0.535f, 0.802f), 0.7f));
    pushMatrix(v, matrix44().MultRotateDeg(vector3(0.0f, 0.0f, 1.0f), 123.0f));
    pushMatrix(v, matrix44().Perspective(45.0f, 320.0f / 480.0f, 1.0f, 1000.0f));
    pushMatrix(v, RotateHPB(0.4f, -0.3f, 1.1f).ToMatrix());
    Quaternion q;
    q.FromPitchHeadBank(0.25f, -1.0f, 2.0f);
    v.insert(v.end(), {q.w, q.x, q.y, q.z});
    const vector3 dir = RotateHPB::CalcVector_Deg(10.0f, 30.0f, 15.0f, 5.0f);
    v.insert(v.end(), {dir.x, dir.y, dir.z});
    RotateHPB back;
    back.SetVector(dir);
    // Degrees: scaled down so that the tolerance stays relative to a degree.
    v.insert(v.end(), {back.heading / 360.0f, back.pitch / 360.0f});
    v.insert(v.end(), {Sin(2.5f), Cos(2.5f), Atan2ToDeg(-1.0f, -3.0f) / 360.0f});
    spherePolar p;
    p.radius = 2.0f;
    p.theta = 60.0f;
    p.phi = 200.0f;
    const vector3 s = p.GetVector();
    v.insert(v.end(), {s.x, s.y, s.z});
    camera3D cam;
    cam.eye = vector3(0.0f, 5.0f, -10.0f);
    cam.target = vector3(1.0f, 0.0f, 20.0f);
    cam.BuildUpVector(25.0f);
    v.insert(v.end(), {cam.up.x, cam.up.y, cam.up.z});
    // A few float ulps of values near 1: more than the error of any libm's float functions.
    return Result::near(4e-6, v);
}

struct Row {
    const char* name;
    std::function<Result()> produce;
};

const Row kResults[] = {
    {"math.matrices", matrices},
    {"math.quaternions", quaternions},
    {"math.splines", splines},
    {"math.table_sines", tableSines},
    {"math.fft", fft},
    {"math.libm_rotations", libmRotations},
    {"host.frame_pacer", framePacer},
    {"colour.helpers", colours},
    {"sound.vorbis_pcm", vorbisPcm},
    {"opensles.mix_full_volume", mixAtFullVolume},
    {"opensles.mix_attenuated", mixAttenuated},
};

const std::map<std::string, Result>& expected() {
    static const std::map<std::string, Result> table = [] {
        std::map<std::string, Result> t;
        std::string error;
        if (!determinism::readExpected(VESK_DETERMINISM_DIR "/expected.txt", &t, &error))
            ADD_FAILURE() << error;
        return t;
    }();
    return table;
}

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class Determinism : public ::testing::TestWithParam<Row> {};

TEST_P(Determinism, AgreesWithTheKeptResult) {
    const Row& row = GetParam();
    const Result actual = row.produce();
    const std::string line = determinism::formatLine(row.name, actual);
    const auto it = expected().find(row.name);
    ASSERT_TRUE(it != expected().end()) << "expected.txt has no line for it; this build computes:\n" << line;
    const std::string diff = determinism::compare(it->second, actual);
    EXPECT_TRUE(diff.empty()) << diff << "\nthis build computes:\n" << line;
}

INSTANTIATE_TEST_SUITE_P(Results, Determinism, ::testing::ValuesIn(kResults),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

TEST(DeterminismTable, KeepsOnlyResultsThatAreStillComputed) {
    for (const auto& e : expected()) {
        bool known = false;
        for (const Row& row : kResults) known = known || e.first == row.name;
        EXPECT_TRUE(known) << e.first << " is kept in expected.txt but no longer computed";
    }
}

TEST(DeterminismTable, ComparesHashesExactlyAndValuesWithinTheirTolerance) {
    const Result kept = Result::near(0.01, {1.0, -200.0});
    EXPECT_EQ(determinism::compare(kept, Result::near(0.01, {1.009, -201.9})), "");
    EXPECT_NE(determinism::compare(kept, Result::near(0.01, {1.011, -200.0})), "");
    EXPECT_NE(determinism::compare(kept, Result::near(0.01, {1.0, -202.1})), "");
    EXPECT_NE(determinism::compare(kept, Result::near(0.01, {1.0})), "");
    const Result hash = Result::ofHash(Digest().u64(1));
    EXPECT_EQ(determinism::compare(hash, Result::ofHash(Digest().u64(1))), "");
    EXPECT_NE(determinism::compare(hash, Result::ofHash(Digest().u64(2))), "");
    EXPECT_NE(determinism::compare(hash, kept), "");
}

}  // namespace
