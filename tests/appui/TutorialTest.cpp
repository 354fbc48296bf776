// The tutorial scripts run against a window that records what they show and
// lets the test close it, the message rules, the flags and their save.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/VeskTutorial.h"
#include "qelc/QelcHeap.h"
#include "tests/appui/AppUiTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// A start call opens the window and nothing but take() closes it, so a test decides when a script
// may go on. Calls are kept in order as plain strings, which lets a test compare a whole pause
// with one list, such as "open m542", "hold 60".
class RecordingWindow : public VeskTutorialWindow {
  public:
    bool IsMsgWindowOpen() const override { return m_open; }
    void StartMsgWindow(const char* text) override {
        m_open = true;
        m_calls.push_back(std::string("open ") + text);
    }
    void SetMsgWindowSubMessage(const char* text) override { m_calls.push_back(std::string("sub ") + text); }
    // onTop only adds a suffix: texture 18, index 5 gives "icon 18 5 top" when it is true and
    // "icon 18 5" when it is false.
    void SetMsgWindowIcon(int texture, int index, bool onTop) override {
        m_calls.push_back("icon " + std::to_string(texture) + " " + std::to_string(index) +
                          (onTop ? " top" : ""));
    }
    void SetMsgWindowHoldCounter(int frames) override { m_calls.push_back("hold " + std::to_string(frames)); }
    // What was shown since the last call; the window is closed.
    Calls take() {
        Calls out;
        out.swap(m_calls);
        m_open = false;
        return out;
    }

    bool m_open = false;
    Calls m_calls;
};

class FakeTutorialHost : public VeskTutorialHost {
  public:
    const char* GetSystemMessage(int id) override {
        auto it = m_texts.find(id);
        if (it != m_texts.end()) return it->second.c_str();
        // An id without a text in m_texts gets a made one, such as "m542" for 542, so a test can
        // tell which message was asked for. It is stored in the map because the returned pointer
        // has to outlive this call.
        m_made[id] = "m" + std::to_string(id);
        return m_made[id].c_str();
    }
    int GetCoinBalance() override { return m_coins; }
    bool SaveGameData() override {
        ++m_saves;
        return true;
    }

    std::map<int, std::string> m_texts;
    std::map<int, std::string> m_made;
    int m_coins = 0;
    int m_saves = 0;
};

class Tutorial : public ::testing::Test {
  protected:
    void SetUp() override { m_tutorial.SetHost(&m_host); }
    bool flag(int n) const { return m_tutorial.GetTutorialFlag(n); }
    void set(std::initializer_list<int> flags) {
        for (int n : flags) m_tutorial.SetTutorialFlag(n, true);
    }
    // Closes the window and runs the next step.
    Calls step() {
        // Closing comes first: a script does not move while its message is open. It also drops the
        // earlier calls, so the result holds just what this step showed.
        m_window.take();
        m_tutorial.ExecTutorial();
        return m_window.m_calls;
    }

    uint32_t m_saved = 0;
    RecordingWindow m_window;
    FakeTutorialHost m_host;
    // Declared after the word and the window it is built on, so both exist before it and outlive
    // it. It writes the finished marks and saved flags straight into m_saved.
    VeskTutorial m_tutorial{m_saved, m_window};
};

