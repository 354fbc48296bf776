/*
 * Runs VeskSoundGlue against a recording output and compares the exact sequence of calls it makes.
 * The recorder turns calls into short strings, and take() hands them over and empties the log, so
 * a comparison covers only what happened since the previous take(). The recorder also answers what
 * the glue asks back: loaded names follow load and unload, while the playing state changes only
 * when a test sets it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/VeskSoundGlue.h"

namespace {

// Records every call; slot names and playing sources are set by the test.
class RecordingOutput : public VeskSoundOutput {
  public:
    bool playEffect(int slot, float volume) override {
        log("effect " + std::to_string(slot) + " " + std::to_string(volume));
        return true;
    }
    void play(int source, int slot, bool loop, bool prepareOnly) override {
        log("play " + std::to_string(source) + " " + std::to_string(slot) + (loop ? " loop" : "") +
            (prepareOnly ? " ready" : ""));
    }
    void stop(int source) override { log("stop " + std::to_string(source)); }
    // Clearing the name matters as much as the log entry: a later loadedName then reports the slot
    // as empty, so the same file has to be loaded again.
    void unload(int slot) override {
        log("unload " + std::to_string(slot));
        m_names[slot].clear();
    }
    bool load(const char* name, int slot) override {
        log("load " + std::to_string(slot) + " " + name);
        m_names[slot] = name;
        return true;
    }
    std::string loadedName(int slot) const override { return m_names[slot]; }
    bool isPlaying(int source) const override { return m_playing[source]; }
    void setVolume(int source, float volume) override {
        log("volume " + std::to_string(source) + " " + std::to_string(volume));
    }
    void setPlaySecTime(int source, float sec) override {
        log("seek " + std::to_string(source) + " " + std::to_string(sec));
    }
    void playReady(int source) override { log("start " + std::to_string(source)); }

    // Swapping with an empty vector returns the calls and clears the log in one step.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(m_calls);
        return out;
    }
    // Indexed directly by slot, so tests must keep their slots within 0 to 31, and sources within
    // 0 to 7 below.
    std::string m_names[32];
    bool m_playing[8] = {};

  private:
    void log(const std::string& s) { m_calls.push_back(s); }
    std::vector<std::string> m_calls;
};

using Calls = std::vector<std::string>;

TEST(SoundGlue, EffectSlotsHoldTheirFilesAndVolumes) {
    struct Row {
        int slot;
        const char* file;
        float volume;
    };
    const Row rows[] = {
        {0, nullptr, 0.0f},           {1, nullptr, 0.0f},         {2, "SE_TITLE.m4a", 1.0f},
        {4, "SE_KETTEI.m4a", 0.75f},  {7, "SE_CLEAR.m4a", 0.9f},  {9, "SE_RANK.m4a", 0.75f},
        {11, "SE_INFO.m4a", 0.75f},   {17, "SE_NEXT.m4a", 0.75f}, {18, "SE_EVENT_CLEAR1.m4a", 1.0f},
        {23, "SE_WARNING.m4a", 1.0f}, {24, nullptr, 0.0f},        {-1, nullptr, 0.0f},
    };
    for (const Row& r : rows) {
        const char* f = VeskSoundGlue::effectFile(r.slot);
        // A null file name is turned into "-" on both sides, so that slots without a file can be
        // compared and printed like the others.
        EXPECT_EQ(f != nullptr ? std::string(f) : std::string("-"), r.file != nullptr ? r.file : "-")
            << r.slot;
        EXPECT_FLOAT_EQ(VeskSoundGlue::effectVolume(r.slot), r.volume) << r.slot;
    }
}

TEST(SoundGlue, OnlyTheLastQueuedEffectOfAFramePlaysAndSlotZeroNever) {
    RecordingOutput out;
    VeskSoundGlue glue(out);
    glue.PlaySE(4);
    glue.PlaySE(11);
    // Slot 11 replaced slot 4 in the queue, so one effect comes out, and playing it resets the
    // queue to -1.
    glue.playQueuedSE();
    EXPECT_EQ(out.take(), (Calls{"effect 11 " + std::to_string(0.75f)}));
    EXPECT_EQ(glue.GetQueuedSE(), -1);
    glue.playQueuedSE();  // nothing queued
    glue.PlaySE(0);
    glue.playQueuedSE();
    EXPECT_TRUE(out.take().empty());
    EXPECT_EQ(glue.GetQueuedSE(), -1);
}

TEST(SoundGlue, MenuMusicLoadsOnlyWhatIsNotAlreadyThere) {
    RecordingOutput out;
    VeskSoundGlue glue(out);
    // Formatted with the same function as the recorder uses, so the strings match digit for digit.
    const std::string v = std::to_string(0.5f);
    glue.PlayMenuBGM("a.m4a", 0.5f, 0.0f);
    EXPECT_EQ(out.take(), (Calls{"stop 1", "unload 1", "stop 0", "unload 0", "load 0 a.m4a", "volume 0 " + v,
                                 "play 0 0 loop"}));
    glue.PlayMenuBGM("b.m4a", 0.5f, 2.0f);  // a start time: prepared, sought, then started
    EXPECT_EQ(out.take(), (Calls{"stop 1", "unload 1", "stop 0", "unload 0", "load 0 b.m4a", "volume 0 " + v,
                                 "play 0 0 loop ready", "seek 0 " + std::to_string(2.0f), "start 0"}));
    out.m_playing[0] = true;
    glue.PlayMenuBGM("b.m4a", 0.9f, 0.0f);  // same name, playing: not even the volume
    EXPECT_EQ(out.take(), (Calls{"stop 1", "unload 1"}));
    // The name still matches but nothing plays, so the loaded file is started again without a load
    // or a volume call.
    out.m_playing[0] = false;
    glue.PlayMenuBGM("b.m4a", 0.9f, 0.0f);
    EXPECT_EQ(out.take(), (Calls{"stop 1", "unload 1", "start 0"}));
}

TEST(SoundGlue, StagePreviewAndAuditionStopAndUnloadTheMusic) {
    RecordingOutput out;
    VeskSoundGlue glue(out);
    glue.PlayStageBGM(7);
    EXPECT_EQ(out.take(), (Calls{"stop 0", "stop 1", "unload 0", "unload 1"}));
    EXPECT_TRUE(glue.IsPreviewActive());
    EXPECT_EQ(glue.GetPreviewStageId(), 7);
    glue.StartAudition(5);
    EXPECT_EQ(out.take(), (Calls{"stop 1", "unload 1", "stop 0", "unload 0"}));
    EXPECT_EQ(glue.GetPreviewStageId(), 5);
    glue.PlayStageBGM(0);  // back to the menu music
    // Taken before the checks because take() empties the log; the file name is then searched for
    // among the calls instead of comparing the whole list.
    const Calls menu = out.take();
    EXPECT_FALSE(glue.IsPreviewActive());
    ASSERT_FALSE(menu.empty());
    EXPECT_NE(std::find(menu.begin(), menu.end(), "load 0 Begin_MENU_RESULT.m4a"), menu.end());
    glue.StartAudition(0);
    // After its own stop and unload of source 1, the log shows the same three calls as restarting
    // menu music that is loaded but not playing.
    EXPECT_EQ(out.take(), (Calls{"stop 1", "unload 1", "stop 1", "unload 1", "start 0"}));
}

TEST(SoundGlue, LanguageCodes) {
    // The last two rows lie outside the known codes, above and below, and fall back to "en".
    const std::pair<int, const char*> rows[] = {{0, "ja"}, {1, "en"}, {2, "fr"},
                                                {3, "it"}, {9, "en"}, {-1, "en"}};
    for (const auto& r : rows) EXPECT_STREQ(VeskLanguageCode(r.first), r.second) << r.first;
}

}  // namespace
