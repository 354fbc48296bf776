// The start hub wired to the online services as the library's factory wires
// it: the requests its play tab and its return to the foreground send through
// the recording client, and what their replies change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "app/VeskStartMenuServer.h"
#include "engine/host/UserPreferences.h"
#include "menu/MenuScene.h"
#include "menu/MenuStandIn.h"
#include "menu/MenuSystem.h"
#include "menu/StartMenu.h"
#include "tests/menu/RouteTestSupport.h"
#include "tests/online/OnlineTestRig.h"
#include "tests/support/MemoryPreferences.h"
#include "tests/support/MenuRig.h"
#include "tools/content/formats/message_table.h"

namespace {

using online_test::FakeClient;
using vesk::test::MenuRig;

// The dates the game holds for its resource packs. A reply that names date 2 for one of them is
// newer and leads to a restart.
constexpr const char* kVersionFile =
    "[model_pak]\ndate = 1\n[veskFile_pak]\ndate = 1\n[skin_pak]\ndate = 1\n";

std::string reply(const std::string& children) {
    return "<?xml version=\"1.0\"?><response>" + children + "</response>";
}

class HubServer : public ::testing::Test {
  protected:
    void SetUp() override {
        VESK_REQUIRE_GL(m_rig.gl());
        VeskAppMain& app = m_rig.app();
        app.SetMessageWindow(&m_window);
        menu_test::prepareStages(app, {0, 1});
        ASSERT_TRUE(app.GetSettings().LoadFromMemory(online_test::kSettings,
                                                     static_cast<int>(std::strlen(online_test::kSettings))));
        ASSERT_TRUE(app.GetVersionSettings().LoadFromMemory(kVersionFile,
                                                            static_cast<int>(std::strlen(kVersionFile))));
        std::vector<std::string> texts(700);
        // Text n reads "Mn", so a recorded window text shows which message was asked for: message
        // 417 appears as "M417".
        for (size_t i = 0; i < texts.size(); ++i) texts[i] = "M" + std::to_string(i);
        // This text needs a real format, because the notice of a reply is put in place of its %s.
        texts[428] = "Notice: %s";
        std::vector<unsigned char> table;
        ASSERT_TRUE(vesk::content::buildMessageTable(texts, table));
        app.GetMessageManager().Load(0, table.data(), static_cast<int>(table.size()));
        app.SetOnlineClient(&m_client);
        GetMenuOutsideData()->m_startMenu = MenuSystem::kMenuStart;
        m_scene.SetSystemSetup([this](MenuSystem& s) {
            // The loop starts at 1, so id 0 keeps the creator it has and the scene can still make
            // a real StartMenu.
            for (int id = 1; id < MenuSystem::kMenuIdCount; ++id)
                s.SetMenuCreator(id, [id] { return new MenuStandIn(id); });
            s.SetStartMenuPort(&m_server);
        });
    }
    void TearDown() override {
        if (m_rig.gl() == nullptr) return;
        // Stopping comes first, while the client and window are still set, so that menus shut down
        // with their ports in place. The scene is destroyed before the rig and must not be running
        // by then.
        m_rig.stop();
        m_rig.app().SetOnlineClient(nullptr);
        m_rig.app().SetMessageWindow(nullptr);
        GetMenuOutsideData()->ResetRouteData();
    }

    // The hub's first frame; its own windows (the friend reward, new stages) are left out of the record.
    void enter() {
        m_rig.start(&m_scene);
        m_rig.frame();
        m_window.texts.clear();
    }
    StartMenu* hub() { return dynamic_cast<StartMenu*>(m_scene.GetMenuSystem()->GetCurrentMenu()); }
    void leaveAndReturn() {
        // A menu change is a request in the context that takes effect in a following frame, so
        // each of the two changes needs frames of its own.
        m_scene.GetMenuSystem()->GetContext().nextMenuId = MenuSystem::kMenuHelp;
        m_rig.frame();
        m_scene.GetMenuSystem()->GetContext().nextMenuId = MenuSystem::kMenuStart;
        m_rig.settle(2);
    }
    // The requests of one kind sent to a page of the server.
    int sent(const std::string& kind, const std::string& page) const {
        int n = 0;
        for (const online_test::Request& r : m_client.requests)
            if (r.kind == kind && r.url.rfind("http://s/" + page + "?", 0) == 0) ++n;
        return n;
    }
    VeskSaveData& save() { return m_rig.app().GetSaveData(); }

