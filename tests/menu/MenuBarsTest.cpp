// The marquee, the tab bar and the title bar over frames of the frame rig.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/host/UserPreferences.h"
#include "menu/MenuDraw.h"
#include "menu/MenuMainBar.h"
#include "menu/MenuScrollText.h"
#include "menu/MenuTitleBar.h"
#include "tests/menu/MenuTestContent.h"
#include "tests/menu/WidgetScene.h"
#include "tests/support/MenuRig.h"

namespace {

using vesk::test::MenuRig;
using Kind = QelDrawEvent::Kind;
using Entry = vesk_test::DrawLogRecorder::Entry;

// Looks at the latest frame only, since that is all the log holds; a text that was not drawn gives
// an empty list.
std::vector<Entry> named(MenuRig& rig, Kind kind, const std::string& text) {
    std::vector<Entry> out;
    for (const Entry& e : rig.log().of(kind))
        if (e.text == text) out.push_back(e);
    return out;
}

// Counts the stores of the save file.
class CountingStorage : public VeskSaveStorage {
  public:
    void* Load(const char*, int& size) override {
        size = 0;
        return nullptr;
    }
    bool Exists(const char*) override { return false; }
    // Reports success without writing, so the caller carries on as after a real save while the
    // count shows how often it asked.
    bool Store(const char*, const void*, int) override {
        ++stores;
        return true;
    }
    bool KeepAside(const char*) override { return true; }
    int stores = 0;
};

// UserPreferences is a singleton that outlives a test. SetUp therefore gives it callbacks that
// touch no file, and TearDown clears the values and takes the callbacks out; otherwise badge
// numbers written by one test would reach the next.
class BarFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        VESK_REQUIRE_GL(m_rig.gl());
        menu_test::loadWidgetUvLists(m_rig.app());
        // An in-memory preference store with nothing stored.
        UserPreferences::HostIo io;
        io.load = [](std::string&) { return false; };
        io.save = [](const std::string&) { return true; };
        UserPreferences::getInstance()->setHostIo(io);
        UserPreferences::getInstance()->clear();
        UserPreferences::getInstance()->load();
    }
    void TearDown() override {
        m_rig.stop();
        UserPreferences::getInstance()->clear();
        UserPreferences::getInstance()->setHostIo(UserPreferences::HostIo());
    }
    void start() {
        m_rig.start(&m_host.scene);
        m_rig.settle(1);
    }

    MenuRig m_rig;
    menu_test::WidgetScene m_host;
};

// Follows one full cycle at 1.5 units a frame. The text rests for 180 frames, then leaves: after
// 21 moves it is at -31.5, past its own width of 30, and is held there through frame 320. It
// reappears at 320; the 214th move would take it to -1, so it is set to 0 and the rest begins
// again, which puts the next move at 535 + 181 = 716.
TEST_F(BarFrames, MarqueeWaitsLeavesStaysAwayAndComesBackFromTheRight) {
    MenuScrollText marquee;
    marquee.Setup();
    marquee.SetPosition(0, 100);
    marquee.SetText("abcde");
    m_host.widgets.push_back(&marquee);
    // The fixture's start() would already run a frame, and the table counts from frame 1.
    m_rig.start(&m_host.scene);
    {
        MenuSystemFontScope font(m_rig.g(), 12);
        ASSERT_EQ(m_rig.g().GetStringWidth("abcde"), 30);
    }
    // Frame n: n logic frames, each followed by a paint; x as drawn (truncated).
    struct Row {
        int frame;
        int x;
    } rows[] = {{1, 0},     {180, 0},   {181, -1}, {201, -31}, {202, -31}, {320, -31},
                {321, 320}, {322, 318}, {534, 0},  {535, 0},   {715, 0},   {716, -1}};
    int done = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frame);
        // The rows hold absolute frame numbers, so only the difference is run; they have to stay
        // in rising order.
        m_rig.settle(r.frame - done);
        done = r.frame;
        const auto text = named(m_rig, Kind::kString, "abcde");
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(static_cast<int>(text[0].event.x), r.x);
        EXPECT_EQ(static_cast<int>(text[0].event.y), 100);
    }
    // A paint without a logic frame before it moves nothing.
    const float x = marquee.scrollX;
    marquee.Paint(m_rig.g());
    marquee.Paint(m_rig.g());
    EXPECT_EQ(marquee.scrollX, x);
}