TEST_F(Tutorial, ScriptOneWaitsForTheMenusAndEndsSaved) {
    set({64, 122, 40, 159, 31});
    m_tutorial.ExecTutorial();
    EXPECT_EQ(m_tutorial.GetRunningScript(), 1);
    for (int n : {64, 41, 42, 43, 37, 38, 39, 133}) EXPECT_TRUE(flag(n)) << n;
    EXPECT_FALSE(flag(122)) << "cleared, then waited for";
    EXPECT_FALSE(flag(40)) << "signals are cleared at the start";
    EXPECT_FALSE(flag(159));
    EXPECT_TRUE(flag(31)) << "saved flags are kept";
    // Flag 122 was raised before the start and cleared by the script, so these idle runs must not
    // get past the wait.
    for (int i = 0; i < 3; ++i) m_tutorial.ExecTutorial();
    EXPECT_TRUE(flag(133)) << "still waiting for a new 122";

    set({122});
    m_tutorial.ExecTutorial();
    EXPECT_FALSE(flag(133));
    EXPECT_TRUE(flag(136));
    EXPECT_TRUE(flag(112));
    EXPECT_FALSE(flag(97));
    EXPECT_EQ(m_host.m_saves, 0);

    set({97});
    m_tutorial.ExecTutorial();
    EXPECT_EQ(m_tutorial.GetRunningScript(), 0);
    EXPECT_TRUE(flag(1));
    // Flags 0 to 31 are the bits of the saved word: the finished mark of script 1 is bit 1 and the
    // flag raised by the test is bit 31, giving 0x80000002.
    EXPECT_EQ(m_saved, (1u << 1) | (1u << 31));
    EXPECT_EQ(m_host.m_saves, 1);
    // Finishing clears the signals from 32 up, so what is left of the run is the saved word.
    for (int n = 32; n < 160; ++n) EXPECT_FALSE(flag(n)) << n;
    EXPECT_TRUE(m_window.m_calls.empty()) << "script 1 shows nothing";

    // Its trigger raised again does nothing: the script is finished.
    set({64});
    m_tutorial.ExecTutorial();
    EXPECT_EQ(m_tutorial.GetRunningScript(), 0);
    // Flag 41 is raised by the first steps of script 1, so its absence shows that those steps did
    // not run again.
    EXPECT_FALSE(flag(41));
}

TEST_F(Tutorial, MessagesPauseUntilTheWindowClosesAndAWaitOnASetFlagPasses) {
    set({118});
    m_tutorial.ExecTutorial();
    EXPECT_EQ(m_window.m_calls, (Calls{"open m542", "hold 60"}));
    EXPECT_TRUE(flag(145));
    m_tutorial.ExecTutorial();
    // The two calls are still those of the first message; take() has not run, so the window counts
    // as open.
    EXPECT_EQ(m_window.m_calls.size(), 2u) << "nothing runs while the window is open";
    EXPECT_EQ(step(), (Calls{"open m549", "hold 60", "icon 1 30"})) << "flag 146 set by the script";
    EXPECT_FALSE(flag(145));
    set({143});  // raised while the last message is still to come
    EXPECT_EQ(step(), (Calls{"open m544", "hold 60"}));
    EXPECT_TRUE(step().empty());
    // Unlike 122 in script 1, flag 143 is not cleared before the wait. Raised early, it still
    // counts, and the script finishes in the same step that closes its last message.
    EXPECT_EQ(m_tutorial.GetRunningScript(), 0) << "the wait on 143 passed at once";
    EXPECT_TRUE(flag(5));
}

