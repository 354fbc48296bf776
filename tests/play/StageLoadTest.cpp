/*
 * Takes the game scene's load step through the places a chart and its music can come from (the
 * stage pack, the prestage pack, a download) and checks whether it ends in play or back in the
 * menu. Most tests drive the shared scene, whose downloader records the requests made. The online
 * ones build a scene and a downloader of their own over the server client and finish a transfer by
 * reporting a result to it. The rest check what a successful load sets up: the item stock, the
 * gauge, the judge parameters and the replay buffer. A test puts the pack in place or removes it
 * and selects the stage before loading, and finalizes a play before starting the next on the same
 * scene.
 */
#include <tinyxml2.h>

#include <cstdio>
#include <functional>

#include "app/MenuOutsideData.h"
#include "engine/framework/QelSoundManager.h"
#include "engine/host/UserPreferences.h"
#include "engine/framework/QelDrawLog.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "game/VeskStageDownloader.h"
#include "online/kpServerManager.h"
#include "tests/net/RecordingOnlineHost.h"
#include "tests/play/PlayTest.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/FakeGlyph.h"

using namespace play_test;
using vesk::content::ChartDesc;

namespace {

// The number of taps doubles as a mark of origin: tests tell from the loaded mark count which
// source the chart came from.
std::vector<unsigned char> chartBytes(int taps) {
    return vesk::content::buildChart(tapChart(taps));
}

class StageLoad : public PlayTest {
  protected:
    // The preferences are one shared instance, so a pack date set by one test would change the
    // download name another test expects.
    void TearDown() override {
        UserPreferences::getInstance()->clear();
        PlayTest::TearDown();
    }
    // The result is ignored, so removing a pack that is already gone is no error.
    void removePack() { std::remove((h().resource() + "/demo1.zip").c_str()); }
    // Runs the load until it settles (play, or back to the menu).
    void load() {
        // The frame cap keeps a load that never settles from hanging the test. Nothing is reported
        // in that case, so callers have to check the state themselves.
        scene().Initialize();
        for (int i = 0; i < 40 && scene().state() == kGameLoadStage; ++i) h().frame();
    }
    // Needs both the menu as the next scene and a scene that has left its load state. In a loop
    // the next scene must be set to something else first, or the result of the round before would
    // pass.
    bool backToMenu() {
        return h().app().GetNextScene() == VeskAppMain::kSceneMenu && scene().state() == kGameNone;
    }
};

TEST_F(StageLoad, LoadsTheChartFromTheEncryptedPackAndBothMusicFiles) {
    h().writeStage(tapChart(5));
    h().select(0, 1);
    load();
    ASSERT_EQ(scene().state(), kGameStage);
    EXPECT_EQ(scene().chart().markCount(), 5);
    EXPECT_EQ(scene().chart().m_music1, "play_a");
    QelSoundManager& sound = h().app().GetSoundManager();
    // The chart names its music without an extension; the file that gets loaded is that name with
    // .ogg added.
    EXPECT_EQ(sound.GetBuffer(0)->GetName(), "play_a.ogg");
    EXPECT_EQ(sound.GetBuffer(1)->GetName(), "play_b.ogg");
    EXPECT_TRUE(h().downloader().m_requests.empty());
}

// Adds a prestage pack whose NORMAL chart of stage 0 has 3 taps; its EASY chart is not in there.
class PrestageLoad : public StageLoad {
  protected:
    std::vector<std::pair<std::string, std::vector<unsigned char>>> prestage() override {
        return {{"demo1_normal.dat", chartBytes(3)}};
    }
};

TEST_F(PrestageLoad, WithoutAPackTheChartComesFromThePrestagePack) {
    // Without the stage pack a load of 3 marks can only have come from the prestage pack.
    removePack();
    h().select(0, 1);
    load();
    ASSERT_EQ(scene().state(), kGameStage);
    EXPECT_EQ(scene().chart().markCount(), 3);
}

TEST_F(PrestageLoad, AMemberMissingFromThePackComesFromThePrestagePack) {
    h().writeStageZip(0, 0, chartBytes(6));  // EASY only
    h().select(0, 1);
    load();
    ASSERT_EQ(scene().state(), kGameStage);
    EXPECT_EQ(scene().chart().markCount(), 3);
    // Only the difficulty changes; the stage selected above stays. EASY is in the stage pack, so
    // its 6 marks show that the pack is read for what it does hold.
    GetMenuOutsideData()->m_difficulty = 0;
    scene().Finalize();
    load();
    EXPECT_EQ(scene().chart().markCount(), 6);
}

TEST_F(StageLoad, AMissingPackIsDownloadedUnderItsDatedNameAndStoredUnderItsPlainOne) {
    removePack();
    h().app().setStagePath("http://127.0.0.1:18080/stages/");
    UserPreferences* prefs = UserPreferences::getInstance();
    // The date stored for the pack is put between its name and .zip in the remote address, while
    // the local file name stays without it.
    prefs->get_element("demo1", prefs->get_root(true), true)->SetAttribute("date", "20260101");
    // Writes the pack at the moment it is asked for, so the load finds it once the download is
    // reported as done.
    h().downloader().m_onRequest = [this](const std::string&) { h().writeStage(tapChart(2)); };
    h().select(0, 1);
    load();
    ASSERT_EQ(h().downloader().m_requests.size(), 1u);
    EXPECT_EQ(h().downloader().m_requests[0].kind, GameStageDownloader::kStagePack);
    EXPECT_EQ(h().downloader().m_requests[0].remote, "http://127.0.0.1:18080/stages/demo120260101.zip");
    EXPECT_EQ(h().downloader().m_requests[0].local, "demo1.zip");
    EXPECT_EQ(scene().state(), kGameStage);
    EXPECT_EQ(scene().chart().markCount(), 2);
}

TEST_F(StageLoad, FailedDownloadsReturnToTheMenu) {
    struct Row {
        const char* what;
        int status;
        bool fileException;
        // Null stands for the file-error system message, which is looked up when the row is
        // checked.
        const char* window;
    };
    const Row rows[] = {
        {"failure status", 2, false, "comerr"},
        {"status 3", 3, false, "comerr"},
        {"file error", 1, true, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        removePack();
        // Cleared for each round, so that the count of one below belongs to this failure alone.
        h().window().m_texts.clear();
        // Moves the next scene off the menu, so that backToMenu proves this round's return and not
        // the last one's.
        h().app().ChangeScene(VeskAppMain::kSceneBoot);
        h().downloader().m_status = r.status;
        h().downloader().m_fileException = r.fileException;
        h().select(0, 1);
        load();
        EXPECT_TRUE(backToMenu());
        ASSERT_EQ(h().window().m_texts.size(), 1u);
        if (r.window != nullptr)
            EXPECT_EQ(h().window().m_texts[0], r.window);
        else
            EXPECT_EQ(h().window().m_texts[0], h().app().GetSystemMessage(GameScene::kMessageFileError));
    }
}

TEST_F(StageLoad, WithoutTheOnlineLayerAMissingPackTakesTheFailedDownloadPath) {
    // Built without a downloader, the third argument that the online tests pass.
    GameScene offline(h().app(), &h().host());
    offline.SetTouchLine(&h().lines());
    removePack();
    h().select(0, 1);
    offline.Initialize();
    // The harness steps its own scene, so this one is run directly, again with a cap on the
    // frames.
    for (int i = 0; i < 10 && offline.state() == kGameLoadStage; ++i) offline.Run();
    EXPECT_EQ(offline.state(), kGameNone);
    EXPECT_EQ(h().app().GetNextScene(), VeskAppMain::kSceneMenu);
    // The same window as for a failed transfer, so the player is not left waiting on the loading
    // screen.
    EXPECT_EQ(h().window().m_texts.back(), "comerr");
    offline.Finalize();
}

// The online downloader on the server manager's client, against a recording host.
class OnlineStageLoad : public StageLoad {
  protected:
    void SetUp() override {
        StageLoad::SetUp();
        // TearDown runs even when the base set-up skipped or failed, but the steps below need a
        // working harness and are left out then.
        if (IsSkipped() || HasFatalFailure()) return;
        m_net.client = &client();
        // The client outlives each test and now points at a member of this fixture, so TearDown
        // has to detach it before the member is destroyed.
        client().SetHost(&m_net);
        removePack();
        h().app().setStagePath("http://127.0.0.1:18080/stages/");
        h().select(0, 1);
    }
    void TearDown() override {
        client().SetHost(nullptr);
        StageLoad::TearDown();
    }
    static kpNetworkCpp& client() { return kpServerManager::GetInstance()->GetClient(); }
    // Frames of a scene of its own until the load settles or `until` holds.
    static void run(GameScene& scene, const std::function<bool()>& until) {
        // The condition is tested before each step, so the loop stops at the first frame where it
        // holds. Passing one that is never true runs the load until it settles.
        for (int i = 0; i < 40 && scene.state() == kGameLoadStage && !until(); ++i) scene.Run();
    }
    RecordingOnlineHost m_net;
};

TEST_F(OnlineStageLoad, AMissingPackIsFetchedThroughTheServerClientOnceItIsFreeAndThePlayStarts) {
    VeskStageDownloader downloads(*kpServerManager::GetInstance());
    GameScene online(h().app(), &h().host(), &downloads);
    online.SetTouchLine(&h().lines());
    // While another part's transfer runs the load waits for the client.
    m_net.running = true;
    online.Initialize();
    // Five frames pass with the client busy; the load must neither give up nor send its own
    // request over the running transfer.
    for (int i = 0; i < 5; ++i) online.Run();
    EXPECT_EQ(online.state(), kGameLoadStage);
    EXPECT_TRUE(m_net.calls.empty());
    m_net.running = false;
    run(online, [&] { return !m_net.calls.empty(); });
    ASSERT_EQ(m_net.calls.size(), 1u);
    // A search that may only match at position 0, which makes it a test for the start of the
    // string. No date is stored here, so the remote name is the plain one.
    EXPECT_EQ(m_net.calls[0].rfind("connectionDownload http://127.0.0.1:18080/stages/demo1.zip ", 0), 0u)
        << m_net.calls[0];
    // The same call also carries the full local path the transfer is to be stored under.
    EXPECT_NE(m_net.calls[0].find(h().resource() + "/demo1.zip"), std::string::npos) << m_net.calls[0];
    // The load waits while the transfer runs, showing its part and progress.
    for (int i = 0; i < 5; ++i) online.Run();
    EXPECT_EQ(online.state(), kGameLoadStage);
    m_net.progress = 40;
    vesk_test::DrawLogRecorder log;
    QelGraphics3D g;
    g.SetDrawLog(&log);
    // Stands in for the platform's glyph drawing while the font is created and used, and is taken
    // out again right after the paint.
    vesk_test::FakeGlyph::install();
    QelFont font;
    font.SetOwner(&g);
    font.Create(19, 0);
    g.SetFont(&font);
    online.Paint(g);
    vesk_test::FakeGlyph::uninstall();
    const std::vector<vesk_test::DrawLogRecorder::Entry> lines = log.of(QelDrawEvent::kString);
    ASSERT_FALSE(lines.empty());
    // The first of three parts, with the 40 percent set on the host above.
    EXPECT_EQ(lines[0].text, "Download    : 1/3 [ 40%]");
    // Centred across the view and 32 units below its middle.
    EXPECT_EQ(lines[0].event.x, GameScene::logicalWidth() / 2);
    EXPECT_EQ(lines[0].event.y, GameScene::logicalHeight() / 2 + 32);
    EXPECT_TRUE(h().app().GetBusyOverlay());
    // The pack has to be on disk before the result is reported, as the load goes on to read it
    // after that.
    h().writeStage(tapChart(2));
    m_net.running = false;
    // Result 1 is the success report; the failure rows of a later test use 0, 3 and -2.
    client().onConnectionResult(1);
    run(online, [] { return false; });
    EXPECT_EQ(online.state(), kGameStage);
    EXPECT_EQ(online.chart().markCount(), 2);
    online.Finalize();
}

TEST_F(StageLoad, TheLoadingScreenSaysNowLoadingAndClearsTheWaitingFlag) {
    h().writeStage(tapChart(2));
    h().select(0, 1);
    // Raised beforehand, so that the check at the end shows the paint taking it down.
    h().app().SetBusyOverlay(true);
    // No frame is run after this, so the scene is still loading when it is painted.
    scene().Initialize();
    vesk_test::DrawLogRecorder log;
    QelGraphics3D g;
    g.SetDrawLog(&log);
    scene().Paint(g);
    const std::vector<vesk_test::DrawLogRecorder::Entry> texts = log.of(QelDrawEvent::kUVString);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "NOW LOADING");
    EXPECT_EQ(texts[0].event.size, 2);
    EXPECT_FALSE(h().app().GetBusyOverlay());
}

TEST_F(OnlineStageLoad, AFailedOrCancelledDownloadReturnsToTheMenuWithItsWindow) {
    struct Row {
        const char* what;
        // For the row without a result the client is told nothing, and the downloader has to
        // notice by itself that its request was replaced.
        int hostResult;  // what the host reports; kNoResult: nothing
        bool takenOver;  // another part starts a request while ours runs
        bool fileError;
    };
    const int none = RecordingOnlineHost::kNoResult;
    const Row rows[] = {
        {"transfer failed", 0, false, false},
        {"no reply", 3, false, false},
        {"file error", -2, false, true},
        {"taken over", none, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_net.calls.clear();
        h().window().m_texts.clear();
        h().app().ChangeScene(VeskAppMain::kSceneBoot);
        // A new downloader and scene for each row, so no transfer state carries over from the
        // failure before.
        VeskStageDownloader downloads(*kpServerManager::GetInstance());
        GameScene online(h().app(), &h().host(), &downloads);
        online.SetTouchLine(&h().lines());
        online.Initialize();
        // Stops at the first request, or at a window if the load ends before sending one.
        run(online, [&] { return !m_net.calls.empty() || !h().window().m_texts.empty(); });
        // Another request on the same client while the stage download is under way; it pushes that
        // one aside.
        if (r.takenOver)
            client().ParseXMLFileAtURL_asynchronous("http://127.0.0.1:18080/other.php", nullptr, nullptr);
        m_net.running = false;
        if (r.hostResult != none) client().onConnectionResult(r.hostResult);
        run(online, [] { return false; });
        EXPECT_EQ(online.state(), kGameNone);
        EXPECT_EQ(h().app().GetNextScene(), VeskAppMain::kSceneMenu);
        EXPECT_FALSE(h().app().GetBusyOverlay());
        ASSERT_FALSE(h().window().m_texts.empty());
        // Only a file error has a message of its own; a failed, unanswered or replaced transfer
        // shows the common one.
        EXPECT_EQ(h().window().m_texts.back(), r.fileError
                                                   ? h().app().GetSystemMessage(GameScene::kMessageFileError)
                                                   : std::string("comerr"));
        online.Finalize();
    }
}

TEST_F(OnlineStageLoad, ADownloaderThatGoesWhileItsTransferRunsCancelsIt) {
    {
        // The inner block ends the downloader's life before the calls are counted: the first is
        // the download, the second the cancel sent when it went.
        VeskStageDownloader downloads(*kpServerManager::GetInstance());
        bool called = false;
        downloads.request(GameStageDownloader::kMusic, "http://127.0.0.1:18080/m/a.ogg", "a.ogg",
                          [&](int) { called = true; });
        EXPECT_FALSE(downloads.isComplete());
        EXPECT_FALSE(called);
    }
    ASSERT_EQ(m_net.calls.size(), 2u);
    EXPECT_EQ(m_net.calls[1], "connectionCancel");
}

TEST_F(StageLoad, AFileThatStillCannotBeLoadedAfterItsDownloadIsNotAskedForAgain) {
    ChartDesc c = tapChart(2);
    c.music1 = "music/missing";  // stored under its last name only, so the lookup keeps failing
    h().writeStage(c);
    h().select(0, 1);
    load();
    EXPECT_TRUE(backToMenu());
    // One request and no more: a second failed lookup after the download ends the load instead of
    // asking again without end.
    ASSERT_EQ(h().downloader().m_requests.size(), 1u);
    EXPECT_EQ(h().downloader().m_requests[0].kind, GameStageDownloader::kMusic);
    // The request keeps the whole music path, folder included, with .ogg.zip added.
    EXPECT_EQ(h().downloader().m_requests[0].local, "music/missing.ogg.zip");
    EXPECT_EQ(h().window().m_texts.back(), h().app().GetSystemMessage(GameScene::kMessageFileError));
}

TEST_F(StageLoad, UnreadableChartsAndUnsafeNamesNeverStartThePlay) {
    struct Row {
        const char* what;
        std::vector<unsigned char> chart;
    };
    // This name would climb out of the resource folder; the one below names a place from the root
    // of the file system.
    ChartDesc escaping = tapChart(2);
    escaping.music1 = "../outside";
    ChartDesc absolute = tapChart(2);
    absolute.music2 = "/etc/music";
    const Row rows[] = {
        {"not a chart", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"music outside the resources", vesk::content::buildChart(escaping)},
        {"absolute music name", vesk::content::buildChart(absolute)},
    };
    h().app().GetSaveData().m_itemSave[1].m_count = 3;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        h().app().ChangeScene(VeskAppMain::kSceneBoot);
        // Written as the NORMAL member, the one selected on the next line.
        h().writeStageZip(0, 1, r.chart);
        h().select(0, 1, false, 1, 1);
        load();
        EXPECT_TRUE(backToMenu());
        // A name that leads outside the resources is refused before it can turn into a download.
        EXPECT_TRUE(h().downloader().m_requests.empty());
        // The item is selected for the play, so an unchanged stock shows that a load that fails
        // does not spend it.
        EXPECT_EQ(h().app().GetSaveData().m_itemSave[1].m_count, 3) << "no item is used up";
    }
}

TEST_F(StageLoad, ALivePlayUsesUpItsItemAReplayAndARestartDoNot) {
    h().writeStage(tapChart(2));
    // A reference into the save data, so each check below reads the current stock.
    int& stock = h().app().GetSaveData().m_itemSave[1].m_count;
    stock = 2;
    h().select(0, 1, false, 1, 1);
    ASSERT_TRUE(h().startPlay());
    EXPECT_EQ(stock, 1);
    // A restart goes through the load step again within the same play: the stock stays at 1, where
    // a new start brings it to 0.
    scene().ReStartLoadStage();
    h().frames(3);
    EXPECT_EQ(scene().state(), kGameStage);
    EXPECT_EQ(stock, 1);
    scene().Finalize();
    ASSERT_TRUE(h().startPlay());
    EXPECT_EQ(stock, 0);
    scene().Finalize();
    // Starting with an empty stock still works and leaves it at 0.
    ASSERT_TRUE(h().startPlay());
    EXPECT_EQ(stock, 0) << "never below zero";
    scene().Finalize();
    GetMenuOutsideData()->m_replay = true;  // no replay file: played live, but nothing used up
    // Put back to 1, as an empty stock would look the same whether or not the replay had tried to
    // use an item.
    stock = 1;
    ASSERT_TRUE(h().startPlay());
    EXPECT_EQ(stock, 1);
}

TEST_F(StageLoad, SkillsThenTheItemThenTheACBonusSetUpThePlay) {
    // Charts for difficulties 1 and 4, because the last row plays AC-NORMAL.
    h().writeStageCharts(0, {{1, chartBytes(2)}, {4, chartBytes(2)}});
    struct Skill {
        int kind;
        int value;
    };
    struct Row {
        const char* what;
        // Applied in order, and a later skill of the same kind replaces the earlier one: kind 1
        // with 40 and then 55 starts the gauge at 55. Kind 3 is a percentage of the base border,
        // so 80 of 70 gives 56.
        std::vector<Skill> skills;
        // How many of the three skill slots count, clamped at both ends: 99 uses all three and -5
        // uses none.
        int version;
        // The item works on what the skills left: a start of 40 from a skill plus 15 from item
        // kind 6 gives 55. 0 means no item.
        int itemKind;
        int itemValue;
        // Difficulty 4 adds 20 to the starting gauge, so the base of 30 becomes 50.
        int difficulty;
        float start, maximum, border;
        float p2, p3, p4;
        int follows;
        bool mirror, keepChannel0;
    };
    // Avatar base values: maximum 100, start 30, border 70, gain 100 (PlayTest).
    const Row rows[] = {
        {"base values", {}, 3, 0, 0, 1, 30, 100, 70, 100, 100, 100, 0, false, false},
        {"border 80 % of 70", {{3, 80}}, 3, 0, 0, 1, 30, 100, 56, 100, 100, 100, 0, false, false},
        {"later skill wins", {{1, 40}, {1, 55}}, 3, 0, 0, 1, 55, 100, 70, 100, 100, 100, 0, false, false},
        {"only the first n skills",
         {{1, 40}, {1, 55}},
         1,
         0,
         0,
         1,
         40,
         100,
         70,
         100,
         100,
         100,
         0,
         false,
         false},
        {"version out of range clamped",
         {{2, 90}, {6, 50}, {11, 1}},
         99,
         0,
         0,
         1,
         30,
         90,
         70,
         100,
         100,
         50,
         0,
         true,
         false},
        {"negative version: no skill", {{2, 90}}, -5, 0, 0, 1, 30, 100, 70, 100, 100, 100, 0, false, false},
        {"judge percentages and channel",
         {{7, 60}, {8, 70}, {12, 1}},
         3,
         0,
         0,
         1,
         30,
         100,
         70,
         70,
         60,
         100,
         0,
         false,
         true},
        {"item after the skills", {{1, 40}}, 3, 6, 15, 1, 55, 100, 70, 100, 100, 100, 0, false, false},
        {"follow item", {}, 3, 1, 2, 1, 30, 100, 70, 100, 100, 100, 2, false, false},
        {"mirror item", {}, 3, 7, 0, 1, 30, 100, 70, 100, 100, 100, 0, true, false},
        {"rescue-free follow", {}, 3, 8, 0, 1, 30, 100, 70, 0, 0, 100, 0, false, false},
        {"AC-NORMAL adds 20", {}, 3, 0, 0, 4, 50, 100, 70, 100, 100, 100, 0, false, false},
    };
    PlayerParam& avatar = h().app().GetMasterData().m_players[1];
    ItemParam& item = h().app().GetMasterData().m_items[1];
    // Each row with an item spends one, so the stock has to outlast the table.
    h().app().GetSaveData().m_itemSave[1].m_count = 99;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int i = 0; i < 3; ++i) {
            // Slots the row does not fill are set to 0, otherwise a skill from the row before
            // would still be active.
            avatar.m_step[i].m_skillKind = i < static_cast<int>(r.skills.size()) ? r.skills[i].kind : 0;
            avatar.m_step[i].m_skillValue = i < static_cast<int>(r.skills.size()) ? r.skills[i].value : 0;
        }
        h().app().GetSaveData().m_playerSave[1].m_version = r.version;
        item.m_effectKind = r.itemKind;
        item.m_effectValue = r.itemValue;
        h().select(0, r.difficulty, false, 1, r.itemKind != 0 ? 1 : 0);
        ASSERT_TRUE(h().startPlay());
        const VeskGliskGauge& g = scene().judge().m_gauge;
        EXPECT_FLOAT_EQ(g.m_start, r.start);
        // The gauge has to begin at the start value that skills, item and bonus arrived at.
        EXPECT_FLOAT_EQ(g.m_gauge, r.start);
        EXPECT_FLOAT_EQ(g.m_maximum, r.maximum);
        EXPECT_FLOAT_EQ(g.m_border, r.border);
        EXPECT_FLOAT_EQ(scene().playerParam().p2, r.p2);
        EXPECT_FLOAT_EQ(scene().playerParam().p3, r.p3);
        EXPECT_FLOAT_EQ(scene().playerParam().p4, r.p4);
        EXPECT_EQ(scene().judge().m_followCount, r.follows);
        EXPECT_EQ(scene().playerParam().mirror, r.mirror);
        EXPECT_EQ(scene().playerParam().keepChannel0, r.keepChannel0);
        scene().Finalize();
    }
}

