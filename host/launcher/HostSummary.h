#pragma once
// What one run of the launcher did, written as JSON.
#include <string>
#include <vector>

namespace vesk {
namespace host {

struct HostSummary {
    // One native call of the launcher; runs of the same call without arguments (frames) share an entry.
    struct Step {
        std::string call = {};
        std::vector<std::string> args = {};
        int firstFrame = 0;
        int lastFrame = 0;
        int count = 1;
        std::string result = {};  // what the native returned, when it returns something worth keeping
    };
    // One call of the library into the host.
    struct HostCall {
        int frame = 0;
        std::string method = {};
        std::vector<std::string> args = {};
        std::vector<bool> nullArgs = {};
    };

    // One step of the library's boot, as its debug log reported it, and how long the frame it ran in took.
    struct BootStep {
        int step = 0;
        int frame = 0;
        double ms = -1.0;  // wall time of that frame's onDrawFrame; negative when not taken
    };

    // A host method that threw on purpose (--host-throws), however often it did.
    struct HostThrow {
        std::string method = {};
        int count = 0;
        int firstFrame = 0;
        int lastFrame = 0;
    };

    bool libraryLoaded = false;
    int frames = 0;      // frames drawn: onDrawFrame calls (none while suspended)
    int hostFrames = 0;  // host frames run, drawn or not (what --frames counts)
    std::vector<Step> lifecycle = {};
    std::vector<HostCall> hostCalls = {};
    int hostCallsDropped = 0;  // calls past the host's recording limit
    bool javaException = false;
    std::vector<std::string> exceptions = {};
    std::vector<HostThrow> hostThrows = {};
    std::vector<BootStep> bootSteps = {};
    // Host frames in which the play scene's debug log said a play started, and the results it logged (JSON).
    std::vector<int> playStarts = {};
    std::vector<std::string> plays = {};
    // The states a touch script can wait for, as the log reported them ("scene 2", "menu 1", "window", ...).
    struct StateSeen {
        std::string state = {};
        int frame = 0;
    };
    std::vector<StateSeen> states = {};

    // Appends a step, folding a repeat of the last argument-less step into it.
    void addStep(const std::string& call, std::vector<std::string> args, int frame);
    std::string toJson() const;
};

// The boot step a line of the log stand-in's file reports ("I/debugPrint: boot step N"), or -1.
int bootStepOfLogLine(const std::string& line);
// Whether a log line reports the start of a play ("I/debugPrint: play start ...").
bool isPlayStartLogLine(const std::string& line);
// The JSON object of a play result line ("I/debugPrint: play result {...}"), or empty.
std::string playResultOfLogLine(const std::string& line);

// `text` as a JSON string literal (quotes included). Bytes of 0x80 and above pass unchanged; the launcher
// only hands over UTF-8.
std::string jsonString(const std::string& text);

// Writes `text` to path through a temporary file and a rename.
bool writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace host
}  // namespace vesk
