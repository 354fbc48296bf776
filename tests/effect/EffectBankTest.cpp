// Effect banks: the layout, the check that drops damaged effects, track
// evaluation and the crop arithmetic of sprites.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/framework/QelEffectBank.h"
#include "engine/framework/QelEffectManager.h"
#include "tools/content/formats/effect_writers.h"
#include "qelc/QelcNumeric.h"

namespace {

using vesk::content::EffectKeyDesc;
using vesk::content::EffectLayerDesc;
using vesk::content::EffectDesc;
using vesk::content::EffectTrackDesc;

// Puts the given keys in track 0 of a single layer and leaves the other tracks without keys, so
// that a test sees the effect of one track alone.
EffectDesc oneLayer(int type, int frames, EffectTrackDesc track0, int dataIndex = 0) {
    EffectDesc e;
    e.frames = frames;
    EffectLayerDesc l;
    l.type = type;
    l.dataIndex = dataIndex;
    l.tracks[0] = std::move(track0);
    e.layers.push_back(l);
    return e;
}

// The default loop 0-0 has length 0, which evaluation takes as no loop, so a caller that passes
// only keys gets a track that stays on its last key.
EffectTrackDesc track(std::vector<EffectKeyDesc> keys, int loopStart = 0, int loopEnd = 0) {
    EffectTrackDesc t;
    t.keys = std::move(keys);
    t.loopStart = loopStart;
    t.loopEnd = loopEnd;
    return t;
}

// A hand-made bank, independent of our writer: effect 0 is absent (offset -1),
// effect 1 at 14 has F = 0x0102, one rectangle layer (data index 0x0304,
// blend 2, attached) whose track 0 has one key at frame 7, hold, values
// 1.0, 2.5, -4.0, 0.0 and whose other tracks have no keys.
TEST(EffectBankLayout, ReadsAHandMadeBankBigEndian) {
    // The header is 6 bytes with the effect count at its end, then one 32-bit offset per effect: 6
    // + 4 x 2 = 14, where the record of effect 1 begins. Layer offsets count from the record,
    // track offsets from the layer. Track 0 starts at +15 and takes 6 bytes of header and one key
    // of 19, so track 1 starts at +40.
    std::vector<uint8_t> b = {0, 0, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 14,
                              // record: F, layer count, layer 0 at +5
                              0x01, 0x02, 1, 0, 5,
                              // layer: type 3, data index, blend, attach, tracks at +15, +40, +46, +52, +58
                              3, 0x03, 0x04, 2, 1, 0, 15, 0, 40, 0, 46, 0, 52, 0, 58,
                              // track 0: one key, loop 0-0; frame 7, hold, four floats
                              0, 1, 0, 0, 0, 0, 0, 7, 0, 0x3F, 0x80, 0, 0, 0x40, 0x20, 0, 0, 0xC0, 0x80, 0, 0,
                              0, 0, 0, 0};
    // Tracks 1 to 4 are bare 6-byte headers with a key count of 0, which is why their offsets run
    // 40, 46, 52, 58. A change to the size of track 0 must move all four.
    for (int t = 1; t < 5; ++t) b.insert(b.end(), {0, 0, 0, 0, 0, 0});
    QelEffectManager m;
    m.Create(1, 4);
    ASSERT_TRUE(m.SetBuffer(0, b.data(), static_cast<int>(b.size())));
    EXPECT_EQ(m.CalcPlayFrame(0, 0), -1);
    EXPECT_EQ(m.CalcPlayFrame(0, 1), 0x0102);
    EXPECT_EQ(m.CalcEffectStartPosition(0, 1), 14);
    EffectData* e = m.Play(0, 1, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetLayerCount(), 1);
    EXPECT_EQ(e->GetDataIndex(0), 0x0304);
    EXPECT_EQ(e->GetBlendMode(0), 2);
    EXPECT_EQ(e->CalcFieldCount(0, 0), 4);
    // A key is a 2-byte frame, a 1-byte interpolation and 4 bytes per field: 3 + 4 x 4 = 19 for
    // tracks 0 and 2 here, and 3 + 4 x 1 = 7 for track 4.
    EXPECT_EQ(e->CalcPitch(0, 0), 19);
    EXPECT_EQ(e->CalcPitch(0, 2), 19);
    EXPECT_EQ(e->CalcPitch(0, 4), 7);
    // The 9s differ from every value in the key, so a field that was not written would show.
    float v[4] = {9, 9, 9, 9};
    EXPECT_TRUE(e->InterpolateKey(0, 0, 7, v, 4));
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], 2.5f);
    EXPECT_FLOAT_EQ(v[2], -4.0f);
    EXPECT_FLOAT_EQ(v[3], 0.0f);
    float c[4] = {5, 5, 5, 5};
    EXPECT_FALSE(e->InterpolateKey(0, 2, 7, c, 4)) << "a track without keys leaves its values";
    EXPECT_FLOAT_EQ(c[0], 5.0f);
}

