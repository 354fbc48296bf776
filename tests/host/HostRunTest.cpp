// Runs the vesk-host executable against the library of this build, headless, under -Xcheck:jni.
#include "tests/support/BuildProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestJvm.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using nlohmann::json;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct HostResult {
    int status = -1;
    std::string output = {};
};

// Runs the launcher with `args`; its stdout and stderr go to output.txt in `dir`.
HostResult runHost(const std::string& dir, const std::string& args) {
    std::string out = dir + "/output.txt";
    std::string cmd = vesk::test::buildProgramCommand(VESK_HOST_EXE) + " " + args + " > '" + out + "' 2>&1";
    int rc = std::system(cmd.c_str());
    HostResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.output = readAll(out);
    return r;
}

// The summary the launcher wrote, or a discarded value when it is missing or not JSON.
json readSummary(const std::string& path) {
    return json::parse(readAll(path), nullptr, false);
}

// summary[key] when it is an array, else an empty one.
json listOf(const json& summary, const char* key) {
    auto it = summary.find(key);
    return it != summary.end() && it->is_array() ? *it : json::array();
}

// The first lifecycle step at or after `from` that made `call`, or npos.
size_t findStep(const json& lifecycle, const std::string& call, size_t from = 0) {
    for (size_t i = from; i < lifecycle.size(); ++i)
        if (lifecycle[i].value("call", "") == call) return i;
    return std::string::npos;
}

// The lifecycle step that made `call` with exactly `args`, or null.
const json* findStep(const json& lifecycle, const std::string& call, const std::vector<std::string>& args) {
    for (const json& s : lifecycle)
        if (s.value("call", "") == call && s.value("args", json::array()) == json(args)) return &s;
    return nullptr;
}

// Whether the library called the host's `method` with `args`, in frame `frame` when it is not negative.
bool calledHost(const json& summary, const std::string& method, const std::vector<std::string>& args,
                int frame = -1) {
    for (const json& c : listOf(summary, "hostCalls"))
        if (c.value("method", "") == method && c.value("args", json::array()) == json(args) &&
            (frame < 0 || c.value("frame", -1) == frame))
            return true;
    return false;
}

// Width and height from a PNG's IHDR, or {0, 0} when the file is not a PNG.
std::pair<unsigned, unsigned> pngSize(const std::string& path) {
    std::string b = readAll(path);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be = [&](size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(b[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(b[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(b[at + 3]));
    };
    return {be(16), be(20)};
}

#if VESK_TEST_AUDIO
std::string audioArg(const std::string& dir) {
    return " --audio '" + dir + "/sound.wav'";
}

// Little-endian 32-bit value at `at`.
unsigned le32(const std::string& b, size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at])) |
           (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<unsigned>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24);
}
#else
std::string audioArg(const std::string&) {
    return "";
}
#endif

// Touches, a microphone level, the back key and a suspend of 30 frames.
const char kTouchScript[] =
    "10 down 0 180 320\n"
    "12 move 0 200 340\n"
    "14 up 0 200 340\n"
    "30 tap 1 100 200\n"
    "60 mic 45\n"
    "100 back\n"
    "200 suspend\n"
    "230 resume\n"
    "300 down 2 10 10\n"
    "301 up 2 10 10\n";

// A run directory with empty resource, save and cache directories and the touch script, and the launcher
// arguments that use them for 600 frames, with screenshots at `shots` and the summary and sound beside.
std::string prepareRun(const vesk::test::TempDir& tmp, const std::string& name, std::vector<int> shots) {
    const std::string run = tmp.subdir(name);
    for (const char* d : {"res", "save", "cache"}) tmp.subdir(name + "/" + d);
    std::ofstream(run + "/script.txt") << kTouchScript;
    std::string args = "--res '" + run + "/res' --save '" + run + "/save' --cache '" + run +
                       "/cache' --size 360x640 --frames 600 --glyphs fixed --script '" + run +
                       "/script.txt' --summary '" + run + "/summary.json'" + audioArg(run);
    for (int f : shots)
        args += " --screenshot " + std::to_string(f) + ":'" + run + "/" + std::to_string(f) + ".png'";
    return args;
}

class HostRun : public ::testing::Test {
  protected:
    vesk::test::TempDir tmp;
    const std::string& dir = tmp.path();
};

