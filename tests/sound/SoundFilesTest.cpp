// Sounds loaded through the real file layer: plain files of the resource
// directory and per-sound archives opened with the archive password.
#include <gtest/gtest.h>

#include <opensles_standin.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/framework/QelSoundManager.h"
#include "engine/host/JNILib.h"
#include "engine/host/VeskDeployment.h"
#include "engine/host/VeskFile.h"
#include "tests/support/HostPathSlots.h"
#include "qelc/QelcDecodeVorbis.h"
#include "qelc/QelcSoundCoreOpenSL.h"
#include "qelc/QelcSoundPlayerOpenSL.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/content/ZipWriter.h"

namespace {

// ASSERT_* returns from the function it stands in, hence void. A failure here ends the helper but
// not the calling test, which then fails again at its load.
void writeAll(const std::string& path, const std::vector<unsigned char>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    std::fclose(f);
}

// The entry is the full sound name, such as BGM/stage.ogg, while path names the archive itself.
// close() is checked too, so an archive that could not be finished is reported here.
void writeZip(const std::string& path, const std::string& entry, const std::vector<unsigned char>& data,
              const std::string& password) {
    vesk::content::ZipWriter zip;
    ASSERT_TRUE(zip.open(path));
    ASSERT_TRUE(zip.add(entry, data.data(), data.size(), password.c_str()));
    ASSERT_TRUE(zip.close());
}

std::vector<unsigned char> decodeAll(const std::vector<unsigned char>& ogg) {
    std::vector<unsigned char> pcm;
    qelc::QelcDecodeVorbis decoder;
    if (!decoder.openFromMemory(ogg.data(), static_cast<int>(ogg.size()))) return pcm;
    pcm.resize(static_cast<size_t>(decoder.getTotalBytes()));
    // Sized first by the length the stream claims, then cut to the bytes read() delivered, so the
    // result has no undecoded tail.
    pcm.resize(static_cast<size_t>(decoder.read(pcm.data(), static_cast<int>(pcm.size()), false)));
    return pcm;
}

std::vector<unsigned char> bufferBytes(const QelSoundBuffer* b) {
    const unsigned char* p = static_cast<const unsigned char*>(b->GetData());
    // An unloaded slot has null data and gives an empty vector. Otherwise the copy holds the Ogg
    // file's bytes, not PCM.
    return p == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(p, p + b->GetSize());
}

class SoundFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        res = tmp.subdir("res");
        tmp.subdir("res/SE");
        tmp.subdir("res/BGM");
        tmp.pointSlot(vesk::test::kResourceSlot, res);
        tmp.pointSlot(vesk::test::kSaveSlot, "");
        tmp.pointSlot(vesk::test::kCacheSlot, "");
        tmp.pointSlot(vesk::test::kObbMainSlot, "");
        tmp.pointSlot(vesk::test::kObbPatchSlot, "");

        // Read before the audio side starts: a missing sound ends SetUp here, the test body is
        // skipped, and TearDown still runs.
        effect = soundtest::readFile("effect_b.ogg");
        music = soundtest::readFile("loop_1_3s.ogg");
        ASSERT_FALSE(effect.empty());
        ASSERT_FALSE(music.empty());

        slstandin_reset();
        ASSERT_TRUE(core.initialize());
        // Initialize is passed no core, so the global points at this one beforehand. TearDown goes
        // the other way round: manager, core, then the global.
        gpSoundCore = &core;
        ASSERT_TRUE(manager.Initialize(3, 32));
    }
    void TearDown() override {
        manager.Release();
        core.finalize();
        gpSoundCore = nullptr;
    }

    vesk::test::TempDir tmp;
    std::string res;
    std::vector<unsigned char> effect, music;
    qelc::QelcSoundCoreOpenSL core;
    QelSoundManager manager{&vesk_try_loadFileSound};
};

}  // namespace

TEST_F(SoundFilesTest, PlainFilesAndPerSoundArchivesAreLoadedAndPlayed) {
    writeAll(res + "/SE/SE_OK.ogg", effect);
    writeZip(res + "/BGM/stage.ogg.zip", "BGM/stage.ogg", music, vesk::deployment::archivePassword());

    // Asked for as .m4a and found as .ogg: the slot keeps the name as asked and the file's bytes
    // undecoded.
    ASSERT_TRUE(manager.LoadSoundData("SE/SE_OK.m4a", 2));
    EXPECT_EQ(manager.GetBuffer(2)->GetName(), "SE/SE_OK.m4a");
    EXPECT_TRUE(bufferBytes(manager.GetBuffer(2)) == effect);

    ASSERT_TRUE(manager.LoadSoundData("BGM/stage.m4a", 0));
    EXPECT_EQ(manager.GetBuffer(0)->GetName(), "BGM/stage.m4a");
    ASSERT_TRUE(bufferBytes(manager.GetBuffer(0)) == music);

    // The archived music plays to its end, sample for sample.
    QelSoundSource* source = manager.Play(0, 0, false, false);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->IsPlay());
    // The music has 57330 frames, 1.3 s at 44100 Hz, so 1500 ms take it past its end.
    ASSERT_EQ(slstandin_advance_ms(1500), 0);
    EXPECT_FALSE(source->IsPlay());
    auto* player = static_cast<qelc::QelcSoundPlayerOpenSL*>(source->GetPlayer());
    const SLuint32 serial = slstandin_player_serial(player->getPlayerObject());
    std::vector<unsigned char> got(slstandin_captured_size(serial));
    if (!got.empty()) slstandin_captured_copy(serial, 0, got.data(), got.size());
    EXPECT_TRUE(got == decodeAll(music));
}

TEST_F(SoundFilesTest, UnsafeNamesAndForeignArchivesLoadNothing) {
    writeAll(tmp.path() + "/outside.ogg", effect);
    writeAll(res + "/SE/SE_OK.ogg", effect);
    writeZip(res + "/BGM/other.ogg.zip", "BGM/other.ogg", music, "not-the-archive-password");
    const std::string absolute = tmp.path() + "/outside.m4a";
    // From res, both ../outside and SE/../../outside lead to the existing outside.ogg, and
    // SE//SE_OK would reach an existing file too. The refusal therefore comes from the form of the
    // name, not from a missing sound; for BGM/other it comes from the archive's password.
    const char* names[] = {"../outside.m4a", absolute.c_str(), "SE/../../outside.m4a", "SE//SE_OK.m4a", "",
                           "BGM/other.m4a"};
    for (const char* name : names) {
        EXPECT_FALSE(manager.LoadSoundData(name, 5)) << name;
        EXPECT_EQ(manager.GetBuffer(5)->GetData(), nullptr) << name;
        // Play still returns the source of channel 1 for an empty slot; that source just does not
        // play.
        EXPECT_EQ(manager.Play(1, 5, false, false)->IsPlay(), false) << name;
    }
}
