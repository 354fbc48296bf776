/*
 * Runs a table of touch gestures through the play scene, with a single mark (or a mark and its
 * pair) per stage, and checks the rank, judge time and press time that the scene records. Small
 * builders turn a few numbers into touch events, rows() holds the table, and each row index
 * becomes one parameterised test. That test writes the stage, starts play, queues the touches and
 * runs frames past the mark's end. Stage, item and selection must be in place before play starts,
 * while the screen angles can only be set on the chart once it is loaded.
 */
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tests/play/PlayTest.h"

using namespace play_test;
using vesk::content::ChartDesc;

namespace {

constexpr int kDown = QelcTouchLine::kTouchDown;
constexpr int kMove = QelcTouchLine::kTouchMove;
constexpr int kUp = QelcTouchLine::kTouchUp;
constexpr float kX = 160.0f;
constexpr float kY = 300.0f;

struct Row {
    const char* what;
    int kind;     // raw kind of the mark at 1000 ms (long marks: 2 beats, to 2000 ms)
    bool paired;  // a second-hand Flick at the same time (angle 180)
    int item;     // item type of item 1 (0: none)
    // Each entry is {ms, kind, finger id, x, y}.
    std::vector<TouchEvent> touches;
    // 4 is what an on-time gesture earns and 1 what a failed one gets, so a row whose gesture does
    // not count expects 1, not 0.
    unsigned rank;  // expected low nibble (0: not judged)
    int judgeTime;  // expected judge time, -1: not checked
    int pressTime;  // expected press time, -1: not checked, -2: none
};

// Down and up share one spot, so the gesture has no direction. The default 40 ms spans more than
// two 60 Hz frames, which puts press and release in different frames.
std::vector<TouchEvent> tap(int at, int id = 0, int hold = 40) {
    return {{at, kDown, id, kX, kY}, {at + hold, kUp, id, kX, kY}};
}

// The single move carries the whole (dx, dy) and the release repeats its position, so the stroke
// is exactly as long as (dx, dy). flick(1000, 7, 0) gives events at 1000, 1017 and 1060 ms.
std::vector<TouchEvent> flick(int at, float dx, float dy, int id = 0, float x = kX) {
    return {
        {at, kDown, id, x, kY}, {at + 17, kMove, id, x + dx, kY + dy}, {at + 60, kUp, id, x + dx, kY + dy}};
}

// Appends without sorting: two taps at 1000 ms on different fingers come out as 1000, 1040, 1000,
// 1040, so the result need not be in time order.
std::vector<TouchEvent> join(std::vector<std::vector<TouchEvent>> parts) {
    std::vector<TouchEvent> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The end is exclusive: beatTaps(1000, 2040, 250) taps at 1000, 1250, 1500, 1750 and 2000 ms. The
// interval must stay above the 30 ms hold, or finger 0 would go down again before it is up.
std::vector<TouchEvent> beatTaps(int from, int to, int every) {
    std::vector<TouchEvent> e;
    for (int t = from; t < to; t += every) {
        auto one = tap(t, 0, 30);
        e.insert(e.end(), one.begin(), one.end());
    }
    return e;
}

std::vector<TouchEvent> scratch(int from, int to, int every) {
    std::vector<TouchEvent> e = {{from, kDown, 0, kX, kY}};
    float x = kX;
    for (int t = from + every; t < to; t += every) {
        // Swings between 160 and 172, so every move covers 12 px. Exact float comparison works
        // because x is only ever assigned these two values.
        x = x == kX ? kX + 12.0f : kX;
        e.push_back({t, kMove, 0, x, kY});
    }
    e.push_back({to, kUp, 0, x, kY});
    return e;
}

// On-time judge times land on the first frame at or after the event: 1016 ms for 1000.
const std::vector<Row>& rows() {
    // Strokes of 20 px at 60 and 70 degrees, about (10, 17.3) and (6.8, 18.8). Their equal length
    // leaves only the angle to explain why one row passes and the other fails.
    const float c60 = 20.0f * std::cos(60.0f * 3.14159265f / 180.0f);
    const float s60 = 20.0f * std::sin(60.0f * 3.14159265f / 180.0f);
    const float c70 = 20.0f * std::cos(70.0f * 3.14159265f / 180.0f);
    const float s70 = 20.0f * std::sin(70.0f * 3.14159265f / 180.0f);
    // Built on the first call and kept, so references to rows stay valid for the whole run.
    // Several rows sit on either side of a limit: (7, 0) counts as a flick while (6, 3), about 6.7
    // px long, does not; taps 250 ms apart keep a beat alive, while a 300 ms gap ends it at 1316
    // ms.
    static const std::vector<Row> r = {
        {"tap on time", kMarkTap, false, 0, tap(1000), 4, 1016, 1016},
        {"tap 50 ms late", kMarkTap, false, 0, tap(1050), 3, 1050, 1050},
        {"tap down and up in one frame",
         kMarkTap,
         false,
         0,
         {{1000, kDown, 0, kX, kY}, {1000, kUp, 0, kX, kY}},
         4,
         1016,
         -1},
        {"tap too early is no hit", kMarkTap, false, 0, tap(700), 1, -1, -2},
        {"flick (7, 0)", kMarkFlick, false, 0, flick(1000, 7, 0), 4, 1016, 1016},
        {"flick (6, 3) too short", kMarkFlick, false, 0, flick(1000, 6, 3), 1, -1, 1016},
        {"flick at 60 degrees", kMarkFlick, false, 0, flick(1000, c60, -s60), 4, 1016, -1},
        {"flick at 70 degrees", kMarkFlick, false, 0, flick(1000, c70, -s70), 1, -1, -1},
        {"flick the wrong way", kMarkFlick, false, 0, flick(1000, -20, 0), 1, -1, -1},
        {"mirrored flick moves left", kMarkFlick, false, 7, flick(1000, -20, 0), 4, 1016, -1},
        {"simplified controls: a flick is a tap", kMarkFlick, false, 4, tap(1000), 4, 1016, -1},
        {"hold to the end",
         kMarkHold,
         false,
         0,
         {{1000, kDown, 0, kX, kY}, {2040, kUp, 0, kX, kY}},
         4,
         -1,
         1016},
        {"hold let go half way",
         kMarkHold,
         false,
         0,
         {{1000, kDown, 0, kX, kY}, {1600, kUp, 0, kX, kY}},
         2,
         -1,
         1016},
        {"hold down and up in one frame does not start",
         kMarkHold,
         false,
         0,
         {{1000, kDown, 0, kX, kY}, {1000, kUp, 0, kX, kY}},
         1,
         -1,
         -2},
        {"scratch kept moving", kMarkScratch, false, 0, scratch(1000, 2040, 50), 4, -1, 1016},
        {"scratch standing still ends after 800 ms",
         kMarkScratch,
         false,
         0,
         {{1000, kDown, 0, kX, kY}, {2040, kUp, 0, kX, kY}},
         4,
         1816,
         1016},
        {"scratch let go early", kMarkScratch, false, 0, scratch(1000, 1400, 50), 1, -1, 1016},
        {"beat tapped every 250 ms", kMarkBeat, false, 0, beatTaps(1000, 2040, 250), 4, -1, 1016},
        {"beat with a 300 ms gap", kMarkBeat, false, 0, beatTaps(1016, 1400, 300), 1, 1316, 1016},
        {"merry-go-round every sub-tick", kMarkMerryGoRound, false, 0,
         join({tap(1000), tap(1250), tap(1500)}), 4, -1, 1016},
        {"merry-go-round one sub-tick missed", kMarkMerryGoRound, false, 0, join({tap(1000), tap(1500)}), 3,
         -1, 1016},
        {"dual tap together", kMarkDualTap, false, 0, join({tap(1000, 0), tap(1000, 1)}), 4, 1016, 1016},
        {"dual tap second three frames later", kMarkDualTap, false, 0, join({tap(1000, 0), tap(1050, 1)}), 4,
         1016, 1016},
        {"slide hold flicked then held",
         kMarkSlideHold,
         false,
         0,
         {{1000, kDown, 0, kX, kY}, {1034, kMove, 0, kX + 20, kY}, {2040, kUp, 0, kX + 20, kY}},
         4,
         -1,
         1016},
        {"slide hold never flicked",
         kMarkSlideHold,
         false,
         0,
         {{1000, kDown, 0, kX, kY}, {2040, kUp, 0, kX, kY}},
         1,
         -1,
         1016},
        {"dual hold with two fingers",
         kMarkDualHold,
         false,
         0,
         {{1000, kDown, 0, kX, kY},
          {1000, kDown, 1, kX + 60, kY},
          {2040, kUp, 0, kX, kY},
          {2040, kUp, 1, kX + 60, kY}},
         4,
         -1,
         1016},
        {"dual hold with one finger",
         kMarkDualHold,
         false,
         0,
         {{1000, kDown, 0, kX, kY}, {2040, kUp, 0, kX, kY}},
         1,
         -1,
         -2},
        {"dual flick both ways", kMarkFlick, true, 0,
         join({flick(1000, 20, 0, 0), flick(1000, -20, 0, 1, kX + 60)}), 4, 1016, 1016},
        {"dual flick both the same way", kMarkFlick, true, 0,
         join({flick(1000, 20, 0, 0), flick(1000, 20, 0, 1, kX + 60)}), 1, -1, 1016},
        {"dual flick without its pair: one matching flick", kMarkDualFlick, false, 0,
         join({flick(1000, 20, 0, 0), tap(1000, 1, 60)}), 4, 1016, 1016},
    };
    return r;
}

class HitCheck : public PlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(HitCheck, EachMarkKindIsJudgedByItsGesture) {
    const Row& r = rows()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(r.what);
    ChartDesc c = stageChart(6.0f);
    VeskMarkData m = mark(1000, r.kind, 2.0f);
    m.heading = 90.0f;
    c.marks = {m};
    std::vector<unsigned char> ext;
    if (r.paired) {
        // The partner goes into the second chart, not into c.marks, and shares lists 1 to 3 with
        // the main chart.
        vesk::content::ChartExtDesc e;
        e.lists[1] = c.lists[1];
        e.lists[2] = c.lists[2];
        e.lists[3] = c.lists[3];
        e.marks = {mark(1000, kMarkFlick)};
        ext = vesk::content::buildChartExt(e);
    }
    // The AC-NORMAL chart reads the second-hand file.
    const int difficulty = r.paired ? 4 : 1;
    h().writeStageZip(0, difficulty, vesk::content::buildChart(c), ext);
    if (r.item != 0) {
        // Item 1 needs both the row's effect kind and a stock of one before select() picks it; 0
        // in that call stands for no item.
        h().app().GetMasterData().m_items[1].m_effectKind = r.item;
        h().app().GetSaveData().m_itemSave[1].m_count = 1;
    }
    h().select(0, difficulty, false, 1, r.item != 0 ? 1 : 0);
    ASSERT_TRUE(h().startPlay());
    // This is the scene's own loaded mark. The stage is already written, so changing c or m from
    // here on would not reach play.
    VeskMarkData& loaded = scene().chart().m_main.marks[0];
    // Loading must have linked a partner exactly when the row asks for one; stopping here keeps a
    // wrongly built stage from being judged as if it were right.
    ASSERT_EQ(loaded.paired != nullptr, r.paired);
    // Flicks point right on screen; a pair points left.
    loaded.screenAngle = 0.0f;
    if (loaded.paired) loaded.paired->screenAngle = 180.0f;
    // The frames that follow run to 3000 ms, well past the last release in the table at 2040 ms,
    // so missed and dropped marks have been judged when the info is read.
    h().queue(r.touches);
    while (h().nextJudgeTime() < 3000) h().frame();
    const MarkInfo& info = scene().infos()[0];
    EXPECT_EQ(rankOf(info.rank), r.rank);
    if (r.judgeTime >= 0) {
        EXPECT_EQ(info.judgeTime, r.judgeTime);
    }
    if (r.pressTime >= 0) {
        EXPECT_EQ(info.pressTime, r.pressTime);
    } else if (r.pressTime == -2) {
        EXPECT_EQ(info.pressTime, -1);
    }
}

// The range follows the table's size, so adding a row is enough to add a test.
INSTANTIATE_TEST_SUITE_P(Kinds, HitCheck, ::testing::Range(0, static_cast<int>(rows().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             std::string n;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "flick (7, 0)" becomes "flick__7__0_". Two descriptions that differ
                             // only in punctuation would collide. The cast keeps a negative char
                             // out of isalnum, where it is undefined.
                             for (const char* p = rows()[static_cast<size_t>(i.param)].what; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

}  // namespace
