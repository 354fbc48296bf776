/*
 * Tests the menus' drawing helpers from plain arithmetic up to painted pixels. Anchoring, artwork
 * lookup and text copying are checked through tables of inputs and results without a graphics
 * context. The rest draw through the rig and read back the recorded draw events, clearing the log
 * first where calls are counted; one test starts a scene and reads the screen itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/framework/QelDrawLog.h"
#include "menu/MenuDraw.h"
#include "tests/support/MenuRig.h"

namespace {

using vesk::test::MenuRig;

// Anchor values are bits: 1, 2 and 4 place the left, middle or right at x, and 8, 16 and 32 the
// top, middle or bottom at y. Centre wins when two are set: 6 acts like 2, and 48 like 16. Halves
// are cut toward zero, so width 5 moves x by 2 to 98 and width -5 moves it to 102.
TEST(MenuDraw, AnchorPosIsTheTopLeftOfTheAnchoredRectangle) {
    struct Row {
        int w, h, anchor;
        float x, y;  // for a rectangle anchored at (100, 50)
    } rows[] = {
        {10, 6, 9, 100, 50},  {10, 6, 1, 100, 50},  {10, 6, 8, 100, 50},   {10, 6, 2, 95, 50},
        {10, 6, 4, 90, 50},   {10, 6, 16, 100, 47}, {10, 6, 32, 100, 44},  {10, 6, 18, 95, 47},
        {10, 6, 36, 90, 44},  {5, 7, 18, 98, 47},   {-5, -7, 18, 102, 53}, {10, 6, 6, 95, 50},
        {10, 6, 48, 100, 47},
    };
    for (const Row& r : rows) {
        vector2 out;
        CalcAnchorPos(100, 50, r.w, r.h, r.anchor, out);
        EXPECT_EQ(out.x, r.x) << r.w << "x" << r.h << " anchor " << r.anchor;
        EXPECT_EQ(out.y, r.y) << r.w << "x" << r.h << " anchor " << r.anchor;
    }
}

TEST(MenuDraw, ArtworkNumbersMapToTheThreeArtworkLists) {
    struct Row {
        int artwork;
        bool ok;
        int list, index;
    } rows[] = {{-1, false, 7, 7},    {0, true, 2, 0},    {255, true, 2, 255},  {256, true, 17, 0},
                {511, true, 17, 255}, {512, true, 22, 0}, {767, true, 22, 255}, {768, false, 7, 7}};
    // Each list covers 256 numbers, so 511 is entry 255 of list 17. Both outputs start at 7 to
    // show that a refused number leaves them untouched.
    for (const Row& r : rows) {
        int list = 7;
        int index = 7;
        EXPECT_EQ(MenuGetArtworkUV(r.artwork, list, index), r.ok) << r.artwork;
        EXPECT_EQ(list, r.list) << r.artwork;
        EXPECT_EQ(index, r.index) << r.artwork;
    }
}

TEST(MenuDraw, CopiedTextsAreCutAtACharacterBoundary) {
    struct Row {
        const char* text;
        int capacity;
        const char* want;
    } rows[] = {
        {"abc", 8, "abc"},
        {nullptr, 8, ""},
        {"abcdefgh", 4, "abc"},
        {"ab\xE3\x81\x82", 5, "ab"},  // the three-byte character does not fit in 4 bytes
        {"ab\xE3\x81\x82", 6, "ab\xE3\x81\x82"},
        {"\xC3\xA9\xC3\xA9", 4, "\xC3\xA9"},
    };
    for (const Row& r : rows) {
        char out[16];
        // The fill makes a missing terminator visible. Capacity counts the terminator: 5 leaves
        // four bytes, too few for two letters and a three-byte character, while 6 holds them
        // exactly.
        std::memset(out, 'x', sizeof out);
        MenuCopyText(out, r.capacity, r.text);
        EXPECT_STREQ(out, r.want) << (r.text ? r.text : "(null)") << " in " << r.capacity;
    }
}

class DrawHelpers : public ::testing::Test {
  protected:
    void SetUp() override { VESK_REQUIRE_GL(m_rig.gl()); }

    std::vector<vesk_test::DrawLogRecorder::Entry> drawn(QelDrawEvent::Kind kind) {
        return m_rig.log().of(kind);
    }

    MenuRig m_rig;
};

TEST_F(DrawHelpers, UVDataSkipsListsAndEntriesOutsideTheTable) {
    QelGraphics3D& g = m_rig.g();
    m_rig.log().clear();
    // Entry 255 is in column 15 and row 15 of a sheet of 16-unit cells, hence the source corner
    // (240, 240) below. The other calls have to draw nothing.
    MenuDrawUVData(g, 0, 255, 10, 10, 9, 0, -1);  // last entry of list 0
    MenuDrawUVData(g, 0, 256, 10, 10, 9, 0, -1);
    MenuDrawUVData(g, 0, -1, 10, 10, 9, 0, -1);
    MenuDrawUVData(g, 2, 4, 10, 10, 9, 0, -1);  // list 2 holds 4 entries
    MenuDrawUVData(g, 5, 0, 10, 10, 9, 0, -1);  // an empty list
    MenuDrawUVData(g, 128, 0, 10, 10, 9, 0, -1);
    MenuDrawUVData(g, -1, 0, 10, 10, 9, 0, -1);
    MenuDrawUVData02(g, 0, 300, 10, 10, 9, 0, -1, 2.0f);
    const auto images = drawn(QelDrawEvent::kImage);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].event.sx, 240.0f);
    EXPECT_EQ(images[0].event.sy, 240.0f);
}

TEST_F(DrawHelpers, UVDataAnchorsByTheDrawnSize) {
    QelGraphics3D& g = m_rig.g();
    m_rig.log().clear();
    MenuDrawUVData(g, 0, 3, 100, 100, 18, 0, -1);
    // Bottom-right anchoring uses the scaled size: 100 - 24 gives 76. The source width stays 16,
    // since only the drawn size is scaled.
    MenuDrawUVData02(g, 0, 3, 100, 100, 36, 0, -1, 1.5f);  // 24 x 24 drawn
    const auto images = drawn(QelDrawEvent::kImage);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].event.x, 92.0f);
    EXPECT_EQ(images[0].event.y, 92.0f);
    EXPECT_EQ(images[0].event.w, 16.0f);
    EXPECT_EQ(images[1].event.x, 76.0f);
    EXPECT_EQ(images[1].event.y, 76.0f);
    EXPECT_EQ(images[1].event.w, 24.0f);
    EXPECT_EQ(images[1].event.sw, 16.0f);
    m_rig.frame();
}

TEST_F(DrawHelpers, AnAtlasCellPaintsInItsOwnColour) {
    struct OneCell : public QelSceneBase {
        void Initialize() override {}
        void Finalize() override {}
        void Run() override {}
        bool Paint(QelGraphics3D& g) override {
            MenuDrawUVData(g, 0, 37, 40, 40, 9, 0, -1);
            return true;
        }
    } scene;
    m_rig.start(&scene);
    m_rig.frame();
    // The cell covers 40 to 56 both ways, so (48, 48) is its middle and (60, 60) lies outside, on
    // the black background.
    EXPECT_TRUE(vesk_test::TestGlContext::colorsNear(m_rig.pixel(48, 48), MenuRig::cellColour(37), 2))
        << std::hex << m_rig.pixel(48, 48);
    EXPECT_TRUE(vesk_test::TestGlContext::colorsNear(m_rig.pixel(60, 60), 0x000000FF, 2));
    // The scene is a local object, so the rig is stopped before it goes out of scope.
    m_rig.stop();
}

TEST_F(DrawHelpers, DialogMessageMeasuresLinesAndCentresTheBlock) {
    QelGraphics3D& g = m_rig.g();
    const int fs = g.GetFontSize();
    ASSERT_GT(fs, 0);
    const int wordWidth = g.GetStringWidth("ab");

    // An empty text still measures one line high, though it has no width.
    vector2 empty = MenuDrawDialogMessage(g, "", 0, 0, 9, 9, true);
    EXPECT_EQ(empty.x, 0.0f);
    EXPECT_EQ(empty.y, static_cast<float>(fs));

    m_rig.log().clear();
    // A trailing newline adds a line to the height but draws no string for it.
    vector2 trailing = MenuDrawDialogMessage(g, "ab\n", 0, 0, 9, 9, true);
    EXPECT_EQ(drawn(QelDrawEvent::kString).size(), 1u);
    EXPECT_EQ(trailing.y, 2.0f * fs);
    EXPECT_EQ(trailing.x, static_cast<float>(wordWidth));

    m_rig.log().clear();
    // An empty line in the middle is drawn as an empty string and takes a full line, so the third
    // line sits two font sizes below the first.
    vector2 gap = MenuDrawDialogMessage(g, "ab\n\nab", 10, 20, 9, 9, true);
    auto lines = drawn(QelDrawEvent::kString);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].event.y - lines[0].event.y, 2.0f * fs);
    EXPECT_EQ(gap.y, 3.0f * fs);

    m_rig.log().clear();
    // The first anchor places the whole block and the second is passed on to each drawn line. Two
    // lines are 2 * fs high, so centring on 200 starts the first at 200 - fs.
    const vector2 block = MenuDrawDialogMessage(g, "ab\nabab", 100, 200, 18, 10, true);
    lines = drawn(QelDrawEvent::kString);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(block.y, 2.0f * fs);
    EXPECT_EQ(lines[0].event.x, static_cast<float>(static_cast<int>(100 - block.x / 2)));
    EXPECT_EQ(lines[0].event.y, static_cast<float>(static_cast<int>(200 - block.y / 2)));
    EXPECT_EQ(lines[1].event.y, lines[0].event.y + fs);
    EXPECT_EQ(lines[0].event.anchor, 10);
}

TEST_F(DrawHelpers, MessagesByIdDrawTheSystemTextAndNothingUnsafeForAMissingOne) {
    QelGraphics3D& g = m_rig.g();
    m_rig.log().clear();
    MenuDrawMessageID(g, 167, 5, 6, 9);
    MenuDrawUVMessageID(g, 167, 1, 5, 6, 10);
    // An id without a text still issues a draw, with an empty string rather than a null pointer,
    // so two plain strings are expected.
    MenuDrawMessageID(g, 30000, 5, 6, 9);
    const auto strings = drawn(QelDrawEvent::kString);
    const auto uv = drawn(QelDrawEvent::kUVString);
    ASSERT_EQ(strings.size(), 2u);
    ASSERT_EQ(uv.size(), 1u);
    EXPECT_EQ(strings[0].text, "TOUCH THE SCREEN");
    EXPECT_EQ(strings[1].text, "");
    EXPECT_EQ(uv[0].text, "TOUCH THE SCREEN");
    EXPECT_EQ(uv[0].event.size, 1);
}

}  // namespace
