/*
 * Drives the boot of VeskAppMain one LoadBootData call at a time and checks what each step has
 * loaded. The Boot fixture writes a small content set to disk and initialises an application on
 * it; the tests then count calls, remove or add files, or start the boot again. The texture 0 test
 * builds its own application for each case instead, because the files must differ before
 * Initialize runs. Message window and host are recording doubles, so a stopped boot shows up as
 * window state.
 */
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "app/VeskAccessors.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "qelc/QelTextureUtil.h"
#include "qelc/QelcDevice.h"
#include "tests/app/AppHarness.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/PackWriter.h"
#include "tools/content/formats/image_writers.h"
#include "tools/content/formats/master_data.h"
#include "tools/content/formats/message_table.h"

using namespace app_test;

namespace {

// Encodes a plain picture with every byte 0x80, four bytes to a pixel. Only the size tells two of
// them apart, which is why the texture test compares widths.
std::vector<unsigned char> png(int w, int h) {
    vesk::content::PngImage img;
    img.width = w;
    img.height = h;
    img.rows.assign(static_cast<size_t>(w) * h * 4, 0x80);
    std::vector<unsigned char> out;
    vesk::content::writePng(img, out);
    return out;
}

// A small content set of loose files: messages, the sample master set, textures 0 and 1, a UV bank
// with a rectangle to halve, an effect bank and every sound effect.
class Boot : public ::testing::Test {
  protected:
    // Everything is on disk before Initialize, since texture 0 is already decoded ahead of its
    // step from there on. Tests that change a file afterwards pick one that a later step reads.
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::shared();
        VESK_REQUIRE_GL(m_gl);
        std::vector<unsigned char> messages;
        // Three entries, which the row for step 1 expects back from GetCount(0).
        ASSERT_TRUE(vesk::content::buildMessageTable({"zero", "one", "two"}, messages));
        for (const char* n : {"sysmes.dat", "sysmes_en.dat", "sysmes_fr.dat", "sysmes_it.dat"}) {
            m_fixture.write(n, messages);
        }
        for (const vesk::content::MasterFile& f : vesk::content::sampleMasterSet())
            m_fixture.write(f.name, f.bytes);
        m_fixture.write("img0.bin", png(8, 8));
        m_fixture.write("img1.bin", png(4, 4));
        std::vector<vesk::content::UvListDesc> lists(22);
        for (auto& l : lists) l.rects.push_back({5, 3, 7, 1});  // the bank holds u16 values
        m_fixture.write("uvdata.dat", vesk::content::buildUvBank(lists));
        m_fixture.write("efcdata.dat", std::string("EFC0"));
        for (int slot = 2; slot < 24; ++slot) {
            std::string name = VeskSoundGlue::effectFile(slot);
            // The file on disk ends in .ogg while the sound buffer is expected to keep the name
            // effectFile() gives. The boot test checks both: the name unchanged and the data
            // present.
            name.replace(name.size() - 4, 4, ".ogg");
            m_fixture.write(name, "OggS" + std::to_string(slot));
        }
        m_app.SetMessageWindow(&m_window);
        m_app.Initialize();
        m_app.SetBigTextureFlag(true);  // no big files: the normal ones with UV scale 2
    }

    vesk_test::TestGlContext* m_gl = nullptr;
    AppFixture m_fixture;
    // Host and window are declared before m_app, which holds pointers to them, so they are built
    // first and destroyed last.
    RecordingHost m_host;
    RecordingWindow m_window;
    VeskAppMain m_app{&m_host};
};

