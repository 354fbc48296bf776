// The launcher's own pieces: touch script, options and the summary's JSON.
#include "host/launcher/HostOptions.h"
#include "host/launcher/HostSummary.h"
#include "host/launcher/PngWriter.h"
#include "host/launcher/TouchScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vesk::host::ScriptEvent;
using Kind = vesk::host::ScriptEvent::Kind;

// Tests the launcher's parsers, script runner and writers by calling them directly, with texts and
// values held in the tests. Touch script text becomes events and waits, and a ScriptRunner then
// hands the events out frame by frame while reported states meet the waits. Those states come from
// parsing the library's log lines, as do the boot steps and play results. The rest covers command
// line options, the exact JSON text of a filled summary, and the conversion of GL pixels to rows
// for a PNG.
TEST(TouchScript, ParsesEveryEventKindAndOrdersByFrame) {
    // The "20 up" line stands before the "10 down" line so that sorting has work to do. The pairs
    // at frames 10 and 33 must keep their file order, or a move could run before its down.
    const std::string text =
        "# comment line\n"
        "20 up 1 5 6\n"
        "10 down 1 100.5 -3\n"
        "\n"
        "10 move 1 1e2 7   # trailing comment\n"
        "15 tap -4 0 0\n"
        "30 back\n"
        "31 suspend\n"
        "32 resume\n"
        "33 mic nan\n"
        "33 mic 42.5\n";
    vesk::host::TouchScript script;
    std::string error;
    ASSERT_TRUE(vesk::host::parseTouchScript(text, script, error)) << error;
    const std::vector<ScriptEvent>& ev = script.events;
    // Leaves out `level`, which is compared separately below because one of the values is NaN.
    struct Want {
        int frame;
        Kind kind;
        int id;
        float x, y;
    };
    // Kinds without a touch point are expected to keep id, x and y at 0. The row from "1e2" shows
    // that exponents are read (100), and the one from "tap -4" that negative ids are allowed.
    const std::vector<Want> want = {
        {10, Kind::Down, 1, 100.5f, -3.0f}, {10, Kind::Move, 1, 100.0f, 7.0f}, {15, Kind::Tap, -4, 0, 0},
        {20, Kind::Up, 1, 5.0f, 6.0f},      {30, Kind::Back, 0, 0, 0},         {31, Kind::Suspend, 0, 0, 0},
        {32, Kind::Resume, 0, 0, 0},        {33, Kind::Mic, 0, 0, 0},          {33, Kind::Mic, 0, 0, 0}};
    // Stops here on a size mismatch, since the loop and the fixed indexes below would read past
    // the end.
    ASSERT_EQ(ev.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(ev[i].frame, want[i].frame) << i;
        EXPECT_EQ(ev[i].kind, want[i].kind) << i;
        EXPECT_EQ(ev[i].id, want[i].id) << i;
        EXPECT_FLOAT_EQ(ev[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(ev[i].y, want[i].y) << i;
    }
    EXPECT_EQ(ev[0].line, 3);  // file lines survive the sort, for messages
    // NaN is a valid level and never equals itself, hence isnan. Events 7 and 8 are the two mic
    // lines of frame 33.
    EXPECT_TRUE(std::isnan(ev[7].level));
    EXPECT_FLOAT_EQ(ev[8].level, 42.5f);
    // Pins the number of each touch kind, so a change to the enum cannot shift them unnoticed.
    // Back carries no touch point and gives -1.
    EXPECT_EQ(vesk::host::touchAction(Kind::Down), 0);
    EXPECT_EQ(vesk::host::touchAction(Kind::Up), 1);
    EXPECT_EQ(vesk::host::touchAction(Kind::Move), 2);
    EXPECT_EQ(vesk::host::touchAction(Kind::Tap), 3);
    EXPECT_EQ(vesk::host::touchAction(Kind::Back), -1);
}

TEST(TouchScript, RejectsBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The cases fix the rules of the format: frames start at 1, extra arguments are refused like
    // missing ones, and a number must use up its whole word ("2px" fails). 99999999999 does not
    // fit a 32-bit int and is reported instead of wrapping. A wait line has no frame number in
    // front.
    const Case cases[] = {
        {"0 back\n", "line 1: bad frame number '0'"},
        {"5 back\nx tap 1 2 3\n", "line 2: bad frame number 'x'"},
        {"5\n", "line 1: missing event"},
        {"5 down 1 2\n", "line 1: down needs ID X Y"},
        {"5 up 1 2 3 4\n", "line 1: up needs ID X Y"},
        {"5 move one 2 3\n", "line 1: bad touch id 'one'"},
        {"5 tap 1 2px 3\n", "line 1: bad coordinates"},
        {"5 back now\n", "line 1: back takes no arguments"},
        {"5 mic\n", "line 1: mic needs LEVEL"},
        {"5 swipe 1 2 3\n", "line 1: unknown event 'swipe'"},
        {"99999999999 back\n", "line 1: bad frame number '99999999999'"},
        {"5 tap 99999999999 0 0\n", "line 1: bad touch id '99999999999'"},
        {"5 shot\n", "line 1: shot needs PATH (without spaces)"},
        {"5 shot a b\n", "line 1: shot needs PATH (without spaces)"},
        {"wait scene\n", "line 1: wait needs scene N, menu N, window, play or result"},
        {"5 back\nwait menu x\n", "line 2: wait needs scene N, menu N, window, play or result"},
        {"wait window 2\n", "line 1: wait needs scene N, menu N, window, play or result"},
        {"wait title\n", "line 1: wait needs scene N, menu N, window, play or result"},
    };
    for (const Case& c : cases) {
        vesk::host::TouchScript script;
        std::string error;
        EXPECT_FALSE(vesk::host::parseTouchScript(c.text, script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // A failed parse must hand back nothing, even when earlier lines were good: in "5 back"
        // followed by "x tap 1 2 3" the first line is valid, yet no event may remain.
        EXPECT_TRUE(script.events.empty());
        EXPECT_TRUE(script.waits.empty());
    }
}

// Only lines starting with "I/debugPrint: " count, and a scene or menu number must end the line,
// so "scene 2 later" is no state. "play start live" and "play result ..." match whatever their
// text adds, with value 0.
TEST(TouchScript, ReadsTheStatesTheLibraryLogs) {
    using State = vesk::host::ScriptState::Kind;
    struct Case {
        const char* line;
        bool state;
        State kind;
        int value;
    };
    const Case cases[] = {
        {"I/debugPrint: scene 3", true, State::Scene, 3},
        {"I/debugPrint: menu 0", true, State::Menu, 0},
        {"I/debugPrint: window open", true, State::Window, 0},
        {"I/debugPrint: play start live", true, State::Play, 0},
        {"I/debugPrint: play result {\"score\":1}", true, State::Result, 0},
        {"I/debugPrint: window closed", false, State::Scene, 0},
        {"I/debugPrint: scene x", false, State::Scene, 0},
        {"I/debugPrint: scene 2 later", false, State::Scene, 0},
        {"W/debugPrint: menu 1", false, State::Scene, 0},
        {"I/debugPrint: boot step 4", false, State::Scene, 0},
    };
    for (const Case& c : cases) {
        vesk::host::ScriptState s;
        ASSERT_EQ(vesk::host::scriptStateOfLogLine(c.line, s), c.state) << c.line;
        // For lines that are no state the table's kind and value are fillers, so they are not
        // compared.
        if (!c.state) continue;
        EXPECT_EQ(s.kind, c.kind) << c.line;
        EXPECT_EQ(s.value, c.value) << c.line;
    }
}

// Frames after a wait count from the frame that met it; each wait is met by a report after the one that met
// the wait before it, so the second "menu 0" is the return to the hub, not the first visit.
TEST(TouchScript, RunsLinesAfterAWaitFromTheFrameThatMetIt) {
    const std::string text =
        "3 tap 0 1 1\n"
        "wait scene 2\n"
        "10 shot /tmp/hub.png\n"
        "wait menu 0\n"
        "4 down 1 5 5\n"
        "wait menu 0\n"
        "1 back\n"
        "wait play\n"
        "1 up 1 5 5\n";
    vesk::host::TouchScript parsed;
    std::string error;
    ASSERT_TRUE(vesk::host::parseTouchScript(text, parsed, error)) << error;
    ASSERT_EQ(parsed.waits.size(), 4u);
    EXPECT_EQ(parsed.waits[1].line, 4);
    vesk::host::ScriptRunner runner(parsed);
    using State = vesk::host::ScriptState;
    // States in the order they are reported, each with its frame. Two share frame 21, so one frame
    // can meet two waits in turn; "menu 1" at 40 meets none, because the value has to match as
    // well as the kind.
    const std::vector<std::pair<int, State>> reports = {
        {20, {State::Kind::Menu, 0}},   // before the scene: does not meet "menu 0" after "scene 2"
        {21, {State::Kind::Scene, 2}},  // meets the first wait
        {21, {State::Kind::Menu, 0}},   // meets the second in the same frame
        {40, {State::Kind::Menu, 1}},
        {60, {State::Kind::Menu, 0}}};
    std::vector<std::pair<int, int>> ran;  // frame, script line
    // Each frame takes its events before the states of that frame are observed, so a wait met in
    // frame f can release events from f + 1 on. Script frames start at 1, so none is due earlier
    // than that.
    for (int f = 1; f <= 100; ++f) {
        for (const ScriptEvent& e : runner.take(f)) ran.push_back({f, e.line});
        for (const auto& r : reports)
            if (r.first == f) runner.observe(r.second, f);
    }
    const std::vector<std::pair<int, int>> want = {{3, 1}, {25, 5}, {31, 3}, {61, 7}};
    EXPECT_EQ(ran, want);
    // metAt() counts waits from 0 and gives the frame that met one, or -1 while it is still open.
    EXPECT_EQ(runner.metAt(2), 60);
    EXPECT_EQ(runner.metAt(3), -1);
    EXPECT_FALSE(runner.done());
    EXPECT_EQ(runner.leftOver(),
              std::vector<std::string>{"script line 9 never ran: its wait for play (line 8) was not met"});
    runner.observe({State::Kind::Play, 0}, 101);
    EXPECT_EQ(runner.take(102).size(), 1u);
    EXPECT_TRUE(runner.done());
    EXPECT_TRUE(runner.leftOver().empty());
}

TEST(HostOptions, ReadsValuesAndRefusesBadOnes) {
    vesk::host::HostOptions o;
    std::string error;
    // Holds the arguments without the program name, so the parser must read from index 0.
    const char* ok[] = {"--res",         "/tmp/r//",    "--size",        "720x1280",
                        "--frames",      "600",         "--screenshot",  "3:/tmp/a.png",
                        "--screenshot",  "600:b:c.png", "--no-checkjni", "--glyphs",
                        "fixed",         "--density",   "2.5",           "--window",
                        "--host-throws", "toBrowser",   "--boot-times",  "--until-script-done"};
    ASSERT_TRUE(vesk::host::parseHostOptions(static_cast<int>(std::size(ok)), ok, o, error)) << error;
    EXPECT_EQ(o.resDir, "/tmp/r");
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_EQ(o.frames, 600);
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[1].frame, 600);
    // Only the first colon separates frame from path, so a path may contain colons itself.
    EXPECT_EQ(o.screenshots[1].path, "b:c.png");
    EXPECT_FALSE(o.checkJni);
    EXPECT_TRUE(o.window);
    EXPECT_TRUE(o.bootTimes);
    EXPECT_TRUE(o.untilScriptDone);
    EXPECT_TRUE(o.framesGiven);
    EXPECT_EQ(o.throwingMethods, std::vector<std::string>{"toBrowser"});
    EXPECT_EQ(o.glyphs, "fixed");
    EXPECT_FLOAT_EQ(o.density, 2.5f);
    // The root directory keeps its slash; stripping it would leave an empty path.
    EXPECT_EQ(vesk::host::withoutTrailingSlash("/"), "/");

    // Covers zero, negative and oversized numbers, trailing characters, an infinite density, a
    // missing or empty value, and an unknown option. "--lib" stands alone, so the parser must
    // notice the end of the array instead of reading past it.
    const std::vector<std::vector<const char*>> bad = {
        {"--size", "720"},     {"--size", "0x10"},     {"--size", "10x99999"},
        {"--frames", "-1"},    {"--frames", "12ab"},   {"--screenshot", "0:a.png"},
        {"--screenshot", "5"}, {"--screenshot", "5:"}, {"--glyphs", "serif"},
        {"--density", "0"},    {"--density", "inf"},   {"--lib"},
        {"--bogus"},           {"--res", ""}};
    for (const auto& args : bad) {
        vesk::host::HostOptions b;
        // Cleared so that the non-empty check below proves this call set a message, not the one
        // before it.
        error.clear();
        EXPECT_FALSE(vesk::host::parseHostOptions(static_cast<int>(args.size()), args.data(), b, error))
            << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(error.empty());
    }
}

TEST(HostSummary, JsonEscapesTextsAndFoldsFrames) {
    // Quotes, backslashes and control characters are escaped, 0x7f among them, while the two UTF-8
    // bytes c3 a9 pass through unchanged.
    EXPECT_EQ(vesk::host::jsonString("a\"b\\c\n\x01\x7f\xc3\xa9"),
              "\"a\\\"b\\\\c\\n\\u0001\\u007f\xc3\xa9\"");

    vesk::host::HostSummary s;
    s.libraryLoaded = true;
    s.addStep("onCreate", {"0", "0", "0"}, 0);
    // Three equal calls in a row fold into one entry with firstFrame 1, lastFrame 3 and count 3.
    // The draw added after the touch and back key steps starts a new entry, which keeps the order
    // of calls readable.
    s.addStep("onDrawFrame", {}, 1);
    s.addStep("onDrawFrame", {}, 2);
    s.addStep("onDrawFrame", {}, 3);
    s.addStep("onTouchEvent", {"0", "1", "2", "3"}, 4);
    s.addStep("onDispatchBackKeyEvent", {"0"}, 4);
    // The result belongs to the step just added, so it has to be set before the next addStep()
    // changes what back() refers to.
    s.lifecycle.back().result = "1";
    s.addStep("onDrawFrame", {}, 4);
    s.frames = 4;
    s.hostFrames = 5;
    s.hostThrows.push_back({"getString", 2, 0, 3});
    vesk::host::HostSummary::HostCall c;
    c.frame = 2;
    c.method = "toBrowser";
    c.args = {"http://x/?a=\"1\"", ""};
    // Runs parallel to `args`: the flag makes the second argument JSON null, which an empty string
    // alone could not tell apart from "".
    c.nullArgs = {false, true};
    s.hostCalls.push_back(c);
    // A negative time means none is known, and the "ms" key is then left out; 2.5 is written with
    // three decimals as 2.500.
    s.bootSteps.push_back({0, 3, -1.0});
    s.bootSteps.push_back({1, 4, 2.5});
    s.playStarts.push_back(4);
    // Play results go into the output as they are, without quoting, so each must be complete JSON
    // or the whole summary stops being valid.
    s.plays.push_back("{\"score\":7}");
    s.states.push_back({"scene 2", 4});
    const std::string want =
        "{\n"
        "  \"libraryLoaded\": true,\n"
        "  \"frames\": 4,\n"
        "  \"hostFrames\": 5,\n"
        "  \"javaException\": false,\n"
        "  \"exceptions\": [],\n"
        "  \"hostThrows\": [\n"
        "    {\"method\": \"getString\", \"count\": 2, \"firstFrame\": 0, \"lastFrame\": 3}\n"
        "  ],\n"
        "  \"bootSteps\": [\n"
        "    {\"step\": 0, \"frame\": 3},\n"
        "    {\"step\": 1, \"frame\": 4, \"ms\": 2.500}\n"
        "  ],\n"
        "  \"playStarts\": [4],\n"
        "  \"plays\": [\n"
        "    {\"score\":7}\n"
        "  ],\n"
        "  \"states\": [\n"
        "    {\"state\": \"scene 2\", \"frame\": 4}\n"
        "  ],\n"
        "  \"lifecycle\": [\n"
        "    {\"call\": \"onCreate\", \"args\": [\"0\", \"0\", \"0\"], \"firstFrame\": 0, \"lastFrame\": 0, "
        "\"count\": 1},\n"
        "    {\"call\": \"onDrawFrame\", \"args\": [], \"firstFrame\": 1, \"lastFrame\": 3, \"count\": 3},\n"
        "    {\"call\": \"onTouchEvent\", \"args\": [\"0\", \"1\", \"2\", \"3\"], \"firstFrame\": 4, "
        "\"lastFrame\": 4, \"count\": 1},\n"
        "    {\"call\": \"onDispatchBackKeyEvent\", \"args\": [\"0\"], \"firstFrame\": 4, \"lastFrame\": 4, "
        "\"count\": 1, \"result\": \"1\"},\n"
        "    {\"call\": \"onDrawFrame\", \"args\": [], \"firstFrame\": 4, \"lastFrame\": 4, \"count\": 1}\n"
        "  ],\n"
        "  \"hostCalls\": [\n"
        "    {\"frame\": 2, \"method\": \"toBrowser\", \"args\": [\"http://x/?a=\\\"1\\\"\", null]}\n"
        "  ],\n"
        "  \"hostCallsDropped\": 0\n"
        "}\n";
    // Compares the full text, so key order, spacing and line breaks are fixed too; a new field
    // needs its line in `want`.
    EXPECT_EQ(s.toJson(), want);
}

// -1 stands for "not a boot step", which keeps step 0 usable. The number must be present, end the
// line and stay short: 30 is read, 1234 is refused.
TEST(HostSummary, BootStepLinesOfTheLogAreRecognised) {
    const struct {
        const char* line;
        int step;
    } rows[] = {
        {"I/debugPrint: boot step 0", 0},
        {"I/debugPrint: boot step 30", 30},
        {"I/debugPrint: boot step ", -1},
        {"I/debugPrint: boot step 3x", -1},
        {"I/debugPrint: boot step 1234", -1},
        {"W/debugPrint: boot step 4", -1},
        {"I/other: boot step 4", -1},
        {"I/debugPrint: scene title is not built yet: it draws nothing", -1},
    };
    for (const auto& r : rows) EXPECT_EQ(vesk::host::bootStepOfLogLine(r.line), r.step) << r.line;
}

TEST(HostSummary, PlayStartAndResultLinesOfTheLogAreRecognised) {
    EXPECT_TRUE(vesk::host::isPlayStartLogLine("I/debugPrint: play start live"));
    EXPECT_FALSE(vesk::host::isPlayStartLogLine("I/debugPrint: play result {}"));
    EXPECT_EQ(vesk::host::playResultOfLogLine("I/debugPrint: play result {\"score\":1}"), "{\"score\":1}");
    // Without its closing brace the result counts as cut off and gives an empty string, which
    // keeps broken JSON out of the summary's `plays`.
    EXPECT_EQ(vesk::host::playResultOfLogLine("I/debugPrint: play result {\"score\":1"), "");
    EXPECT_EQ(vesk::host::playResultOfLogLine("I/other: play result {}"), "");
}

// Besides swapping the rows, the conversion drops each pixel's fourth byte, here 9 so that it
// would show up if copied: 16 bytes in, 12 out.
TEST(Screenshot, GlRowsAreFlippedToTopDownRgb) {
    // 2x2, bottom row first as GL reads it: bottom = red, green; top = blue, white.
    const std::vector<std::uint8_t> gl = {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 255, 255, 255, 9};
    const std::vector<std::uint8_t> want = {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0};
    EXPECT_EQ(vesk::host::glRowsToRgb(gl, 2, 2), want);
    // A 3x2 image needs 3 * 2 * 4 = 24 bytes and only 16 are given, so the result is empty.
    EXPECT_TRUE(vesk::host::glRowsToRgb(gl, 3, 2).empty());
    EXPECT_FALSE(vesk::host::writePngRgb("/nonexistent-dir/x.png", 2, 2, want));
    // The size is checked against the data here as well: 2x3 needs 18 bytes of RGB and `want` has
    // 12. The call before it fails for another reason, a directory that does not exist.
    EXPECT_FALSE(vesk::host::writePngRgb("/tmp/x.png", 2, 3, want));
}

}  // namespace
