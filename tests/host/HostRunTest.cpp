// Runs the vesk-host executable against the library of this build, headless, under -Xcheck:jni.
#include "tests/support/TestJvm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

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

HostResult runHost(const std::string& dir, const std::string& args) {
    std::string out = dir + "/output.txt";
    std::string cmd = std::string("'") + VESK_HOST_EXE + "' " + args + " > '" + out + "' 2>&1";
    int rc = std::system(cmd.c_str());
    HostResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.output = readAll(out);
    return r;
}

std::string makeDir(const std::string& parent, const char* name) {
    std::string d = parent + "/" + name;
    EXPECT_EQ(mkdir(d.c_str(), 0700), 0) << d;
    return d;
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

class HostRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vesk-host-run-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (!HasFailure())
            std::system(("rm -rf '" + dir + "'").c_str());
        else
            std::fprintf(stderr, "kept %s\n", dir.c_str());
    }
    std::string dir;
};

TEST_F(HostRun, SixHundredFramesWithATouchScriptUnderCheckJni) {
    std::string res = makeDir(dir, "res");  // stays empty
    std::string save = makeDir(dir, "save");
    std::string cache = makeDir(dir, "cache");
    std::ofstream(dir + "/script.txt") << "10 down 0 180 320\n"
                                          "12 move 0 200 340\n"
                                          "14 up 0 200 340\n"
                                          "30 tap 1 100 200\n"
                                          "60 mic 45\n"
                                          "100 back\n"
                                          "200 suspend\n"
                                          "230 resume\n"
                                          "300 down 2 10 10\n"
                                          "301 up 2 10 10\n";
    HostResult r = runHost(dir, "--res '" + res + "' --save '" + save + "' --cache '" + cache +
                                    "' --size 360x640 --frames 600 --glyphs fixed --script '" + dir +
                                    "/script.txt' --screenshot 1:'" + dir + "/first.png' --screenshot 600:'" +
                                    dir + "/last.png' --summary '" + dir + "/summary.json'" + audioArg(dir));
    std::string summary = readAll(dir + "/summary.json");
    ASSERT_FALSE(summary.empty()) << r.output;
    // What the library lacks shows up as the exceptions of the summary (missing natives, failed load).
    std::string::size_type ex = summary.find("\"exceptions\"");
    std::string exceptions = summary.substr(ex, summary.find('\n', ex) - ex);
    EXPECT_NE(summary.find("\"libraryLoaded\": true"), std::string::npos) << exceptions;
    EXPECT_NE(summary.find("\"javaException\": false"), std::string::npos) << exceptions;
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("WARNING in native method"), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("FATAL ERROR in native method"), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_NE(summary.find("\"frames\": 570,"),
              std::string::npos);  // 30 frames lie between suspend and resume

    // The lifecycle in the order a phone's host gives it.
    const std::vector<std::string> order = {"System.load",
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
                                            "setInstanceToJNI"};
    std::string::size_type at = 0;
    for (std::string step : order) {
        if (step == "setMicVolume") step = "setMicVolume";
        std::string::size_type next = summary.find("{\"call\": \"" + step + "\"", at);
        ASSERT_NE(next, std::string::npos) << step << " missing or out of order";
        at = next + 1;
    }
    EXPECT_NE(summary.find("{\"call\": \"setInstanceToJNI\", \"args\": [\"null\"]", at - 1),
              std::string::npos);
    EXPECT_NE(summary.find("{\"call\": \"onSuspend\", \"args\": [\"true\"], \"firstFrame\": 200"),
              std::string::npos);
    EXPECT_NE(summary.find("{\"call\": \"onSuspend\", \"args\": [\"false\"], \"firstFrame\": 230"),
              std::string::npos);

    // The preference store is loaded from the host during onCreate, before the first frame.
    EXPECT_NE(summary.find("{\"frame\": 0, \"method\": \"getString\", \"args\": [\"context\", \"DATA\"]}"),
              std::string::npos)
        << summary.substr(summary.find("\"hostCalls\""), 2000);

    // A host call whose answer needs a native the library lacks.
    EXPECT_EQ(summary.find("\"method\": \"missingNative\""), std::string::npos)
        << summary.substr(summary.find("\"method\": \"missingNative\""), 200);
    EXPECT_NE(summary.find("\"hostCallsDropped\": 0\n"), std::string::npos);
    EXPECT_NE(summary.find("{\"call\": \"onDispatchBackKeyEvent\", \"args\": [\"0\"], \"firstFrame\": 100, "
                           "\"lastFrame\": 100, \"count\": 1, \"result\": \""),
              std::string::npos);

    EXPECT_EQ(pngSize(dir + "/first.png"), std::make_pair(360u, 640u));
    EXPECT_EQ(pngSize(dir + "/last.png"), std::make_pair(360u, 640u));

#if VESK_TEST_AUDIO
    // The sound clock moves by each drawn frame's milliseconds: 570 frames of 16/17/17 ms are 9500 ms, which
    // at 44100 Hz, 2 channels of 16 bits is 1675800 bytes of sound.
    std::string wav = readAll(dir + "/sound.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(wav.compare(8, 4, "WAVE"), 0);
    std::string::size_type data = wav.find("data", 12);
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(le32(wav, data + 4), 1675800u);
#endif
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
    std::string summary = readAll(dir + "/summary.json");
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 4000);
    EXPECT_NE(summary.find("\"javaException\": false"), std::string::npos) << summary.substr(0, 2000);
    EXPECT_EQ(r.output.find("WARNING in native method"), std::string::npos) << r.output.substr(0, 4000);
    EXPECT_NE(summary.find("\"method\": \"getString\", \"args\": [\"context\", \"DATA\"]"),
              std::string::npos);
}

TEST_F(HostRun, ALibraryThatDoesNotLoadIsReported) {
    HostResult r =
        runHost(dir, "--frames 3 --lib '" + dir + "/missing.so' --summary '" + dir + "/summary.json'");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.output.find("cannot load " + dir + "/missing.so"), std::string::npos) << r.output;
    std::string summary = readAll(dir + "/summary.json");
    EXPECT_NE(summary.find("\"libraryLoaded\": false"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"frames\": 0,"), std::string::npos);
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
