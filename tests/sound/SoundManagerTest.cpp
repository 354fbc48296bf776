#include <gtest/gtest.h>

#include <opensles_standin.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/framework/QelSoundManager.h"
#include "qelc/QelcSoundCoreOpenSL.h"
#include "qelc/QelcSoundPlayerOpenSL.h"
#include "tests/sound/SoundTestSupport.h"

using qelc::QelcSoundPlayer;
using qelc::QelcSoundPlayerOpenSL;

namespace {

// The cast is unchecked and holds because the fixture's core is the OpenSL one. Ask again after a
// ReCreate or a failed play, since the source may have replaced its player.
QelcSoundPlayerOpenSL* playerOf(QelSoundSource* s) {
    return static_cast<QelcSoundPlayerOpenSL*>(s->GetPlayer());
}

// Audio is recorded per serial: it adds up over restarts on the same player object, while a source
// whose player was replaced has a new serial and a new record.
std::vector<unsigned char> captured(QelSoundSource* s) {
    const SLuint32 serial = slstandin_player_serial(playerOf(s)->getPlayerObject());
    std::vector<unsigned char> out(slstandin_captured_size(serial));
    if (!out.empty()) slstandin_captured_copy(serial, 0, out.data(), out.size());
    return out;
}

// Runs with the stand-in's STOPPED both dropping and keeping queued buffers.
class SoundManagerTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        slstandin_reset();
        slstandin_set_mode(SLSTANDIN_MODE_VIRTUAL);
        slstandin_set_stop_flushes(GetParam());
        ASSERT_TRUE(core.initialize());
        gpSoundCore = &core;
        // Counted between the core's start and the manager's, so TearDown can tell whether Release
        // gave back all that the manager made.
        engineOnly = slstandin_live_objects();
        ASSERT_TRUE(manager.Initialize(3, 32));
        withPlayers = slstandin_live_objects();
        soundtest::clearRequestedSoundNames();
    }
    void TearDown() override {
        // Failures a test injected and did not use up would otherwise hit the calls made during
        // the release.
        slstandin_clear_failures();
        manager.Release();
        EXPECT_EQ(slstandin_live_objects(), engineOnly);
        core.finalize();
        gpSoundCore = nullptr;
    }

    qelc::QelcSoundCoreOpenSL core;
    QelSoundManager manager{&soundtest::loadSoundFile};
    SLuint32 engineOnly = 0;
    SLuint32 withPlayers = 0;
};

}  // namespace

TEST_P(SoundManagerTest, InitializeMakesTheChannelsAndThePool) {
    EXPECT_EQ(manager.GetState(), QelSoundManager::kStateRunning);
    // Three channels were asked for and eight sources exist: sources 0 to 2 for the channels and 3
    // to 7 as the voices that channel 2 shares out.
    EXPECT_EQ(manager.GetSourceCount(), 8);
    EXPECT_EQ(manager.GetBufferCount(), 32);
    // The counter is the index of the voice used last, so -1 makes the first effect take voice 0,
    // which is source 3.
    EXPECT_EQ(manager.GetPoolCounter(), -1);
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(manager.GetSource(i)->GetPlayer(), nullptr) << i;
        EXPECT_EQ(manager.GetSource(i)->IsStreaming(), i == 0) << i;
        EXPECT_EQ(manager.GetSource(i)->GetVolume(), 1.0f) << i;
    }
    EXPECT_EQ(manager.GetSource(8), nullptr);
    EXPECT_EQ(manager.GetBuffer(32), nullptr);
    ASSERT_TRUE(manager.LoadSoundData("effect_a.ogg", 2));
    ASSERT_NE(manager.Play(2, 2, false, false), nullptr);
    // Released while an effect plays. TearDown calls Release a second time, so a repeated call
    // must do no harm.
    manager.Release();
    EXPECT_EQ(manager.GetState(), QelSoundManager::kStateReleased);
    EXPECT_EQ(slstandin_live_objects(), engineOnly);
}

