// Mode select on the frame rig's application, opened through the menu system
// with the play info the start menu would set: the tabs a stage shows and
// locks, the hand-over record a tab or a replay button fills, the carousels
// and the microphone question, event play, and stage ids that name no stage.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "app/VeskMasterData.h"
#include "engine/host/VeskDeployment.h"
#include "menu/MenuScene.h"
#include "menu/MenuStandIn.h"
#include "menu/MenuSystem.h"
#include "menu/ModeSelectMenu.h"
#include "tests/menu/MenuTestContent.h"
#include "tests/support/HostPathSlots.h"
#include "tests/support/MenuRig.h"
#include "tests/support/TempDir.h"
#include "tools/content/ZipWriter.h"
#include "tools/content/formats/ChartWriter.h"

namespace {

using vesk::test::MenuRig;
using Kind = QelDrawEvent::Kind;

// Runs mode select inside a MenuScene on a MenuRig and checks what taps and keys do to it. The
// fixture unlocks the save and resets the hand-over record; open() then puts the stage id and
// event into the menu context and starts the scene. Tests tap widgets at the positions the menu
// calculates and read back four places: the menu itself, the context's scene request, the record
// from GetMenuOutsideData() and the application's play choices. Save flags and play choices have
// to be set before open(), and tests that loop over cases stop the rig after each one so that the
// next open() starts afresh.
TEST(ModeSelectWidgets, RatingCodesPickTheirSprites) {
    // The low byte picks the main sprite as 95 plus the rating, so 0x103 gives 95 + 3 = 98. Bit
    // 0x100 adds extra sprite 211 and 0x200 adds 212. A rating of 6 or an unplayed chart gives -1,
    // meaning no sprite.
    struct Row {
        int rating;
        bool played;
        int main;
        int extra;
    } rows[] = {
        {6, true, -1, -1},    {0, true, 95, -1},    {5, true, 100, -1},     {2, false, -1, -1},
        {256, true, 95, 211}, {512, true, 95, 212}, {0x103, true, 98, 211},
    };
    for (const Row& r : rows) {
        // Starting from 0, a value no row expects, shows that RatingSprites writes both outputs
        // even when there is nothing to draw.
        int main = 0;
        int extra = 0;
        MenuDifficulyTab::RatingSprites(r.rating, r.played, main, extra);
        EXPECT_EQ(main, r.main) << r.rating;
        EXPECT_EQ(extra, r.extra) << r.rating;
    }
}

// The rig, the scene and the save changes belong to one test, but the hand-over record is reached
// through a global getter, so it is reset both before and after each test.
class ModeSelectFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        VESK_REQUIRE_GL(m_rig.gl());
        menu_test::loadWidgetUvLists(m_rig.app());
        VeskSaveData& save = m_rig.app().GetSaveData();
        // Avatars 0 to 2, item 1 with a count of 5, and every difficulty of stages 0 to 3 become
        // available. Tests that need a lock clear the flag again before open().
        for (int a = 0; a < 3; ++a) save.m_playerSave[a].m_flags = kFlagUnlocked;
        save.m_itemSave[1].m_count = 5;
        for (int s = 0; s < 4; ++s)
            for (int d = 0; d < kDifficultyCount; ++d)
                save.m_stageSave[s].m_difficulty[d].m_flags = kFlagUnlocked;
        // After this reset m_stageId is -1, which the tests read as "no play was handed over".
        GetMenuOutsideData()->Initialize();
    }
    void TearDown() override {
        // gtest calls TearDown even when SetUp returned early, so the rig is stopped only if it
        // has a GL context.
        if (m_rig.gl() != nullptr) m_rig.stop();
        GetMenuOutsideData()->Initialize();
    }

    // Opens mode select for a stage id, as the start menu does.
    void open(int stageId, SmartPtr<EventInfo> event = SmartPtr<EventInfo>()) {
        // The setup has to be registered before the rig starts the scene. It captures by value, so
        // it keeps its own id and its own reference to the event however late the scene calls it.
        m_scene.SetSystemSetup([stageId, event](MenuSystem& s) {
            s.GetContext().playInfo.stageId = stageId;
            s.GetContext().playInfo.event = event;
            s.SetMenuCreator(MenuSystem::kMenuMicSetting,
                             [] { return new MenuStandIn(MenuSystem::kMenuMicSetting); });
        });
        GetMenuOutsideData()->m_startMenu = MenuSystem::kMenuModeSelect;
        m_rig.start(&m_scene);
        m_rig.settle(2);
    }
    // Gives null while another menu is current, so tests assert on it after open(). Fetch the
    // pointer again after anything that may switch menus instead of keeping it.
    ModeSelectMenu* menu() const {
        MenuSystem* s = m_scene.GetMenuSystem();
        return s != nullptr && s->GetCurrentMenuId() == MenuSystem::kMenuModeSelect
                   ? dynamic_cast<ModeSelectMenu*>(s->GetCurrentMenu())
                   : nullptr;
    }
    // Has no null check of its own: the scene must have been started by open().
    MenuContext& context() { return m_scene.GetMenuSystem()->GetContext(); }
    StageSaveParam& stageSave(int s) { return m_rig.app().GetSaveData().m_stageSave[s]; }
    // Compares whole strings, so looking for "-" or "05" does not match a longer text that
    // contains it.
    bool drawn(const std::string& text) {
        for (const auto& e : m_rig.log().entries())
            if ((e.event.kind == Kind::kString || e.event.kind == Kind::kUVString) && e.text == text)
                return true;
        return false;
    }
    // Taps the calculated position plus half the size. Unlike tapCarousel() it does not settle
    // afterwards, so callers add the frames they need.
    void tapCentre(MenuWidget& w) {
        vector2 p;
        w.CalculatePosition(p, true);
        m_rig.tap(static_cast<int>(p.x + w.size.x / 2), static_cast<int>(p.y + w.size.y / 2));
    }
    // With dx 0 the tap lands 24 units into the strip, on its first card. With dx 48 it lands at
    // 24 + 48 = 72, on the second card of an open carousel.
    void tapCarousel(int k, int dx = 0) {
        vector2 p;
        menu()->GetCarousel(k).GetCalcPosition(p);
        m_rig.tap(static_cast<int>(p.x) + 24 + dx, static_cast<int>(p.y) + 24);
        m_rig.settle(1);
    }

    // Members are destroyed in reverse order, so the scene goes before the rig. TearDown stops the
    // rig while both still exist.
    MenuRig m_rig{MenuRig::k3_2};
    MenuScene m_scene;
};