// A cut at an odd byte would leave half a character; 254 bytes are 127 whole ones. A null text
// becomes an empty string.
TEST(MenuScrollText, CutsALongTextAtACharacterBoundary) {
    std::string longText;
    for (int i = 0; i < 150; ++i) longText += "\xC3\xA9";  // 300 bytes of two-byte characters
    MenuScrollText marquee;
    marquee.SetText(longText.c_str());
    EXPECT_EQ(std::strlen(marquee.text), 254u);
    EXPECT_EQ(std::string(marquee.text), longText.substr(0, 254));
    marquee.SetText(nullptr);
    EXPECT_STREQ(marquee.text, "");
}

// Adds a tab bar that the scene's hook slides along with the frames. The open state lives in the
// application, so start writes it before Setup, which places the bar by it: y 414 when open, 482
// when closed. As start appends the bar to the host's list, a test that starts more than once
// clears that list first.
class TabBarFrames : public BarFrames {
  protected:
    void start(bool open) {
        m_rig.app().GetTabBarState().open = open;
        m_rig.app().GetTabBarState().shown = true;
        m_bar.Setup();
        m_host.widgets.push_back(&m_bar);
        m_host.hook = [this] { m_bar.Slide(); };
        BarFrames::start();
    }
    std::vector<int> slide(int frames) {
        std::vector<int> ys;
        for (int i = 0; i < frames; ++i) {
            m_rig.frame();
            ys.push_back(static_cast<int>(m_bar.pos.y));
        }
        return ys;
    }
    // A tap in the middle of tab i of the open bar (at y 414).
    void tapTab(int i) {
        m_rig.app().PlaySE(-1);
        m_rig.tap(menu_test::kTabW * i + menu_test::kTabW / 2, 430);
    }

    MenuMainBar m_bar;
};