TEST_P(SoundManagerTest, M4aNamesAreReadAsOggAndKeptAsAsked) {
    ASSERT_TRUE(manager.LoadSoundData("effect_a.m4a", 2));
    ASSERT_EQ(soundtest::requestedSoundNames(), std::vector<std::string>{"effect_a.ogg"});
    EXPECT_EQ(manager.GetBuffer(2)->GetName(), "effect_a.m4a");
    EXPECT_NE(manager.GetBuffer(2)->GetData(), nullptr);
    // Same name: already loaded, nothing read.
    EXPECT_TRUE(manager.LoadSoundData("effect_a.m4a", 2));
    EXPECT_EQ(soundtest::requestedSoundNames().size(), 1u);
    // Only the first ".m4a" changes.
    EXPECT_FALSE(manager.LoadSoundData("x.m4a.m4a", 3));
    EXPECT_EQ(soundtest::requestedSoundNames().back(), "x.ogg.m4a");
    // A failed load leaves the slot empty, with null data and size 0.
    EXPECT_EQ(manager.GetBuffer(3)->GetData(), nullptr);
    EXPECT_EQ(manager.GetBuffer(3)->GetSize(), 0);
    // Another name replaces the slot's sound.
    EXPECT_TRUE(manager.LoadSoundData("effect_b.ogg", 2));
    EXPECT_EQ(soundtest::requestedSoundNames().back(), "effect_b.ogg");
    EXPECT_EQ(manager.GetBuffer(2)->GetName(), "effect_b.ogg");

    // Slots run from 0 to 31, so 32 is the first number refused.
    EXPECT_FALSE(manager.LoadSoundData("effect_a.ogg", 32));
    EXPECT_FALSE(manager.LoadSoundData("effect_a.ogg", -1));
    EXPECT_FALSE(manager.UnloadSoundData(40));
    EXPECT_TRUE(manager.UnloadSoundData(2));
    EXPECT_EQ(manager.GetBuffer(2)->GetData(), nullptr);
    // The name goes with the data. Left behind, it would make the next load of the same name look
    // already done.
    EXPECT_EQ(manager.GetBuffer(2)->GetName(), "");
}

TEST_P(SoundManagerTest, DifferentEffectsRotateOverTheFiveVoices) {
    // Six slots hold the same file, and the effects still count as different: a voice is matched
    // by its buffer, not by the sound's name.
    for (int slot = 2; slot < 8; ++slot) ASSERT_TRUE(manager.LoadSoundData("effect_a.ogg", slot));
    const int voices[] = {3, 4, 5, 6, 7, 3};
    for (int i = 0; i < 6; ++i) {
        QelSoundSource* s = manager.Play(2, 2 + i, false, false);
        ASSERT_EQ(s, manager.GetSource(voices[i])) << i;
        EXPECT_EQ(manager.GetPoolCounter(), voices[i] - 3);
        EXPECT_TRUE(s->IsPlay()) << i;
        EXPECT_EQ(s->GetBuffer(), manager.GetBuffer(2 + i));
    }
    // The sixth took the first voice away from the first effect.
    EXPECT_EQ(manager.GetSource(3)->GetBuffer(), manager.GetBuffer(7));
    // Stopping channel 2 stops all five voices, not just the one chosen last.
    manager.Stop(2, false);
    for (int v = 3; v < 8; ++v) EXPECT_FALSE(manager.GetSource(v)->IsPlay()) << v;
}

