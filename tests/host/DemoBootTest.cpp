// End to end: the reference host boots the demo content set from a save directory seeded offline, under
// -Xcheck:jni, through the 31 boot steps with their bar to the title scene, and a touch there leads into
// the menu scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/host/HostProcess.h"
#include "tests/host/Screenshot.h"
#include "tests/support/TempDir.h"

namespace {

using hosttest::HostResult;
using hosttest::Image;
using hosttest::readPng;
using hosttest::runHost;
using nlohmann::json;

bool near(const uint8_t* p, int grey, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - grey) > tolerance) return false;
    return true;
}

// A one-pixel outline lands on either side of its logical edge: white within two pixels of (x, y).
bool whiteAround(const Image& img, int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (near(img.at(x + dx, y + dy), 255, 40)) return true;
    return false;
}

// The demo content set in dir/res and the offline seeds in save; an empty cache directory.
void writeDemoSet(vesk::test::TempDir& tmp, const std::string& save) {
    const std::string& dir = tmp.path();
    const std::string content = std::string("'") + VESK_CONTENT_EXE + "' ";
    tmp.subdir("cache");
    ASSERT_EQ(std::system((content + "demo '" + dir + "/res' > '" + dir + "/content.txt' 2>&1").c_str()), 0)
        << hosttest::readAll(dir + "/content.txt");
    ASSERT_EQ(std::system((content + "seed-offline '" + save + "' '" + save + "/host_preferences.xml' >> '" +
                           dir + "/content.txt' 2>&1")
                              .c_str()),
              0)
        << hosttest::readAll(dir + "/content.txt");
}

TEST(DemoBoot, BootsTheDemoSetStepByStepToTheTitleSceneUnderCheckJni) {
    vesk::test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string save = tmp.subdir("save");
    ASSERT_NO_FATAL_FAILURE(writeDemoSet(tmp, save));

    // 640x960 is the logical 320x480 at twice the size.
    const std::vector<int> shots = {8, 12, 16, 20, 24};
    std::string args = "--res '" + dir + "/res' --save '" + save + "' --cache '" + dir +
                       "/cache' --size 640x960 --frames 90 --glyphs fixed --locale en --summary '" + dir +
                       "/summary.json'";
    for (int f : shots)
        args += " --screenshot " + std::to_string(f) + ":'" + dir + "/" + std::to_string(f) + ".png'";
    HostResult r = runHost(dir, args);
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("WARNING in native method"), std::string::npos) << r.output.substr(0, 4000);

    const json summary = json::parse(hosttest::readAll(dir + "/summary.json"), nullptr, false);
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary.value("javaException", true), false);
    const json steps = summary.value("bootSteps", json::array());
    ASSERT_EQ(steps.size(), 31u) << steps.dump();
    std::map<int, int> stepAtFrame;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].value("step", -1), static_cast<int>(i));
        if (i > 0) {
            EXPECT_EQ(steps[i].value("frame", 0), steps[i - 1].value("frame", 0) + 1) << "step " << i;
        }
        EXPECT_FALSE(steps[i].contains("ms")) << "wall times only with --boot-times";
        stepAtFrame[steps[i].value("frame", 0)] = static_cast<int>(i);
    }

    // The bar: outline 300 x 6 at (10, 237) in white, filled from the left in grey up to step/30 of its
    // width, where step is the counter after that frame's step.
    int checked = 0;
    for (int f : shots) {
        auto it = stepAtFrame.find(f);
        if (it == stepAtFrame.end() || it->second < 5 || it->second > 25) continue;
        SCOPED_TRACE("frame " + std::to_string(f));
        Image img;
        ASSERT_TRUE(readPng(dir + "/" + std::to_string(f) + ".png", img));
        ASSERT_EQ(img.w, 640);
        ASSERT_EQ(img.h, 960);
        EXPECT_TRUE(whiteAround(img, 400, 474)) << "top edge";
        EXPECT_TRUE(whiteAround(img, 400, 486)) << "bottom edge";
        EXPECT_TRUE(whiteAround(img, 20, 480)) << "left edge";
        EXPECT_TRUE(whiteAround(img, 620, 480)) << "right edge";
        EXPECT_FALSE(whiteAround(img, 400, 466)) << "nothing above the bar";
        int first = -1, last = -1;
        for (int x = 0; x < img.w; ++x)
            if (near(img.at(x, 480), 0xa0, 24)) {
                if (first < 0) first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << "no grey fill";
        EXPECT_NEAR(first, 20, 3);
        const int fillEnd = 20 + 600 * (it->second + 1) / 30;
        EXPECT_NEAR(last, fillEnd, 22) << "step " << it->second;
        EXPECT_FALSE(near(img.at(fillEnd + 40, 480), 0xa0, 24)) << "fill beyond the step";
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no screenshot fell into the boot: " << steps.dump();
}

// Any non-black pixel in the rectangle.
bool lit(const Image& img, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!near(img.at(x, y), 0, 40)) return true;
    return false;
}

TEST(DemoBoot, ATouchOnTheTitleScreenLeadsIntoTheMenuScene) {
    vesk::test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string save = tmp.subdir("save");
    ASSERT_NO_FATAL_FAILURE(writeDemoSet(tmp, save));
    // The boot hands over to the title around frame 32; the title has faded in by frame 100.
    {
        std::FILE* f = std::fopen((dir + "/touch.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("120 down 0 320 480\n124 up 0 320 480\n", f);
        std::fclose(f);
    }
    const std::string args = "--res '" + dir + "/res' --save '" + save + "' --cache '" + dir +
                             "/cache' --size 640x960 --frames 200 --glyphs fixed --locale en --script '" +
                             dir + "/touch.txt' --screenshot 110:'" + dir + "/title.png' --screenshot 199:'" +
                             dir + "/menu.png' --summary '" + dir + "/summary.json'";
    HostResult r = runHost(dir, args);
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("WARNING in native method"), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("menu 0: stand-in"), std::string::npos) << r.output.substr(0, 4000);
    const json summary = json::parse(hosttest::readAll(dir + "/summary.json"), nullptr, false);
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary.value("javaException", true), false);

    // The title: its effects about the centre and the prompt 160 units below it; the menu scene's
    // start hub shows the route's start node at the centre and no prompt.
    Image title;
    ASSERT_TRUE(readPng(dir + "/title.png", title));
    EXPECT_TRUE(lit(title, 0, 790, 640, 840)) << "no prompt";
    EXPECT_TRUE(lit(title, 200, 380, 440, 580)) << "no title effect";
    Image menu;
    ASSERT_TRUE(readPng(dir + "/menu.png", menu));
    EXPECT_FALSE(lit(menu, 0, 790, 640, 840)) << "the prompt is still there";
    EXPECT_TRUE(lit(menu, 200, 440, 440, 520)) << "no start node";
}

}  // namespace