TEST(EffectBankLayout, FieldCountsByTypeAndTrack) {
    // Indexed by layer type. Only track 0 changes its field count with the type; the counts of
    // tracks 1 to 4 are the same for all seven, as the loop below checks.
    const int track0[] = {1, 0, 7, 4, 13, 3, 2};
    for (int type = 0; type < 7; ++type) {
        EXPECT_EQ(QelEffectBank::FieldCount(type, 0), track0[type]) << type;
        EXPECT_EQ(QelEffectBank::Pitch(type, 0), 3 + 4 * track0[type]) << type;
        EXPECT_EQ(QelEffectBank::FieldCount(type, 1), 3);
        EXPECT_EQ(QelEffectBank::FieldCount(type, 2), 4);
        EXPECT_EQ(QelEffectBank::FieldCount(type, 3), 2);
        EXPECT_EQ(QelEffectBank::FieldCount(type, 4), 1);
    }
    float d[4];
    QelEffectBank::Defaults(2, d, 4);
    EXPECT_FLOAT_EQ(d[3], 1.0f);
    QelEffectBank::Defaults(1, d, 3);
    EXPECT_FLOAT_EQ(d[0], 0.0f);
}

// The value and the return are checked apart because neither follows from the other: with
// interpolation 2 the call returns true and writes nothing, and before the first key it returns
// false although the output becomes 0.
struct TrackCase {
    const char* name;
    int interpolation;  // of the first key
    int loopStart, loopEnd;
    int frame;
    float want;
    bool result;
};

// Keys at frames 10 (value 0) and 20 (value 1); the output starts at 9.
TEST(EffectTrack, EvaluatesKeysHoldsLoopsAndLeavesUnknownInterpolations) {
    // A loop wraps a frame past its end by the loop's length: 27 in 10-20 becomes 10 + (27 - 10) %
    // 10 = 17, and (17 - 10) / (20 - 10) gives 0.7. Lengths of zero or less must not wrap, since a
    // remainder by 0 is undefined; frame 27 then counts as after the last key and gives 1.
    const TrackCase cases[] = {
        {"between, linear", 1, 0, 0, 15, 0.5f, true},
        {"before the first key", 1, 0, 0, 5, 0.0f, false},
        {"on the first key", 1, 0, 0, 10, 0.0f, true},
        {"on the last key", 1, 0, 0, 20, 1.0f, true},
        {"after the last key", 1, 0, 0, 25, 1.0f, true},
        {"between, hold", 0, 0, 0, 15, 0.0f, true},
        {"interpolation 2 leaves the output", 2, 0, 0, 15, 9.0f, true},
        {"loop 10-20 at 27 uses 17", 1, 10, 20, 27, 0.7f, true},
        {"loop before its start", 1, 10, 20, 8, 0.0f, false},
        {"loop of length 0 does not wrap", 1, 10, 10, 27, 1.0f, true},
        {"loop ending before its start does not wrap", 1, 20, 10, 27, 1.0f, true},
    };
    for (const TrackCase& c : cases) {
        // The first key's interpolation governs the span up to the second, so it alone varies. A
        // mover's track 0 has one field, hence one value per key and a count of 1 in the call
        // below.
        const std::vector<uint8_t> bank = vesk::content::buildEffectBank(
            {oneLayer(QelEffectBank::kMover, 30,
                      track({{10, c.interpolation, {0.0f}}, {20, 1, {1.0f}}}, c.loopStart, c.loopEnd))});
        QelEffectManager m;
        m.Create(1, 1);
        ASSERT_TRUE(m.SetBuffer(0, bank.data(), static_cast<int>(bank.size())));
        EffectData* e = m.Play(0, 0, 0, 0, 0, 0);
        ASSERT_NE(e, nullptr);
        float v = 9.0f;
        EXPECT_EQ(e->InterpolateKey(0, 0, c.frame, &v, 1), c.result) << c.name;
        // Compared with a margin because 0.7 has no exact float.
        EXPECT_NEAR(v, c.want, 1e-6) << c.name;
    }
}

