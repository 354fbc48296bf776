// End to end: the road of a first start, as scripts/demo.sh plays it. The loopback game server serves the
// demo set's replies; the reference host starts on an empty save directory, boots online to the title, and
// the road's touch script (scripts/road/*.txt around the touches generated from the chart) goes to the hub,
// picks stage 0 on the route, starts EASY in mode select, plays, leaves the result and is back in the hub.
// Checked: the screens on the way, the stage-clear report the server received, the save file and the
// preference store afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/host/HostProcess.h"
#include "tests/host/Screenshot.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

// The share of pixels that are not near black: the screens of the road all draw something.
double litShare(const hosttest::Image& img) {
    size_t lit = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const uint8_t* p = img.at(x, y);
            if (p[0] > 40 || p[1] > 40 || p[2] > 40) ++lit;
        }
    return static_cast<double>(lit) / (static_cast<double>(img.w) * img.h);
}

// The states the host's summary lists, as "scene 2", "menu 0", ...
std::vector<std::string> statesOf(const json& summary) {
    std::vector<std::string> out;
    for (const json& s : summary.value("states", json::array())) out.push_back(s.value("state", ""));
    return out;
}

// Whether `want` appears in `seen` in this order (other states may come between).
bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& want) {
    size_t i = 0;
    for (const std::string& s : seen)
        if (i < want.size() && s == want[i]) ++i;
    return i == want.size();
}