TEST_F(Boot, EachStepLoadsItsPartAndTheThirtyFirstCallEndsTheBoot) {
    VeskAppMain& a = m_app;
    const VeskMasterData& m = a.GetMasterData();
    struct Row {
        int step;
        std::function<bool()> done;
        const char* what;
    };
    // One row for each of the first ten steps. The checks are lambdas because they have to look at
    // the application right after their own step, not when the table is built.
    const std::vector<Row> rows = {
        {0, [&] { return m.m_stageCount == 0; }, "nothing of the master data before step 2"},
        {1, [&] { return a.GetMessageManager().GetCount(0) == 3; }, "system messages"},
        {2, [&] { return m.m_stageCount > 0 && m.m_playerCount > 0; }, "stages and avatars"},
        {3, [&] { return m.m_itemCount > 0 && m.m_skinCount > 0; }, "items and skins"},
        {4, [&] { return m.m_levelCount > 0 && m.m_achievementCount > 0; }, "levels and achievements"},
        {5, [&] { return a.GetTexture(0).IsEnable() && a.GetTexture(0).GetUVScale() == 2.0f; }, "texture 0"},
        {6,
         [&] {
             // Each list was written as {5, 3, 7, 1}. Integer halving makes list 2 {2, 1, 3, 0},
             // while list 13 must come back as written.
             const UVData* two = a.GetUVList(2).GetUVData(0);
             const UVData* thirteen = a.GetUVList(13).GetUVData(0);
             return two != nullptr && thirteen != nullptr && two->x == 2 && two->y == 1 && two->w == 3 &&
                    two->h == 0 && thirteen->x == 5 && thirteen->y == 3 && thirteen->w == 7 &&
                    thirteen->h == 1 && a.GetEffectManager().GetBankCount() == 2 &&
                    a.GetEffectManager().GetPoolSize() == 256;
         },
         "UV lists halved toward zero but list 13; the effect manager"},
        {7, [&] { return files_test::exists(m_fixture.save() + "/save.bin"); }, "a fresh save written"},
        {8,
         [&] {
             return a.GetSoundManager().GetBufferCount() == 32 && a.GetSoundManager().GetChannelCount() == 3;
         },
         "the sound manager"},
        {9,
         [&] {
             const MenuEffect& busy = a.GetBusyEffect();
             return a.GetTexture(1).IsEnable() && busy.m_bank == 0 && busy.m_index == 74 &&
                    busy.m_flags == 0x2000 && !a.GetBusyOverlay();
         },
         "texture 1 and the busy effect"},
    };
    for (const Row& r : rows) {
        // A step that is not the last returns false and moves the step counter on by exactly one.
        EXPECT_FALSE(a.LoadBootData()) << r.step;
        EXPECT_EQ(a.GetBootStep(), r.step + 1);
        EXPECT_TRUE(r.done()) << "step " << r.step << ": " << r.what;
    }
    // The ten rows used calls 1 to 10; these are calls 11 to 31, and only the one made at step 30
    // may return true.
    for (int step = 10; step <= 30; ++step) EXPECT_EQ(a.LoadBootData(), step == 30) << step;
    for (int slot = 2; slot < 24; ++slot) {
        const QelSoundBuffer* b = a.GetSoundManager().GetBuffer(slot);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetName(), VeskSoundGlue::effectFile(slot)) << "slot " << slot;
        EXPECT_NE(b->GetData(), nullptr) << "slot " << slot;
    }
    // SetUp wrote effects for slots 2 to 23 only, so slot 1 has a buffer without data.
    EXPECT_EQ(a.GetSoundManager().GetBuffer(1)->GetData(), nullptr);
    EXPECT_TRUE(a.LoadBootData());  // and inert from then on
    EXPECT_TRUE(a.LoadBootData());
    EXPECT_EQ(a.GetBootStep(), 31);
}

// The bank is removed after Initialize but before step 6 asks for it, so the first six calls
// (steps 0 to 5) still succeed.
TEST_F(Boot, AMissingUVBankHoldsStepSixThenStopsWithAWindow) {
    std::remove((m_fixture.resource() + "/uvdata.dat").c_str());
    for (int i = 0; i < 6; ++i) m_app.LoadBootData();
    ASSERT_EQ(m_app.GetBootStep(), 6);
    // Starts at 1 so that kUvDataWaitFrames - 1 calls pass without a window; the call after the
    // loop is the one that uses up the wait and opens it.
    for (int i = 1; i < VeskAppMain::kUvDataWaitFrames; ++i) EXPECT_FALSE(m_app.LoadBootData());
    EXPECT_FALSE(m_window.m_open);
    EXPECT_FALSE(m_app.LoadBootData());
    EXPECT_TRUE(m_window.m_open);
    EXPECT_TRUE(m_window.m_locked);
    // Even with the file back the boot stays stopped; the window cannot be closed.
    m_fixture.write("uvdata.dat", vesk::content::buildUvBank({{0, {{1, 1, 1, 1}}}}));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(m_app.LoadBootData());
    EXPECT_EQ(m_app.GetBootStep(), 6);
}

// Compares addresses, not contents: the free functions must lead to the members of this very
// application, and the indexed ones to the matching element of their list.
TEST_F(Boot, AccessorsReachThePublishedObject) {
    EXPECT_EQ(GetMain(), &m_app);
    EXPECT_EQ(GetTexture(5), GetTextureDataList() + 5);
    EXPECT_EQ(GetUVList(127), GetUVDataList() + 127);
    EXPECT_EQ(GetSoundManager(), &m_app.GetSoundManager());
    EXPECT_EQ(GetCommonFileManager(), &VeskCommonFileManager());
    EXPECT_EQ(GetGameCenterManager(), &m_app.GetGameCenterManager());
    EXPECT_FALSE(GetGameCenterManager()->IsGameCenterAvailable());
    EXPECT_EQ(GetPurchaseNewManager(), &m_app.GetPurchaseNewManager());
    EXPECT_EQ(GetPurchaseNewManager()->GetDelegate(), nullptr);
}

