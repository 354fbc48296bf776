/*
 * Runs one JVM for the test process and wraps the JNI calls that tests make into the host's Java
 * classes. Public calls reach the VM through jniEnv() and javaVM(), whose std::call_once runs
 * startVm() on the first call. From there a call typically finds a class and a method, calls it,
 * turns a Java exception into a plain failure through takeJavaException(), and deletes its local
 * references. The VM pointer and the activity reference are the shared state and last as long as
 * the process. Host settings go through HostConfig, and recorded calls are read back from
 * HostRecorder.
 */
#include "tests/support/TestJvm.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vesk {
namespace test {
namespace {

const char kRecorder[] = "jp/co/kelmo/velloway/HostRecorder";
const char kConfig[] = "jp/co/kelmo/velloway/HostConfig";

JavaVM* gVm = nullptr;
jobject gActivity = nullptr;
std::once_flag gStart;

// Tests get the font-independent glyphs unless they ask for the font rasteriser (whose JDK natives also
// trip -Xcheck:jni warnings of their own).
void applyTestDefaults(JNIEnv* e) {
    // This runs inside startVm(), while gStart is still being settled, so it uses the raw
    // exception calls. env(), findClass() and takeJavaException() all lead to javaVM(), which
    // would wait on the same once flag and never return.
    jclass c = e->FindClass(kConfig);
    if (e->ExceptionCheck() || c == nullptr) {
        e->ExceptionClear();
        return;
    }
    jmethodID m = e->GetStaticMethodID(c, "set", "(Ljava/lang/String;Ljava/lang/String;)Z");
    // Each step runs only if the one before it gave a result, so no string is made and no method
    // called while a lookup error is pending. The check after the call clears whatever any of the
    // steps raised.
    jstring k = m != nullptr ? e->NewStringUTF("glyph") : nullptr;
    jstring v = k != nullptr ? e->NewStringUTF("fixed") : nullptr;
    if (v != nullptr) e->CallStaticBooleanMethod(c, m, k, v);
    if (e->ExceptionCheck()) e->ExceptionClear();
    if (v != nullptr) e->DeleteLocalRef(v);
    if (k != nullptr) e->DeleteLocalRef(k);
    e->DeleteLocalRef(c);
}

void startVm() {
    JavaVM* existing = nullptr;
    jsize count = 0;
    // A VM already in the process is adopted as it stands, because JNI allows only one. The
    // options and the glyph default below are not applied then; resetHost() still sets the
    // default.
    if (JNI_GetCreatedJavaVMs(&existing, 1, &count) == JNI_OK && count > 0) {
        gVm = existing;
        return;
    }
    // The environment variable wins over the macro of the same name; an empty variable counts as
    // unset.
    const char* jar = std::getenv("VESK_HOST_JAR");
    std::string classPath =
        std::string("-Djava.class.path=") + (jar != nullptr && *jar ? jar : VESK_HOST_JAR);
    // opts owns the text that options points into, so it has to outlive JNI_CreateJavaVM.
    std::string opts[] = {classPath, "-Xcheck:jni", "-Djava.awt.headless=true"};
    JavaVMOption options[3] = {};
    for (int i = 0; i < 3; ++i) options[i].optionString = const_cast<char*>(opts[i].c_str());
    JavaVMInitArgs args = {};
    args.version = JNI_VERSION_1_6;
    args.nOptions = 3;
    args.options = options;
    // An option the VM does not know makes creation fail instead of being dropped silently.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&gVm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "test JVM: JNI_CreateJavaVM failed (class path %s)\n", classPath.c_str());
        // startVm() has still returned normally, so the once flag is spent: the start is not tried
        // again, and javaVM() gives null from now on.
        gVm = nullptr;
        return;
    }
    applyTestDefaults(env);
}

// The environment of this thread with the VM started; null (and a message) otherwise.
JNIEnv* env() {
    JNIEnv* e = jniEnv();
    if (e == nullptr) std::fprintf(stderr, "test JVM: no JNI environment on this thread\n");
    return e;
}

jclass findClass(JNIEnv* e, const char* name) {
    jclass c = e->FindClass(name);
    // takeJavaException() stands first so that the error of a failed lookup is cleared even though
    // c is null. On success the caller owns the local reference.
    if (takeJavaException() || c == nullptr) {
        std::fprintf(stderr, "test JVM: class %s not found\n", name);
        return nullptr;
    }
    return c;
}

jmethodID staticMethod(JNIEnv* e, jclass c, const char* name, const char* sig) {
    jmethodID m = e->GetStaticMethodID(c, name, sig);
    if (takeJavaException() || m == nullptr) {
        std::fprintf(stderr, "test JVM: method %s%s not found\n", name, sig);
        return nullptr;
    }
    return m;
}

std::string toString(JNIEnv* e, jstring s) {
    // Null and an empty Java string both come back empty, so callers that must tell them apart
    // test the reference first.
    if (s == nullptr) return {};
    const char* chars = e->GetStringUTFChars(s, nullptr);
    if (chars == nullptr) {
        takeJavaException();
        return {};
    }
    std::string out(chars);
    e->ReleaseStringUTFChars(s, chars);
    return out;
}

// A Java string of `text`, or null when the VM cannot make one.
jstring newString(JNIEnv* e, const char* text) {
    if (text == nullptr) return nullptr;
    jstring s = e->NewStringUTF(text);
    if (takeJavaException()) return nullptr;
    return s;
}

bool callConfigSet(const char* key, const char* value) {
    JNIEnv* e = env();
    if (e == nullptr) return false;
    jclass c = findClass(e, kConfig);
    if (c == nullptr) return false;
    bool ok = false;
    jmethodID m = staticMethod(e, c, "set", "(Ljava/lang/String;Ljava/lang/String;)Z");
    jstring k = newString(e, key);
    jstring v = newString(e, value);
    // A null value is a valid request and reaches Java as null. A null v for a non-null value
    // means the string could not be made, and the call is skipped.
    if (m != nullptr && k != nullptr && (value == nullptr || v != nullptr)) {
        ok = e->CallStaticBooleanMethod(c, m, k, v) == JNI_TRUE;
        if (takeJavaException()) ok = false;
    }
    if (v != nullptr) e->DeleteLocalRef(v);
    if (k != nullptr) e->DeleteLocalRef(k);
    e->DeleteLocalRef(c);
    return ok;
}

}  // namespace