TEST_F(HostRun, SixHundredFramesWithATouchScriptUnderCheckJni) {
    const std::string run = dir + "/run";
    HostResult r = runHost(dir, prepareRun(tmp, "run", {1, 600}));
    const json summary = readSummary(run + "/summary.json");
    ASSERT_TRUE(summary.is_object()) << r.output.substr(0, 4000);
    // What the library lacks shows up as the exceptions of the summary (missing natives, failed load).
    const std::string exceptions = listOf(summary, "exceptions").dump();
    EXPECT_EQ(summary.value("libraryLoaded", false), true) << exceptions;
    EXPECT_EQ(summary.value("javaException", true), false) << exceptions;
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("WARNING in native method"), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("FATAL ERROR in native method"), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_EQ(summary.value("frames", -1), 570);  // 30 frames lie between suspend and resume

    // The lifecycle in the order a phone's host gives it.
    const json lifecycle = listOf(summary, "lifecycle");
    size_t at = 0;
    for (const char* step : {"System.load",
                             "setApiLevel",
                             "setResourcePath",
                             "setSavePath",
                             "setCachePath",
                             "setObbPath",
                             "setLocale",
                             "setDensity",
                             "setInstanceToJNI",
                             "onCreate",
                             "onSurfaceChanged",
                             "onSurfaceCreated",
                             "onInitialize",
                             "onDrawFrame",
                             "onTouchEvent",
                             "setMicVolume",
                             "onDispatchBackKeyEvent",
                             "onSuspend",
                             "onDestroy",
                             "setInstanceToJNI"}) {
        at = findStep(lifecycle, step, at);
        ASSERT_NE(at, std::string::npos) << step << " missing or out of order";
        ++at;
    }
    EXPECT_EQ(lifecycle[at - 1].value("args", json::array()), json({"null"}));
    const json* suspend = findStep(lifecycle, "onSuspend", {"true"});
    ASSERT_NE(suspend, nullptr);
    EXPECT_EQ(suspend->value("firstFrame", -1), 200);
    const json* resume = findStep(lifecycle, "onSuspend", {"false"});
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->value("firstFrame", -1), 230);
    const json* back = findStep(lifecycle, "onDispatchBackKeyEvent", {"0"});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->value("firstFrame", -1), 100);
    EXPECT_EQ(back->value("lastFrame", -1), 100);
    EXPECT_EQ(back->value("count", -1), 1);
    EXPECT_TRUE(back->contains("result") && back->at("result").is_string()) << back->dump();

    // The preference store is loaded from the host during onCreate, before the first frame; no host call
    // needs a native the library lacks, and none was dropped.
    EXPECT_TRUE(calledHost(summary, "getString", {"context", "DATA"}, 0))
        << listOf(summary, "hostCalls").dump();
    for (const json& c : listOf(summary, "hostCalls"))
        EXPECT_NE(c.value("method", ""), "missingNative") << c.dump();
    EXPECT_EQ(summary.value("hostCallsDropped", -1), 0);

    EXPECT_EQ(pngSize(run + "/1.png"), std::make_pair(360u, 640u));
    EXPECT_EQ(pngSize(run + "/600.png"), std::make_pair(360u, 640u));

#if VESK_TEST_AUDIO
    // The sound clock moves by each drawn frame's milliseconds: 570 frames of 16/17/17 ms are 9500 ms, which
    // at 44100 Hz, 2 channels of 16 bits is 1675800 bytes of sound.
    std::string wav = readAll(run + "/sound.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(wav.compare(8, 4, "WAVE"), 0);
    std::string::size_type data = wav.find("data", 12);
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(le32(wav, data + 4), 1675800u);
#endif
}

// Frames run on counts and the sound on a virtual clock, so the same input gives the same output. The second
// run uses the same paths as the first (the first one's output moved aside), because the summary records
// them; the summary holds no timings.
TEST_F(HostRun, TheSameInputGivesTheSameScreenshotsSoundAndSummary) {
    const std::vector<int> shots = {1, 150, 420, 600};
    const std::string run = dir + "/run";
    const std::string first = dir + "/first";
    HostResult a = runHost(dir, prepareRun(tmp, "run", shots));
    ASSERT_EQ(a.status, 0) << a.output.substr(0, 4000);
    ASSERT_EQ(std::rename(run.c_str(), first.c_str()), 0);
    HostResult b = runHost(dir, prepareRun(tmp, "run", shots));
    ASSERT_EQ(b.status, 0) << b.output.substr(0, 4000);

    std::vector<std::string> outputs = {"summary.json"};
    for (int f : shots) outputs.push_back(std::to_string(f) + ".png");
    if (VESK_TEST_AUDIO) outputs.push_back("sound.wav");
    for (const std::string& name : outputs) {
        const std::string one = readAll(first + "/" + name);
        const std::string two = readAll(run + "/" + name);
        ASSERT_FALSE(one.empty()) << name;
        EXPECT_TRUE(one == two) << name << " differs between two runs";
    }
}