TEST_F(StageLoad, ABorderSkillOfEightyOnABaseOfSixtyGivesFortyEight) {
    h().writeStage(tapChart(2));
    PlayerParam& avatar = h().app().GetMasterData().m_players[1];
    // The avatar's base border; 80 percent of 60 is 48, which both the parameter and the gauge
    // must hold.
    avatar.m_stat[2] = 60;
    avatar.m_step[0].m_skillKind = 3;
    avatar.m_step[0].m_skillValue = 80;
    h().app().GetSaveData().m_playerSave[1].m_version = 1;
    h().select(0, 1);
    ASSERT_TRUE(h().startPlay());
    EXPECT_EQ(scene().playerParam().clearBorder, 48);
    EXPECT_FLOAT_EQ(scene().judge().m_gauge.m_border, 48.0f);
}

TEST_F(StageLoad, TheReplayBufferHoldsTheHeaderAndEachMarksSubRecordOffset) {
    for (bool merry : {false, true}) {
        SCOPED_TRACE(merry ? "with a MerryGoRound" : "taps only");
        ChartDesc c = tapChart(3);
        // Takes the place of the tap at 1500 ms, so the mark count stays 3 and only the
        // sub-records differ between the two rounds.
        if (merry) c.marks[1] = mark(1500, kMarkMerryGoRound);  // 3 sub-ticks
        h().writeStage(c);
        h().select(0, 1);
        ASSERT_TRUE(h().startPlay());
        const std::vector<unsigned char>& b = scene().replayBuffer();
        // Reads four bytes with the lowest first, whatever the byte order of the machine the test
        // runs on.
        auto word = [&](size_t at) {
            return static_cast<int>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
        };
        const int subTicks = merry ? 3 : 0;
        // 12 seconds of 16.67 ms frames are 720, and one is added for the last frame: 721.
        const int frames = static_cast<int>(12.0f * 1000.0f / 16.666666f) + 1;
        EXPECT_EQ(scene().replayFrameCount(), frames);
        // Header, 16 bytes a mark, 8 bytes a sub-tick and one byte a frame: 64 + 48 + 0 + 721 =
        // 833 for taps only, 857 with the three sub-ticks.
        EXPECT_EQ(static_cast<int>(b.size()), 64 + 16 * 3 + 8 * subTicks + frames);
        EXPECT_EQ(word(8), static_cast<int>(b.size()));
        EXPECT_EQ(word(12), 3);
        EXPECT_EQ(word(16), frames);
        // These three words give the start of the mark records, the sub-records and the frame
        // bytes. Without sub-ticks the last two are equal.
        EXPECT_EQ(word(20), 64);
        EXPECT_EQ(word(24), 64 + 48);
        EXPECT_EQ(word(28), 64 + 48 + 8 * subTicks);
        // Record i's first sub-record, counted from the record.
        EXPECT_EQ(word(64 + 4), 64 + 48 - 64);
        // Records start at 64, 80 and 96, and the sub-records at 112, so the second record holds
        // 112 - 80 = 32.
        EXPECT_EQ(word(64 + 16 + 4), 64 + 48 - 80);
        EXPECT_EQ(b[64 + 16 + 2], merry ? 3 : 0);
        // The third record's offset skips the sub-records of the second: 112 + 24 - 96 = 40 with
        // the merry-go-round, 16 without it.
        EXPECT_EQ(word(64 + 32 + 4), 64 + 48 + 8 * subTicks - 96);
        scene().Finalize();
    }
}

}  // namespace
