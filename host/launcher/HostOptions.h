#pragma once
// Command line of the reference host launcher.
#include <string>
#include <vector>

namespace vesk {
namespace host {

struct ScreenshotRequest {
    int frame = 0;
    std::string path = {};
};

struct HostOptions {
    std::string resDir = {};
    std::string saveDir = {};
    std::string cacheDir = {};
    std::string obbFile = {};
    int width = 1080;
    int height = 1920;
    std::string locale = "en";
    float density = 3.0f;
    int frames = 600;
    std::string scriptPath = {};
    std::vector<ScreenshotRequest> screenshots = {};
    std::string summaryPath = {};
    std::string audioPath = {};
    std::string libPath = {};
    std::string classPath = {};
    std::string glyphs = "font";
    std::vector<std::string> throwingMethods = {};
    bool checkJni = true;
    bool window = false;
    bool bootTimes = false;        // boot steps in the summary with the wall time of their frame
    bool untilScriptDone = false;  // stop after the frame in which the script's last line ran
    bool framesGiven = false;
    bool help = false;
};

// Fills `out` (which holds the defaults) from the arguments after the program name. False with a message in
// `error` for an unknown option, a missing or malformed value.
bool parseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error);

// The text printed by --help.
std::string hostUsage();

// A directory as the library wants it: without trailing '/' (the root stays "/").
std::string withoutTrailingSlash(std::string dir);

}  // namespace host
}  // namespace vesk
