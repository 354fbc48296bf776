#pragma once
// A real JVM for tests: started once per process on first use, with the reference host's classes on the class
// path and -Xcheck:jni. The thread that first calls in is attached by the VM's creation; other threads are
// not attached (jniEnv() is null there), which is what tests of unattached host calls need.
#include <jni.h>
#include <string>
#include <vector>

namespace vesk {
namespace test {

// Null when the VM cannot be started (the reason goes to stderr).
JavaVM* javaVM();
// The calling thread's environment, or null when the thread is not attached.
JNIEnv* jniEnv();

// Binds natives of a host class to functions of the test (tests link the library's objects, not libvesk.so).
bool registerNatives(const char* className, const JNINativeMethod* methods, int n);

// A global reference to one MainActivity made by the fixture (what the host would hand to setInstanceToJNI).
jobject activity();

// One call the library made into the host. A Java null argument reads "null" with its nullArgs flag set.
struct HostCall {
    std::string method = {};
    std::vector<std::string> args = {};
    std::vector<bool> nullArgs = {};
    int frame = 0;
};

// The host calls since the last clear, in order; the second form keeps only one method's calls.
std::vector<HostCall> hostCalls();
std::vector<HostCall> hostCalls(const std::string& method);
void clearHostCalls();

// Clears the calls, drops queued host work and the stored preference string, and puts every answer back to
// its default. For tests the default glyphs are the fixed ones (see setHostAnswer "glyph"), as right after
// the VM starts.
void resetHost();

// What the host answers. Keys: "model", "osVersion", "versionName", "glyph" ("font": Java's rasteriser;
// "fixed": every character a white block inset by a transparent pixel, size/2 wide below code 256 and size
// wide above, 3/4 size high, y offset size/8; "none": no glyph; "short": the fixed array less its last int),
// "connectionResult" ("": real HTTP transfers, to this machine only, the default; a number: the outcome of every
// transfer, without a network), "connectionReply", "connectionTimeoutMs", "connectionDelivery" ("frame" or
// "worker"), "cacheDir", "resourceDir" (see HostConfig.java), "throw" (a host method that throws from
// now on; "" clears), "saveDir" (where the preference string is kept; "" keeps it in memory). False for an
// unknown key or value.
bool setHostAnswer(const std::string& key, const std::string& value);
// The host's stored preference string ("DATA"); null removes it.
bool setStoredPreference(const char* value);
// False when the host holds no preference string.
bool storedPreference(std::string& out);

// Runs the host work queued so far (transfer outcomes, web-view closes, product answers), as the launcher
// does just before each frame; `frame` is what later host calls record. Returns how many ran.
int runHostWork(int frame = 0);

// True when a Java exception is pending on this thread; it is described into `what` and cleared.
bool takeJavaException(std::string* what = nullptr);

}  // namespace test
}  // namespace vesk