// Host methods that throw: the library has to check and clear the exception itself, or the launcher sees it
// pending when the native returns (and -Xcheck:jni complains).
TEST_F(HostRun, ThrowingHostMethodsAreClearedByTheLibrary) {
    std::string throws;
    for (const char* m : {"getString", "putString", "getBuildModelName", "getVersionOS", "getFontDrawData",
                          "getVersionName", "isLoadingDialogShow", "connectionGET", "connectionWait"})
        throws += std::string(" --host-throws ") + m;
    HostResult r = runHost(
        dir, "--frames 120 --size 360x640 --glyphs fixed" + throws + " --summary '" + dir + "/summary.json'");
    const json summary = readSummary(dir + "/summary.json");
    ASSERT_TRUE(summary.is_object()) << r.output.substr(0, 4000);
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 4000);
    EXPECT_EQ(summary.value("javaException", true), false) << listOf(summary, "exceptions").dump();
    EXPECT_EQ(r.output.find("WARNING in native method"), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_TRUE(calledHost(summary, "getString", {"context", "DATA"})) << listOf(summary, "hostCalls").dump();
}

TEST_F(HostRun, ALibraryThatDoesNotLoadIsReported) {
    HostResult r =
        runHost(dir, "--frames 3 --lib '" + dir + "/missing.so' --summary '" + dir + "/summary.json'");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.output.find("cannot load " + dir + "/missing.so"), std::string::npos) << r.output;
    const json summary = readSummary(dir + "/summary.json");
    ASSERT_TRUE(summary.is_object()) << r.output;
    EXPECT_EQ(summary.value("libraryLoaded", true), false) << summary.dump();
    EXPECT_EQ(summary.value("frames", -1), 0);
}

TEST_F(HostRun, BadScriptStopsBeforeAnythingRuns) {
    std::ofstream(dir + "/script.txt") << "5 tap 1 2\n";
    HostResult r = runHost(dir, "--script '" + dir + "/script.txt' --summary '" + dir + "/summary.json'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("line 1: tap needs ID X Y"), std::string::npos) << r.output;
    EXPECT_TRUE(readAll(dir + "/summary.json").empty());
}

// Every native the library exports must be declared by a host class, or Java cannot reach it.
TEST(HostNatives, EveryExportOfTheLibraryIsDeclaredByTheHost) {
    JNIEnv* env = vesk::test::jniEnv();
    ASSERT_NE(env, nullptr);
    jclass c = env->FindClass("jp/co/kelmo/velloway/VeskHost");
    ASSERT_NE(c, nullptr);
    jmethodID m = env->GetStaticMethodID(c, "declaredNatives", "()[Ljava/lang/String;");
    ASSERT_NE(m, nullptr);
    jobjectArray names = static_cast<jobjectArray>(env->CallStaticObjectMethod(c, m));
    ASSERT_FALSE(vesk::test::takeJavaException());
    std::set<std::string> declared;
    for (jsize i = 0; i < env->GetArrayLength(names); ++i) {
        jstring s = static_cast<jstring>(env->GetObjectArrayElement(names, i));
        const char* chars = env->GetStringUTFChars(s, nullptr);
        declared.insert(chars);
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(names);
    env->DeleteLocalRef(c);
    EXPECT_TRUE(declared.count("Java_jp_co_kelmo_velloway_JNILib_onDrawFrame"));

    std::FILE* nm = popen(("nm -D --defined-only '" + std::string(VESK_LIBRARY_FILE) + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    char line[512];
    int exported = 0;
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::string l(line);
        std::string::size_type at = l.find("Java_");
        if (at == std::string::npos) continue;
        std::string sym = l.substr(at, l.find_first_of(" \n", at) - at);
        ++exported;
        EXPECT_TRUE(declared.count(sym)) << sym << " has no declaration in the host classes";
    }
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_GT(exported, 0);
}

}  // namespace
