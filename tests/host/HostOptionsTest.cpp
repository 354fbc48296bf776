// What vesk-host refuses before it runs, what it cleans up after a run and what its summary records of
// the host methods it made throw.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/launcher/HostOptions.h"
#include "tests/support/BuildProgram.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0;
}

class HostOptionsRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vesk-host-options-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    struct Result {
        int status = -1;
        std::string output = {};
    };
    Result run(const std::string& args) const {
        const std::string out = m_dir + "/output.txt";
        const int rc = std::system(
            (vesk::test::buildProgramCommand(VESK_HOST_EXE) + " " + args + " > '" + out + "' 2>&1").c_str());
        Result r;
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.output = readAll(out);
        return r;
    }
    std::string dir(const char* name) const {
        const std::string d = m_dir + "/" + name;
        mkdir(d.c_str(), 0700);
        return d;
    }
    std::string summaryArg() const { return " --summary '" + m_dir + "/summary.json'"; }
    std::string summaryText() const { return readAll(m_dir + "/summary.json"); }

    std::string m_dir = {};
};

// The directory the launcher said it made its temporary directories under, or "" when it made none.
std::string madeUnder(const std::string& output) {
    const std::string marker = "made under ";
    const std::string::size_type at = output.find(marker);
    if (at == std::string::npos) return "";
    const std::string::size_type start = at + marker.size();
    return output.substr(start, output.find_first_of(" \n", start) - start);
}

TEST_F(HostOptionsRun, TemporaryDirectoriesAreRemovedAndGivenOnesKept) {
    const std::string res = dir("res");
    const std::string save = dir("save");
    const std::string cache = dir("cache");
    const struct {
        std::string args;
        bool makesSome;
    } cases[] = {
        {"", true},
        {"--res '" + res + "'", true},
        {"--save '" + save + "' --cache '" + cache + "'", true},
        {"--res '" + res + "' --save '" + save + "' --cache '" + cache + "'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run("--frames 2 --size 64x64 --glyphs fixed " + c.args);
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string made = madeUnder(r.output);
        EXPECT_EQ(!made.empty(), c.makesSome) << r.output;
        if (!made.empty()) {
            EXPECT_FALSE(exists(made)) << made << " left behind";
        }
    }
    // The save directory given holds the host's preference string: a run keeps what it was given.
    EXPECT_TRUE(exists(res));
    EXPECT_TRUE(exists(save));
    EXPECT_TRUE(exists(cache));
}

TEST_F(HostOptionsRun, RefusesBeforeAnythingRuns) {
    const std::string scriptDir = dir("script.d");
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {"--frames 10 --screenshot 11:'" + m_dir + "/late.png'",
         "screenshot frame 11 is past the last frame (10)"},
        {"--screenshot 601:'" + m_dir + "/late.png'", "past the last frame (600)"},
        {"--script '" + scriptDir + "'", "cannot read the script"},
        {"--script '" + m_dir + "/missing.txt'", "cannot read the script"},
        {"--host-throws getStrin", "--host-throws getStrin: the library calls no host method of that name"},
        {"--host-throws isMicOn", "no host method of that name"},  // a launcher helper, not a host call
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args + " --size 64x64" + summaryArg());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("onCreate"), std::string::npos);
        EXPECT_FALSE(exists(m_dir + "/summary.json"));
        EXPECT_FALSE(exists(m_dir + "/late.png"));
    }
}

TEST(HostOptions, ScreenshotFramesMustLieWithinTheRun) {
    const struct {
        std::vector<const char*> args;
        bool ok;
    } cases[] = {
        {{"--frames", "10", "--screenshot", "10:a.png"}, true},
        {{"--screenshot", "10:a.png", "--frames", "9"}, false},  // in any order
        {{"--frames", "0", "--screenshot", "1:a.png"}, false},
        {{"--screenshot", "600:a.png"}, true},
        // A window without --frames runs until it is closed.
        {{"--window", "--screenshot", "5000:a.png"}, true},
        {{"--window", "--frames", "100", "--screenshot", "5000:a.png"}, false},
    };
    for (const auto& c : cases) {
        vesk::host::HostOptions o;
        std::string error;
        EXPECT_EQ(vesk::host::parseHostOptions(static_cast<int>(c.args.size()), c.args.data(), o, error),
                  c.ok)
            << c.args[0] << " " << c.args[1] << ": " << error;
    }
}

// A throw the host was told to make never reaches the launcher (the library clears it), so the summary
// keeps its own account, and counts drawn frames apart from the host frames run.
TEST_F(HostOptionsRun, SummaryRecordsTheThrownHostMethodsAndBothFrameCounts) {
    std::ofstream(m_dir + "/script.txt") << "3 suspend\n5 resume\n";
    const Result r =
        run("--frames 8 --size 64x64 --glyphs fixed --host-throws getString --host-throws toBrowser"
            " --script '" +
            m_dir + "/script.txt'" + summaryArg());
    ASSERT_EQ(r.status, 0) << r.output;
    const nlohmann::json summary = nlohmann::json::parse(summaryText());
    EXPECT_EQ(summary.at("hostFrames"), 8);
    EXPECT_EQ(summary.at("frames"), 6);  // frames 3 and 4 lie between suspend and resume
    EXPECT_EQ(summary.at("javaException"), false);
    // getString throws once, while the preferences load in onCreate; the library never opens a browser.
    const nlohmann::json& thrown = summary.at("hostThrows");
    ASSERT_EQ(thrown.size(), 1u) << thrown.dump();
    EXPECT_EQ(thrown[0].at("method"), "getString");
    EXPECT_EQ(thrown[0].at("count"), 1);
    EXPECT_EQ(thrown[0].at("firstFrame"), 0);
    EXPECT_EQ(thrown[0].at("lastFrame"), 0);
    EXPECT_NE(r.output.find("8 host frames, 6 drawn"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1 thrown on purpose"), std::string::npos) << r.output;
}

}  // namespace