JavaVM* javaVM() {
    // Threads that arrive during the first call wait here until startVm() is done, so none sees a
    // half-made VM.
    std::call_once(gStart, startVm);
    return gVm;
}

JNIEnv* jniEnv() {
    JavaVM* vm = javaVM();
    if (vm == nullptr) return nullptr;
    JNIEnv* e = nullptr;
    // GetEnv only looks the environment up. It does not attach the thread, so an unattached thread
    // gets null.
    if (vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return e;
}

bool takeJavaException(std::string* what) {
    JNIEnv* e = jniEnv();
    if (e == nullptr || !e->ExceptionCheck()) return false;
    jthrowable t = e->ExceptionOccurred();
    // Cleared before the description is built, since JNI forbids most calls, CallObjectMethod
    // included, while an exception is pending. The local reference t keeps the throwable usable.
    e->ExceptionClear();
    if (what != nullptr) {
        what->clear();
        jclass c = e->GetObjectClass(t);
        jmethodID m = e->GetMethodID(c, "toString", "()Ljava/lang/String;");
        if (m != nullptr) {
            jstring s = static_cast<jstring>(e->CallObjectMethod(t, m));
            // If the throwable's own toString() throws, that second exception is dropped: what
            // stays empty and the result is still true.
            if (e->ExceptionCheck()) {
                e->ExceptionClear();
            } else if (s != nullptr) {
                *what = toString(e, s);
                e->DeleteLocalRef(s);
            }
        } else {
            e->ExceptionClear();
        }
        e->DeleteLocalRef(c);
    }
    e->DeleteLocalRef(t);
    return true;
}

bool registerNatives(const char* className, const JNINativeMethod* methods, int n) {
    JNIEnv* e = env();
    if (e == nullptr || className == nullptr || methods == nullptr || n < 0) return false;
    jclass c = findClass(e, className);
    if (c == nullptr) return false;
    std::string what;
    bool ok = e->RegisterNatives(c, methods, n) == JNI_OK;
    // A method name or signature that the class lacks shows up as a pending Java error, so its
    // text is printed here and the result forced to false.
    if (takeJavaException(&what)) {
        std::fprintf(stderr, "test JVM: RegisterNatives on %s: %s\n", className, what.c_str());
        ok = false;
    }
    e->DeleteLocalRef(c);
    return ok;
}

jobject activity() {
    // The lock lets concurrent first callers share one object. A failed attempt leaves gActivity
    // null, so the next call tries again.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (gActivity != nullptr) return gActivity;
    JNIEnv* e = env();
    if (e == nullptr) return nullptr;
    jclass c = findClass(e, "jp/co/kelmo/velloway/MainActivity");
    if (c == nullptr) return nullptr;
    jmethodID ctor = e->GetMethodID(c, "<init>", "()V");
    if (!takeJavaException() && ctor != nullptr) {
        jobject local = e->NewObject(c, ctor);
        if (!takeJavaException() && local != nullptr) {
            // A local reference is valid only on this thread and until control returns to Java;
            // the global one can be handed to other threads and kept.
            gActivity = e->NewGlobalRef(local);
            e->DeleteLocalRef(local);
        }
    }
    e->DeleteLocalRef(c);
    return gActivity;
}

std::vector<HostCall> hostCalls() {
    std::vector<HostCall> out;
    JNIEnv* e = env();
    if (e == nullptr) return out;
    jclass c = findClass(e, kRecorder);
    if (c == nullptr) return out;
    jmethodID count = staticMethod(e, c, "count", "()I");
    jmethodID method = staticMethod(e, c, "method", "(I)Ljava/lang/String;");
    jmethodID args = staticMethod(e, c, "args", "(I)[Ljava/lang/String;");
    jmethodID frame = staticMethod(e, c, "frame", "(I)I");
    if (count != nullptr && method != nullptr && args != nullptr && frame != nullptr) {
        jint n = e->CallStaticIntMethod(c, count);
        if (takeJavaException()) n = 0;
        for (jint i = 0; i < n; ++i) {
            HostCall call;
            jstring name = static_cast<jstring>(e->CallStaticObjectMethod(c, method, i));
            // A throw ends the reading: calls already in out are returned, and the one being read
            // is dropped.
            if (takeJavaException()) break;
            call.method = toString(e, name);
            // References are deleted within each round, so a long recording does not pile up local
            // references.
            if (name != nullptr) e->DeleteLocalRef(name);
            jobjectArray list = static_cast<jobjectArray>(e->CallStaticObjectMethod(c, args, i));
            if (takeJavaException()) break;
            jsize len = list == nullptr ? 0 : e->GetArrayLength(list);
            for (jsize k = 0; k < len; ++k) {
                jstring a = static_cast<jstring>(e->GetObjectArrayElement(list, k));
                if (takeJavaException()) break;
                call.args.push_back(a == nullptr ? std::string("null") : toString(e, a));
                // Pushed together with args, so both vectors keep the same length and a real
                // string "null" can be told from a Java null.
                call.nullArgs.push_back(a == nullptr);
                if (a != nullptr) e->DeleteLocalRef(a);
            }
            if (list != nullptr) e->DeleteLocalRef(list);
            call.frame = e->CallStaticIntMethod(c, frame, i);
            if (takeJavaException()) break;
            out.push_back(std::move(call));
        }
    }
    e->DeleteLocalRef(c);
    return out;
}

std::vector<HostCall> hostCalls(const std::string& method) {
    std::vector<HostCall> all = hostCalls();
    std::vector<HostCall> out;
    // Moving is fine because all is this function's own copy of the recording.
    for (HostCall& c : all)
        if (c.method == method) out.push_back(std::move(c));
    return out;
}

namespace {
void callStaticVoid(const char* cls, const char* name) {
    JNIEnv* e = env();
    if (e == nullptr) return;
    jclass c = findClass(e, cls);
    if (c == nullptr) return;
    jmethodID m = staticMethod(e, c, name, "()V");
    if (m != nullptr) {
        e->CallStaticVoidMethod(c, m);
        takeJavaException();
    }
    e->DeleteLocalRef(c);
}
}  // namespace

void clearHostCalls() {
    callStaticVoid(kRecorder, "clear");
}

void resetHost() {
    // The order matters: reset comes first because it would undo the fixed glyph setting, and the
    // calls are cleared last so that nothing recorded by the earlier steps remains.
    callStaticVoid(kConfig, "reset");
    JNIEnv* e = env();
    if (e != nullptr) applyTestDefaults(e);
    clearHostCalls();
}

bool setHostAnswer(const std::string& key, const std::string& value) {
    // An empty value is stored as an empty string here; only setStoredPreference() with null
    // removes the preference.
    if (key == "preference") return setStoredPreference(value.c_str());
    return callConfigSet(key.c_str(), value.c_str());
}

bool setStoredPreference(const char* value) {
    return callConfigSet("preference", value);
}

bool storedPreference(std::string& out) {
    out.clear();
    JNIEnv* e = env();
    if (e == nullptr) return false;
    jclass c = findClass(e, "jp/co/kelmo/velloway/VeskPreferences");
    if (c == nullptr) return false;
    bool found = false;
    jmethodID m = staticMethod(e, c, "stored", "()Ljava/lang/String;");
    if (m != nullptr) {
        jstring s = static_cast<jstring>(e->CallStaticObjectMethod(c, m));
        // An empty stored string still counts as found, with out empty; only a null reference or a
        // failure gives false.
        if (!takeJavaException() && s != nullptr) {
            out = toString(e, s);
            found = true;
            e->DeleteLocalRef(s);
        }
    }
    e->DeleteLocalRef(c);
    return found;
}

int runHostWork(int frame) {
    JNIEnv* e = env();
    // Without a VM, an attached thread or the HostLoop class, no work runs and the count is 0.
    if (e == nullptr) return 0;
    jclass c = findClass(e, "jp/co/kelmo/velloway/HostLoop");
    if (c == nullptr) return 0;
    int ran = 0;
    jmethodID m = staticMethod(e, c, "beforeFrame", "(I)I");
    if (m != nullptr) {
        ran = e->CallStaticIntMethod(c, m, frame);
        std::string what;
        if (takeJavaException(&what)) std::fprintf(stderr, "test JVM: host work threw %s\n", what.c_str());
    }
    e->DeleteLocalRef(c);
    return ran;
}

}  // namespace test
}  // namespace vesk