// The way is 482 - 414 = 68 units. At 16 a frame four steps make 64 and the fifth is cut to 4; at
// 8 the ninth is cut the same way. The repeated last number of a list shows that the bar then
// stays put.
TEST_F(TabBarFrames, SlidesSixtyEightUnitsByEightOrSixteenPerFrame) {
    struct Row {
        const char* name;
        bool open;
        void (*action)(MenuMainBar&);
        std::vector<int> ys;
    } rows[] = {
        {"OpenTab", false, [](MenuMainBar& b) { b.OpenTab(true); }, {466, 450, 434, 418, 414, 414}},
        {"ChangeIndicateTab",
         false,
         [](MenuMainBar& b) { b.ChangeIndicateTab(); },
         {474, 466, 458, 450, 442, 434, 426, 418, 414, 414}},
        {"CloseTab",
         true,
         [](MenuMainBar& b) { b.CloseTab(false, 0, true); },
         {430, 446, 462, 478, 482, 482}},
        {"OpenTab when open", true, [](MenuMainBar& b) { b.OpenTab(true); }, {414, 414}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_host.widgets.clear();
        start(r.open);
        EXPECT_EQ(static_cast<int>(m_bar.pos.y), r.open ? 414 : 482);
        m_rig.app().PlaySE(-1);
        r.action(m_bar);
        // Sound 3 is expected only if the call changes the open state; opening an open bar leaves
        // the -1 from above.
        EXPECT_EQ(m_rig.app().GetQueuedSE(), r.open == (r.ys.back() == 414) ? -1 : 3);
        EXPECT_EQ(slide(static_cast<int>(r.ys.size())), r.ys);
        EXPECT_EQ(m_rig.app().GetTabBarState().open, r.ys.back() == 414);
        m_rig.stop();
    }
}

// CloseTab arms the reopen timer only if the save holds a played stage, here one play on stage 3;
// otherwise the timer stays 0 and the bar remains closed. The bar opens on the twentieth frame,
// not before, and ten more are enough for 68 units even at 8 a frame.
TEST_F(TabBarFrames, ReopensByItselfAfterTheDelayOnlyOnceAStageWasPlayed) {
    for (bool played : {true, false}) {
        SCOPED_TRACE(played);
        m_host.widgets.clear();
        // Written in both passes, because the save data is kept from one pass to the next.
        m_rig.app().GetSaveData().m_stageSave[3].m_difficulty[1].m_playCount = played ? 1 : 0;
        start(true);
        m_bar.CloseTab(true, 20, false);
        EXPECT_EQ(m_bar.reopenTimer, played ? 20 : 0);
        m_rig.settle(19);
        EXPECT_EQ(m_bar.open, 0);
        m_rig.frame();
        EXPECT_EQ(m_bar.open, played ? 1 : 0);
        m_rig.settle(10);
        EXPECT_EQ(static_cast<int>(m_bar.pos.y), played ? 414 : 482);
        m_rig.stop();
    }
}

// The taps run in one continuous scene, so each step builds on the state the last one left. A
// first visit clears the badge, stores the save once and ends the tab's new effect. The badge
// number goes to the preferences under the tab's own key, but only if it is above the number
// already there.
TEST_F(TabBarFrames, ATapOnATabSelectsItMarksItVisitedAndRemembersItsBadgeNumber) {
    CountingStorage storage;
    // The save data is handed the address of a local object, so the end of the test takes it out
    // again.
    m_rig.app().GetSaveData().SetStorage(&storage);
    m_rig.app().InitGameData();
    UserPreferences* prefs = UserPreferences::getInstance();
    ASSERT_TRUE(prefs->setAsInteger("VLW_ICON_NO_03", 9));
    start(true);
    m_bar.SetIconBadge(2, 1, 5);
    m_bar.SetIconBadge(3, 0, 4);
    m_bar.SetIconBadge(9, 0, 4);  // no such tab

    tapTab(2);
    EXPECT_EQ(m_bar.result, 3);
    EXPECT_EQ(m_bar.selectedTab, 2);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), 3);
    EXPECT_EQ(m_bar.tabs[2].badgeId, -1);
    EXPECT_TRUE(MenuMainBar::IsVisited(2));
    EXPECT_EQ(storage.stores, 1);
    EXPECT_EQ(prefs->getAsInteger("VLW_ICON_NO_02", -1), 5);
    EXPECT_EQ(m_bar.newEffects[2].GetEffect(), nullptr);
    EXPECT_NE(m_bar.selectEffects[2].GetEffect(), nullptr);
    EXPECT_NE(m_bar.newEffects[1].GetEffect(), nullptr);  // not visited yet

    m_bar.result = -1;
    tapTab(2);  // the selected tab again: no sound, no second save
    EXPECT_EQ(m_bar.result, 3);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), -1);
    EXPECT_EQ(storage.stores, 1);

    tapTab(0);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), 3);
    EXPECT_EQ(m_bar.tabs[2].flashMode, 1);
    tapTab(0);  // tab 0 sounds even when selected
    EXPECT_EQ(m_rig.app().GetQueuedSE(), 3);
    // Tab 0 was tapped twice but stored only on its first visit, so the count goes from 1 to 2.
    EXPECT_EQ(storage.stores, 2);

    tapTab(3);  // a stored number above the tab's keeps its value
    EXPECT_EQ(prefs->getAsInteger("VLW_ICON_NO_03", -1), 9);
    // Tab 3 is already selected here; a tap on it still compares badge numbers, and 12 replaces 9.
    m_bar.SetIconBadge(3, 0, 12);
    tapTab(3);
    EXPECT_EQ(prefs->getAsInteger("VLW_ICON_NO_03", -1), 12);

    m_rig.app().SetTutorialFlag(36, true);  // tab 4 locked
    m_bar.result = -1;
    tapTab(4);
    EXPECT_EQ(m_bar.result, -1);
    EXPECT_EQ(m_bar.selectedTab, 3);
    EXPECT_FALSE(MenuMainBar::IsVisited(4));
    m_rig.app().SetTutorialFlag(36, false);

    // An index past the last tab clears the selection and stops the select effects.
    m_bar.SetSelectID(7);
    EXPECT_EQ(m_bar.selectedTab, -1);
    for (const MenuEffect& e : m_bar.selectEffects) EXPECT_EQ(e.GetEffect(), nullptr);
    m_rig.app().GetSaveData().SetStorage(nullptr);
}