// The text of a preference, empty when the store keeps it empty or not at all.
std::string preference(const std::string& xml, const std::string& key) {
    const std::string open = "<" + key + ">";
    const size_t at = xml.find(open);
    if (at == std::string::npos) return std::string();
    const size_t end = xml.find("</" + key + ">", at);
    return end == std::string::npos ? std::string() : xml.substr(at + open.size(), end - at - open.size());
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(FirstStartRoad, TitleHubStageZeroEasyPlayResultAndBackToTheHubWithTheReportAndTheSave) {
    vesk::test::TempDir tmp;
    const std::string& dir = tmp.path();
    vesk::test::LoopbackServer server(tmp.subdir("server"));
    ASSERT_TRUE(server.running());
    const std::string content = std::string("'") + VESK_CONTENT_EXE + "' ";
    const std::string log = " >> '" + dir + "/content.txt' 2>&1";
    ASSERT_EQ(std::system((content + "demo '" + dir + "/res' --server '" + dir + "/server' --server-url '" +
                           server.base() + "'" + log)
                              .c_str()),
              0)
        << hosttest::readAll(dir + "/content.txt");
    ASSERT_EQ(std::system(
                  (content + "touch-script '" + dir + "/play.txt' --demo 0 --start play --miss 5,20,33" + log)
                      .c_str()),
              0)
        << hosttest::readAll(dir + "/content.txt");
    const std::string roadDir = std::string(VESK_SOURCE_DIR) + "/scripts/road/";
    const std::string script = hosttest::readAll(roadDir + "to-play.txt") +
                               hosttest::readAll(dir + "/play.txt") +
                               hosttest::readAll(roadDir + "from-play.txt");
    ASSERT_NE(script.find("wait play"), std::string::npos);
    const std::string shots = tmp.subdir("road");
    {
        std::FILE* f = std::fopen((dir + "/road.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        const std::string text = replaceAll(script, " shot road/", " shot " + shots + "/");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const std::string save = tmp.subdir("save");
    tmp.subdir("cache");

    const hosttest::HostResult r = hosttest::runHost(
        dir, "--res '" + dir + "/res' --save '" + save + "' --cache '" + dir +
                 "/cache' --size 1080x1920 --frames 6000 --until-script-done --glyphs fixed --locale en "
                 "--script '" +
                 dir + "/road.txt' --summary '" + dir + "/summary.json'");
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("never ran"), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("WARNING in native method"), std::string::npos) << r.output.substr(0, 4000);

    // The screens in the order the library reported them, and the play between them.
    const json summary = json::parse(hosttest::readAll(dir + "/summary.json"), nullptr, false);
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary.value("javaException", true), false);
    const std::vector<std::string> states = statesOf(summary);
    EXPECT_TRUE(inOrder(states, {"scene 1", "scene 2", "menu 0", "window", "menu 1", "scene 3", "play",
                                 "result", "window", "scene 2", "menu 0"}))
        << summary.value("states", json::array()).dump();
    const json plays = summary.value("plays", json::array());
    ASSERT_EQ(plays.size(), 1u) << plays.dump();
    const json& play = plays[0];
    EXPECT_EQ(play.value("stage", -1), 0);
    EXPECT_EQ(play.value("difficulty", -1), 0);
    EXPECT_EQ(play.value("replay", true), false);
    EXPECT_EQ(play.value("clear", false), true);
    const int score = play.value("score", 0);
    EXPECT_GT(score, 0);

    struct Shot {
        const char* name;
        double minLit;
    };
    const Shot screens[] = {{"title", 0.001},      {"hub-window", 0.002}, {"hub", 0.01},
                            {"mode-select", 0.01}, {"play-0300", 0.05},   {"result", 0.01},
                            {"back-in-hub", 0.01}};
    double hubLit = 0.0;
    double modeLit = 0.0;
    for (const Shot& s : screens) {
        hosttest::Image img;
        ASSERT_TRUE(hosttest::readPng(shots + "/" + s.name + ".png", img)) << s.name;
        const double lit = litShare(img);
        EXPECT_GT(lit, s.minLit) << s.name;
        if (std::string(s.name) == "hub") hubLit = lit;
        if (std::string(s.name) == "mode-select") modeLit = lit;
    }
    EXPECT_NE(hubLit, modeLit);  // mode select replaced the route

    // One start request, and the stage-clear report of the play: stage 0, EASY (sent as 1), its score.
    const json requests = json::parse(server.logText(), nullptr, false);
    ASSERT_TRUE(requests.is_array()) << server.logText();
    int starts = 0;
    int reports = 0;
    for (const json& e : requests) {
        const std::string path = e.value("path", "");
        if (path == "/start.php") ++starts;
        if (path != "/result.php") continue;
        ++reports;
        const json params = e.value("params", json::object());
        EXPECT_EQ(params.value("id", ""), "0");
        EXPECT_EQ(params.value("mode", ""), "1");
        EXPECT_EQ(params.value("score", ""), std::to_string(score));
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(reports, 1);

    // The save: stage 0 opened, EASY played once and cleared with the play's score and chain, its replay
    // kept.
    ASSERT_EQ(
        std::system(
            (content + "dump '" + save + "/save.bin' --format save > '" + dir + "/save.json' 2>&1").c_str()),
        0)
        << hosttest::readAll(dir + "/save.json");
    const json dump = json::parse(hosttest::readAll(dir + "/save.json"), nullptr, false);
    ASSERT_TRUE(dump.is_object()) << hosttest::readAll(dir + "/save.json").substr(0, 400);
    const json stage =
        dump["content"]["stages"][0];  // flags, then per difficulty: score, chain, rating, plays, flags
    ASSERT_TRUE(stage.is_array());
    ASSERT_GE(stage.size(), 6u);
    EXPECT_NE(stage[0].get<int>() & 0x02, 0);
    EXPECT_EQ(stage[1].get<int>(), score);
    EXPECT_EQ(stage[2].get<int>(), play.value("maxChain", -1));
    EXPECT_EQ(stage[4].get<int>(), 1);
    EXPECT_EQ(stage[5].get<int>() & 0x1C, 0x1C);  // played, cleared, replay stored
    EXPECT_EQ(
        std::system((content + "dump '" + save + "/rep00.dat' --format replay > /dev/null 2>&1").c_str()), 0);

    // The preference store: the report's reply confirmed it, so no result waits to be sent again.
    const std::string prefs = hosttest::readAll(save + "/host_preferences.xml");
    EXPECT_EQ(preference(prefs, "SID"), "demo-session-1") << prefs;
    EXPECT_FALSE(preference(prefs, "VLW_LAST_STARTPHP_CONNECT_APP_VER").empty()) << prefs;
    EXPECT_EQ(preference(prefs, "VLW_SCORE_LIST"), "") << prefs;
}

}  // namespace
