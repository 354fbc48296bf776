/*
 * Checks how VeskOptionSetting arrives at its option values. A binary preset gives the default
 * set, picked by device model; stored preferences are then laid over it to form the current set,
 * so the preset has to be loaded first. The fixture tests run that sequence against an in-memory
 * host and UserPreferences, which is one shared object and is therefore set up anew for each test.
 * Other tests cover damaged presets, the effect level and the passing on of the sound buffer
 * divisor.
 */
#include "app/VeskOptionSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/UserPreferences.h"
#include "tools/content/formats/option_preset.h"

namespace {

using vesk::content::OptionPresetRecord;

// Record i of a fixture: every value distinct, so a wrong record or a value in
// the wrong slot shows.
OptionPresetRecord record(const char* model, int i) {
    OptionPresetRecord r;
    r.model = model;
    // Wraps at four, so levels stay within 0 to 3, the range the effect level test covers. Records
    // 1 to 4 still get different levels: 1, 2, 3 and 0.
    r.values.effectLevel = i % 4;
    // For i = 2 the offsets are -201 and 202, so a swapped sign or slot fails the comparison.
    r.values.gameOffset = -100 * i - 1;
    r.values.markOffset = 100 * i + 2;
    r.values.microphoneScale = 1000 * i + 3;
    r.values.value6 = 10 * i + 6;
    r.values.value7 = 10 * i + 7;
    r.values.bgmSync2Offset = 10 * i + 5;
    r.values.audioSource = i;
    r.values.microphoneThreshold = 60 + i;
    r.values.value10 = 20 + i;
    r.values.soundBufferDivisor = 1 + i;
    return r;
}

std::vector<unsigned char> presetFile(const std::vector<OptionPresetRecord>& records) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(vesk::content::buildOptionPreset(records, bytes));
    return bytes;
}

SOptionSetting builtIn() {
    SOptionSetting s;
    s.setupDefault();
    return s;
}

void expectSameValues(const SOptionSetting& actual, const SOptionSetting& expected) {
    SOptionSetting a = actual;
    // Takes value4 out of the comparison by making both sides equal. A preset load leaves value4
    // alone, so it says nothing about which record was chosen.
    a.value4 = expected.value4;
    EXPECT_TRUE(a == expected) << "gameOffset " << actual.gameOffset << " markOffset " << actual.markOffset
                               << " bgmSync2Offset " << actual.bgmSync2Offset;
}

TEST(OptionSettingTest, PresetChoiceByDeviceModel) {
    const std::vector<unsigned char> file =
        presetFile({record("first", 1), record("second", 2), record("SO-01", 3), record("later", 4)});
    const int size = static_cast<int>(file.size());
    struct Case {
        const char* model;
        int expectedRecord;
    };
    // Models are compared with case: so-01 does not match SO-01 and falls back to record 1, the
    // first in the file, as do an unknown, an empty and a null model.
    const Case cases[] = {{"SO-01", 3}, {"later", 4}, {"unknown", 1}, {"", 1}, {nullptr, 1}, {"so-01", 1}};
    for (const Case& c : cases) {
        VeskOptionSetting s;
        ASSERT_TRUE(s.loadPresetForModel(file.data(), size, c.model)) << (c.model ? c.model : "(null)");
        expectSameValues(s.defaults, record("", c.expectedRecord).values);
    }
}

TEST(OptionSettingTest, WithoutAModelOnlyTwoRecordsAreRead) {
    std::vector<unsigned char> file = presetFile({record("a", 1), record("b", 2), record("c", 3)});
    // Cut the third record short: without a model it is never reached.
    file.resize(file.size() - 10);
    const int size = static_cast<int>(file.size());
    VeskOptionSetting s;
    EXPECT_TRUE(s.loadPresetForModel(file.data(), size, ""));
    expectSameValues(s.defaults, record("", 1).values);
    // A device with a model reads on, finds the damage and keeps the built-in values.
    VeskOptionSetting t;
    // No record matches zz, so the search runs into the cut third record. The result is the
    // built-in set, not the first record, which had been read whole by then.
    EXPECT_FALSE(t.loadPresetForModel(file.data(), size, "zz"));
    expectSameValues(t.defaults, builtIn());
}

TEST(OptionSettingTest, EmptyMissingOrDamagedPresetsKeepTheBuiltInValues) {
    VeskOptionSetting s;
    const std::vector<unsigned char> none = presetFile({});
    EXPECT_TRUE(s.loadPresetForModel(none.data(), static_cast<int>(none.size()), "m"));
    expectSameValues(s.defaults, builtIn());
    EXPECT_TRUE(s.loadPresetForModel(nullptr, 0, "m"));
    expectSameValues(s.defaults, builtIn());

    const std::vector<unsigned char> full = presetFile({record("m", 1)});
    for (size_t cut = 1; cut < full.size(); ++cut) {
        std::vector<unsigned char> part(full.begin(), full.begin() + static_cast<long>(cut));
        VeskOptionSetting t;
        // A marker value: a failed load must put the built-in values back, not just leave defaults
        // as they were.
        t.defaults.gameOffset = 999;
        EXPECT_FALSE(t.loadPresetForModel(part.data(), static_cast<int>(part.size()), "m")) << cut;
        expectSameValues(t.defaults, builtIn());
    }
    // A name whose length byte runs past the end.
    const std::vector<unsigned char> badName = {0x00, 0x01, 0xFF, 'a'};
    EXPECT_FALSE(s.loadPresetForModel(badName.data(), static_cast<int>(badName.size()), "m"));
}