TEST_F(ModeSelectFrames, TabsFollowTheExtraSetTheLocksAndTheEvent) {
    // An event shows the extra tabs 3 to 5 without a purchase, but only on a stage that has them:
    // stage 1 gets six tabs and stage 0 keeps three. Kind 3 leaves tab 2 alone. The buy button
    // disappears in events and after the purchase, and is shown disabled where there is no extra
    // set to buy.
    struct Row {
        const char* name;
        int stage;
        bool bought;
        int eventKind;  // -1: no event record
        std::vector<int> tabs;
        bool buyShown;
        bool buyEnabled;
    } rows[] = {
        {"no extra set", 0, false, -1, {0, 1, 2}, true, false},
        {"extra set not bought", 1, false, -1, {0, 1, 2}, true, true},
        {"extra set bought", 1, true, -1, {0, 1, 2, 3, 4, 5}, false, false},
        {"event of every difficulty", 1, false, 0, {0, 1, 2, 3, 4, 5}, false, false},
        {"event fixed to hard", 1, false, 3, {2}, false, false},
        {"event without the extra set", 0, false, 0, {0, 1, 2}, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rows share one save, so the bought flag is written for each row, and before open()
        // builds the menu.
        stageSave(r.stage).m_flags = r.bought ? kFlagAcBought : 0;
        SmartPtr<EventInfo> event;
        if (r.eventKind >= 0) {
            event = SmartPtr<EventInfo>(new EventInfo);
            event->m_eventId = 7;
            event->m_playId = r.stage;
            event->m_kind = r.eventKind;
        }
        open(r.stage, event);
        ASSERT_NE(menu(), nullptr);
        std::vector<int> shown;
        // HasTab() is asked first because a row may lack some tabs, and GetTab() is used only for
        // those present.
        for (int i = 0; i < kDifficultyCount; ++i)
            if (menu()->HasTab(i)) {
                shown.push_back(i);
                EXPECT_EQ(menu()->GetTab(i).GetInfo().event, r.eventKind >= 0 ? 1 : 0);
            }
        EXPECT_EQ(shown, r.tabs);
        EXPECT_EQ(menu()->HasBuyButton(), r.buyShown);
        if (r.buyShown) {
            EXPECT_EQ(menu()->GetBuyButton().IsEnabled(), r.buyEnabled);
            // The two states of the button differ in text: M572 when it can be pressed, M573
            // together with M574 when it cannot.
            EXPECT_EQ(drawn("M572"), r.buyEnabled);
            EXPECT_EQ(drawn("M573") && drawn("M574"), !r.buyEnabled);
        }
        m_rig.stop();
    }
}

TEST_F(ModeSelectFrames, ALockedDifficultyIsGreyWithItsTextAndDoesNotStart) {
    // Overrides the unlock from SetUp for this one difficulty, leaving its neighbours open for
    // comparison.
    stageSave(0).m_difficulty[2].m_flags = 0;
    open(0);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->GetTab(2).GetInfo().locked, 1);
    EXPECT_EQ(menu()->GetTab(1).GetInfo().locked, 0);
    EXPECT_TRUE(drawn("M577"));
    tapCentre(menu()->GetTab(2));
    m_rig.settle(1);
    // A refused tap must leave no trace in either place: no scene change requested and the record
    // still at its reset value.
    EXPECT_EQ(context().reqSceneChange, 0);
    EXPECT_EQ(GetMenuOutsideData()->m_stageId, -1);
}

