// A touch script for the reference host that plays a chart: each main mark's
// gesture at its time, counted in host frames from the frame the play started.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/VeskGameData.h"
#include "game/VeskPlayTime.h"
#include "game/VeskScreenDirection.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/formats/ChartWriter.h"
#include "tools/content/formats/demo_content.h"

namespace vesk {
namespace content {

namespace {

// One finished script line. frame repeats the number the text begins with, so the lines can be
// sorted without parsing them.
struct Line {
    int frame;
    int order;
    std::string text;
};

// Host pixels of a 1080x1920 screen: the logical view is 3.375 pixels a unit across.
constexpr float kScale = 3.375f;
// Half of the 1080-pixel width. The first finger of a gesture goes down here; the second finger of
// a dual mark goes down 200 pixels to the right, at 740.
constexpr float kX = 540.0f;
constexpr float kY = 1100.0f;

// Script frames start at 1, also when they count from the play's start.
int frameAt(int start, int ms) {
    // Rounds up, so an action does not come in a frame before its time. With start 0 and ms 0 the
    // sum is 0 and is raised to 1.
    return std::max(start + static_cast<int>(std::ceil(static_cast<float>(ms) / kVeskFrameMs)), 1);
}

// Coordinates are rounded to whole pixels: frame 120, "down", id 2 at (540, 1100) becomes "120
// down 2 540 1100".
void add(std::vector<Line>& out, int frame, const char* action, int id, float x, float y) {
    char text[96];
    std::snprintf(text, sizeof text, "%d %s %d %.0f %.0f", frame, action, id, x, y);
    out.push_back({frame, static_cast<int>(out.size()), text});
}

// Turns one mark into script lines. A gesture may use both id and id + 1, so the caller must keep
// the two free. Lines are appended mark by mark, not in frame order; runTouchScript sorts them
// afterwards.
void gesture(std::vector<Line>& out, const VeskGameData& chart, const VeskMarkData& m, int start, int id) {
    const int t = m.time;
    // Held marks are released 20 ms after the late bound. The loops that stop at end - 20
    // therefore stop at the late bound itself.
    const int end = static_cast<int>(m.lateBound) + 20;
    const float a = VeskScreenFlickAngle(chart, m) * 3.14159265f / 180.0f;
    // The drag is 30 logical units long, 101.25 pixels. The sine is negated, so an angle of 90
    // degrees moves the finger to a smaller y, from 1100 to about 999.
    const float fx = 30.0f * kScale * std::cos(a);
    const float fy = -30.0f * kScale * std::sin(a);
    switch (m.kind) {
        case kMarkFlick:
        case kMarkSlideHold:
            add(out, frameAt(start, t), "down", id, kX, kY);
            add(out, frameAt(start, t) + 2, "move", id, kX + fx, kY + fy);
            // The release comes at least one frame after the move: with the press in frame 100 and
            // the move in 102, it is 103 at the earliest, however short the mark.
            add(out, std::max(frameAt(start, end), frameAt(start, t) + 3), "up", id, kX + fx, kY + fy);
            break;
        case kMarkHold:
        case kMarkScratch:
        case kMarkDualHold:
            add(out, frameAt(start, t), "down", id, kX, kY);
            if (m.kind == kMarkDualHold) add(out, frameAt(start, t), "down", id + 1, kX + 200, kY);
            // The finger swings between two places every 50 ms, as s / 50 is odd and even in turn:
            // from t = 1000, time 1050 gives x = 580 and 1100 gives 540.
            if (m.kind == kMarkScratch)
                for (int s = t + 50; s < end - 20; s += 50)
                    add(out, frameAt(start, s), "move", id, kX + ((s / 50) % 2) * 40, kY);
            add(out, frameAt(start, end), "up", id, kX, kY);
            if (m.kind == kMarkDualHold) add(out, frameAt(start, end), "up", id + 1, kX + 200, kY);
            break;
        case kMarkBeat:
            // One short press every 100 ms up to the late bound: time 1000 and late bound 1250
            // give presses at 1000, 1100 and 1200.
            for (int s = t; s < end - 20; s += 100) {
                add(out, frameAt(start, s), "down", id, kX, kY);
                add(out, frameAt(start, s) + 2, "up", id, kX, kY);
            }
            break;
        case kMarkMerryGoRound:
            for (int j = 0; j < m.subTickCount; ++j) {
                // Tick 0 falls on the mark's own time. With an interval of 0.5 and a beat of 500
                // the taps follow at 0, 250 and 500 ms; fractions of a millisecond are dropped.
                const int s = t + static_cast<int>(static_cast<float>(j) * m.subTickInterval * m.beat);
                add(out, frameAt(start, s), "tap", id, kX, kY);
            }
            break;
        // Both kinds get the same gesture: the first finger drags while the second stays in place,
        // and both lift four frames after the press.
        case kMarkDualTap:
        case kMarkDualFlick:
            add(out, frameAt(start, t), "down", id, kX, kY);
            add(out, frameAt(start, t), "down", id + 1, kX + 200, kY);
            add(out, frameAt(start, t) + 2, "move", id, kX + fx, kY + fy);
            add(out, frameAt(start, t) + 4, "up", id, kX + fx, kY + fy);
            add(out, frameAt(start, t) + 4, "up", id + 1, kX + 200, kY);
            break;
        default:
            add(out, frameAt(start, t), "tap", id, kX, kY);
            break;
    }
}

// vesk-content touch-script OUT --demo N --start FRAME|play [--miss I,J,...]
int runTouchScript(int argc, char** argv) {
    const char* outPath = nullptr;
    int demo = -1;
    int start = -1;
    // "--start play": the script waits for the play to start and counts from there.
    bool afterPlayStart = false;
    std::set<int> misses;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0 && i + 1 < argc) {
            demo = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--start") == 0 && i + 1 < argc) {
            ++i;
            // With "play" the frames count from 0, because the "wait play" line written below
            // moves the origin to the start of the play.
            afterPlayStart = std::strcmp(argv[i], "play") == 0;
            start = afterPlayStart ? 0 : std::atoi(argv[i]);
        } else if (std::strcmp(argv[i], "--miss") == 0 && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ',')) misses.insert(std::atoi(item.c_str()));
        } else if (outPath == nullptr) {
            outPath = argv[i];
        }
    }
    const std::vector<DemoStage> stages = demoStages();
    // demo and start begin at -1, so a missing option ends here as well; a start of 0 is valid.
    if (outPath == nullptr || demo < 0 || demo >= static_cast<int>(stages.size()) || start < 0) {
        std::fprintf(stderr,
                     "usage: vesk-content touch-script OUT --demo N --start FRAME|play [--miss I,J,...]\n");
        return 2;
    }
    // The chart is built as file bytes and read back through the game's loader, so the gestures
    // use the marks as the game sees them.
    const std::vector<unsigned char> bytes = buildChart(stages[static_cast<size_t>(demo)].desc);
    VeskGameData chart;
    chart.Initialize();
    chart.m_stageId = demo;
    if (chart.LoadGameData(bytes.data(), static_cast<int>(bytes.size()), false) != 1) return 1;
    chart.BuildTimingData(false, false);
    std::vector<Line> lines;
    for (int i = 0; i < chart.markCount(); ++i) {
        if (misses.count(i)) continue;
        // Ids run 0, 2, 4, 6 and repeat, which leaves the odd ones to second fingers: mark 5 has 2
        // and 3. Four marks in a row can thus overlap without sharing an id. A missed mark still
        // uses up its index, so the ids of the others do not shift.
        gesture(lines, chart, chart.m_main.marks[static_cast<size_t>(i)], start, (i % 4) * 2);
    }
    // A long hold adds its release before later marks add their presses, hence the sort. It must
    // be stable: lines of the same frame keep their order, so a press stays ahead of its own
    // release.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.frame < b.frame; });
    std::string text =
        "# frame action id x y (generated from the chart of demo stage " + std::to_string(demo) + ")\n";
    if (afterPlayStart) text += "wait play\n";
    for (const Line& l : lines) text += l.text + "\n";
    return writeOutputFile(outPath, text.data(), text.size());
}

ContentFormat makeFormat() {
    ContentFormat f;
    f.name = "touch-script";
    f.summary = "touch script of the reference host that plays a demo chart";
    f.commands.push_back(
        {"touch-script",
         "touch-script OUT --demo N --start FRAME|play [--miss I,J,...]   gestures for a demo chart",
         runTouchScript,
         "  --demo N      the demo stage whose chart is played (0 or 1)\n"
         "  --start FRAME the host frame in which the play started; 'play' starts the script with\n"
         "                'wait play', so that its frames count from the frame the play starts in\n"
         "  --miss LIST   main marks (by index) left untouched\n",
         {"--demo", "--start", "--miss"}});
    return f;
}

const bool kRegistered = registerFormat(makeFormat());

}  // namespace

}  // namespace content
}  // namespace vesk