TEST_P(SoundManagerTest, AnEffectPlayedAgainRestartsOnItsOwnVoice) {
    ASSERT_TRUE(manager.LoadSoundData("effect_a.ogg", 2));
    ASSERT_TRUE(manager.LoadSoundData("effect_b.ogg", 3));
    const std::vector<unsigned char> ref = soundtest::decodeAll(std::vector<unsigned char>(
        static_cast<unsigned char*>(manager.GetBuffer(2)->GetData()),
        static_cast<unsigned char*>(manager.GetBuffer(2)->GetData()) + manager.GetBuffer(2)->GetSize()));
    QelSoundSource* a = manager.Play(2, 2, false, false);
    ASSERT_EQ(a, manager.GetSource(3));
    ASSERT_EQ(slstandin_advance_ms(100), 0);
    QelSoundSource* b = manager.Play(2, 3, false, false);
    ASSERT_EQ(b, manager.GetSource(4));
    EXPECT_EQ(manager.GetPoolCounter(), 1);
    ASSERT_EQ(slstandin_advance_ms(100), 0);
    ASSERT_TRUE(a->IsPlay());
    const SLuint32 serialBefore = slstandin_player_serial(playerOf(a)->getPlayerObject());

    // The effect is still bound to source 3, so it restarts there and the counter goes back from 1
    // to 0 instead of moving on to 2.
    EXPECT_EQ(manager.Play(2, 2, false, false), a);
    EXPECT_EQ(manager.GetPoolCounter(), 0);
    EXPECT_EQ(slstandin_player_serial(playerOf(a)->getPlayerObject()), serialBefore);  // not bound again
    EXPECT_TRUE(a->IsPlay());
    EXPECT_DOUBLE_EQ(a->GetPlaySecTime(), 0.0);
    ASSERT_EQ(slstandin_advance_ms(100), 0);
    // 200 ms of the effect, then it starts over from its first sample.
    const std::vector<unsigned char> got = captured(a);
    // 100 ms are 4410 frames of 4 bytes, 17640 bytes. The clock moved three times by 100 ms, twice
    // before the restart and once after it, which gives 52920 bytes on one player object.
    const size_t ms100 = 4410 * 4;
    ASSERT_EQ(got.size(), 3 * ms100);
    EXPECT_EQ(0, std::memcmp(got.data(), ref.data(), 2 * ms100));
    EXPECT_EQ(0, std::memcmp(got.data() + 2 * ms100, ref.data(), ms100));
    // The next new effect takes the voice after the restarted one.
    EXPECT_EQ(manager.Play(2, 3, false, false), b);
    // Slot 3 put the counter back to 1, so a sound new to the voices goes to index 2, source 5.
    ASSERT_TRUE(manager.LoadSoundData("mono_22050_1s.ogg", 4));
    EXPECT_EQ(manager.Play(2, 4, false, false), manager.GetSource(5));
}

TEST_P(SoundManagerTest, SeeksWithinTheLastSecondAreIgnored) {
    ASSERT_TRUE(manager.LoadSoundData("silence_120s.ogg", 0));
    // The third argument makes the sound loop. The fourth prepares it without starting, so the
    // position stays put until PlayReady.
    QelSoundSource* music = manager.Play(0, 0, false, true);
    ASSERT_EQ(music, manager.GetSource(0));
    EXPECT_FLOAT_EQ(music->GetPlayEndTime(), 120.0f);
    // The result is true for a seek that is ignored and false for one that is carried out. With a
    // length of 120 s the limit is 119 s: 119.5 leaves the position at 0, while 118 is taken.
    EXPECT_TRUE(music->SetPlaySecTime(119.5f));
    EXPECT_DOUBLE_EQ(music->GetPlaySecTime(), 0.0);
    EXPECT_FALSE(music->SetPlaySecTime(118.0f));
    EXPECT_DOUBLE_EQ(music->GetPlaySecTime(), 118.0);
    manager.PlayReady(0);
    ASSERT_EQ(slstandin_advance_ms(500), 0);
    EXPECT_NEAR(music->GetPlaySecTime(), 118.5, 0.0011);
    // A start past the end does nothing at all.
    manager.Stop(0, false);
    music->Play(121.0f);
    EXPECT_FALSE(music->IsPlay());
}