// With the bar open the touch area spans x -10 to 74 and starts at y 380, so (70, 383) hits it
// outside the drawn handle. With the bar closed it lies 68 units lower and starts at 448, so y 451
// hits it. Tutorial flags 44 and 144 each block the toggle.
TEST_F(TabBarFrames, TheHandleTogglesOnReleaseInItsGrownAreaWhenNoSlideRuns) {
    start(true);
    // The handle is 64 x 24 at (0, 390); its touch area reaches 10 units beyond both sides and 10 above.
    m_rig.app().PlaySE(-1);
    m_rig.down(70, 383);
    EXPECT_EQ(m_bar.open, 1);  // not on touch-down
    m_rig.up(70, 383);
    EXPECT_EQ(m_bar.open, 0);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), 3);
    // The release above has just started the slide, and a tap during it is dropped.
    m_rig.tap(70, 400);  // while the bar slides
    EXPECT_EQ(m_bar.open, 0);
    m_rig.settle(12);
    ASSERT_EQ(static_cast<int>(m_bar.pos.y), 482);
    for (int flag : {44, 144}) {
        m_rig.app().SetTutorialFlag(flag, true);
        m_rig.tap(70, 451);
        EXPECT_EQ(m_bar.open, 0) << flag;
        m_rig.app().SetTutorialFlag(flag, false);
    }
    m_rig.tap(72, 451);
    EXPECT_EQ(m_bar.open, 1);
    m_rig.settle(12);
    m_rig.tap(80, 400);  // outside the grown area
    EXPECT_EQ(m_bar.open, 1);
}

