// Motions: the reader, envelope evaluation and the channels of a pose.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/framework/QelModelScene.h"
#include "tests/model/ModelTestSupport.h"
#include "tools/content/formats/model_writers.h"

namespace {

using model_test::Bytes;

// Builds one key. Parameters beyond the sixth are ignored, and those not given keep the key's
// defaults. What a parameter means depends on the shape and on which side of the key is evaluated.
QelModelEnvelopeKey key(int shape, float time, float value, std::vector<float> p = {}) {
    QelModelEnvelopeKey k;
    k.shape = shape;
    k.time = time;
    k.value = value;
    for (size_t i = 0; i < p.size() && i < 6; ++i) k.p[i] = p[i];
    return k;
}

QelModelEnvelopeInfo envelope(std::vector<QelModelEnvelopeKey> keys, int pre, int post) {
    QelModelEnvelopeInfo e;
    e.m_pre = pre;
    e.m_post = post;
    e.m_keys = std::move(keys);
    return e;
}

// The numbers as stored for the behaviour before the first key and after the last. A value outside
// 0 to 5 acts like kReset and gives 0.
enum { kReset = 0, kConstant = 1, kRepeat = 2, kOscillate = 3, kOffset = 4, kLinear = 5 };

// The later key of an interval picks its interpolation: a linear key followed by a stepped one
// holds the first value, and one followed by an unknown shape gives 0. Reset already applies at
// the end keys themselves, so the ramp gives 0 at t = 1, not 10.
TEST(Envelope, EvaluatesKeysAndBehavioursAsTabled) {
    // Climbs 10 in one second, which makes wrapping easy to follow. At t = 1.25 repeat wraps to
    // 0.25 and gives 2.5; offset adds the rise of one pass and gives 12.5. At -0.75 offset takes
    // one rise away: 2.5 - 10 = -7.5.
    const std::vector<QelModelEnvelopeKey> ramp = {key(3, 0, 0), key(3, 1, 10)};
    // For keys that are not linear, the slope outside comes from the parameters: p[4] of the first
    // key and p[3] of the last. One second before the start gives 0 - 3 = -3; two seconds after
    // the end gives 10 - 2 * 2 = 6.
    const std::vector<QelModelEnvelopeKey> smooth = {key(0, 0, 0, {0, 0, 0, 0, 3}),
                                                     key(1, 1, 10, {0, 0, 0, -2})};
    // Both keys sit at t = 1, so the span is zero and cannot be divided by to wrap a time. Times
    // before give the first value, 3, and times after give the last, 5.
    const std::vector<QelModelEnvelopeKey> sameTime = {key(3, 1, 3), key(3, 1, 5)};
    // Handles a third of the way along in time make the curve's time run evenly. With flat value
    // handles the result is 3t² - 2t³, which at 0.25 is 0.1875 - 0.03125 = 0.15625.
    const float third = 1.0f / 3.0f;
    struct Row {
        const char* name;
        std::vector<QelModelEnvelopeKey> keys;
        int pre;
        int post;
        float t;
        float want;
    } rows[] = {
        {"no keys", {}, kConstant, kConstant, 0.5f, 0.0f},
        {"single key", {key(3, 2, 7)}, kReset, kReset, -5.0f, 7.0f},
        {"linear inside", ramp, kConstant, kConstant, 0.25f, 2.5f},
        {"constant before", ramp, kConstant, kConstant, -1.0f, 0.0f},
        {"constant after", ramp, kConstant, kConstant, 2.0f, 10.0f},
        {"reset exactly at the first key", ramp, kReset, kConstant, 0.0f, 0.0f},
        {"reset exactly at the last key", ramp, kConstant, kReset, 1.0f, 0.0f},
        {"behaviour outside 0-5 resets", ramp, 9, 9, 1.5f, 0.0f},
        {"repeat after", ramp, kConstant, kRepeat, 1.25f, 2.5f},
        {"repeat before", ramp, kRepeat, kConstant, -0.75f, 2.5f},
        {"offset after", ramp, kConstant, kOffset, 1.25f, 12.5f},
        {"offset before", ramp, kOffset, kConstant, -0.75f, -7.5f},
        {"oscillate before, odd j", ramp, kOscillate, kConstant, -0.25f, 7.5f},
        {"oscillate before, even j", ramp, kOscillate, kConstant, -1.25f, 10.0f},
        {"oscillate after, odd j", ramp, kConstant, kOscillate, 1.25f, 2.5f},
        {"oscillate after, even j", ramp, kConstant, kOscillate, 2.25f, 7.5f},
        {"linear before from linear keys", ramp, kLinear, kConstant, -1.0f, -10.0f},
        {"linear after from linear keys", ramp, kConstant, kLinear, 2.0f, 20.0f},
        {"linear before from p4", smooth, kLinear, kConstant, -1.0f, -3.0f},
        {"linear after from p3", smooth, kConstant, kLinear, 3.0f, 6.0f},
        {"stepped holds the first value", {key(3, 0, 4), key(4, 1, 10)}, kConstant, kConstant, 0.9f, 4.0f},
        {"unknown shape gives 0", {key(3, 0, 4), key(9, 1, 10)}, kConstant, kConstant, 0.5f, 0.0f},
        {"TCB 0/0/0 is Catmull-Rom",
         {key(0, 0, 0), key(0, 1, 1), key(0, 2, 4)},
         kConstant,
         kConstant,
         0.5f,
         0.375f},
        {"TCB second interval",
         {key(0, 0, 0), key(0, 1, 1), key(0, 2, 4)},
         kConstant,
         kConstant,
         1.5f,
         2.375f},
        {"Hermite with stored tangents",
         {key(1, 0, 0, {0, 2}), key(1, 1, 1, {0, 0})},
         kConstant,
         kConstant,
         0.5f,
         0.75f},
        {"2D Bezier, straight handles in time",
         {key(5, 0, 0, {0, 0, third, 0}), key(5, 1, 1, {-third, 0})},
         kConstant,
         kConstant,
         0.25f,
         0.15625f},
        {"keys at one time, repeat before", sameTime, kRepeat, kRepeat, 0.0f, 3.0f},
        {"keys at one time, oscillate after", sameTime, kOscillate, kOscillate, 7.0f, 5.0f},
        {"keys at one time, offset after", sameTime, kOffset, kOffset, 1e30f, 5.0f},
        {"keys at one time, linear after", sameTime, kLinear, kLinear, 2.0f, 5.0f},
    };
    // The Catmull-Rom rows can be checked by hand. The values 0, 1, 4 give a slope of (4 - 0) / 2
    // = 2 at the middle key and 1 at the first, so halfway along the first interval is 0.5 + 0.125
    // * 1 - 0.125 * 2 = 0.375.
    for (const Row& r : rows) {
        const QelModelEnvelopeInfo e = envelope(r.keys, r.pre, r.post);
        EXPECT_NEAR(e.GetValue(r.t), r.want, 1e-4f) << r.name;
    }
}

TEST(Envelope, HugeAndOddTimesStayFiniteAndInRange) {
    const QelModelEnvelopeInfo repeat = envelope({key(3, 0, 0), key(3, 1, 10)}, kRepeat, kRepeat);
    const QelModelEnvelopeInfo oscillate = envelope({key(3, 0, 0), key(3, 1, 10)}, kOscillate, kOscillate);
    const QelModelEnvelopeInfo offset = envelope({key(3, 0, 0), key(3, 1, 10)}, kOffset, kOffset);
    // At these sizes a pass number no longer fits an int, and infinity has no remainder, so
    // wrapping needs care here.
    for (float t : {1e30f, -1e30f, 3.4e38f, -3.4e38f, INFINITY, -INFINITY}) {
        for (const QelModelEnvelopeInfo* e : {&repeat, &oscillate}) {
            const float v = e->GetValue(t);
            // Written as two comparisons because both are false for NaN, so this catches NaN as
            // well as a value out of range.
            EXPECT_TRUE(v >= 0.0f && v <= 10.0f) << t << " gave " << v;
        }
        // Offset grows by 10 each pass, so it has no fixed range to check. At 3.4e38 the plain sum
        // would be beyond the largest float, yet the result still has to be finite.
        EXPECT_TRUE(std::isfinite(offset.GetValue(t))) << t;
    }
}

TEST(Envelope, KeyIndexIsTheLastKeyAtOrBeforeTheTime) {
    // A time before the first key gives index 0 as well, so the result can be used as an index
    // whenever there are keys. A time equal to a key's gives that key: 1.0 gives 1.
    const QelModelEnvelopeInfo e = envelope({key(3, 0, 0), key(3, 1, 0), key(3, 2, 0)}, 0, 0);
    EXPECT_EQ(e.CalcKeyIndex(-1.0f), 0);
    EXPECT_EQ(e.CalcKeyIndex(1.0f), 1);
    EXPECT_EQ(e.CalcKeyIndex(1.5f), 1);
    EXPECT_EQ(e.CalcKeyIndex(9.0f), 2);
}

TEST(MotionItem, ChannelsMapToThePoseAndMissingOnesRest) {
    QelModelSceneItem item;
    // Envelope i holds the single value i + 1, so each part of the pose names the channel it came
    // from: 1 to 3 are the position, 4 to 6 heading, pitch and bank, 7 to 9 the scale. One key is
    // constant, so the time does not matter.
    for (int i = 0; i < 9; ++i)
        item.m_envelopes.push_back(envelope({key(3, 0, static_cast<float>(i + 1))}, 1, 1));
    ScaleRotateTranslate pose = item.GetMotion(0.5f);
    EXPECT_EQ(pose.translate.x, 1.0f);
    EXPECT_EQ(pose.translate.z, 3.0f);
    EXPECT_EQ(pose.rotate.heading, 4.0f);
    EXPECT_EQ(pose.rotate.pitch, -5.0f) << "the pitch channel is negated";
    EXPECT_EQ(pose.rotate.bank, 6.0f);
    EXPECT_EQ(pose.scale.x, 7.0f);
    EXPECT_EQ(pose.scale.z, 9.0f);

    // Leaves the position and the heading. Missing angles rest at 0 but missing scales at 1,
    // because a scale of 0 would flatten the bone's points.
    item.m_envelopes.resize(4);
    pose = item.GetMotion(0.5f);
    EXPECT_EQ(pose.translate.y, 2.0f);
    EXPECT_EQ(pose.rotate.heading, 4.0f);
    EXPECT_EQ(pose.rotate.pitch, 0.0f);
    EXPECT_EQ(pose.rotate.bank, 0.0f);
    EXPECT_EQ(pose.scale.x, 1.0f);
    EXPECT_EQ(pose.scale.y, 1.0f);
    EXPECT_EQ(pose.scale.z, 1.0f);
}

// A motion written by hand: rate 25, frames 2-40, one item on bone 3 with one
// envelope of one Hermite key.
std::vector<uint8_t> handMadeMotion() {
    Bytes b;
    // Rate, first frame, last frame and a fourth number, then the item count at byte 16.
    b.i32(25).i32(2).i32(40).i32(77).i32(1);
    b.str8("hip").i32(3).i32(1);
    // Behaviour before, behaviour after, then the key count.
    b.i32(2).i32(4).i32(1);
    b.i32(1).f32(0.5f).f32(-3.0f);
    // Parameter i is i + 0.5, so a key that is read out of step fails on the last one, 5.5.
    for (int i = 0; i < 6; ++i) b.f32(static_cast<float>(i) + 0.5f);
    return b.out;
}

TEST(MotionReader, ReadsTheLayoutBigEndian) {
    const std::vector<uint8_t> bytes = handMadeMotion();
    QelModelScene motion;
    ASSERT_TRUE(motion.LoadSceneData(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(motion.m_frameRate, 25);
    EXPECT_EQ(motion.m_firstFrame, 2);
    EXPECT_EQ(motion.m_lastFrame, 40);
    EXPECT_EQ(motion.m_fourthValue, 77);
    ASSERT_EQ(motion.GetItemCount(), 1);
    const QelModelSceneItem& item = motion.m_items[0];
    EXPECT_STREQ(item.m_name.data(), "hip");
    EXPECT_EQ(item.m_boneIndex, 3);
    ASSERT_EQ(item.m_envelopes.size(), 1u);
    EXPECT_EQ(item.m_envelopes[0].m_pre, 2);
    EXPECT_EQ(item.m_envelopes[0].m_post, 4);
    ASSERT_EQ(item.m_envelopes[0].m_keys.size(), 1u);
    const QelModelEnvelopeKey& k = item.m_envelopes[0].m_keys[0];
    EXPECT_EQ(k.shape, 1);
    EXPECT_EQ(k.time, 0.5f);
    EXPECT_EQ(k.value, -3.0f);
    EXPECT_EQ(k.p[5], 5.5f);
}

TEST(MotionReader, KeepsWhatTheWriterWritesAndRefusesEveryCut) {
    const std::vector<uint8_t> whole = vesk::content::buildMotion(vesk::content::armWaveMotion());
    QelModelScene motion;
    ASSERT_TRUE(motion.LoadSceneData(whole.data(), static_cast<int>(whole.size())));
    ASSERT_EQ(motion.GetItemCount(), 2);
    EXPECT_EQ(motion.m_items[1].m_envelopes.size(), 9u);
    // Channel 5 is the bank: a quarter turn at 1 second, the raised forearm of the wave.
    EXPECT_NEAR(motion.m_items[1].m_envelopes[5].GetValue(1.0f), 1.5707964f, 1e-6f);
    // Loads into the motion that was just filled, so a refusal also has to clear what an earlier
    // load left.
    for (size_t n = 0; n < whole.size(); ++n) {
        ASSERT_FALSE(motion.LoadSceneData(whole.data(), static_cast<int>(n))) << "cut at " << n;
        ASSERT_EQ(motion.GetItemCount(), 0);
    }
    // Counts the file cannot hold: items, envelopes, keys.
    const std::vector<uint8_t> hand = handMadeMotion();
    // The five leading numbers take 20 bytes with the item count at 16. The name takes 4 and the
    // bone index 4, which puts the envelope count at 28. Two behaviours follow it, so the key
    // count is at 40. These offsets move if handMadeMotion changes.
    for (size_t at : {size_t{16}, size_t{28}, size_t{40}}) {
        // 2 is a believable count, but the file holds one of each and ends after the only key, so
        // the reader has to find the end while reading.
        for (int count : {-1, 0x7FFFFFFF, 2}) {
            std::vector<uint8_t> b = hand;
            for (int s = 0; s < 4; ++s)
                b[at + static_cast<size_t>(s)] = static_cast<uint8_t>(count >> (24 - 8 * s));
            EXPECT_FALSE(motion.LoadSceneData(b.data(), static_cast<int>(b.size()))) << count << " at " << at;
            EXPECT_NE(motion.GetRefusal(), nullptr);
        }
    }
}

}  // namespace