TEST_P(SoundManagerTest, PreparedMusicStartsLoopingOnTheStreamingChannel) {
    ASSERT_TRUE(manager.LoadSoundData("loop_1_3s.ogg", 0));
    QelSoundSource* music = manager.Play(0, 0, true, true);
    ASSERT_EQ(music, manager.GetSource(0));
    EXPECT_TRUE(playerOf(music)->isStreaming());
    EXPECT_FALSE(music->IsPlay());
    // Time passes before PlayReady, and nothing must be heard from music that is only prepared.
    ASSERT_EQ(slstandin_advance_ms(200), 0);
    EXPECT_EQ(captured(music).size(), 0u);
    manager.PlayReady(0);
    EXPECT_TRUE(music->IsPlay());
    // Two passes of 1.3 s take 2600 ms, so 2700 ms give both in full and the start of a third.
    ASSERT_EQ(slstandin_advance_ms(2700), 0);
    EXPECT_TRUE(music->IsPlay());
    const std::vector<unsigned char> ref = soundtest::decodeAll(std::vector<unsigned char>(
        static_cast<unsigned char*>(manager.GetBuffer(0)->GetData()),
        static_cast<unsigned char*>(manager.GetBuffer(0)->GetData()) + manager.GetBuffer(0)->GetSize()));
    const std::vector<unsigned char> got = captured(music);
    ASSERT_GE(got.size(), 2 * ref.size());
    EXPECT_EQ(0, std::memcmp(got.data(), ref.data(), ref.size()));
    EXPECT_EQ(0, std::memcmp(got.data() + ref.size(), ref.data(), ref.size()));
    manager.StopAllSound();
    EXPECT_FALSE(music->IsPlay());
}

TEST_P(SoundManagerTest, ChannelsAndSlotsOutsideTheTableGiveNothing) {
    ASSERT_TRUE(manager.LoadSoundData("effect_a.ogg", 2));
    EXPECT_EQ(manager.Play(5, 40, false, false), nullptr);
    EXPECT_EQ(manager.Play(2, -1, false, false), nullptr);
    EXPECT_EQ(manager.Play(-1, 2, false, false), nullptr);
    EXPECT_EQ(manager.Play(8, 2, false, false), nullptr);
    // The cast names the overload that takes a buffer instead of a slot number.
    EXPECT_EQ(manager.Play(1, static_cast<QelSoundBuffer*>(nullptr), false, false), nullptr);
    manager.PlayReady(8);
    manager.PlayReady(-1);
    manager.Stop(8, true);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(manager.GetSource(i)->IsPlay()) << i;
    // Channel 2 before any effect was chosen starts source 2, which has nothing.
    manager.PlayReady(2);
    EXPECT_FALSE(manager.GetSource(2)->IsPlay());
}

TEST_P(SoundManagerTest, AnEmptySlotPlaysNothing) {
    ASSERT_TRUE(manager.LoadSoundData("effect_a.ogg", 5));
    QelSoundSource* s = manager.Play(1, 5, false, false);
    ASSERT_TRUE(s->IsPlay());
    // Playing the empty slot takes the former effect off the source: its resource is freed, the
    // object count falls back to that of unbound players, and no error is recorded.
    s = manager.Play(1, 6, false, false);  // never loaded
    ASSERT_EQ(s, manager.GetSource(1));
    EXPECT_FALSE(s->IsPlay());
    EXPECT_EQ(s->GetPlayer()->getState(), QelcSoundPlayer::kStateNoPlayer);
    EXPECT_FALSE(core.getError());
    EXPECT_EQ(slstandin_live_objects(), withPlayers);
}