// What the CRC failure handler saw. The thread id is taken where the object is created, which is
// the test's own thread.
struct CrcReports {
    int count = 0;
    bool otherThread = false;
    std::thread::id thread = std::this_thread::get_id();
};

void countCrcReport(void* user) {
    CrcReports* r = static_cast<CrcReports*>(user);
    ++r->count;
    // Only ever set, never cleared, so one report from a foreign thread is enough to fail the
    // case.
    if (std::this_thread::get_id() != r->thread) r->otherThread = true;
}

// Texture 0 is decoded ahead of its step on another thread; what that decode cannot use
// takes the usual way at step 5, with the big-to-normal fallback and the damage report.
TEST(BootTexture, TextureZeroAppearsAtStepFiveWithItsFallbacks) {
    VESK_REQUIRE_GL(vesk_test::TestGlContext::shared());
    std::vector<unsigned char> damaged = png(8, 8);
    damaged.back() ^= 0xFF;  // the end chunk's CRC
    // An empty vector means that the file is not written at all, unlike garbage, which exists but
    // cannot be decoded.
    const std::vector<unsigned char> none;
    const std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    struct Row {
        const char* what;
        std::vector<unsigned char> big;
        std::vector<unsigned char> normal;
        bool loaded;
        float scale;
        int width;
        int crcReports;
    };
    // The UV scale tells which file was used: 4 for the big one, 2 for the normal one, 1 when
    // nothing was loaded. The damaged file must be reported once, although it is met by both the
    // early decode and step 5.
    const Row rows[] = {
        {"big and normal", png(16, 16), png(8, 8), true, 4.0f, 16, 0},
        {"normal only", none, png(8, 8), true, 2.0f, 8, 0},
        {"a big file that is no picture", garbage, png(8, 8), true, 2.0f, 8, 0},
        {"a damaged normal file", none, damaged, false, 1.0f, 0, 1},
        {"neither", none, none, false, 1.0f, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CrcReports reports;
        // Installed before Initialize so that a report from the early decode would be counted too.
        // It is removed at the end of the row because it points at this row's local reports.
        qelc::QelTextureUtil::setEndCrcFailureHandler(countCrcReport, &reports);
        AppFixture fixture;
        if (!r.big.empty()) fixture.write("img_big0.bin", r.big);
        if (!r.normal.empty()) fixture.write("img0.bin", r.normal);
        RecordingHost host;
        RecordingWindow window;
        VeskAppMain app{&host};
        app.SetMessageWindow(&window);
        app.Initialize();
        app.SetBigTextureFlag(true);
        // Steps 0 to 4. The early decode may long be finished by then, but its picture must not
        // show before step 5.
        for (int step = 0; step < 5; ++step) app.LoadBootData();
        EXPECT_FALSE(app.GetTexture(0).IsEnable()) << "nothing before step 5";
        app.LoadBootData();
        EXPECT_EQ(app.GetTexture(0).IsEnable(), r.loaded);
        EXPECT_EQ(app.GetTexture(0).GetUVScale(), r.scale);
        EXPECT_EQ(app.GetTexture(0).GetImageWidth(), r.width);
        EXPECT_EQ(reports.count, r.crcReports);
        EXPECT_FALSE(reports.otherThread) << "the damage is reported on the rendering thread";
        qelc::QelTextureUtil::setEndCrcFailureHandler(nullptr, nullptr);
    }
}

}  // namespace

// A boot started again (after a pack update) reopens the packs it opened the first time
// without losing what they held; the sanitizer build checks that no table is left behind.
TEST_F(Boot, ABootStartedAgainReopensItsPacks) {
    // The pack is written after SetUp's Initialize, so the first LoadBootData call is what finds
    // it.
    vesk::content::PackWriter pack;
    ASSERT_TRUE(pack.add("a.bin", std::string("first")));
    ASSERT_TRUE(pack.add("b.bin", std::string("second")));
    std::string error;
    ASSERT_TRUE(pack.writeFile(m_fixture.resource() + "/model.pak", error)) << error;
    for (int round = 0; round < 2; ++round) {
        // Round 0 relies on the Initialize in SetUp; round 1 starts over on the same object. The
        // count must be 2 both times, neither doubled by the second opening nor emptied by it.
        if (round == 1) m_app.Initialize();
        m_app.LoadBootData();
        EXPECT_EQ(m_app.GetModelFileManager().getEntryCount(), 2) << round;
    }
}
