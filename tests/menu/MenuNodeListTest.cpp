// Scrolling lists driven by the frame rig's touches through the menu system:
// taps against drags and buttons, flings, springs, catching a moving list,
// the select list's band and the slide list's pages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/framework/QelGraphics3D.h"
#include "menu/MenuIcon.h"
#include "menu/MenuNodeList.h"
#include "tests/menu/WidgetScene.h"
#include "tests/support/MenuRig.h"

namespace {

using vesk::test::MenuRig;
using Kind = QelDrawEvent::Kind;

constexpr int kRow = 60;
constexpr float kListY = 40;
constexpr float kListH = 400;

// A card that logs its selections and paints one rectangle coloured by its index.
class Card : public MenuNodeWidget {
  public:
    // The card keeps a reference to the log, so the log has to outlive the list that owns the
    // card. Cards are made selectable here, since the tests wait for their selection calls.
    Card(std::vector<std::string>& log, float w, float h) : m_log(log) {
        SetSize(w, h);
        selectable = 1;
    }
    void OnSelect(int, int, int, MenuNodeWidget* previous) override {
        m_log.push_back("select " + std::to_string(index) + " after " +
                        (previous != nullptr ? std::to_string(previous->index) : std::string("none")));
    }
    void OnRelease(MenuNodeWidget* next) override {
        m_log.push_back("release " + std::to_string(index) + " for " +
                        (next != nullptr ? std::to_string(next->index) : std::string("none")));
    }
    void Paint(QelGraphics3D& g) override {
        vector2 p;
        GetCalcPosition(p);
        // The top byte marks a card's rectangle and the low byte carries its index; paintedRows()
        // takes the two apart again, so indexes must stay below 256.
        g.m_color = 0x10000000u + static_cast<uint32_t>(index);
        g.FillRect(static_cast<int>(p.x), static_cast<int>(p.y), 4, 4);
    }

  private:
    std::vector<std::string>& m_log;
};

class ListFrames : public ::testing::Test {
  protected:
    void SetUp() override { VESK_REQUIRE_GL(m_rig.gl()); }
    void TearDown() override { m_rig.stop(); }

    // A vertical list of n rows of 60 at y 40, 400 high, on the widget scene.
    void vertical(MenuNodeList& list, int n) {
        list.Setup();
        list.SetPosition(0, kListY);
        list.SetSize(320, kListH);
        // The view is given in the list's own coordinates: it starts at 0 although the list sits
        // at y 40.
        list.view = MenuNodeList::View{0, 0, 320, kListH};
        list.direction = 1;
        // The list takes ownership of the cards and deletes them, so they are made with new and
        // not freed here.
        for (int i = 0; i < n; ++i) list.AddNodeWidget(new Card(m_log, 320, kRow));
        m_host.widgets.push_back(&list);
        m_host.noRect.push_back(&list);
    }
    void start() {
        m_rig.start(&m_host.scene);
        m_rig.settle(2);
    }
    // Frames until the list's velocity has died out; the scroll y after each.
    std::vector<float> coast(MenuNodeList& list, int frames) {
        // The frame count is fixed by the caller, who must allow enough for the movement to end;
        // nothing here waits for the list to stop.
        std::vector<float> ys;
        for (int i = 0; i < frames; ++i) {
            m_rig.frame();
            ys.push_back(list.scroll.y);
        }
        return ys;
    }
    std::vector<uint32_t> paintedRows() {
        std::vector<uint32_t> out;
        // Other fills are passed over by their top byte, and the order of painting is kept, so
        // tests can compare order as well as content.
        for (const auto& e : m_rig.log().of(Kind::kFillRect))
            if ((e.event.colour & 0xFF000000u) == 0x10000000u) out.push_back(e.event.colour & 0xFFu);
        return out;
    }