TEST_P(SoundManagerTest, ABrokenPlayerIsReplaced) {
    ASSERT_TRUE(manager.LoadSoundData("effect_a.ogg", 2));
    QelSoundSource* s = manager.GetSource(1);
    s->SetVolume(0.5f);
    // The next SetPlayState fails once, so the first start breaks and the source has to build
    // another player within the same Play call.
    ASSERT_EQ(slstandin_fail_next("SetPlayState", 1, SL_RESULT_RESOURCE_LOST), 0);
    ASSERT_EQ(manager.Play(1, 2, true, false), s);
    // Bound twice: the broken player's resource and its replacement's.
    EXPECT_EQ(slstandin_call_count("CreateAudioPlayer"), 2u);
    EXPECT_TRUE(s->IsPlay());
    // Half volume is 2000 * log10(0.5), about -602 millibels. The new player must be given the
    // source's volume again, as a fresh binding starts silent.
    EXPECT_EQ(slstandin_volume_level(playerOf(s)->getPlayerObject()), -602);
    // A bound source owns two platform objects, its output mix and its audio player. More than two
    // would mean the broken pair was left behind.
    EXPECT_EQ(slstandin_live_objects(), withPlayers + 2);  // this source's resource
    // The replacement loops like the player it replaced.
    ASSERT_EQ(slstandin_advance_ms(1200), 0);
    EXPECT_TRUE(s->IsPlay());

    // A player that keeps failing is given up on after five tries.
    manager.Stop(1, false);
    ASSERT_EQ(slstandin_fail_next("SetPlayState", 1000, SL_RESULT_RESOURCE_LOST), 0);
    const SLuint32 created = slstandin_call_count("CreateAudioPlayer");
    s->Play(0.0f);
    // The first of the five tries uses the player already bound and the other four create one
    // each, hence four more calls.
    EXPECT_EQ(slstandin_call_count("CreateAudioPlayer"), created + 4);
    slstandin_clear_failures();
    EXPECT_FALSE(s->IsPlay());
    EXPECT_EQ(slstandin_live_objects(), withPlayers + 2);
    // Giving up is not final: once the platform works again, the same source plays.
    s->Play(0.0f);
    EXPECT_TRUE(s->IsPlay());

    // Stop(true) replaces a player that reports an error.
    const SLuint32 serial = slstandin_player_serial(playerOf(s)->getPlayerObject());
    ASSERT_EQ(slstandin_fail_next("GetPlayState", 2, SL_RESULT_RESOURCE_LOST), 0);
    manager.Stop(1, true);
    EXPECT_NE(slstandin_player_serial(playerOf(s)->getPlayerObject()), serial);
    EXPECT_FALSE(s->IsPlay());
    EXPECT_EQ(slstandin_live_objects(), withPlayers + 2);
}

TEST_P(SoundManagerTest, ForcedReCreateReplacesThePlayer) {
    ASSERT_TRUE(manager.LoadSoundData("effect_a.ogg", 2));
    QelSoundSource* s = manager.Play(1, 2, false, true);
    const SLuint32 serial = slstandin_player_serial(playerOf(s)->getPlayerObject());
    // Without force, a player that reports no error is kept, as the unchanged serial shows.
    s->ReCreate(false);
    EXPECT_EQ(slstandin_player_serial(playerOf(s)->getPlayerObject()), serial);
    s->ReCreate(true);
    EXPECT_NE(slstandin_player_serial(playerOf(s)->getPlayerObject()), serial);
    // Stopped, and not without a player, means the source bound its sound to the new player
    // without starting it.
    EXPECT_EQ(s->GetPlayer()->getState(), QelcSoundPlayer::kStateStopped);  // bound again
    EXPECT_TRUE(s->IsUseEnable());
    EXPECT_EQ(slstandin_live_objects(), withPlayers + 2);
}

TEST_P(SoundManagerTest, ReleasingABufferStopsTheStreamUsingIt) {
    ASSERT_TRUE(manager.LoadSoundData("stereo_44100_3_9s.ogg", 1));
    QelSoundSource* music = manager.Play(0, 1, false, false);
    ASSERT_TRUE(music->IsPlay());
    ASSERT_EQ(slstandin_advance_ms(700), 0);
    // The stream takes its data from this buffer while it plays, so the source has to let go of it
    // before the memory is released.
    EXPECT_TRUE(manager.UnloadSoundData(1));
    EXPECT_EQ(music->GetBuffer(), nullptr);
    EXPECT_EQ(music->GetPlayer()->getState(), QelcSoundPlayer::kStateNoPlayer);
    EXPECT_EQ(slstandin_live_objects(), withPlayers);
    // The clock runs on past the release, so a callback still registered would reach a destroyed
    // object and be counted as a stale call.
    ASSERT_EQ(slstandin_advance_ms(700), 0);
    EXPECT_EQ(slstandin_stale_calls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(StopFlushes, SoundManagerTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param ? "Flushing" : "Keeping";
                         });