TEST_F(ModeSelectFrames, ATabHandsOverTheStageAndTheChoicesAndAsksForPlay) {
    open(0);
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->GetTab(1).GetEffect().GetEffect() != nullptr) << "never played: effect 24 loops";
    tapCentre(menu()->GetTab(1));
    const MenuOutsideData* hand = GetMenuOutsideData();
    EXPECT_EQ(hand->m_stageId, 0);
    EXPECT_EQ(hand->m_difficulty, 1);
    EXPECT_FALSE(hand->m_replay);
    EXPECT_EQ(hand->m_avatarId, menu()->ChosenAvatar());
    // Nothing was chosen in the carousels, so item and skin go over as 0.
    EXPECT_EQ(hand->m_itemId, 0);
    EXPECT_EQ(hand->m_skinId, 0);
    // The start takes two fields: nextScene names the target and reqSceneChange asks for the
    // switch.
    EXPECT_EQ(context().nextScene, VeskAppMain::kSceneGame);
    EXPECT_EQ(context().reqSceneChange, 1);
    // Starting marks the difficulty as played in the save straight away, and only the one that was
    // tapped.
    EXPECT_NE(stageSave(0).m_difficulty[1].m_flags & kFlagPlayed, 0u);
    EXPECT_EQ(stageSave(0).m_difficulty[0].m_flags & kFlagPlayed, 0u);
    EXPECT_EQ(m_rig.app().GetPlayChoices().avatar, menu()->ChosenAvatar());
}

TEST_F(ModeSelectFrames, AReplayButtonStartsAReplayAndLeavesTheSelectionsAlone) {
    // A replay button needs both flags. Difficulty 2 has both, difficulty 1 has a replay but is
    // locked, and difficulty 0 is unlocked without a replay.
    stageSave(0).m_difficulty[2].m_flags = kFlagUnlocked | kFlagReplay;
    stageSave(0).m_difficulty[1].m_flags = kFlagReplay;  // locked: no replay button
    m_rig.app().GetPlayChoices().avatar = 2;
    open(0);
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->HasReplay(2));
    EXPECT_FALSE(menu()->HasReplay(1));
    EXPECT_FALSE(menu()->HasReplay(0));
    // Choose another item first: the replay takes it, the application keeps its own.
    tapCarousel(ModeSelectMenu::kItem);
    // The first tap only opened the carousel; this one picks the second card, item 1.
    tapCarousel(ModeSelectMenu::kItem, 48);
    m_rig.settle(2);
    // Stops here if the choice did not take, since the checks below rely on the menu's item 1
    // differing from the application's item 0.
    ASSERT_EQ(menu()->ChosenItem(), 1);
    tapCentre(menu()->GetReplayButton(2));
    const MenuOutsideData* hand = GetMenuOutsideData();
    EXPECT_TRUE(hand->m_replay);
    EXPECT_EQ(hand->m_difficulty, 2);
    EXPECT_EQ(hand->m_itemId, 1);
    EXPECT_EQ(context().reqSceneChange, 1);
    // A normal start copies the menu's choices into the application and sets the played flag; a
    // replay does neither.
    EXPECT_EQ(m_rig.app().GetPlayChoices().item, 0);
    EXPECT_EQ(stageSave(0).m_difficulty[2].m_flags & kFlagPlayed, 0u);
}

