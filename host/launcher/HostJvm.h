#pragma once
// The launcher's in-process JVM and the calls it makes into the host classes and the library's natives.
#include <jni.h>
#include <string>
#include <vector>

#include "host/launcher/HostSummary.h"

namespace vesk {
namespace host {

class HostJvm {
  public:
    HostJvm() = default;
    HostJvm(const HostJvm&) = delete;
    HostJvm& operator=(const HostJvm&) = delete;

    // Starts the VM on the calling thread (which it attaches) with `classPath`.
    bool start(const std::string& classPath, bool checkJni, std::string& error);
    JNIEnv* env() const { return env_; }

    // Calls a static method of `className` (slashes) or an instance method of `object`; the return type is
    // read from the signature. A Java exception is cleared, noted and makes the call return false.
    bool callStatic(const char* className, const char* name, const char* sig, const jvalue* args,
                    jvalue* result = nullptr);
    bool callObject(jobject object, const char* name, const char* sig, const jvalue* args,
                    jvalue* result = nullptr);

    jstring newString(const std::string& text);
    void deleteLocal(jobject o);
    // The text of a Java string as UTF-8 (unpaired surrogates become U+FFFD).
    std::string utf8(jstring s);

    // What the host classes recorded since the start, in order.
    std::vector<HostSummary::HostCall> hostCalls();
    // The host methods that threw on purpose, in order of their first throw.
    std::vector<HostSummary::HostThrow> hostThrows();

    // Exceptions seen so far, each described once with how often it came, in order of first appearance.
    const std::vector<std::string>& exceptions() const { return exceptions_; }
    bool sawException() const { return !exceptions_.empty(); }

  private:
    bool invoke(jclass cls, jobject object, const char* name, const char* sig, const jvalue* args,
                jvalue* result);
    bool checkException(const std::string& what);
    jclass findClass(const char* name);

    JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
    std::vector<std::string> exceptions_ = {};
    std::vector<std::string> exceptionKeys_ = {};
    std::vector<int> exceptionCounts_ = {};
};

}  // namespace host
}  // namespace vesk