TEST(OptionSettingTest, ValueFourIsKeptWithTheSet) {
    VeskOptionSetting s;
    EXPECT_EQ(s.defaults.value4, 0);
    s.defaults.value4 = 42;
    const std::vector<unsigned char> file = presetFile({record("m", 1)});
    ASSERT_TRUE(s.loadPresetForModel(file.data(), static_cast<int>(file.size()), "m"));
    EXPECT_EQ(s.defaults.value4, 42);
    EXPECT_EQ(s.defaults.gameOffset, record("", 1).values.gameOffset);
}

TEST(OptionSettingTest, EffectLevelBits) {
    struct Case {
        int level;
        bool omitSound;
        bool omitVisual;
    };
    // Bit 0 of the level turns the sound effects on and bit 1 the visual ones, so level 2 omits
    // only sound and level 1 only visuals.
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {3, false, false}};
    for (const Case& c : cases) {
        VeskOptionSetting s;
        s.current.effectLevel = c.level;
        EXPECT_EQ(s.isOmitSoundEffect(), c.omitSound) << c.level;
        EXPECT_EQ(s.isOmitEffect(), c.omitVisual) << c.level;
    }
}

class OptionPreferencesTest : public ::testing::Test {
  protected:
    // The host callbacks are static and have no fixture object to reach, so the text is static
    // too. It outlives a test, which is why SetUp clears it.
    static std::string& stored() {
        static std::string text;
        return text;
    }
    static bool hostLoad(std::string& out) {
        out = stored();
        return !out.empty();
    }
    static bool hostSave(const std::string& text) {
        stored() = text;
        return true;
    }
    void SetUp() override {
        stored().clear();
        UserPreferences::HostIo io;
        io.load = hostLoad;
        io.save = hostSave;
        // The callbacks must be in place before load, which reads through them.
        UserPreferences::getInstance()->setHostIo(io);
        UserPreferences::getInstance()->load();
        file_ = presetFile({record("m", 1), record("dev", 2)});
    }
    void TearDown() override { UserPreferences::getInstance()->setHostIo(UserPreferences::HostIo()); }

    // What the boot loader does: preset, then the preferences.
    void boot(VeskOptionSetting& s) {
        ASSERT_TRUE(s.loadPresetForModel(file_.data(), static_cast<int>(file_.size()), "dev"));
        // Builds the current set on top of defaults, so it has to follow the preset load.
        s.loadFromPreferences();
    }

    std::vector<unsigned char> file_;
};

TEST_F(OptionPreferencesTest, WithoutPreferencesTheCurrentSetIsThePreset) {
    VeskOptionSetting s;
    std::vector<int> told;
    s.setSoundBufferDivisorSink([&told](int divisor) { told.push_back(divisor); });
    boot(s);
    EXPECT_TRUE(s.current == s.defaults);
    expectSameValues(s.current, record("", 2).values);
    // Record 2 has the divisor 3, and the sink hears it exactly once during the boot.
    EXPECT_EQ(told, std::vector<int>{record("", 2).values.soundBufferDivisor});
}

TEST_F(OptionPreferencesTest, SavedValuesWinAcrossARestartAndTheRestComesFromThePreset) {
    {
        VeskOptionSetting s;
        boot(s);
        s.current.gameOffset = -7;
        s.current.markOffset = 8;
        s.current.effectLevel = 1;
        s.current.microphoneScale = 9;
        s.current.bgmSync2Offset = 11;
        s.current.audioSource = 5;  // not a saved value
        s.saveToPreferences();
        ASSERT_TRUE(UserPreferences::getInstance()->save(false));
    }
    // Empties the shared store, so what the second boot sees can only come from the saved text.
    UserPreferences::getInstance()->clear();
    UserPreferences::getInstance()->load();
    VeskOptionSetting s;
    boot(s);
    SOptionSetting expected = record("", 2).values;
    expected.gameOffset = -7;
    expected.markOffset = 8;
    expected.effectLevel = 1;
    expected.microphoneScale = 9;
    expected.bgmSync2Offset = 11;
    expectSameValues(s.current, expected);
}

TEST_F(OptionPreferencesTest, AMissingKeyNextToTheEffectLevelReadsAsAbsentValue) {
    UserPreferences::getInstance()->setAsInteger("OPTION_EFFECT_LEVEL", 2);
    VeskOptionSetting s;
    boot(s);
    EXPECT_EQ(s.current.effectLevel, 2);
    // With the effect level stored, a missing key beside it gives kAbsent, not the preset's -201.
    // value6 has no stored key either, yet keeps the preset's 26.
    EXPECT_EQ(s.current.gameOffset, VeskOptionSetting::kAbsent);
    EXPECT_EQ(s.current.value6, record("", 2).values.value6);
}

TEST_F(OptionPreferencesTest, SetToCurrentAppliesTheSoundBufferDivisor) {
    VeskOptionSetting s;
    SOptionSetting v = record("", 3).values;
    v.soundBufferDivisor = 4;
    s.setToCurrent(v);  // nobody to tell yet
    std::vector<int> told;
    s.setSoundBufferDivisorSink([&told](int divisor) { told.push_back(divisor); });
    v.soundBufferDivisor = 6;
    s.setToCurrent(v);
    EXPECT_TRUE(s.current == v);
    // Only 6 is listed: the divisor 4, set before there was a sink, is not sent later.
    EXPECT_EQ(told, std::vector<int>{6});
}

}  // namespace