TEST(EffectTrack, FindKeyIsTheLastKeyNotAfterTheFrame) {
    const std::vector<uint8_t> bank = vesk::content::buildEffectBank(
        {oneLayer(QelEffectBank::kMover, 30, track({{0, 1, {0}}, {4, 1, {0}}, {4, 1, {0}}, {9, 1, {0}}}))});
    QelEffectManager m;
    m.Create(1, 1);
    ASSERT_TRUE(m.SetBuffer(0, bank.data(), static_cast<int>(bank.size())));
    EffectData* e = m.Play(0, 0, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    const int frames[] = {-1, 0, 3, 4, 8, 9, 100};
    // Indices of keys, with -1 for a frame before the first. Keys 1 and 2 share frame 4 and the
    // later one wins, so frames 4 and 8 both give 2; frame 100 stays on the last key, 3.
    const int want[] = {-1, 0, 0, 2, 2, 3, 3};
    for (size_t i = 0; i < sizeof(frames) / sizeof(frames[0]); ++i)
        EXPECT_EQ(e->FindKey(0, 0, frames[i]), want[i]) << frames[i];
}

// Each row damages the sample bank; every other effect stays playable.
struct DamageCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; they find their target
    // from the bytes and the record offset alone.
    void (*damage)(std::vector<uint8_t>& b, int record);  // record: offset of effect 0
    QelEffectBank::Status want;
};