TEST_F(ModeSelectFrames, ACarouselOpensAloneAndATapOnAnotherCardChangesTheChoice) {
    open(0);
    ASSERT_NE(menu(), nullptr);
    MenuOptionSelectList& items = menu()->GetCarousel(ModeSelectMenu::kItem);
    EXPECT_EQ(items.count, 2);  // item 0 and the item the player holds
    tapCarousel(ModeSelectMenu::kItem);
    ASSERT_TRUE(items.IsOpen());
    // Once open, the strip's view spans the full width of the rig.
    EXPECT_EQ(items.view.w, static_cast<float>(m_rig.width()));
    EXPECT_EQ(items.view.h, 144.0f);
    // The open carousel disables the others, so a tap cannot open a second one.
    for (int k = 0; k < ModeSelectMenu::kCarouselCount; ++k)
        EXPECT_EQ(menu()->GetCarousel(k).enabled, k == ModeSelectMenu::kItem ? 1 : 0) << k;
    // A tab under an open carousel does not start.
    tapCentre(menu()->GetTab(0));
    EXPECT_EQ(context().reqSceneChange, 0);
    // A wobble under ten units is no drag: the tap still picks the card under the finger.
    vector2 p;
    items.GetCalcPosition(p);
    // 72 units in is the second card, the same spot tapCarousel() reaches with dx 48.
    const int x = static_cast<int>(p.x) + 72;
    const int y = static_cast<int>(p.y) + 24;
    m_rig.down(x, y);
    m_rig.frame();
    // Moves 6 units, under the limit of ten, with a frame between the steps so that the menu sees
    // press, move and release separately.
    m_rig.move(x + 6, y);
    m_rig.frame();
    m_rig.up(x + 6, y);
    m_rig.settle(1);
    // The carousel counts as closed after one settling step, while the new choice and the
    // re-enabled neighbours are checked only after 20 more.
    EXPECT_FALSE(items.IsOpen());
    m_rig.settle(20);
    EXPECT_EQ(menu()->ChosenItem(), 1);
    for (int k = 0; k < ModeSelectMenu::kCarouselCount; ++k)
        EXPECT_EQ(menu()->GetCarousel(k).enabled, 1) << k;
    // SetUp gave item 1 a count of 5, which is drawn with two digits.
    EXPECT_TRUE(drawn("05")) << "the item's count";
}

// Flags of the tutorial in memory; ending the script clears the signal flags (32 on) as the interpreter does.
class EndingTutorial : public VeskTutorialPort {
  public:
    void ExecTutorial() override {}
    // Numbers outside 0 to 159 read as false here and are ignored by SetTutorialFlag(), so no call
    // reaches past the array.
    bool GetTutorialFlag(int flag) const override { return flag >= 0 && flag < 160 && flags[flag]; }
    void SetTutorialFlag(int flag, bool on) override {
        if (flag >= 0 && flag < 160) flags[flag] = on;
    }
    // Flags 0 to 31 survive, including 1 and 2, which the test sets. Flags 104 and 155 are in the
    // cleared range, so the menu must raise them after this call or they would be lost.
    void EndTutorial() override {
        ++ends;
        for (int f = 32; f < 160; ++f) flags[f] = false;
    }
    bool flags[160] = {};
    int ends = 0;
};