// Tab images are picked out by their size, and flag 33 greys the second one. A badge id of 1000 is
// kept though it draws nothing; INT_MAX and -7 are turned into -1, the mark for no badge.
TEST_F(TabBarFrames, PaintsNothingUnlessShownAndLockedTabsInGrey) {
    start(true);
    m_rig.app().GetTabBarState().shown = false;
    m_rig.frame();
    EXPECT_TRUE(m_rig.log().of(Kind::kImage).empty());
    m_rig.app().GetTabBarState().shown = true;
    m_rig.app().SetTutorialFlag(33, true);
    m_rig.frame();
    std::vector<uint32_t> colours;
    for (const Entry& e : m_rig.log().of(Kind::kImage))
        if (e.event.w == menu_test::kTabW && e.event.h == menu_test::kTabH) colours.push_back(e.event.colour);
    EXPECT_EQ(colours,
              (std::vector<uint32_t>{0xFFFFFFFFu, 0x808080FFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    // Badge ids from the server: one past the list draws nothing, one past an int is no badge.
    m_bar.SetIconBadge(0, 1000, 1);
    m_bar.SetIconBadge(2, INT_MAX, 1);
    m_bar.SetIconBadge(3, -7, 1);
    m_rig.frame();
    EXPECT_EQ(m_bar.tabs[0].badgeId, 1000);
    EXPECT_EQ(m_bar.tabs[2].badgeId, -1);
    EXPECT_EQ(m_bar.tabs[3].badgeId, -1);
    const auto label = named(m_rig, Kind::kUVString, "M213");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(static_cast<int>(label[0].event.x), 12);
    EXPECT_EQ(static_cast<int>(label[0].event.y), 414 - 8);
}

class BarAspects : public ::testing::TestWithParam<int> {};

// Builds its own rig because the screen size comes from the parameter. The width beyond 320 is
// shared out in sevenths: at a width of 390 the gap would be 10, and tab 2 would start at 30 plus
// two tab widths. At 320 the gap is 0 and the tabs touch. They stand 2 units above the bar's own
// y.
TEST_P(BarAspects, BarsSpanTheScreenAndSpreadTheTabsOverItsWidth) {
    MenuRig rig(GetParam());
    VESK_REQUIRE_GL(rig.gl());
    menu_test::loadWidgetUvLists(rig.app());
    rig.app().GetTabBarState().open = true;
    MenuMainBar bar;
    bar.Setup();
    EXPECT_EQ(static_cast<int>(bar.pos.y), rig.height() - 66);
    EXPECT_EQ(static_cast<int>(bar.size.x), rig.width());
    const int gap = (rig.width() - 320) / 7;
    for (int i = 0; i < MenuMainBar::kTabCount; ++i) {
        vector2 p;
        bar.tabs[i].GetCalcPosition(p);
        EXPECT_EQ(static_cast<int>(p.x), gap * (i + 1) + menu_test::kTabW * i) << i;
        EXPECT_EQ(static_cast<int>(p.y), rig.height() - 68) << i;
    }
    MenuTitleBar title;
    title.Setup(false, false, false);
    EXPECT_EQ(static_cast<int>(title.size.x), rig.width());
    MenuScrollText marquee;
    marquee.Setup();
    EXPECT_EQ(static_cast<int>(marquee.size.x), rig.width());
}

INSTANTIATE_TEST_SUITE_P(Aspects, BarAspects,
                         ::testing::Values(MenuRig::k3_2, MenuRig::k16_9, MenuRig::kTall));

// Bits 1 and 2 give 2 + 4 = 6. Shifting a 32-bit value by a negative count or by 32 or more is
// undefined in C++, so such bits have to be dropped. A tab number past the last one is ignored
// too.
TEST(MenuMainBar, IgnoresInformationBadgeBitsOutsideAWord) {
    MenuMainBar bar;
    bar.AddInformationBadge(1, 1);
    bar.AddInformationBadge(1, 2);
    for (int bit : {-1, 32, 40, 1 << 30}) bar.AddInformationBadge(1, bit);
    bar.AddInformationBadge(5, 1);
    EXPECT_EQ(bar.tabs[1].badges, 6);
    bar.ClearInformationBadge();
    EXPECT_EQ(bar.tabs[1].badges, 0);
}

// The bar asks the coinBalance callback again while frames run, so a changed balance shows without
// another Setup. GetFigureCnt counts digits without the sign, and 0 has one.
TEST_F(BarFrames, TitleBarShowsTheCoinCounterOnlyForAPositiveBalance) {
    MenuTitleBar bar;
    int balance = 0;
    bar.coinBalance = [&balance] { return balance; };
    bar.Setup(true, true, true);
    bar.SetText(10, 20);
    m_host.widgets.push_back(&bar);
    start();
    for (int b : {0, -1, 1234}) {
        SCOPED_TRACE(b);
        balance = b;
        m_rig.frame();
        const auto count = named(m_rig, Kind::kUVString, "1234");
        EXPECT_EQ(count.size(), b > 0 ? 1u : 0u);
        if (b > 0) {
            EXPECT_EQ(static_cast<int>(count[0].event.x), 318);
            EXPECT_EQ(count[0].event.anchor, 20);
        }
    }
    const auto title = named(m_rig, Kind::kUVString, "M10");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(static_cast<int>(title[0].event.x), 160);
    EXPECT_EQ(static_cast<int>(title[0].event.y), 20);
    // The back label sits right of the 16 x 16 icon at (4, 4), centred on it.
    const auto label = named(m_rig, Kind::kUVString, "M20");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(static_cast<int>(label[0].event.x), 24);
    EXPECT_EQ(static_cast<int>(label[0].event.y), 12);
    EXPECT_EQ(label[0].event.anchor, 17);

    // x 2 lies left of the back icon's image, which spans 4 to 20, so the touch area is wider than
    // the image.
    m_rig.tap(2, 10);
    EXPECT_EQ(bar.result, 3);
    bar.result = -1;
    m_rig.tap(32, 16);  // the extra icon, centred at (20, 16)
    EXPECT_EQ(bar.GetExtraIcon()->result, 3);

    // A second Setup without the third flag takes the extra icon away again.
    bar.Setup(true, false, false);
    EXPECT_EQ(bar.GetExtraIcon(), nullptr);
    EXPECT_EQ(MenuTitleBar::GetFigureCnt(-1234), 4);
    EXPECT_EQ(MenuTitleBar::GetFigureCnt(0), 1);
}

// The fill is value / maximum of the 100 units, so 30 of 120 gives 25. A maximum of 0 gives an
// empty fill instead of a division by zero, and the fill call is logged even at width 0.
TEST_F(BarFrames, LevelGaugeFillsItsShareAndTheFacebookButtonShowsIconAndCaption) {
    struct Row {
        int value, maximum, fill;
    } rows[] = {{30, 120, 25}, {120, 120, 100}, {0, 50, 0}, {5, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.maximum);
        MenuLevelGauge gauge;
        gauge.Setup(100, 6);
        gauge.SetPosition(10, 300);
        gauge.value = r.value;
        gauge.maximum = r.maximum;
        m_host.widgets = {&gauge};
        start();
        const auto fills = m_rig.log().of(Kind::kFillRect);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(static_cast<int>(fills[0].event.w), r.fill);
        EXPECT_EQ(fills[0].event.colour, MenuLevelGauge::kFillColour);
        const auto rects = m_rig.log().of(Kind::kDrawRect);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(static_cast<int>(rects[0].event.w), 100);
        m_rig.stop();
    }
    MenuFacebookButton button;
    button.Setup();
    button.SetPosition(40, 200);
    button.SetSize(120, 30);
    m_host.widgets = {&button};
    start();
    const auto images = m_rig.log().of(Kind::kImage);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(static_cast<int>(images[0].event.x), 40);
    EXPECT_EQ(static_cast<int>(images[0].event.y), 215 - 8);  // entry 41, 16 high, centred on y + h/2
    const auto caption = named(m_rig, Kind::kUVString, "M195");
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(static_cast<int>(caption[0].event.x), 72);
    EXPECT_EQ(caption[0].event.anchor, 17);
}

// Before Setup there is no back icon to cover, and the call makes no request in the context.
// Afterwards it queues the sound and places the effect 2 units inside the icon on each side: 16 x
// 16 at (4, 4) becomes 12 x 12 at (6, 6).
TEST_F(BarFrames, TitleBarAsksForThePressEffectOverItsBackIcon) {
    MenuTitleBar bar;
    MenuContext context;
    bar.ReqChainEffect(&context, 4);
    EXPECT_EQ(context.reqPressEffect, 0);  // no back icon yet
    bar.Setup(true, false, false);
    bar.ReqChainEffect(&context, 4);
    EXPECT_EQ(m_rig.app().GetQueuedSE(), 4);
    EXPECT_EQ(context.reqPressEffect, 1);
    EXPECT_EQ(context.pressFill, 1);
    EXPECT_EQ(context.pressPos.x, 6.0f);
    EXPECT_EQ(context.pressPos.y, 6.0f);
    EXPECT_EQ(context.pressSize.x, 12.0f);
    EXPECT_EQ(context.pressSize.y, 12.0f);
}

}  // namespace