TEST_F(Tutorial, EveryScriptShowsItsMessagesInOrder) {
    struct Row {
        int trigger;
        std::vector<int> raised;  // flags raised after each pause, in turn, when it waits
        // One entry for each pause; an empty list is a pause that waits for a flag instead of
        // showing a message.
        std::vector<Calls> shown;
    };
    // The row for 125 runs like this: the first pause is empty, so 103 is raised, then m75, m77
    // and m78 follow as the window is closed. Rows with nothing shown finish within their first
    // ExecTutorial. Trigger 139 lists 132 twice because its script waits for that flag two times.
    const Row rows[] = {
        {104,
         {},
         {{"open m546", "hold 60"}, {"open m549", "hold 60", "icon 1 47"}, {"open m547", "hold 60"}}},
        {125, {103}, {{}, {"open m75", "hold 60"}, {"open m77", "hold 60"}, {"open m78", "hold 60"}}},
        {100, {}, {}},
        {137, {}, {}},
        {139, {143, 132, 132, 141}, {{}, {}, {}, {}}},
        {149, {}, {{"open m540", "hold 60", "icon 1 48"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.trigger);
        // The rows share one tutorial. Zeroing the word removes the finished marks, EndTutorial
        // drops the script and its signals, and take() closes the window; a leftover of one row
        // could otherwise block or change the next.
        m_saved = 0;
        m_tutorial.EndTutorial();
        m_window.take();
        set({r.trigger});
        m_tutorial.ExecTutorial();
        size_t raised = 0;
        for (size_t i = 0; i < r.shown.size(); ++i) {
            EXPECT_EQ(m_window.m_calls, r.shown[i]) << "pause " << i;
            // The flag has to be raised before step(), which runs the script again; a pause with a
            // message needs no flag, just the closed window.
            if (m_window.m_calls.empty() && raised < r.raised.size()) set({r.raised[raised++]});
            step();
        }
        EXPECT_TRUE(m_window.m_calls.empty());
        EXPECT_EQ(m_tutorial.GetRunningScript(), 0);
        // A flag left over would mean that the script had fewer waits than the row lists.
        EXPECT_EQ(raised, r.raised.size());
        EXPECT_NE(m_saved, 0u) << "the script is marked finished";
    }
    // Script 8 raises its own start-menu signals on the way.
    m_saved = 0;
    m_tutorial.EndTutorial();
    set({139});
    m_tutorial.ExecTutorial();
    set({143});
    m_tutorial.ExecTutorial();
    EXPECT_TRUE(flag(131));
    // The script has raised 131 by itself but not 132, which the rows above have to raise from
    // outside.
    EXPECT_FALSE(flag(132));
}

TEST_F(Tutorial, ScriptSixPicksTheMessageRulesOfItsFlags) {
    // 85 plays two parts here: it is the number put into message 322 and the id of the text put
    // into message 416.
    m_host.m_texts = {{322, "unlock %d"}, {416, "got %s"}, {85, "the key"}, {83, "done %d"}};
    set({124});
    m_tutorial.ExecTutorial();
    EXPECT_EQ(m_window.m_calls, (Calls{"open m80", "hold 60"}));
    EXPECT_EQ(step(), (Calls{"open m81", "hold 60", "icon 1 42"}));
    EXPECT_EQ(step(), (Calls{"open unlock 85", "hold 60", "icon 4 2"}));
    EXPECT_EQ(step(), (Calls{"open got the key", "hold 60"}));
    EXPECT_TRUE(step().empty());
    EXPECT_TRUE(flag(135));
    set({122});
    // Raising 122 ends one wait, but the next one, on 97, follows before any message, so this step
    // shows nothing.
    EXPECT_TRUE(step().empty());
    set({97});
    EXPECT_EQ(step(), (Calls{"open done %d", "hold 60"})) << "a plain message is not a format";
    EXPECT_TRUE(flag(113));
    EXPECT_TRUE(step().empty());
    EXPECT_TRUE(flag(6));
}

TEST_F(Tutorial, MessageRulesTable) {
    m_host.m_texts = {{75, "have %d coins"}, {320, "sub320"}, {324, "sub324"}};
    // Different from the 85 that flag 117 puts in, so the shown text tells which rule filled the
    // %d.
    m_host.m_coins = 42;
    struct Row {
        std::vector<int> flags;
        Calls shown;
    };
    // Message 75 is shown under different flags. In the rows with several flags one rule wins and
    // the others add nothing: 117 beats 153 and 127, and 128 beats 153, whose icon is then
    // missing.
    const Row rows[] = {
        {{}, {"open have %d coins", "hold 60"}},
        {{117}, {"open have 85 coins", "hold 60", "icon 4 2"}},
        {{127}, {"open have %d coins", "hold 60", "icon 1 30", "sub sub320"}},
        {{138}, {"open have %d coins", "hold 60", "icon 0 113", "sub sub324"}},
        {{128}, {"open have 42 coins", "hold 60"}},
        {{134}, {"open have %d coins", "hold 60", "icon 1 42"}},
        {{146}, {"open have %d coins", "hold 60", "icon 1 30"}},
        {{150}, {"open have %d coins", "hold 60", "icon 1 48"}},
        {{153}, {"open have %d coins", "hold 60", "icon 1 47"}},
        {{124}, {"open have %d coins", "hold 60"}},  // only for message 416
        {{153, 127, 117}, {"open have 85 coins", "hold 60", "icon 4 2"}},
        {{153, 128}, {"open have 42 coins", "hold 60"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shown[0]);
        m_saved = 0;
        m_tutorial.EndTutorial();
        m_window.take();
        set({125});
        m_tutorial.ExecTutorial();  // waits for 103
        // Raised while the script waits, not before it starts, because the start clears signals
        // such as these.
        for (int n : r.flags) m_tutorial.SetTutorialFlag(n, true);
        set({103});
        m_tutorial.ExecTutorial();
        EXPECT_EQ(m_window.m_calls, r.shown);
    }
}

TEST_F(Tutorial, GroupsOpenTheWindowWithTheirIconsOnTop) {
    set({155});
    m_tutorial.ExecTutorial();
    EXPECT_EQ(m_window.m_calls, (Calls{"open m568", "hold 60", "icon 18 5 top"}));
    EXPECT_EQ(step(), (Calls{"open m569", "hold 60", "icon 18 7 top"}));
    EXPECT_EQ(step(), (Calls{"open m570", "hold 60", "icon 18 6 top"}));
    // The last message of the group has no icon of its own, and the icon of the one before it is
    // not repeated.
    EXPECT_EQ(step(), (Calls{"open m571", "hold 60"}));
    EXPECT_TRUE(step().empty());
    EXPECT_TRUE(flag(10));
    EXPECT_EQ(m_host.m_saves, 1);
}

TEST_F(Tutorial, FirstQualifyingScriptStartsAndEndTutorialDropsIt) {
    set({124, 104, 2});  // scripts 6 and 2 triggered; script 2 is finished
    // Both triggers are up, but flag 2 marks script 2 as finished, so script 6 is the one to
    // start.
    m_tutorial.ExecTutorial();
    EXPECT_EQ(m_tutorial.GetRunningScript(), 6);
    set({40});
    m_tutorial.EndTutorial();
    EXPECT_EQ(m_tutorial.GetRunningScript(), 0);
    EXPECT_FALSE(flag(40));
    EXPECT_FALSE(flag(6)) << "dropped, not finished";
    // Dropping a script leaves no finished mark and writes no save, so it can start again later.
    EXPECT_EQ(m_host.m_saves, 0);

    // Flags outside 0-159 are never stored.
    const uint32_t saved = m_saved;
    // -1 and 160 are the nearest values outside the range; a shift by such a number must not touch
    // the saved word.
    for (int n : {-1, 160, 1000}) {
        m_tutorial.SetTutorialFlag(n, true);
        EXPECT_FALSE(flag(n)) << n;
    }
    EXPECT_EQ(m_saved, saved);
    m_tutorial.SetTutorialFlag(2, false);
    // Flag 2 was the one saved bit, so the word goes from 4 to 0.
    EXPECT_EQ(m_saved, 0u);
}

// A save kept in memory.
class MemoryStorage : public VeskSaveStorage {
  public:
    void* Load(const char* name, int& size) override {
        size = 0;
        auto it = m_files.find(name);
        // A missing file and an empty one both give null with size 0, though Exists() still
        // answers true for the empty one.
        if (it == m_files.end() || it->second.empty()) return nullptr;
        // The caller gets its own block from the qelc heap, so changing it leaves the stored file
        // as it was.
        void* p = qelc_malloc(it->second.size(), "test");
        std::memcpy(p, it->second.data(), it->second.size());
        size = static_cast<int>(it->second.size());
        return p;
    }
    bool Exists(const char* name) override { return m_files.count(name) != 0; }
    bool Store(const char* name, const void* data, int size) override {
        const auto* b = static_cast<const unsigned char*>(data);
        m_files[name].assign(b, b + size);
        return true;
    }
    bool KeepAside(const char* name) override {
        m_files.erase(name);
        return true;
    }
    std::map<std::string, std::vector<unsigned char>> m_files;
};

// Sends the tutorial's save request to the real save data, so finishing a script writes to the
// storage. It keeps a reference, so the save data must outlive it.
class SaveHost : public FakeTutorialHost {
  public:
    explicit SaveHost(VeskSaveData& save) : m_save(save) {}
    bool SaveGameData() override { return m_save.SaveGameData(); }
    VeskSaveData& m_save;
};

TEST(TutorialSave, FinishedScriptsSurviveARestartAndSignalsDoNot) {
    MemoryStorage storage;
    {
        VeskSaveData save;
        save.SetStorage(&storage);
        save.InitGameData();
        RecordingWindow window;
        SaveHost host(save);
        // Bound to the flag word inside the save data, so a raised flag is part of the next save
        // without being copied.
        VeskTutorial tutorial(save.m_tutorialFlags, window);
        tutorial.SetHost(&host);
        tutorial.SetTutorialFlag(100, true);
        tutorial.ExecTutorial();
        ASSERT_TRUE(tutorial.GetTutorialFlag(4));
        tutorial.SetTutorialFlag(40, true);
        tutorial.SetTutorialFlag(20, true);
        // Raising a flag does not save by itself; without this call flag 20 would be missing after
        // the restart.
        ASSERT_TRUE(save.SaveGameData());
    }
    // New objects stand for the restart, and the storage is all they share with the block above.
    VeskSaveData save;
    save.SetStorage(&storage);
    ASSERT_TRUE(save.LoadGameData());
    RecordingWindow window;
    VeskTutorial tutorial(save.m_tutorialFlags, window);
    EXPECT_TRUE(tutorial.GetTutorialFlag(4));
    EXPECT_TRUE(tutorial.GetTutorialFlag(20));
    EXPECT_FALSE(tutorial.GetTutorialFlag(40));
    EXPECT_FALSE(tutorial.GetTutorialFlag(100));
}

// The tutorial's hold against the real window: touches in the first 60 shown frames do nothing.
TEST(TutorialWindow, ScriptMessagesIgnoreTouchesForSixtyShownFrames) {
    appui_test::FakeWindowHost windowHost;
    VeskMessageWindowBox window;
    window.SetHost(&windowHost);
    uint32_t saved = 0;
    FakeTutorialHost host;
    VeskTutorial tutorial(saved, window);
    tutorial.SetHost(&host);
    tutorial.SetTutorialFlag(149, true);
    tutorial.ExecTutorial();
    ASSERT_TRUE(window.IsMsgWindowOpen());
    EXPECT_EQ(window.GetMsgWindowText(), "m540");
    EXPECT_EQ(window.GetMsgWindowIconTexture(), 1);
    EXPECT_EQ(window.GetMsgWindowIconIndex(), 48);
    windowHost.m_touched = true;
    // 16 frames of opening and 60 of hold, with the touch held down throughout. After these 76 the
    // window is still in state 2, and the next frame is the first in which the touch counts.
    for (int i = 0; i < 16 + 60; ++i) {
        window.ExecMsgWindow();
        tutorial.ExecTutorial();
    }
    EXPECT_EQ(window.GetMsgWindowState(), 2);
    window.ExecMsgWindow();
    EXPECT_EQ(window.GetMsgWindowState(), 3);
    // Closing takes another 16 frames, and the window counts as open until they are over.
    for (int i = 0; i < 16; ++i) window.ExecMsgWindow();
    EXPECT_FALSE(window.IsMsgWindowOpen());
    // The script was paused on its message through the whole loop; this run finds the window
    // closed and finishes it.
    tutorial.ExecTutorial();
    EXPECT_TRUE(tutorial.GetTutorialFlag(9));
    // The full list also shows that the ignored touches caused no further host call.
    EXPECT_EQ(windowHost.m_calls, (Calls{"se 11", "load 1", "release 1"}));
}

}  // namespace
