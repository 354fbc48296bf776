// The application object online: the synchronous start request at Initialize, the reply applied at boot
// step 7, and Run held by the pack updater until it is done.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/AppHarness.h"
#include "tests/online/OnlineTestRig.h"
#include "tools/content/formats/master_data.h"

using namespace app_test;

namespace {

// Runs the application object against a scripted client: replies are queued first, Initialize
// consumes the start reply, and the boot then advances either by direct LoadBootData calls or by
// whole frames. SetUp replaces the fixture's setting.cfg and version.ini with ones naming a server
// and a local pack date of 3, the date each start reply is measured against. The port objects are
// declared before the application, so they outlive it.
class AppOnlineStart : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const vesk::content::MasterFile& f : vesk::content::sampleMasterSet())
            m_fixture.write(f.name, f.bytes);
        m_fixture.write("setting.cfg",
                        "[server]\nserverUrl = http://s/\nstartPhp = start.php\n"
                        "[application]\nversionFile = version.ini\n");
        m_fixture.write("version.ini", "[skin_pak]\ndate = 3\n");
        m_app.SetMessageWindow(&m_window);
        m_app.SetTutorial(&m_tutorial);
        m_app.SetOnlineClient(&m_client);
    }

    AppFixture m_fixture;
    RecordingHost m_host;
    RecordingWindow m_window;
    RecordingTutorial m_tutorial;
    online_test::FakeClient m_client;
    VeskAppMain m_app{&m_host};
};

TEST_F(AppOnlineStart, InitializeSendsTheStartRequestAndBootStepSevenAppliesTheReply) {
    // Must be queued before Initialize, which sends the request and takes the reply in one
    // synchronous call. The pack date 3 equals the one in version.ini, so nothing is due for
    // download.
    m_client.syncReplies.push_back(
        "<r><code>0</code><is_tutorial>0</is_tutorial><my_stage><stage_id>0</stage_id><ac_mode>1</ac_mode>"
        "</my_stage><my_avatar>0</my_avatar><my_avatar>99999</my_avatar><skin_pak><date>3</date></skin_pak></"
        "r>");
    m_app.Initialize();
    ASSERT_EQ(1u, m_client.requests.size());
    EXPECT_EQ("GET_SYNC", m_client.requests[0].kind);
    // A result of 0 from find means the URL starts with this text; whatever follows the last
    // ampersand is left unchecked.
    EXPECT_EQ(0u, m_client.requests[0].url.find("http://s/start.php?os=android&os_ver=&tid=020000000000&"));
    EXPECT_TRUE(m_app.IsOnline());
    EXPECT_TRUE(m_app.GetSession().HasStartReply());
    for (int step = 0; step <= 7; ++step) m_app.LoadBootData();
    EXPECT_TRUE(m_tutorial.GetTutorialFlag(5));
    EXPECT_TRUE(m_tutorial.GetTutorialFlag(1));
    EXPECT_FALSE(m_app.IsTutorialPending());
    EXPECT_EQ(0x62u, m_app.GetSaveData().m_stageSave[0].m_flags & 0x62u);
    EXPECT_EQ(0x22u, m_app.GetSaveData().m_playerSave[0].m_flags & 0x22u);
    m_app.Finalize();
}

TEST_F(AppOnlineStart, BootStepSevenCompletesAContentPurchaseLeftPendingOnlyWithAnHttpUrl) {
    struct Row {
        const char* url;
        const char* reply;
        bool granted;
    } rows[] = {
        {"http://s/buyContent.php?type=avatar&id=0", "<r><code>0</code></r>", true},
        {"http://s/buyContent.php?type=avatar&id=0", "<r><code>4</code></r>", false},
        {"http://s/buyContent.php?type=avatar&id=0", "<html/>", false},
        {"file:///etc/passwd", "<r><code>0</code></r>", false},
    };
    // Each row gets its own application and client, so request counts start from zero, but all
    // rows share one save directory.
    for (const Row& r : rows) {
        VeskAppMain app{&m_host};
        online_test::FakeClient client;
        app.SetMessageWindow(&m_window);
        app.SetTutorial(&m_tutorial);
        app.SetOnlineClient(&client);
        client.syncReplies = {"<r><code>0</code><is_tutorial>0</is_tutorial></r>", r.reply};
        app.Initialize();
        VeskSaveData& save = app.GetSaveData();
        // The pending purchase is planted after Initialize, then written to disk, so memory and
        // save file agree before the boot steps run. Clearing the player flags means the 0x22 bits
        // can only come from this row's boot.
        std::snprintf(save.m_contentUrl, sizeof(save.m_contentUrl), "%s", r.url);
        save.m_contentKind = 1;
        save.m_contentId = 0;
        save.m_playerSave[0].m_flags = 0;
        ASSERT_TRUE(app.SaveGameData());
        for (int step = 0; step <= 7; ++step) app.LoadBootData();
        EXPECT_EQ(r.granted, (save.m_playerSave[0].m_flags & 0x22u) == 0x22u) << r.url << " " << r.reply;
        // The URL is emptied only on a grant; with code 4, an unreadable reply or a non-HTTP URL
        // it stays in the save.
        EXPECT_EQ(r.granted, save.m_contentUrl[0] == 0) << r.url << " " << r.reply;
        const bool sent = std::string(r.url).rfind("http", 0) == 0;
        // Request 0 is the start request, so a sent purchase makes two. The assertion stops the
        // test before index 1 is read from a shorter list.
        ASSERT_EQ(sent ? 2u : 1u, client.requests.size()) << r.url;
        if (sent) {
            EXPECT_EQ(r.url, client.requests[1].url);
        }
        app.Finalize();
    }
}

TEST_F(AppOnlineStart, RunWaitsForThePackUpdaterAndAFailedDownloadAsksForARestart) {
    // Pack date 4 differs from the local 3, which gives the updater something to download.
    m_client.syncReplies.push_back(
        "<r><code>0</code><skin_pak><date>4</date><url>http://cdn/skin.pak</url>"
        "</skin_pak></r>");
    m_app.Initialize();
    Frames frames(m_app);
    frames.runFrames(12);
    // Twelve frames have run and the boot step is still 0, because the updater holds Run while its
    // download is outstanding.
    EXPECT_EQ(0, m_app.GetBootStep());
    ASSERT_EQ("DOWNLOAD", m_client.requests.back().kind);
    EXPECT_EQ(2, m_app.GetPackUpdater().GetIndex());
    m_client.finish(2);
    frames.runFrames(2);
    EXPECT_EQ(VeskPackUpdater::kStateDone, m_app.GetPackUpdater().GetState());
    EXPECT_FALSE(m_app.IsOnline());
    EXPECT_TRUE(m_app.IsRestartRequested());
    // Comparing the whole list also proves that the error window was opened exactly once.
    EXPECT_EQ(std::vector<std::string>{"comerr"}, m_window.m_texts);
    m_app.Finalize();
}

}  // namespace
