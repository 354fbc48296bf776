// The message window's state machine, its texts and icons, the canned and
// the level-up bonus windows, and the layout arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/VeskMessageWindowBox.h"
#include "tests/app/AppTestSupport.h"
#include "tests/appui/AppUiTestSupport.h"

namespace {

using appui_test::FakeWindowHost;
using Calls = std::vector<std::string>;

// Drives the window frame by frame without drawing anything, so these tests need no GL context.
class MessageWindow : public ::testing::Test {
  protected:
    void SetUp() override { m_window.SetHost(&m_host); }
    // Runs n frames with the panel touched or not; the state after them.
    int frames(int n, bool touched) {
        // The touch holds for all n frames and is lifted before returning, so it cannot leak into
        // a later step of the test.
        m_host.m_touched = touched;
        for (int i = 0; i < n; ++i) m_window.ExecMsgWindow();
        m_host.m_touched = false;
        return m_window.GetMsgWindowState();
    }

    FakeWindowHost m_host;
    VeskMessageWindowBox m_window;
};

TEST_F(MessageWindow, OpensInSixteenFramesIgnoringTouchesAndClosesOnTheFirstTouchShown) {
    m_window.SetScreenSize(320, 568);
    m_window.StartMsgWindow("hello");
    EXPECT_TRUE(m_window.IsMsgWindowOpen());
    EXPECT_EQ(m_host.m_calls, Calls{"se 11"});
    EXPECT_EQ(frames(7, true), 0);
    EXPECT_EQ(m_window.GetMsgWindowCounter(), 7);
    // The counter runs from 0 to 7 in a state, and the eighth frame moves on to the next state
    // with the counter back at 0. Two such states make the 16 opening frames.
    EXPECT_EQ(frames(1, true), 1);
    EXPECT_EQ(m_window.GetMsgWindowCounter(), 0);
    EXPECT_EQ(frames(8, true), 2) << "touches while opening are ignored";
    EXPECT_EQ(frames(30, false), 2) << "shown until touched";
    EXPECT_EQ(frames(1, true), 3);
    // Closing takes another two states of eight frames. After 15 of them the window is on the last
    // frame of state 4 and still counts as open; one more frame closes it.
    EXPECT_EQ(frames(15, true), 4);
    EXPECT_TRUE(m_window.IsMsgWindowOpen());
    EXPECT_EQ(frames(1, false), 5);
    EXPECT_FALSE(m_window.IsMsgWindowOpen());
    EXPECT_EQ(frames(3, true), 5) << "a closed window stays closed";
}

TEST_F(MessageWindow, HoldCounterAndMessageLockKeepItShown) {
    m_window.StartMsgWindow("held");
    m_window.SetMsgWindowHoldCounter(60);
    // The 16 opening frames leave the hold at 60, then 60 touched frames use it up without
    // closing. The next touched frame is the first that can close the window.
    EXPECT_EQ(frames(16 + 60, true), 2) << "the hold counts down in the shown state only";
    EXPECT_EQ(m_window.GetMsgWindowHoldCounter(), 0);
    EXPECT_EQ(frames(1, true), 3);

    m_window.StartMsgWindow("locked");
    m_window.SetMessageLock(true);
    // With the lock on, the length of the touch makes no difference; once it is lifted, a single
    // touched frame is enough.
    EXPECT_EQ(frames(300, true), 2);
    m_window.SetMessageLock(false);
    EXPECT_EQ(frames(1, true), 3);
}

TEST_F(MessageWindow, ReopeningReplacesTheTextsAndRestartsTheAnimation) {
    m_window.StartMsgWindow("first", 10, 20);
    m_window.SetMsgWindowSubMessage("sub");
    m_window.SetMsgWindowFormat(1);
    frames(20, false);
    // A null text is accepted and stored as an empty string, whereas the sub text goes back to
    // null, so callers can tell that there is none.
    m_window.StartMsgWindow(nullptr);
    EXPECT_EQ(m_window.GetMsgWindowText(), "");
    EXPECT_EQ(m_window.GetMsgWindowSubMessage(), nullptr);
    EXPECT_EQ(m_window.GetMsgWindowFormat(), 0);
    EXPECT_EQ(m_window.GetMsgWindowState(), 0);
    EXPECT_EQ(m_window.GetMsgWindowCounter(), 0);
    EXPECT_EQ(m_host.m_calls, (Calls{"se 11", "se 11"}));
}

TEST_F(MessageWindow, ClosingSendsAPendingTierConfirmationOnce) {
    struct Row {
        int code;
        Calls calls;
        int after;
    };
    // Codes 96 to 98 request the confirmation and are reset to 0, which is what keeps it from
    // being sent twice. Code 95 lies just outside that range: it triggers nothing and is left as
    // it was.
    const Row rows[] = {{97, {"se 11", "tier"}, 0},
                        {96, {"se 11", "tier"}, 0},
                        {98, {"se 11", "tier"}, 0},
                        {95, {"se 11"}, 95},
                        {0, {"se 11"}, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        m_host.m_calls.clear();
        // Set before the window opens, so opening must leave the code alone for it to be found
        // when closing.
        m_window.SetPendingConfirmCode(r.code);
        m_window.StartMsgWindow("sync");
        frames(16, false);
        frames(1, true);
        // Closing needs 16 of these frames; the rest run on a closed window and would expose a
        // repeated request.
        frames(40, true);
        EXPECT_EQ(m_host.m_calls, r.calls);
        EXPECT_EQ(m_window.GetPendingConfirmCode(), r.after);
    }
    // Destroyed at once: no animation, no request.
    m_host.m_calls.clear();
    m_window.SetPendingConfirmCode(97);
    m_window.StartMsgWindow("gone");
    m_window.DestroyMsgWindow();
    EXPECT_FALSE(m_window.IsMsgWindowOpen());
    EXPECT_EQ(m_window.GetMsgWindowState(), 5);
    EXPECT_EQ(m_host.m_calls, Calls{"se 11"});
}

TEST_F(MessageWindow, GivesBackOnlyTheIconTexturesItLoaded) {
    m_host.m_loaded = {1};
    m_window.StartMsgWindow("a");
    // Texture 1 is already loaded, so the window neither loads it nor releases it when the next
    // icon takes its place.
    m_window.SetMsgWindowIcon(1, 30, false);
    m_window.SetMsgWindowIcon(4, 2, true);
    EXPECT_EQ(m_window.GetMsgWindowIconTexture(), 4);
    EXPECT_TRUE(m_window.IsMsgWindowIconOnTop());
    frames(16, false);
    // One touched frame leaves the shown state and 16 more finish closing, which is when texture 4
    // is given back.
    frames(17, true);
    EXPECT_FALSE(m_window.IsMsgWindowOpen());
    EXPECT_EQ(m_host.m_calls, (Calls{"se 11", "load 4", "release 4"}));

    // Destroyed, replaced by another icon, or by a new window: each gives back what it loaded.
    const std::vector<std::pair<const char*, Calls>> rows = {
        {"destroy", {"se 11", "load 5", "release 5"}},
        {"icon", {"se 11", "load 5", "release 5", "load 6"}},
        {"reopen", {"se 11", "load 5", "release 5", "se 11"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.first);
        m_host.m_calls.clear();
        m_host.m_loaded = {1};
        m_window.StartMsgWindow("b");
        m_window.SetMsgWindowIcon(5, 0, false);
        const std::string what = r.first;
        if (what == "destroy") m_window.DestroyMsgWindow();
        if (what == "icon") m_window.SetMsgWindowIcon(6, 0, false);
        if (what == "reopen") m_window.StartMsgWindow("c");
        EXPECT_EQ(m_host.m_calls, r.second);
        // In the "icon" row texture 6 is still held here. Without this call, the next row's
        // StartMsgWindow would release it and add an extra entry to that row's calls.
        m_window.DestroyMsgWindow();
    }
    EXPECT_EQ(m_host.m_loaded, (std::set<int>{1})) << "the texture loaded by someone else stays";
}

TEST_F(MessageWindow, CannedWindowsTakeTheirSystemMessages) {
    m_host.m_texts = {{286, "com"}, {285, "com-sub"}, {357, "old"}, {347, "old-sub"}, {358, "maint"}};
    m_window.StartMsgComErr();
    EXPECT_EQ(m_window.GetMsgWindowText(), "com");
    EXPECT_STREQ(m_window.GetMsgWindowSubMessage(), "com-sub");
    m_window.StartMsgVersionNG();
    EXPECT_EQ(m_window.GetMsgWindowText(), "old");
    EXPECT_STREQ(m_window.GetMsgWindowSubMessage(), "old-sub");
    m_window.StartMsgMaintenance();
    EXPECT_EQ(m_window.GetMsgWindowText(), "maint");
    EXPECT_EQ(m_window.GetMsgWindowSubMessage(), nullptr);
    m_host.m_texts.clear();
    m_window.StartMsgComErr();
    EXPECT_EQ(m_window.GetMsgWindowText(), "") << "a missing message is the empty text";
}

// Adds loaded master tables, a save and the progress object, which the level-up bonus window needs
// for names, icons and stat lines.
class BonusWindow : public MessageWindow {
  protected:
    void SetUp() override {
        // The base setup attaches the host; without it the bonus texts would have nowhere to come
        // from.
        MessageWindow::SetUp();
        app_test::MemorySource source = app_test::sampleSource();
        m_master.SetDataSource(&source);
        ASSERT_TRUE(m_master.LoadStageData("stage_param.dat"));
        ASSERT_TRUE(m_master.LoadPlayerData("player.dat"));
        ASSERT_TRUE(m_master.LoadItemData("item.dat"));
        ASSERT_TRUE(m_master.LoadSkinData("skin.dat"));
        ASSERT_TRUE(m_master.LoadLevelData("level.dat"));
        // The source is a local object, so it is detached before it goes out of scope.
        m_master.SetDataSource(nullptr);
        // Gives skin 1 an icon number that differs from its id, so the skin row below shows which
        // of the two the window uses.
        m_master.m_skins[1].m_icon = 9;
        m_save.SetMasterData(&m_master);
        m_save.InitGameData();
        m_window.SetBonusSources(&m_master, &m_progress);
        m_host.m_texts = {{218, "Got %s!"}, {221, "New %s!"},  {220, "Skin %s"},
                          {69, "wear it"},  {215, "Stage %s"}, {416, "Item %s %d"}};
    }

    VeskMasterData m_master;
    VeskSaveData m_save;
    MenuOutsideData m_outside;
    // Keeps references to the three members above and is built from them, so it must stay declared
    // after them.
    VeskProgress m_progress{m_save, m_master, m_outside};
};

TEST_F(BonusWindow, TextAndIconByBonusKindWithIdsCheckedAgainstTheTables) {
    struct Row {
        int kind;
        int id;
        int bonus;  // which of the level's two
        bool opened;
        std::string textStart;
        int texture;
        int index;
    };
    // Avatar icon ids split into a page and an index: id 101 gives page 1, index 1, and the page
    // chooses the texture, 3 for page 0 and 20 for page 1. Rows marked false must leave the window
    // closed, whether the id is not in its table, the kind is 0 or the bonus number is not 0 or 1.
    const Row rows[] = {
        {1, 2, 0, true, "Got p2-ja!\n", 3, 2},   // icon id 2: page 0
        {9, 1, 0, true, "New p1-ja!\n", 20, 1},  // icon id 101: page 1
        {5, 0, 0, false, "", -1, 0},             // id 0 names no avatar
        {3, 1, 0, true, "Skin skin-1\nwear it", 5, 9},
        {7, 2, 0, false, "", -1, 0},  // two skins
        {4, 3, 0, true, "Stage title-ja-3", -1, 0},
        {8, 4, 0, false, "", -1, 0},
        {10, 1, 0, true, "Item item-1 %d", -1, 0},  // the format's %d has no argument: kept
        {6, 2, 0, false, "", -1, 0},
        {12, 7, 0, true, "", -1, 0},  // unknown kind: an empty window
        {0, 1, 0, false, "", -1, 0},
        {1, 1, 2, false, "", -1, 0},
        {1, 1, -1, false, "", -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " id " << r.id);
        // Closes the window of the previous row, which would otherwise make a refused bonus look
        // as if it had opened.
        m_window.DestroyMsgWindow();
        // A level holds two bonuses, so rows with bonus 2 or -1 write nothing and only check that
        // the call is refused.
        if (r.bonus == 0 || r.bonus == 1) m_master.m_levels[1].m_bonus[r.bonus] = {r.kind, r.id, 0};
        EXPECT_EQ(m_window.StartLevelUpBonusWindow(1, r.bonus), r.opened);
        EXPECT_EQ(m_window.IsMsgWindowOpen(), r.opened);
        if (!r.opened) continue;
        // Only the beginning is compared because avatar texts continue with a stat line, which is
        // checked in full after the loop.
        EXPECT_EQ(m_window.GetMsgWindowText().substr(0, r.textStart.size()), r.textStart);
        EXPECT_EQ(m_window.GetMsgWindowIconTexture(), r.texture);
        if (r.texture >= 0) {
            EXPECT_EQ(m_window.GetMsgWindowIconIndex(), r.index);
        }
        EXPECT_FALSE(m_window.IsMsgWindowIconOnTop());
    }
    // The avatar's stat line follows its header line.
    m_master.m_levels[1].m_bonus[0] = {1, 2, 0};
    ASSERT_TRUE(m_window.StartLevelUpBonusWindow(1, 0));
    char info[kPlayerTextSize];
    m_progress.GetPlayerBottomInfo(info, 2, false);
    EXPECT_EQ(m_window.GetMsgWindowText(), std::string("Got p2-ja!\n") + info);
    // Levels are counted from 0, so the level count itself is the first number past the table.
    EXPECT_FALSE(m_window.StartLevelUpBonusWindow(m_master.m_levelCount, 0)) << "level past the table";
    EXPECT_FALSE(m_window.StartLevelUpBonusWindow(-1, 0));
}

TEST(MessageWindowLayout, BoxHeightAndOffsets) {
    struct Row {
        int h;
        bool icon;
        int e;
        bool onTop;
        int k, iconOffset, textOffset;
    };
    // The height is the larger of 120 and h + 24, plus E + 16 when there is an icon: 110 + 24 =
    // 134, then 134 + 21 + 16 = 171. Halves drop their fraction, so with the icon on top the last
    // row gives 73 + 85 - 10 = 148 for the icon and 55 + 85 - 73 = 67 for the text.
    const Row rows[] = {
        {16, false, 0, false, 120, 12, 0},
        {96, false, 0, false, 120, 12, 0},  // 96 + 24 is not above 120
        {97, false, 0, false, 121, 12, 0},
        {48, true, 32, false, 168, 28, 108},  // K 120 + 48; text E + 120/2 + 16
        {48, true, 32, true, 168, 116, 60},   // icon 96/2 + 84 - 16; text 24 + 84 - 48
        {110, true, 21, false, 171, 22, 104},
        {110, true, 21, true, 171, 148, 67},  // 147/2 + 85 - 10; 55 + 85 - 73
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.h << " " << r.icon << " " << r.e << " " << r.onTop);
        const VeskMsgWindowLayout l = vesk_msgWindowLayout(r.h, r.icon, r.e, r.onTop);
        EXPECT_EQ(l.boxHeight, r.k);
        EXPECT_EQ(l.iconOffset, r.iconOffset);
        EXPECT_EQ(l.textOffset, r.textOffset);
    }
}

}  // namespace
