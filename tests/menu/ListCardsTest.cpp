// Song and shop cards on the frame rig's application with a small stage
// table: badges, effects, taps on the artwork and the backing, the flip over
// frames and on pixels, the title's size, the shop card's texts and prices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/MenuEffect.h"
#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "menu/MenuDraw.h"
#include "menu/MenuPlayNode.h"
#include "tests/menu/MenuTestContent.h"
#include "tests/menu/WidgetScene.h"
#include "tests/support/MenuRig.h"
#include "tools/content/formats/master_data.h"

namespace {

using vesk::test::MenuRig;
using Kind = QelDrawEvent::Kind;
using Entry = vesk_test::DrawLogRecorder::Entry;

// The table has to be long enough for stage id 1000 to find an entry, so that the detail-mode row
// is decided by the id and not by a missing stage.
constexpr int kStages = 210;  // stage 208 is sale id 1000

// Allocates with new[] because setTitle releases the old title with delete[]. The argument must
// not be null.
char* copy(const char* s) {
    char* c = new char[std::strlen(s) + 1];
    std::memcpy(c, s, std::strlen(s) + 1);
    return c;
}

// Icons are placed from x 76 rightwards, each code adding its own room for the next. Code 8 takes
// 64 units and the other codes with an image 32, so 1 8 2 lands at 76, 108 and 172. Code 0 hides
// its icon and adds no room. A code without an image adds none either, yet its icon stays flagged
// as drawn, with uvIndex 0.
TEST(ListCards, BadgesLineUpByTheRoomEachCodeTakes) {
    struct Row {
        const char* name;
        int codes[8];
        int x[8];
        int uv[8];  // -1: hidden
    } rows[] = {
        {"1 8 2",
         {1, 8, 2, 0, 0, 0, 0, 0},
         {76, 108, 172, 204, 204, 204, 204, 204},
         {124, 125, 121, -1, -1, -1, -1, -1}},
        {"every image",
         {3, 4, 5, 9, 1, 2, 0, 8},
         {76, 108, 140, 172, 204, 236, 268, 268},
         {122, 123, 120, 194, 124, 121, -1, 125}},
        {"codes without an image",
         {6, 7, 10, 99, 1, 0, 0, 0},
         {76, 76, 76, 76, 76, 108, 108, 108},
         {0, 0, 0, 0, 124, -1, -1, -1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MenuIcon icons[8];
        MenuLayoutBadges(icons, r.codes);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(static_cast<int>(icons[i].pos.x), r.x[i]) << i;
            EXPECT_EQ(icons[i].drawFlg, r.uv[i] >= 0 ? 1 : 0) << i;
            if (r.uv[i] >= 0) {
                EXPECT_EQ(icons[i].uvIndex, r.uv[i]) << i;
            }
        }
    }
}

// Gives the tests a master table, two effects and save data that they edit in place. A test
// changes the stage or save record first, then calls Setup on a card, and starts the rig only if
// it needs drawn output.
class CardFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        VESK_REQUIRE_GL(m_rig.gl());
        menu_test::loadWidgetUvLists(m_rig.app());
        std::vector<vesk::content::MasterStage> stages(kStages);
        for (int i = 0; i < kStages; ++i) {
            // Both languages get the same text, so the expected strings do not depend on the
            // language in use.
            stages[i].titleJa = stages[i].titleEn = "T" + std::to_string(i);
            stages[i].artistJa = stages[i].artistEn = "Art";
            stages[i].sortJa = stages[i].sortEn = "Srt";
            stages[i].artwork = 1;
            stages[i].musicStoreId = "store";
            stages[i].textS1 = "S1";
        }
        // Stage 1 is the case without a music-store id for the preview in detail mode. Stage 2
        // alone carries option flag 0x04; the title test reads its artist line, which ends in a
        // star.
        stages[1].musicStoreId = "";
        stages[2].optionFlags = 0x04;
        // The records pass through the content writer and the game's loader, so both must agree on
        // the layout. A failed ASSERT here ends SetUp, and googletest then skips the test body.
        const auto bytes = vesk::content::writeStageFile(stages);
        VeskMasterData& master = m_rig.app().GetMasterData();
        ASSERT_TRUE(master.LoadStageImage(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_EQ(master.m_stageCount, kStages);
        m_newEffect.SetManager(&m_rig.app().GetEffectManager());
        m_lockedEffect.SetManager(&m_rig.app().GetEffectManager());
        for (MenuEffect* e : {&m_newEffect, &m_lockedEffect}) {
            e->m_bank = 0;
            e->m_flags = 0x2000;
        }
        m_newEffect.m_index = 10;
        m_lockedEffect.m_index = 11;
    }
    void TearDown() override { m_rig.stop(); }

    void start() {
        m_rig.start(&m_host.scene);
        m_rig.settle(1);
    }
    void setTitle(int stage, const std::string& title) {
        StageParam& s = m_rig.app().GetMasterData().m_stages[stage];
        delete[] s.m_title;
        s.m_title = copy(title.c_str());
    }
    // Returns the live record, so a card set up afterwards sees what is written through it. The
    // index is not checked here.
    StageSaveParam& save(int stage) { return m_rig.app().GetSaveData().m_stageSave[stage]; }
    MenuPlayInfo info(int stageId) {
        MenuPlayInfo i;
        i.stageId = stageId;
        return i;
    }
    // Takes exact matches only, in draw order. An empty result means that the latest frame did not
    // draw the text.
    std::vector<Entry> texts(Kind kind, const std::string& text) {
        std::vector<Entry> out;
        for (const Entry& e : m_rig.log().of(kind))
            if (e.text == text) out.push_back(e);
        return out;
    }

    MenuRig m_rig;
    menu_test::WidgetScene m_host;
    MenuEffect m_newEffect;
    MenuEffect m_lockedEffect;
};

// Bit 0x02 of the stage flags is asked first: without it the card takes the locked effect, even
// though a difficulty is marked 0x02. With it, one difficulty that has 0x02 but not 0x04 is enough
// for the new effect, whether it is number 1 or 5. An id that finds no stage gives StageIndex -1
// and no effect.
TEST_F(CardFrames, PlaysTheLockedOrTheNewEffectOfItsStage) {
    struct Row {
        const char* name;
        int stageId;
        uint32_t flags;
        uint32_t difficultyFlags;
        int difficulty;
        const MenuEffect* effect;
    } rows[] = {
        {"not unlocked", 4, 0x01, 0x02, 1, &m_lockedEffect},
        {"a difficulty never played", 4, 0x02, 0x02, 1, &m_newEffect},
        {"also with bit 0", 4, 0x03, 0x03, 5, &m_newEffect},
        {"played", 4, 0x02, 0x06, 1, nullptr},
        {"no difficulty unlocked", 4, 0x02, 0x00, 1, nullptr},
        {"an offer past the stage table", 5000, 0x00, 0x00, 1, nullptr},
        {"no stage", -1, 0x00, 0x00, 1, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Clears the whole record, since the rows use different difficulty slots and an earlier
        // one would still count.
        save(4) = StageSaveParam();
        save(4).m_flags = r.flags;
        save(4).m_difficulty[r.difficulty].m_flags = r.difficultyFlags;
        MenuPlayNode card;
        card.newEffect = &m_newEffect;
        card.lockedEffect = &m_lockedEffect;
        card.Setup(info(r.stageId), false, true);
        EXPECT_EQ(card.backing.effect, r.effect);
        if (r.effect != nullptr) {
            EXPECT_NE(r.effect->GetEffect(), nullptr);
        }
        EXPECT_EQ(card.StageIndex(), r.stageId == 4 ? 4 : -1);
        // The cards of all rows share the two effects; stopping them keeps GetEffect in the next
        // row from reporting a run started here.
        m_newEffect.StopEffect();
        m_lockedEffect.StopEffect();
    }
}

// previewState is 0 idle, 1 preview on, 2 preview off, 3 chosen. On the artwork 0 and 2 lead to 1
// with result 7, while 1 goes to 2 and 3 to 0 with result 8. The backing reports 3 and turns only
// an idle card into a chosen one. In detail mode the artwork answers only for a stage with a
// music-store id and an id not above 999; otherwise the state and the result -1 stay.
TEST_F(CardFrames, ATapOnTheArtworkTogglesThePreviewAndElsewhereChoosesTheCard) {
    struct Row {
        const char* name;
        bool detail;
        int stageId;
        bool onArtwork;
        int state;
        int nextState;
        int result;
    } rows[] = {
        {"idle artwork", false, 4, true, 0, 1, 7},
        {"preview off artwork", false, 4, true, 2, 1, 7},
        {"preview on artwork", false, 4, true, 1, 2, 8},
        {"chosen artwork", false, 4, true, 3, 0, 8},
        {"idle backing", false, 4, false, 0, 3, 3},
        {"preview on backing", false, 4, false, 1, 1, 3},
        {"preview off backing", false, 4, false, 2, 2, 3},
        {"detail with a music-store id", true, 4, true, 0, 1, 7},
        {"detail without a music-store id", true, 1, true, 0, 0, -1},
        {"detail with a stage id above 999", true, 1000, true, 0, 0, -1},
        {"detail without a stage", true, 5000, true, 0, 0, -1},
        {"detail backing", true, 1000, false, 0, 3, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MenuPlayNode card;
        card.Setup(info(r.stageId), r.detail, true);
        // With the card at y 100, the tap at (20, 120) is at (20, 20) inside it, on the artwork,
        // and (200, 150) falls on the backing.
        card.SetPosition(0, 100);
        card.previewState = r.state;
        if (r.onArtwork) {
            card.OnSelect(0, 20, 120, nullptr);
        } else {
            card.OnSelect(0, 200, 150, nullptr);
        }
        EXPECT_EQ(card.previewState, r.nextState);
        EXPECT_EQ(card.result, r.result);
    }
    MenuPlayNode card;
    card.Setup(info(4), false, true);
    card.previewState = 2;
    // Release ends a switched-off preview. ResetState below spares both preview states, 1 and 2,
    // and turns the chosen state 3 into idle.
    card.OnRelease(nullptr);
    EXPECT_EQ(card.previewState, 0);
    for (int s : {0, 1, 2, 3}) {
        card.previewState = s;
        card.ResetState();
        EXPECT_EQ(card.previewState, s == 1 || s == 2 ? s : 0);
    }
}

// Result 7 starts the turn to the back and result 8 the turn home, one step per Run. 30 steps of 6
// degrees make 180, so index 29 is the first to reach the end, and the two further runs show that
// the angle stops there. Without animation the angle stays 0 although the taps still report 7 and
// 8.
TEST_F(CardFrames, TheArtworkFlipsBySixDegreesAFrameToTheBackAndReturns) {
    for (bool animate : {true, false}) {
        SCOPED_TRACE(animate);
        MenuPlayNode card;
        card.Setup(info(4), false, animate);
        card.OnSelect(0, 20, 20, nullptr);
        ASSERT_EQ(card.result, 7);
        std::vector<int> angles;
        for (int i = 0; i < 32; ++i) {
            card.Run();
            angles.push_back(card.flipAngle);
        }
        EXPECT_EQ(angles.front(), animate ? 6 : 0);
        EXPECT_EQ(angles[29], animate ? 180 : 0);
        EXPECT_EQ(angles.back(), animate ? 180 : 0);
        card.OnSelect(0, 20, 20, nullptr);
        ASSERT_EQ(card.result, 8);
        angles.clear();
        for (int i = 0; i < 32; ++i) {
            card.Run();
            angles.push_back(card.flipAngle);
        }
        EXPECT_EQ(angles.front(), animate ? 174 : 0);
        EXPECT_EQ(angles[29], 0);
        EXPECT_EQ(angles.back(), 0);
    }
}

// Measures the flip on rendered pixels. The visible width is the sprite's width times the cosine
// of the angle: 64 at 0, 32 at 60 and nothing at 90 degrees. Past 90 the back faces the viewer, so
// at 120 degrees 16 * 0.5 = 8 units of its sprite remain. The angles are written straight into
// flipAngle on a card set up without animation.
TEST_F(CardFrames, TheFlipNarrowsTheVisibleArtworkAndShowsTheBackInDetailMode) {
    MenuPlayNode card;
    card.Setup(info(4), false, false);  // artwork 1: list 2, entry 1, 64 x 64
    card.SetPosition(0, 100);
    card.UpdateCalcPosition();
    m_host.widgets = {&card};
    start();
    m_rig.settle(30);  // past the scene's fade
    // Artwork cells have blue 0x80 and no green; the card's outline is grey.
    auto visibleWidth = [this] {
        int n = 0;
        // Scans one row through the artwork's centre at (38, 138); 90 columns reach past its right
        // edge at 70.
        for (int x = 0; x < 90; ++x) {
            const uint32_t p = m_rig.pixel(x, 138);
            const int g = static_cast<int>((p >> 16) & 0xFF);
            const int b = static_cast<int>((p >> 8) & 0xFF);
            if (g < 0x10 && b > 0x60) ++n;
        }
        return n;
    };
    struct Row {
        int angle;
        float width;
    } rows[] = {{0, 64}, {60, 32}, {90, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.angle);
        card.flipAngle = r.angle;
        m_rig.frame();
        EXPECT_NEAR(visibleWidth(), r.width, 2.0f);
    }
    card.detail = 1;
    card.flipAngle = 120;
    m_rig.frame();
    const uint32_t centre = m_rig.pixel(38, 138);
    EXPECT_EQ(centre >> 24, MenuRig::cellColour(94) >> 24);
    EXPECT_NEAR(visibleWidth(), 8, 2.0f);  // the 16-unit back sprite turned by 60 degrees
}

// Sizes 19, 16 and 12 are tried in turn. At 19, 25 letters need 237.5 units and fit, 26 need 247
// and drop to 16; there 30 need 240 and fit, 31 need 248 and drop to 12. Nothing smaller follows,
// so 80 letters stay at 12 though they need 480.
TEST_F(CardFrames, TheTitleTakesTheFirstSizeThatFitsAndTwelveOtherwise) {
    // The fake glyphs advance half the size: 9.5, 8 and 6 units; 244 units are free right of x 76.
    for (int size : {19, 16, 12}) {
        MenuSystemFontScope font(m_rig.g(), size);
        ASSERT_EQ(m_rig.g().GetStringWidth("aaaaaaaaaa"), size * 5);
    }
    struct Row {
        int length;
        int size;
    } rows[] = {{20, 19}, {25, 19}, {26, 16}, {30, 16}, {31, 12}, {80, 12}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        const std::string title(static_cast<size_t>(r.length), 'a');
        setTitle(2, title);
        MenuPlayNode card;
        card.Setup(info(2), true, false);
        m_host.widgets = {&card};
        start();
        const auto drawn = texts(Kind::kString, title);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].event.size, r.size);
        EXPECT_EQ(static_cast<int>(drawn[0].event.x), 76);
        EXPECT_EQ(static_cast<int>(drawn[0].event.y), 6);
        const auto line = texts(Kind::kString, "Art  Srt *");
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0].event.size, 16);
        EXPECT_EQ(texts(Kind::kUVString, "S1").size(), 1u);
        m_rig.stop();
    }
    // A card whose stage is not in the table shows no master texts.
    MenuPlayNode card;
    card.Setup(info(5000), true, false);
    m_host.widgets = {&card};
    start();
    EXPECT_TRUE(m_rig.log().of(Kind::kString).empty());
}