TEST_F(ModeSelectFrames, OpeningTheAvatarOrMicrophoneCarouselEndsTheSecondTutorialAndRaisesItsFlag) {
    struct Row {
        const char* name;
        int carousel;
        bool secondDone;  // tutorial flag 2
        int flag;         // raised after the end (0: none)
    } rows[] = {
        {"avatars", ModeSelectMenu::kAvatar, false, 104},
        {"microphone", ModeSelectMenu::kMic, false, 155},
        {"items", ModeSelectMenu::kItem, false, 0},
        {"avatars after the second tutorial", ModeSelectMenu::kAvatar, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new object for each row starts with clear flags and a zero end count.
        EndingTutorial tutorial;
        tutorial.flags[1] = true;
        tutorial.flags[2] = r.secondDone;
        m_rig.app().SetTutorial(&tutorial);
        open(0);
        ASSERT_NE(menu(), nullptr);
        // Serves as a probe: 120 is in the range EndTutorial() clears, so it stays set exactly
        // when the script was not ended.
        tutorial.flags[120] = true;  // a signal of the running script
        tapCarousel(r.carousel);
        EXPECT_TRUE(menu()->GetCarousel(r.carousel).IsOpen());
        EXPECT_EQ(tutorial.ends, r.flag != 0 ? 1 : 0);
        EXPECT_EQ(tutorial.flags[120], r.flag == 0);
        if (r.flag != 0) {
            EXPECT_TRUE(tutorial.flags[r.flag]);
        }
        m_rig.stop();
        // The application was given a pointer to the local object, so it is taken back before the
        // row ends, after the rig has stopped using it.
        m_rig.app().SetTutorial(nullptr);
    }
}

TEST_F(ModeSelectFrames, ClosingTheMicrophoneOnOnAsksAndTheAnswerDecides) {
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        // Needed for each pass, because the first one ends with micMode set to true.
        m_rig.app().GetPlayChoices().micMode = false;
        open(0);
        ASSERT_NE(menu(), nullptr);
        tapCarousel(ModeSelectMenu::kMic);
        tapCarousel(ModeSelectMenu::kMic, 48);
        m_rig.settle(12);
        ASSERT_TRUE(menu()->GetMicDialog().IsOpen());
        // At this point the menu already holds "on", while the application's value still waits for
        // the answer.
        EXPECT_TRUE(menu()->ChosenMic());
        // The answer doubles as the button index: 0 declines and 1 goes to the microphone setting.
        MenuButton& button = menu()->GetMicDialog().buttons[answer];
        tapCentre(button);
        m_rig.settle(12);
        if (answer == 1) {
            // Accepting stores the choice at once, since the menu is left without a play being
            // started.
            EXPECT_TRUE(m_rig.app().GetPlayChoices().micMode);
            EXPECT_EQ(m_scene.GetMenuSystem()->GetCurrentMenuId(), MenuSystem::kMenuMicSetting);
        } else {
            ASSERT_NE(menu(), nullptr);
            EXPECT_FALSE(m_rig.app().GetPlayChoices().micMode);
            tapCentre(menu()->GetTab(0));
            EXPECT_TRUE(m_rig.app().GetPlayChoices().micMode) << "the choice holds from the start on";
        }
        m_rig.stop();
    }
}

TEST_F(ModeSelectFrames, TheBackKeyClosesAnOpenCarouselBeforeItLeaves) {
    open(0);
    ASSERT_NE(menu(), nullptr);
    tapCarousel(ModeSelectMenu::kSkin);
    ASSERT_TRUE(menu()->GetCarousel(ModeSelectMenu::kSkin).IsOpen());
    // The key reports itself handled both times: first it closes the carousel, then it leaves for
    // the start menu.
    EXPECT_TRUE(m_scene.onBackKeyAction());
    m_rig.settle(1);
    ASSERT_NE(menu(), nullptr) << "still in mode select";
    EXPECT_FALSE(menu()->GetCarousel(ModeSelectMenu::kSkin).IsOpen());
    EXPECT_TRUE(m_scene.onBackKeyAction());
    m_rig.settle(2);
    EXPECT_EQ(m_scene.GetMenuSystem()->GetCurrentMenuId(), MenuSystem::kMenuStart);
}