    vesk::test::MemoryPreferences m_prefs;
    MenuRig m_rig{MenuRig::k3_2};
    menu_test::RecordingWindow m_window;
    FakeClient m_client;
    VeskStartMenuServer m_server;
    MenuScene m_scene;
};

TEST_F(HubServer, ThePlayTabSendsTheDataSyncWithTheOwnedListOnceThenPlain) {
    VeskSession& session = m_rig.app().GetSession();
    session.SetDataSyncRequest(true);  // the start reply asked for it
    // The flag puts stage 1 on the owned list, and the POST body then carries it as the pair
    // "1":"1".
    save().m_stageSave[1].m_flags |= kFlagAcBought;
    enter();
    ASSERT_NE(hub(), nullptr);
    ASSERT_EQ(m_client.requests.size(), 1u);
    const online_test::Request& post = m_client.requests[0];
    EXPECT_EQ(post.kind, "POST");
    EXPECT_EQ(post.url.rfind("http://s/sync.php?", 0), 0u) << post.url;
    EXPECT_NE(post.url.find("&lang=en"), std::string::npos);
    EXPECT_NE(post.url.find("&stts="), std::string::npos);
    EXPECT_NE(post.body.find("\"stage\":{\"1\":\"1\"}"), std::string::npos) << post.body;
    EXPECT_EQ(post.userData, &m_server);
    EXPECT_EQ(m_server.GetHub(), hub());

    m_client.finish(1, reply("<code>0</code>"));
    // The reply to the first sync must arrive before the return, because the play tab does not
    // send while a request is running.
    leaveAndReturn();
    EXPECT_EQ(sent("GET", "sync.php"), 1) << "the owned list goes once";
    EXPECT_EQ(m_client.requests.size(), 2u);

    // A request still running: the play tab sends nothing over it.
    m_client.complete = false;
    leaveAndReturn();
    EXPECT_EQ(m_client.requests.size(), 2u);
}

TEST_F(HubServer, ACodeZeroReplyIsAppliedToTheGameAndTheHub) {
    enter();
    ASSERT_NE(hub(), nullptr);
    save().m_friendCount = 2;
    // 95 plus the 10 in the reply would be 105, which shows the cap at 99.
    save().m_itemSave[1].m_count = 95;
    // The preference holds the last icon number seen on tab 3. The reply sends that same 4 for tab
    // 3, so no badge appears there, while tab 1 gets the unseen number 5.
    UserPreferences::getInstance()->setAsInteger("VLW_ICON_NO_03", 4);
    // The ids 9999 and 500 match no stage, avatar or item. They stand among good entries to show
    // that an unknown id is passed over and the rest still applied.
    m_client.finish(
        1,
        reply("<code>0</code><my_stage><stage_id>2</stage_id><ac_mode>1</ac_mode></my_stage>"
              "<my_stage><stage_id>9999</stage_id></my_stage>"
              "<my_avatar>1</my_avatar><my_avatar>9999</my_avatar>"
              "<kelmo_id>acc-7</kelmo_id><sid>sid-7</sid><my_coin>321</my_coin>"
              "<friend_num>3</friend_num>"
              "<add_item><id>1</id><num>10</num></add_item><add_item><id>500</id><num>1</num></add_item>"
              "<icon_badge><icon_no>5</icon_no><icon_index>1</icon_index><badge_id>2</badge_id></icon_badge>"
              "<icon_badge><icon_no>4</icon_no><icon_index>3</icon_index><badge_id>2</badge_id></icon_badge>"
              "<information_badge><icon_index>4</icon_index><badge_id>1</badge_id>"
              "<badge_id>3</badge_id></information_badge>"
              "<friend_request>1</friend_request>"
              "<m4a_path>http://s/m4a/</m4a_path>"));
    VeskAppMain& app = m_rig.app();
    ASSERT_EQ(app.GetAddStageCount(), 1);
    EXPECT_EQ(app.GetAddStageList()[0], 2) << "the new stage waits for the route view";
    EXPECT_NE(save().m_stageSave[2].m_flags & kFlagAcBought, 0u);
    EXPECT_EQ(save().m_playerSave[1].m_flags & (kFlagUnlocked | kFlagObtained),
              kFlagUnlocked | kFlagObtained);
    EXPECT_EQ(app.GetSession().GetKelmoID(), "acc-7");
    EXPECT_EQ(app.GetSession().GetSessionId(), "sid-7");
    EXPECT_EQ(m_client.coin, 321);
    EXPECT_EQ(save().m_friendCount, 3);
    EXPECT_EQ(save().m_itemSave[1].m_count, 99) << "counts stop at 99";
    EXPECT_NE(save().m_itemSave[1].m_flags & kFlagObtained, 0u);
    EXPECT_STREQ(app.getM4aPath(), "http://s/m4a/");
    const MenuMainBar& bar = hub()->GetTabBar();
    EXPECT_EQ(bar.tabs[1].badgeId, 2);
    EXPECT_EQ(bar.tabs[1].iconNo, 5);
    EXPECT_EQ(bar.tabs[3].badgeId, -1) << "an icon number the player has seen";
    // The badges are a bit mask by badge id: ids 1 and 3 give 2 + 8 = 10. The friend request sets
    // bit 2 on tab 2 in the same way.
    EXPECT_EQ(bar.tabs[4].badges, (1 << 1) | (1 << 3));
    EXPECT_EQ(bar.tabs[2].badges, 1 << 2);
    // A reply applied in full is let go at once; the tests below cover the replies that are kept.
    EXPECT_TRUE(app.GetSession().DataSyncReply().IsNull());
    EXPECT_TRUE(m_window.texts.empty());
}

TEST_F(HubServer, RepliesThatAreNotAppliedWhole) {
    struct Row {
        const char* name;
        int status;
        std::string xml;
        std::vector<std::string> windows;
        bool restart;
        bool avatarOpened;
        bool kept;
    } rows[] = {
        {"a failed request", 2, reply("<code>0</code><my_avatar>1</my_avatar>"), {}, false, false, false},
        {"newer resource packs",
         1,
         reply("<code>0</code><model_pak><date>2</date></model_pak><my_avatar>1</my_avatar>"),
         {"M417"},
         true,
         false,
         true},
        {"a server message with a new avatar",
         1,
         reply("<code>5</code><message><en>Hello</en></message><my_avatar>1</my_avatar><my_avatar>0</"
               "my_avatar>"),
         {"Hello"},
         false,
         true,
         true},
        {"a server message",
         1,
         reply("<code>5</code><message><en>Hello</en></message>"),
         {"Hello"},
         false,
         false,
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one fixture, so the avatar flags and the restart request are reset first.
        // Avatar 0 starts opened and avatar 1 closed, which makes avatar 1 the new one.
        save().m_playerSave[1].m_flags = 0;
        save().m_playerSave[0].m_flags = kFlagUnlocked;
        m_rig.app().ClearRestartRequest();
        enter();
        m_client.finish(r.status, r.xml);
        EXPECT_EQ(m_window.texts, r.windows);
        EXPECT_EQ(m_rig.app().IsRestartRequested(), r.restart);
        EXPECT_EQ((save().m_playerSave[1].m_flags & kFlagUnlocked) != 0, r.avatarOpened);
        EXPECT_EQ(!m_rig.app().GetSession().DataSyncReply().IsNull(), r.kept);
        // A reply kept by this row would otherwise still be there for the next, and the rig must
        // be stopped before enter can start it again.
        m_rig.app().GetSession().DataSyncReply().Release();
        m_rig.stop();
    }
}

TEST_F(HubServer, AKeptReplysNoticeIsShownOnceByTheIdleHub) {
    enter();
    m_client.finish(1, reply("<code>5</code><message><en>Hello</en></message><next_cm>Event soon</next_cm>"));
    // Only the server's message shows at first. The notice waits in the kept reply until the hub
    // is idle, and showing it releases the reply.
    EXPECT_EQ(m_window.texts, std::vector<std::string>{"Hello"});
    EXPECT_FALSE(m_rig.app().GetSession().DataSyncReply().IsNull());
    m_rig.settle(10);
    EXPECT_EQ(std::count(m_window.texts.begin(), m_window.texts.end(), "Notice: Event soon"), 1);
    EXPECT_TRUE(m_rig.app().GetSession().DataSyncReply().IsNull());
}

TEST_F(HubServer, AReplyWithoutADocumentIsAskedAgainAFewTimesOnly) {
    enter();
    // Each finish without a document may lead to one more request until the retries are used up;
    // after that, further finishes must send nothing.
    for (int i = 0; i < 10; ++i) m_client.finish(1);
    EXPECT_EQ(sent("GET", "sync.php"), 1 + VeskStartMenuServer::kEmptyReplyRetries);
}

TEST_F(HubServer, AReplyAfterTheHubWentChangesTheGameButNoHub) {
    enter();
    m_scene.GetMenuSystem()->GetContext().nextMenuId = MenuSystem::kMenuHelp;
    m_rig.frame();
    // Leaving the hub must clear the server's pointer to it, since a reply can still arrive for a
    // menu that is gone.
    EXPECT_EQ(m_server.GetHub(), nullptr);
    // One part of this reply concerns the save and the other the tab bar. The avatar has to be
    // opened even though there is no hub to take the badge.
    m_client.finish(
        1,
        reply(
            "<code>0</code><my_avatar>1</my_avatar>"
            "<icon_badge><icon_no>5</icon_no><icon_index>1</icon_index><badge_id>2</badge_id></icon_badge>"));
    EXPECT_NE(save().m_playerSave[1].m_flags & kFlagUnlocked, 0u);
}

TEST_F(HubServer, TheReturnToTheForegroundSendsTheStartRequestAndThenTheDataSync) {
    enter();
    m_client.finish(1, reply("<code>0</code>"));
    m_scene.EnterForeground();
    ASSERT_EQ(sent("GET", "start.php"), 1);
    EXPECT_EQ(m_client.requests.back().userData, &m_server);
    m_client.finish(1, reply("<code>0</code><sid>sid-9</sid>"));
    EXPECT_EQ(m_rig.app().GetSession().GetSessionId(), "sid-9");
    // The first sync came from entering the play tab; the second follows the start reply, not the
    // return to the foreground itself.
    EXPECT_EQ(sent("GET", "sync.php"), 2);

    // A start reply the server refuses asks for nothing more.
    m_scene.EnterForeground();
    m_client.finish(1, reply("<code>5</code>"));
    EXPECT_EQ(sent("GET", "sync.php"), 2);
}

}  // namespace