// The offer's own title, artist and play time are drawn although stage 4 is in the master table,
// and its icon number 2 is used instead of the stage's artwork 1. The GP icon has to end at 310 -
// 24 = 286, left of the price.
TEST_F(CardFrames, AnOfferCardShowsItsTextsDifficultyAndPrice) {
    auto* offer = new StageProduct();
    offer->m_title = copy("Offer");
    offer->m_artist = copy("Band");
    offer->m_playTime = copy("2:05");
    offer->m_difficulty = 3;
    offer->m_gpPrice = 250;
    offer->m_iconNo = 2;
    offer->m_badges[0] = 1;
    MenuPlayInfo playInfo = info(4);
    // From here the smart pointer owns the offer, so the test does not delete it.
    playInfo.stageProduct = SmartPtr<StageProduct>(offer);
    MenuPlayNode card;
    card.Setup(playInfo, false, false);
    EXPECT_EQ(card.artwork.uvIndex, 2);  // the offer's icon number
    EXPECT_EQ(card.badgeIcons[0].uvIndex, 124);
    card.selectable = 0;
    m_host.widgets = {&card};
    start();
    EXPECT_EQ(texts(Kind::kString, "Offer").size(), 1u);
    EXPECT_EQ(texts(Kind::kString, "Band 2:05").size(), 1u);
    const auto difficulty = texts(Kind::kUVString, "3");
    ASSERT_EQ(difficulty.size(), 1u);
    EXPECT_EQ(static_cast<int>(difficulty[0].event.x), 76 + 72);
    EXPECT_EQ(static_cast<int>(difficulty[0].event.y), 64);
    const auto price = texts(Kind::kUVString, "250");
    ASSERT_EQ(price.size(), 1u);
    EXPECT_EQ(static_cast<int>(price[0].event.x), 310);
    EXPECT_EQ(price[0].event.anchor, 36);
    bool gpIcon = false;
    for (const Entry& e : m_rig.log().of(Kind::kImage))
        if (e.event.colour == 0xFFFFFF80u && static_cast<int>(e.event.x + e.event.w) == 310 - 24)
            gpIcon = true;
    EXPECT_TRUE(gpIcon);  // half transparent on a card that cannot be chosen

    // With a bottom line the difficulty number moves up from y 64 to 52, and the new text sits at
    // 59.
    card.SetBottomText("bottom");
    m_rig.frame();
    EXPECT_EQ(static_cast<int>(texts(Kind::kUVString, "3")[0].event.y), 52);
    EXPECT_EQ(static_cast<int>(texts(Kind::kString, "bottom")[0].event.y), 75 - 16);
}