TEST_F(ModeSelectFrames, ValidEventPlayHasEmptyCarouselsAndStartsPlain) {
    // Set to true so that the false expected at the end proves that the event start wrote it.
    m_rig.app().GetPlayChoices().micMode = true;
    SmartPtr<EventInfo> event(new EventInfo);
    event->m_eventId = 3;
    event->m_playId = 0;
    event->m_kind = 1;
    // 999 names no stage, so the menu can only open if the event's play id 0 is used instead.
    open(999, event);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->GetStageIndex(), 0) << "the event's play id names the stage";
    for (int k : {ModeSelectMenu::kItem, ModeSelectMenu::kSkin, ModeSelectMenu::kMic})
        EXPECT_EQ(menu()->GetCarousel(k).count, 0) << k;
    EXPECT_TRUE(drawn("-"));
    tapCarousel(ModeSelectMenu::kItem);
    EXPECT_FALSE(menu()->GetCarousel(ModeSelectMenu::kItem).IsOpen()) << "nothing to choose";
    tapCentre(menu()->GetTab(0));
    const MenuOutsideData* hand = GetMenuOutsideData();
    EXPECT_EQ(hand->m_difficulty, 0);
    EXPECT_EQ(hand->m_itemId, 0);
    EXPECT_EQ(hand->m_skinId, 0);
    EXPECT_FALSE(m_rig.app().GetPlayChoices().micMode);
    // The record holds the same event object, not a copy.
    EXPECT_EQ(hand->m_event.get(), event.get());
}

// Stage 0's pack in a resource directory of the test: its easy chart names
// the music "preview_a", whose file is written only when asked.
void writePreviewStage(vesk::test::TempDir& dir, bool withMusic) {
    const std::string res = dir.subdir("res");
    // Points the resource slot at the temporary directory, so the pack and the music are looked up
    // there; this has to happen before open().
    dir.pointSlot(vesk::test::kResourceSlot, res);
    vesk::content::ChartDesc c;
    c.scoreReferenceTime = 4.0f;
    c.endTime = 5.0f;
    c.fogEndTime = 5.0f;
    c.tempo = {{0, 120}};
    VeskTimingData w;
    w.type = 1;
    w.value = 100.0f;
    c.lists[1] = c.lists[2] = c.lists[3] = {w};
    VeskWayPointData b;
    b.time = 5000;
    c.wayPoints = {VeskWayPointData(), b};
    VeskCameraKeyData k;
    k.distance = 5.0f;
    c.cameraKeys = {k};
    c.music1 = "preview_a";
    c.music2 = "preview_b";
    const std::vector<unsigned char> chart = vesk::content::buildChart(c);
    vesk::content::ZipWriter zip;
    zip.open(res + "/stage0.zip");
    // The entry is stored under the deployment's archive password, and its name is the one the
    // preview looks up for stage 0's easy chart.
    zip.add("s0_e.dat", chart.data(), chart.size(), vesk::deployment::archivePassword().c_str());
    zip.close();
    if (withMusic) {
        std::FILE* f = std::fopen((res + "/preview_a.ogg").c_str(), "wb");
        // A failed ASSERT returns only from this helper; the calling test would carry on.
        ASSERT_NE(f, nullptr);
        // The preview check passes with text that is no sound, so it depends on the file being
        // there and not on its content.
        std::fputs("not really a sound", f);
        std::fclose(f);
    }
}

TEST_F(ModeSelectFrames, ATapOnTheCardPreviewsTheMusicTheEasyChartNames) {
    for (bool withMusic : {false, true}) {
        SCOPED_TRACE(withMusic);
        // A directory for each pass keeps the two cases apart, and it outlives the stop() at the
        // end of the pass.
        vesk::test::TempDir dir;
        writePreviewStage(dir, withMusic);
        open(0);
        ASSERT_NE(menu(), nullptr);
        tapCentre(menu()->GetCard());
        m_rig.settle(1);
        EXPECT_EQ(menu()->IsMusicPreviewed(), withMusic);
        m_rig.stop();
    }
}

TEST_F(ModeSelectFrames, AStageIdThatNamesNoStageReturnsToTheStartMenu) {
    struct Row {
        const char* name;
        // The third row has a valid stage id, 0, and still fails, because the event's play id 5000
        // takes precedence.
        int stageId;
        int playId;  // -1: no event
    } rows[] = {{"past the table", 4, -1}, {"negative", -3, -1}, {"event play id", 0, 5000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SmartPtr<EventInfo> event;
        if (r.playId >= 0) {
            event = SmartPtr<EventInfo>(new EventInfo);
            event->m_eventId = 1;
            event->m_playId = r.playId;
        }
        open(r.stageId, event);
        EXPECT_EQ(m_scene.GetMenuSystem()->GetCurrentMenuId(), MenuSystem::kMenuStart);
        // Falling back to the start menu must not hand over a stage on the way.
        EXPECT_EQ(GetMenuOutsideData()->m_stageId, -1);
        m_rig.stop();
    }
}

}  // namespace
