// End to end: a first start as on a phone. The loopback game server serves the demo set's start reply with
// a newer skin pack; the reference host boots the demo set from an empty save directory, the start request
// reaches the server, the updater fetches and installs the one changed pack and writes the version file,
// the gates open and the boot hands over to the title scene.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/host/HostProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

TEST(OnlineFirstStart, FetchesTheNewerPackAndReachesTheTitleSceneWithoutSeeds) {
    vesk::test::TempDir tmp;
    const std::string& dir = tmp.path();
    tmp.subdir("server/newer");
    vesk::test::LoopbackServer server(dir + "/server/newer");
    ASSERT_TRUE(server.running());
    const std::string content = std::string("'") + VESK_CONTENT_EXE + "' ";
    ASSERT_EQ(std::system((content + "demo '" + dir + "/res' --server '" + dir + "/server' --server-url '" +
                           server.base() + "' > '" + dir + "/content.txt' 2>&1")
                              .c_str()),
              0)
        << hosttest::readAll(dir + "/content.txt");
    const std::string save = tmp.subdir("save");
    tmp.subdir("cache");

    // The host runs its frames as fast as it can while the pack download takes wall time beside them:
    // 600 frames leave room for a loaded machine.
    hosttest::HostResult r = hosttest::runHost(
        dir, "--res '" + dir + "/res' --save '" + save + "' --cache '" + dir +
                 "/cache' --size 320x480 --frames 600 --glyphs fixed --locale en --summary '" + dir +
                 "/summary.json'");
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("WARNING in native method"), std::string::npos) << r.output.substr(0, 4000);
    // All 31 boot steps ran: without the start reply and the rewritten version file the gates would
    // hold the boot at step 8.
    const json summary = json::parse(hosttest::readAll(dir + "/summary.json"), nullptr, false);
    ASSERT_TRUE(summary.is_object());
    const json steps = summary.value("bootSteps", json::array());
    ASSERT_EQ(steps.size(), 31u) << steps.dump();
    EXPECT_EQ(steps.back().value("step", -1), 30);

    const json log = json::parse(server.logText(), nullptr, false);
    ASSERT_TRUE(log.is_array()) << server.logText();
    int starts = 0;
    std::vector<std::string> files;
    for (const json& e : log) {
        const std::string path = e.value("path", "");
        if (path == "/start.php") {
            ++starts;
            const json params = e.value("params", json::object());
            EXPECT_EQ(params.value("tid", ""), "020000000000");
            EXPECT_EQ(params.value("lang", ""), "en");
            EXPECT_EQ(params.value("os", ""), "android");
            EXPECT_EQ(params.value("vid", "").size(), 64u);
        } else if (path.rfind("/files/", 0) == 0) {
            files.push_back(path);
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(files, std::vector<std::string>{"/files/skin.pak"});

    const std::string version = hosttest::readAll(dir + "/res/version.cfg");
    EXPECT_NE(version.find("[skin_pak]\ndate = 20261227000000"), std::string::npos) << version;
    EXPECT_NE(version.find("[model_pak]\ndate = 20261226000000"), std::string::npos) << version;
    EXPECT_NE(hosttest::readAll(dir + "/res/skin.pak").find("newer.txt"), std::string::npos);
    EXPECT_EQ(hosttest::readAll(dir + "/cache/skin.pak.part"), "");
    EXPECT_NE(hosttest::readAll(save + "/host_preferences.xml").find("VLW_LAST_STARTPHP_CONNECT_APP_VER"),
              std::string::npos);
}

}  // namespace