// With a product the two price texts are its coin and GP prices and the line is its description.
// An avatar without one gets an empty first price and M186 as the second. A card not on sale has
// no price text, so its pointer is checked for null instead of compared as a string. The item with
// a count has its artwork 4 units higher.
TEST_F(CardFrames, AShopCardPlacesItsArtworkPricesAndTexts) {
    MenuEffect upgrade(&m_rig.app().GetEffectManager());
    upgrade.m_bank = 0;
    upgrade.m_index = 12;
    upgrade.m_flags = 0x2000;
    struct Row {
        const char* name;
        int kind;
        bool product;
        uint8_t count;
        bool enabled;
        bool owned;
        int artworkY;
        const char* price1;
        const char* price2;
        std::vector<std::string> lines;
    } rows[] = {
        {"coins on sale", 0, true, 255, true, false, 36, "120", "30", {"Buy me"}},
        {"an item with a count", 2, true, 5, true, true, 32, "120", "30", {"Buy me"}},
        {"an avatar without a product", 1, false, 255, true, false, 36, "", "M186", {"", "M231"}},
        {"not on sale",
         2,
         false,
         255,
         false,
         false,
         36,
         nullptr,
         nullptr,
         {"[サーバからのメッセージをここに表示。]", "[メッセージなし]"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MenuUpgradeInfo info;
        info.kind = r.kind;
        info.id = 7;  // no avatar record: the name is empty
        info.spriteList = 2;
        info.spriteIndex = 0;
        info.count = r.count;
        info.enabled = r.enabled;
        info.owned = r.owned;
        if (r.product) {
            auto* p = new VLProduct();
            p->m_coinPrice = 120;
            p->m_gpPrice = 30;
            // This number, not info.count, is what gets printed: the first row has 255 there and
            // still shows 05, padded to two digits.
            p->m_count = 5;
            p->m_description = copy("Buy me");
            p->m_badges[0] = 2;
            info.product = SmartPtr<VLProduct>(p);
        }
        MenuUpgradeNode card;
        card.upgradeEffect = &upgrade;
        card.Setup(info);
        EXPECT_EQ(static_cast<int>(card.artwork.pos.y), r.artworkY);
        EXPECT_EQ(card.backing.effect, r.owned ? nullptr : &upgrade);
        if (r.price1 != nullptr) {
            ASSERT_NE(card.priceIcon1.pointText, nullptr);
            EXPECT_STREQ(card.priceIcon1.pointText, r.price1);
            EXPECT_STREQ(card.priceIcon2.pointText, r.price2);
        } else {
            EXPECT_EQ(card.priceIcon1.pointText, nullptr);
        }
        m_host.widgets = {&card};
        start();
        std::vector<std::string> lines;
        for (const Entry& e : m_rig.log().of(Kind::kString)) lines.push_back(e.text);
        EXPECT_EQ(lines, r.lines);
        // The artwork is found by its width of 64. The 0 stays if no such image was drawn, and it
        // matches neither tint.
        uint32_t artwork = 0;
        for (const Entry& e : m_rig.log().of(Kind::kImage))
            if (e.event.w == 64) artwork = e.event.colour;
        EXPECT_EQ(artwork, r.enabled ? 0xFFFFFFFFu : 0x808080FFu);
        if (r.product) {
            EXPECT_EQ(static_cast<int>(texts(Kind::kUVString, "30")[0].event.x), 310);
            EXPECT_EQ(static_cast<int>(texts(Kind::kUVString, "120")[0].event.x), 310 - 16 - 26);
            const auto count = texts(Kind::kUVString, "05");
            ASSERT_EQ(count.size(), 1u);
            EXPECT_EQ(static_cast<int>(count[0].event.x), 31);
        }
        m_rig.stop();
        upgrade.StopEffect();
    }
    // Tutorial flag 34 greys an enabled card.
    MenuUpgradeInfo info;
    info.spriteList = 2;
    info.spriteIndex = 0;
    MenuUpgradeNode card;
    card.Setup(info);
    // The flag is set after Setup and still greys the artwork, so the tint is not settled in
    // Setup.
    m_rig.app().SetTutorialFlag(34, true);
    m_host.widgets = {&card};
    start();
    uint32_t artwork = 0;
    for (const Entry& e : m_rig.log().of(Kind::kImage))
        if (e.event.w == 64) artwork = e.event.colour;
    EXPECT_EQ(artwork, 0x808080FFu);
    m_rig.app().SetTutorialFlag(34, false);
}

}  // namespace