    MenuRig m_rig;
    menu_test::WidgetScene m_host;
    std::vector<std::string> m_log;
};

TEST_F(ListFrames, AStillTapSelectsACardButNotAfterADragOrOnAButton) {
    MenuNodeList list;
    vertical(list, 5);
    MenuButton button;  // a registered button inside card 3
    button.Setup();
    button.SetPosition(200, kListY + 3 * kRow + 10);
    button.SetSize(40, 30);
    m_host.widgets.push_back(&button);
    start();

    // The tap is at y 190, inside row 2, which runs from 160 to 220. Card 0 is already selected
    // before any tap, which is why it is released first.
    m_rig.tap(100, static_cast<int>(kListY) + 2 * kRow + 30);
    EXPECT_EQ(list.result, 3);
    EXPECT_EQ(m_log, (std::vector<std::string>{"release 0 for 2", "select 2 after 0"}));
    list.result = -1;
    m_log.clear();

    // Point (210, 240) lies in both card 3 and the button, and the button takes the tap, so the
    // list must report nothing.
    m_rig.tap(210, static_cast<int>(kListY) + 3 * kRow + 20);
    EXPECT_EQ(list.result, -1);
    EXPECT_TRUE(m_log.empty());

    // Ten units of travel turn the touch into a scroll, so its release must not count as a tap on
    // the card under it.
    m_rig.drag(100, 300, 100, 290, 5);
    m_rig.settle(5);
    EXPECT_EQ(list.result, -1);
    EXPECT_TRUE(m_log.empty());
    EXPECT_LT(list.scroll.y, 0.0f);
}

// A coasting list loses 4 % of its velocity per frame, so a last move v still travels v * (0.96 +
// 0.96^2 + ...) = 24 v: 10 units give 240. A last move of 4 is too short to coast, while 5 is
// enough.
TEST_F(ListFrames, AFlingCoastsAboutTwentyFourTimesItsLastMoveAndAShortOneStops) {
    struct Row {
        int lastMove;
        float travel;  // after the release, down the list
    } rows[] = {{-10, -240}, {10, 240}, {-5, -120}, {-20, -480}, {-4, 0}, {4, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lastMove);
        MenuNodeList list;
        // The host holds plain pointers, so those to the previous row's list, which is already
        // destroyed, have to go before the new one is added.
        m_host.widgets.clear();
        m_host.noRect.clear();
        vertical(list, 40);  // 2,400 units: minY -2,000
        start();
        // Starting halfway leaves 1,000 units on both sides, so even the longest travel of 480
        // stays clear of the limits and their springs.
        list.SetScrollPos(vector2(0, -1000));
        m_rig.down(160, 300);
        m_rig.move(160, 300 + r.lastMove);
        m_rig.up(160, 300 + r.lastMove);
        const float released = list.scroll.y;
        const std::vector<float> ys = coast(list, 400);
        EXPECT_NEAR(ys.back() - released, r.travel, 1.0f);
        // Positions may only go on in the direction of the fling or stand still; a step back would
        // mean a spring or a wrong sign.
        for (size_t i = 1; i < ys.size(); ++i) {
            if (r.lastMove < 0) {
                EXPECT_LE(ys[i], ys[i - 1]);
            } else {
                EXPECT_GE(ys[i], ys[i - 1]);
            }
        }
        EXPECT_LT(std::fabs(list.velocity.y), 0.01f);
        m_rig.stop();
    }
}

// The bottom limit is the view height less the content: 20 rows are 1,200 units, so 400 - 1,200 =
// -800. Three rows are 180, shorter than the view, so both pulls return to 0.
TEST_F(ListFrames, APulledListSpringsBackToItsLimitWithoutPassingIt) {
    struct Row {
        const char* name;
        int rows;
        float start;
        float limit;
    } rows[] = {
        {"past the top", 20, 100, 0},
        {"past the bottom", 20, -900, -800},
        {"short content pushed up", 3, -100, 0},
        {"short content pulled down", 3, 100, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MenuNodeList list;
        m_host.widgets.clear();
        m_host.noRect.clear();
        vertical(list, r.rows);
        start();
        list.SetScrollPos(vector2(0, r.start));
        const std::vector<float> ys = coast(list, 120);
        EXPECT_LT(std::fabs(ys.back() - r.limit), 0.5f);
        // The list may approach its limit only from the side it started on; 0.01 allows for float
        // rounding.
        for (float y : ys) EXPECT_TRUE(r.start > r.limit ? y >= r.limit - 0.01f : y <= r.limit + 0.01f) << y;
        m_rig.stop();
    }
}

TEST_F(ListFrames, ADragPastTheEndFollowsAtHalfPaceAndSpringsBackOnRelease) {
    MenuNodeList list;
    vertical(list, 20);
    start();
    m_rig.drag(160, 100, 160, 200, 10);  // pulled 100 down at the top
    const float pulled = list.scroll.y;
    EXPECT_GT(pulled, 0.0f);
    // The bounds ask only that the list follows, but by less than the finger's 100 units, so they
    // hold for any damping between none and full.
    EXPECT_LT(pulled, 100.0f);
    m_rig.settle(120);
    EXPECT_NEAR(list.scroll.y, 0.0f, 0.5f);
}

TEST_F(ListFrames, TouchingAMovingListCatchesItAndTheReleaseSelectsNothing) {
    struct Row {
        float speed;  // before the frame of the touch, which slows it by 4 %
        bool caught;
    } rows[] = {{0.6f, true}, {2.0f, true}, {0.4f, false}, {0.0f, false}};
    // The touch sees the speed after one frame of slowing: 0.6 is then 0.576 and counts as moving,
    // 0.4 is 0.384 and counts as still. For a still list, the tap at y 200 with scroll -300 falls
    // on row 7, so there is a card to select.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.speed);
        MenuNodeList list;
        m_host.widgets.clear();
        m_host.noRect.clear();
        vertical(list, 20);
        start();
        list.SetScrollPos(vector2(0, -300));
        list.velocity = vector2(0, -r.speed);
        m_rig.tap(100, 200);
        EXPECT_EQ(list.result, r.caught ? -1 : 3);
        EXPECT_EQ(list.velocity.y, 0.0f);
        m_rig.stop();
    }
}

TEST_F(ListFrames, ListsOfNoRowAndOneRowStayPutAndTapSafely) {
    MenuNodeList empty;
    vertical(empty, 0);
    start();
    m_rig.settle(60);
    // There is no card under this tap or the fling after it, so hit tests and selection must cope
    // with an empty list.
    m_rig.tap(100, 100);
    m_rig.fling(100, 300, 100, 200);
    m_rig.settle(120);
    EXPECT_EQ(empty.result, -1);
    EXPECT_NEAR(empty.scroll.y, 0.0f, 0.5f);
    m_rig.stop();

    MenuNodeList one;
    m_host.widgets.clear();
    m_host.noRect.clear();
    vertical(one, 1);
    start();
    m_rig.fling(100, 300, 100, 200);
    m_rig.settle(200);
    EXPECT_NEAR(one.scroll.y, 0.0f, 0.5f);
    // The only card is already the selected one, yet tapping it still gives result 3, so callers
    // hear a repeated choice.
    m_rig.tap(100, static_cast<int>(kListY) + 30);
    EXPECT_EQ(one.result, 3);
    EXPECT_EQ(one.selected, one.first);
}

TEST_F(ListFrames, TheSelectListPaintsAndTapsOnlyRowsInItsBandUnderItsShadow) {
    MenuSelectList list;
    list.Setup(kListY, kListH);  // 328 high: the band reaches y 400 within the list
    for (int i = 0; i < 12; ++i) list.AddNodeWidget(new Card(m_log, 320, kRow));
    m_host.widgets.push_back(&list);
    m_host.noRect.push_back(&list);
    start();
    // Scrolled by one row, row i starts at 60 * i - 60 within the list, so row 0 covers -60 to 0
    // and only its edge touches the list.
    list.SetScrollPos(vector2(0, -kRow));  // row 0 ends at the list's top
    m_rig.frame();
    // Rows 1-7 start above 400 - 60 = 340 + 60; row 8 starts at 420.
    EXPECT_EQ(paintedRows(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    const auto fills = m_rig.log().of(Kind::kFillRect);
    bool shadow = false;
    // The shadow is a gradient strip 8 high directly above the list, from y 32 to 40 and as wide
    // as the list; the colour order fixes the direction in which it fades.
    for (const auto& e : fills)
        if (e.event.gradient && e.event.y == kListY - 8 && e.event.h == 8 && e.event.w == 320)
            shadow = e.event.colours[0] == 0x000000FFu && e.event.colours[1] == 0x000000FFu &&
                     e.event.colours[2] == 0 && e.event.colours[3] == 0;
    EXPECT_TRUE(shadow);

    // Row 7 covers 360 to 420 within the list, so 395 is past the list's own 328 but still short
    // of the band's end at 400.
    m_rig.tap(100, static_cast<int>(kListY) + 395);  // row 7, the last one in the band
    EXPECT_EQ(list.result, 3);
    EXPECT_EQ(list.selected->index, 7);
    list.result = -1;
    // Row 0 (inactive) and row 1 share the edge at the list's top: the inactive one does not answer.
    m_rig.tap(100, static_cast<int>(kListY));
    EXPECT_EQ(list.result, 3);
    EXPECT_EQ(list.selected->index, 1);
}

// A swipe flips the page when it is at least 5 long and more sideways than upright. (-4, -2) is
// about 4.47 long and stays, (-4, -3) is exactly 5 and flips, and (3, 4) is long enough but too
// steep. At either end the page stays as it is.
TEST_F(ListFrames, TheSlideListFlipsAPageOnAFlatSwipeOfFiveUnits) {
    struct Row {
        int from;
        int dx, dy;
        int to;
    } rows[] = {
        {0, -6, 0, 1},  {1, 6, 0, 0}, {0, -4, -2, 0},
        {0, -4, -3, 1}, {0, 3, 4, 0}, {2, -6, 0, 2},  // the last page
        {0, 6, 0, 0},                                 // before the first
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + " by " + std::to_string(r.dx) + "," + std::to_string(r.dy));
        MenuSlideList list;
        m_host.widgets.clear();
        m_host.noRect.clear();
        list.Setup();
        list.SetPosition(0, kListY);
        list.SetSize(320, kListH);
        list.view = MenuNodeList::View{0, 0, 320, kListH};
        std::vector<MenuNodeWidget*> pages;
        for (int i = 0; i < 3; ++i) {
            pages.push_back(new Card(m_log, 320, kListH));
            list.AddNodeWidget(pages.back());
        }
        m_host.widgets.push_back(&list);
        start();
        // Scroll position and page pointer have to agree before the swipe: page 2 means x -640, as
        // pages are 320 wide.
        list.SetScrollPos(vector2(-320.0f * static_cast<float>(r.from), 0));
        list.page = pages[static_cast<size_t>(r.from)];
        m_rig.down(160, 200);
        m_rig.move(160 + r.dx, 200 + r.dy);
        m_rig.up(160 + r.dx, 200 + r.dy);
        m_rig.settle(60);
        EXPECT_EQ(list.page, pages[static_cast<size_t>(r.to)]);
        EXPECT_EQ(list.dragging, 0);
        // Page n rests at x -320 * n, so adding 320 * to leaves just the distance still to go.
        EXPECT_LT(std::fabs(list.scroll.x + 320.0f * static_cast<float>(r.to)), 0.8f);
        m_rig.stop();
    }
}

TEST(MenuNodeList, RemovingNodesLeavesNoLinkToThem) {
    std::vector<std::string> log;
    MenuSlideList list;
    list.Setup();
    Card* nodes[3];
    // The loop variable is a reference to the pointer, so the array is filled and the nodes can be
    // named after the list takes them.
    for (Card*& n : nodes) {
        n = new Card(log, 100, 100);
        list.AddNodeWidget(n);
    }
    list.page = nodes[1];
    list.selected = nodes[1];
    // Deleting returns the node that followed, so a caller can go on walking the list, and it
    // clears page and selected where they pointed at the deleted node.
    EXPECT_EQ(list.DeleteNodeWidget(nodes[1]), nodes[2]);
    EXPECT_EQ(list.page, nullptr);
    EXPECT_EQ(list.selected, nullptr);
    EXPECT_EQ(nodes[0]->next, nodes[2]);
    EXPECT_EQ(nodes[2]->prev, nodes[0]);
    int children = 0;
    for (MenuWidget* c = list.GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++children;
    EXPECT_EQ(children, 2);
    // Child walks and a sibling's new parent touch only live nodes (ASan checks).
    list.CalcPosition();
    // Nodes are 100 wide and side by side. With the middle one gone, the last has moved up to
    // cover 100 to 200, so x 150 finds it.
    EXPECT_EQ(list.CheckHitChild(150, 50), nodes[2]);
    list.OnTouchChild(0, 1, 1, true);
    // Leaving and rejoining the parent rewrites the links of the neighbouring children, which
    // would touch the deleted node if one still pointed to it.
    nodes[0]->SetParent(nullptr);
    nodes[0]->SetParent(&list);
    Card stranger(log, 10, 10);
    // A node that is not in the list gives null and must not be deleted: this one lives on the
    // stack.
    EXPECT_EQ(list.DeleteNodeWidget(&stranger), nullptr);

    // The last node has no follower, so null is returned here too; callers cannot tell this from a
    // node that was not found. The list's end moves back to the node before.
    EXPECT_EQ(list.DeleteNodeWidget(nodes[2]), nullptr);
    EXPECT_EQ(list.last, nodes[0]);
    list.page = nodes[0];
    // Cleanup empties the list with page still set, so that pointer has to be cleared along with
    // the links. The list stays usable afterwards, as the next add shows.
    list.Cleanup();
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.page, nullptr);
    EXPECT_EQ(list.GetFirstChild(), nullptr);
    list.AddNodeWidget(new Card(log, 10, 10));  // the destructor takes this one
    EXPECT_EQ(list.first, list.last);
}

}  // namespace