// Writes the high byte first, as the bank stores its numbers. Bits of v above the low 16 are lost,
// and at + 1 must lie inside b.
void set16(std::vector<uint8_t>& b, size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// Position of layer 0 in the whole bank. Its offset follows the 2-byte frame count and the 1-byte
// layer count, hence +3, and is relative to the record: a record at 14 with offset 5 gives 19.
size_t layer0(const std::vector<uint8_t>& b, int record) {
    return static_cast<size_t>(record) +
           ((b[static_cast<size_t>(record) + 3] << 8) | b[static_cast<size_t>(record) + 4]);
}

TEST(EffectBankCheck, DropsOnlyTheDamagedEffect) {
    // Each row breaks one field that the check has to follow. The offset of track t sits at 5 + 2t
    // in its layer, so the third row hits track 3, which shows that later tracks are checked too.
    // Type 7 is the first value past the known types 0 to 6.
    const DamageCase cases[] = {
        {"layer count past the end",
         [](std::vector<uint8_t>& b, int r) { b[static_cast<size_t>(r) + 2] = 255; },
         QelEffectBank::kPastTheEnd},
        {"layer offset past the end",
         [](std::vector<uint8_t>& b, int r) { set16(b, static_cast<size_t>(r) + 3, 0xFFF0); },
         QelEffectBank::kPastTheEnd},
        {"track offset past the end",
         [](std::vector<uint8_t>& b, int r) { set16(b, layer0(b, r) + 5 + 2 * 3, 0xFFF0); },
         QelEffectBank::kPastTheEnd},
        {"key count past the end",
         [](std::vector<uint8_t>& b, int r) {
             // Follows the offset of track 0 to the key count in its first two bytes. At 3 bytes
             // or more a key, 5000 keys need at least 15000 bytes.
             const size_t l = layer0(b, r);
             set16(b, l + ((b[l + 5] << 8) | b[l + 6]), 5000);
         },
         QelEffectBank::kPastTheEnd},
        {"unknown layer type", [](std::vector<uint8_t>& b, int r) { b[layer0(b, r)] = 7; },
         QelEffectBank::kUnknownType},
    };
    const std::vector<uint8_t> good = vesk::content::buildEffectBank(vesk::content::sampleEffects());
    // The first entry of the offset table, right after the 6-byte header. Effect 0 has to be
    // present in the sample, or this would be -1 and no position.
    const int record = (good[6] << 24) | (good[7] << 16) | (good[8] << 8) | good[9];
    for (const DamageCase& c : cases) {
        // A fresh copy for each row, so that damage does not add up and the status belongs to one
        // cause.
        std::vector<uint8_t> b = good;
        c.damage(b, record);
        QelEffectBank bank;
        // Set still succeeds: a bad record costs only that effect, while a bad table refuses the
        // whole bank.
        ASSERT_TRUE(bank.Set(b.data(), static_cast<int>(b.size()))) << c.name;
        EXPECT_EQ(bank.GetStatus(0), c.want) << c.name;
        EXPECT_EQ(bank.GetRecord(0), nullptr) << c.name;
        // Stops at 7 because effect 8 of the sample is absent and has no record even in an
        // undamaged bank.
        for (int i = 1; i < 8; ++i) EXPECT_NE(bank.GetRecord(i), nullptr) << c.name << " " << i;
    }
}

TEST(EffectBankCheck, RefusesABankWhoseTableDoesNotFitAndCutsTruncatedEffects) {
    const std::vector<uint8_t> good = vesk::content::buildEffectBank(vesk::content::sampleEffects());
    QelEffectBank bank;
    EXPECT_FALSE(bank.Set(good.data(), 5));
    EXPECT_FALSE(bank.HasBytes());
    // 38 bytes hold the header and eight offsets, one short of the nine that the count announces.
    EXPECT_FALSE(bank.Set(good.data(), 6 + 4 * 8)) << "nine effects need 42 bytes of table";
    EXPECT_EQ(bank.GetRecord(0), nullptr);
    // Cut inside the last present record: the effects before it stay.
    const int last =
        (good[6 + 4 * 7] << 24) | (good[7 + 4 * 7] << 16) | (good[8 + 4 * 7] << 8) | good[9 + 4 * 7];
    // Starts with no byte of effect 7 left and grows in steps of 7, so the cut falls in different
    // parts of the record. Effect 6 ends before it and must survive each cut.
    for (int size = last; size < static_cast<int>(good.size()); size += 7) {
        ASSERT_TRUE(bank.Set(good.data(), size));
        EXPECT_EQ(bank.GetStatus(7), QelEffectBank::kPastTheEnd) << size;
        EXPECT_NE(bank.GetRecord(6), nullptr) << size;
    }
    // The same object takes the whole bank after the cut ones, so a new Set has to replace the
    // earlier statuses.
    ASSERT_TRUE(bank.Set(good.data(), static_cast<int>(good.size())));
    EXPECT_EQ(bank.GetStatus(7), QelEffectBank::kValid);
    EXPECT_EQ(bank.GetStatus(8), QelEffectBank::kAbsent);
    // With nine effects, 9 and -1 are outside the table; they read as absent rather than as an
    // error.
    EXPECT_EQ(bank.GetStatus(9), QelEffectBank::kAbsent);
    EXPECT_EQ(bank.GetStatus(-1), QelEffectBank::kAbsent);
}

// One nested layer per child, whose data index is the child's effect number. A number given twice
// makes two layers, and an empty list makes an effect that ends a chain.
EffectDesc nesting(std::vector<int> children) {
    EffectDesc e;
    e.frames = 10;
    for (int c : children) {
        EffectLayerDesc l;
        l.type = QelEffectBank::kNested;
        l.dataIndex = c;
        e.layers.push_back(l);
    }
    return e;
}

// valid runs parallel to children: entry i tells whether effect i keeps its record.
struct NestingCase {
    const char* name;
    std::vector<std::vector<int>> children;  // nested effects of each effect
    std::vector<bool> valid;
};

TEST(EffectBankCheck, RefusesNestingThatLoopsGoesTooDeepOrDrawsTooMuch) {
    // An effect is refused for being on a loop, not for leading to one: in 0 -> 1 -> 2 -> 1 only 1
    // and 2 go. Reaching a child by two paths is no loop. In the fan-out row effect 0 would draw
    // 255 x 255 = 65025 layers at the second level and is refused, while effect 1 with its 255
    // stays. Depth counts the levels below, so in the last row effect 0 has nine and fails, and
    // effect 1 has eight and passes.
    const NestingCase cases[] = {
        {"itself", {{0}}, {false}},
        {"a loop of two, and one outside it", {{1}, {0}, {0}}, {false, false, true}},
        {"a loop reached from the first effect", {{1}, {2}, {1}}, {true, false, false}},
        {"a missing or absent effect", {{5, 2}, {}, {}}, {true, true, true}},
        {"shared children", {{1, 2}, {2}, {}}, {true, true, true}},
        {"layers that fan out too far",
         {std::vector<int>(255, 1), std::vector<int>(255, 2), {}},
         {false, true, true}},
        {"eight levels below", {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {}}, std::vector<bool>(9, true)},
        {"nine levels below",
         {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {}},
         {false, true, true, true, true, true, true, true, true, true}},
    };
    for (const NestingCase& c : cases) {
        std::vector<EffectDesc> descs;
        for (const std::vector<int>& ch : c.children) descs.push_back(nesting(ch));
        // The lists of children cannot mark an effect absent, so this row is picked by its name;
        // the two strings must stay equal. Child 5 is past the table and child 2 is absent, and
        // neither spoils the parent.
        if (std::string(c.name) == "a missing or absent effect") descs[2].present = false;
        const std::vector<uint8_t> b = vesk::content::buildEffectBank(descs);
        QelEffectBank bank;
        ASSERT_TRUE(bank.Set(b.data(), static_cast<int>(b.size())));
        for (size_t i = 0; i < c.valid.size(); ++i) {
            // An absent effect has no record whatever the row says, so its entry in valid is not
            // used.
            if (!descs[i].present) continue;
            EXPECT_EQ(bank.GetRecord(static_cast<int>(i)) != nullptr, c.valid[i]) << c.name << " " << i;
        }
    }
}

// A chain as long as the table allows is checked without recursion.
TEST(EffectBankCheck, ChecksALongChainWithoutRecursion) {
    std::vector<EffectDesc> descs;
    // Effect i nests i + 1, and effect 20000, added below, ends the chain. A check that called
    // itself once per level could exhaust the stack here.
    for (int i = 0; i < 20000; ++i) descs.push_back(nesting({i + 1}));
    descs.push_back(nesting({}));
    const std::vector<uint8_t> b = vesk::content::buildEffectBank(descs);
    QelEffectBank bank;
    ASSERT_TRUE(bank.Set(b.data(), static_cast<int>(b.size())));
    // Effect 19992 has exactly eight levels below it and stays; 19991 has nine and is the first to
    // be too deep.
    EXPECT_NE(bank.GetRecord(20000 - 8), nullptr);
    EXPECT_EQ(bank.GetStatus(20000 - 9), QelEffectBank::kNestingTooDeep);
}

TEST(EffectBankCheck, TheSampleBankIsWholeAndKeepsWhatWasWritten) {
    const std::vector<EffectDesc> descs = vesk::content::sampleEffects();
    const std::vector<uint8_t> b = vesk::content::buildEffectBank(descs);
    QelEffectBank bank;
    ASSERT_TRUE(bank.Set(b.data(), static_cast<int>(b.size())));
    ASSERT_EQ(bank.GetEffectCount(), static_cast<int>(descs.size()));
    std::vector<bool> types(QelEffectBank::kLayerTypes, false);
    for (size_t i = 0; i < descs.size(); ++i) {
        const uint8_t* r = bank.GetRecord(static_cast<int>(i));
        // Compares both ways: a present effect must have a record and an absent one must not. The
        // frame and layer checks below need a record, so absent effects are skipped after this.
        ASSERT_EQ(r != nullptr, descs[i].present) << i;
        if (r == nullptr) continue;
        EXPECT_EQ(QelEffectBank::FrameCount(r), descs[i].frames);
        ASSERT_EQ(QelEffectBank::LayerCount(r), static_cast<int>(descs[i].layers.size()));
        for (size_t l = 0; l < descs[i].layers.size(); ++l) {
            const uint8_t* layer = QelEffectBank::Layer(r, static_cast<int>(l));
            // The type can index the vector because a record with an unknown type would have been
            // dropped.
            types[static_cast<size_t>(QelEffectBank::LayerType(layer))] = true;
            for (int t = 0; t < QelEffectBank::kTracks; ++t)
                EXPECT_EQ(QelEffectBank::KeyCount(QelEffectBank::Track(layer, t)),
                          static_cast<int>(descs[i].layers[l].tracks[static_cast<size_t>(t)].keys.size()));
        }
    }
    // The sample has to contain every layer type; otherwise a type could go through the writer and
    // the check untested.
    for (int t = 0; t < QelEffectBank::kLayerTypes; ++t) EXPECT_TRUE(types[static_cast<size_t>(t)]) << t;
}

// In C++ a plain cast of NaN or of a float outside int's range is undefined, so the results for
// these inputs are fixed here: 0 for NaN, the nearest end of the range for the rest.
TEST(EffectConversion, SaturatesAndTruncatesTowardZero) {
    EXPECT_EQ(qelc_truncToInt(2.9f), 2);
    EXPECT_EQ(qelc_truncToInt(-2.9f), -2);
    EXPECT_EQ(qelc_truncToInt(std::nanf("")), 0);
    EXPECT_EQ(qelc_truncToInt(1e30f), 2147483647);
    EXPECT_EQ(qelc_truncToInt(-1e30f), -2147483647 - 1);
    EXPECT_EQ(qelc_truncToInt(std::numeric_limits<float>::infinity()), 2147483647);
}

struct CropCase {
    float crop, stretch;
    QelEffectCropAxis want;
};

// Drawn width 40 (x0 = -20), rectangle at x 100, 20 wide.
TEST(EffectSpriteCrop, KeepsTheLeftOrRightPartAndStretchesTheFill) {
    // The sign picks the side that stays: negative keeps the left, positive the right. Crop -0.25
    // keeps 0.75 of both widths, 30 drawn and 15 of source, and the fill starts at -20 + 30 = 10.
    // The fill takes what is left of the stretched width: 40 x 1.5 - 20 = 40 for crop -0.5. For
    // crop 0.5 it ends where the main part begins, -40 + 40 = 0. With crop 0 both parts are the
    // full sprite.
    const CropCase cases[] = {
        {0.0f, 1.0f, {-20, 40, 100, 20, -20, 40, 100, 20}},
        {-0.25f, 1.0f, {-20, 30, 100, 15, 10, 10, 115, 0}},
        {-0.5f, 1.5f, {-20, 20, 100, 10, 0, 40, 110, 0}},
        {0.25f, 1.0f, {-10, 30, 105, 15, -20, 10, 115, 0}},
        {0.5f, 1.5f, {0, 20, 110, 10, -40, 40, 110, 0}},
    };
    for (const CropCase& c : cases) {
        const QelEffectCropAxis a = QelEffectCalcCrop(c.crop, c.stretch, 40, 100, 20);
        const float got[] = {a.mainPos, a.mainSize, a.mainSource, a.mainSourceSize,
                             a.fillPos, a.fillSize, a.fillSource, a.fillSourceSize};
        const float want[] = {c.want.mainPos, c.want.mainSize, c.want.mainSource, c.want.mainSourceSize,
                              c.want.fillPos, c.want.fillSize, c.want.fillSource, c.want.fillSourceSize};
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "crop " << c.crop << " field " << i;
    }
    const QelEffectCropAxis odd = QelEffectCalcCrop(0.0f, 1.0f, 5, 0, 5);
    EXPECT_FLOAT_EQ(odd.mainPos, -2.0f) << "-(w / 2) in integers";
}

}  // namespace
