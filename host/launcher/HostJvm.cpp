/*
 * Starts a Java virtual machine in this process and calls Java methods by name and signature.
 * callStatic and callObject get the class, go through invoke and release the class reference;
 * hostCalls and hostThrows use them to copy a record kept in Java into C++ structures.
 * checkException clears and files a pending exception, so that later JNI calls can go on. start
 * must succeed first, and calls belong on its thread, because env_ is valid only there. With no
 * Java caller to return to, local references pile up until they are deleted by hand.
 */
#include "host/launcher/HostJvm.h"

#include "engine/host/JavaString.h"

#include <cstdio>
#include <cstring>

namespace vesk {
namespace host {

bool HostJvm::start(const std::string& classPath, bool checkJni, std::string& error) {
    // The options below point into these strings, so opts must not change or go away before the
    // machine is created.
    std::vector<std::string> opts = {"-Djava.class.path=" + classPath, "-Djava.awt.headless=true"};
    if (checkJni) opts.push_back("-Xcheck:jni");
    std::vector<JavaVMOption> options(opts.size());
    for (size_t i = 0; i < opts.size(); ++i) {
        options[i].optionString = const_cast<char*>(opts[i].c_str());
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args = {};
    args.version = JNI_VERSION_1_6;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // An option the machine does not know makes the start fail instead of being dropped.
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&vm_, reinterpret_cast<void**>(&env_), &args) != JNI_OK) {
        error = "JNI_CreateJavaVM failed";
        // A failed start leaves both pointers null, which is what the env_ tests in the other
        // methods rely on.
        vm_ = nullptr;
        env_ = nullptr;
        return false;
    }
    return true;
}

// True means that nothing was thrown. Otherwise the exception is cleared and recorded, and the
// caller should give up its step.
bool HostJvm::checkException(const std::string& what) {
    if (env_ == nullptr || !env_->ExceptionCheck()) return true;
    jthrowable t = env_->ExceptionOccurred();
    // Cleared before toString is looked up, since JNI forbids most calls while an exception is
    // pending.
    env_->ExceptionClear();
    std::string text = "(exception)";
    jclass c = env_->GetObjectClass(t);
    jmethodID m = env_->GetMethodID(c, "toString", "()Ljava/lang/String;");
    if (m != nullptr) {
        jstring s = static_cast<jstring>(env_->CallObjectMethod(t, m));
        // toString can throw too; that second exception is dropped and the placeholder text stays.
        if (env_->ExceptionCheck()) {
            env_->ExceptionClear();
        } else if (s != nullptr) {
            text = utf8(s);
            env_->DeleteLocalRef(s);
        }
    } else {
        env_->ExceptionClear();
    }
    env_->DeleteLocalRef(c);
    env_->DeleteLocalRef(t);
    std::string key = what + ": " + text;
    // The three lists share one index. A repeated key only raises its count: the third time its
    // entry ends in " (x3)", and stderr gets a line for the first time only.
    for (size_t i = 0; i < exceptionKeys_.size(); ++i) {
        if (exceptionKeys_[i] == key) {
            ++exceptionCounts_[i];
            exceptions_[i] = key + " (x" + std::to_string(exceptionCounts_[i]) + ")";
            return false;
        }
    }
    std::fprintf(stderr, "vesk-host: %s threw %s\n", what.c_str(), text.c_str());
    exceptionKeys_.push_back(key);
    exceptionCounts_.push_back(1);
    exceptions_.push_back(key);
    return false;
}

// The caller owns the returned local reference and must have checked env_.
jclass HostJvm::findClass(const char* name) {
    jclass c = env_->FindClass(name);
    if (!checkException(std::string("FindClass ") + name)) return nullptr;
    return c;
}

// A null object selects the static call. False means a failed lookup or an exception, and result
// is then left unwritten.
bool HostJvm::invoke(jclass cls, jobject object, const char* name, const char* sig, const jvalue* args,
                     jvalue* result) {
    std::string what = std::string(name) + sig;
    jmethodID m =
        object != nullptr ? env_->GetMethodID(cls, name, sig) : env_->GetStaticMethodID(cls, name, sig);
    if (!checkException(what) || m == nullptr) return false;
    const char* ret = std::strchr(sig, ')');
    // The character after the bracket is the return type: "(I)Ljava/lang/String;" gives 'L', "()I"
    // gives 'I'. It selects the JNI call, which must match the method's real return type.
    char type = ret == nullptr ? 'V' : ret[1];
    jvalue r = {};
    // Gives the call a valid pointer when the method takes no arguments.
    static const jvalue kNone[1] = {};
    const jvalue* a = args != nullptr ? args : kNone;
    if (object != nullptr) {
        switch (type) {
            case 'Z':
                r.z = env_->CallBooleanMethodA(object, m, a);
                break;
            case 'I':
                r.i = env_->CallIntMethodA(object, m, a);
                break;
            case 'J':
                r.j = env_->CallLongMethodA(object, m, a);
                break;
            case 'F':
                r.f = env_->CallFloatMethodA(object, m, a);
                break;
            case 'L':
            case '[':
                r.l = env_->CallObjectMethodA(object, m, a);
                break;
            default:
                env_->CallVoidMethodA(object, m, a);
                break;
        }
    } else {
        switch (type) {
            case 'Z':
                r.z = env_->CallStaticBooleanMethodA(cls, m, a);
                break;
            case 'I':
                r.i = env_->CallStaticIntMethodA(cls, m, a);
                break;
            case 'J':
                r.j = env_->CallStaticLongMethodA(cls, m, a);
                break;
            case 'F':
                r.f = env_->CallStaticFloatMethodA(cls, m, a);
                break;
            case 'L':
            case '[':
                r.l = env_->CallStaticObjectMethodA(cls, m, a);
                break;
            default:
                env_->CallStaticVoidMethodA(cls, m, a);
                break;
        }
    }
    // After an exception the returned value is meaningless, so this test comes before r is handed
    // out.
    if (!checkException(what)) return false;
    // An object in result becomes the caller's to delete. Without a result pointer the reference
    // is released here, as nobody else could do it.
    if (result != nullptr)
        *result = r;
    else if ((type == 'L' || type == '[') && r.l != nullptr)
        env_->DeleteLocalRef(r.l);
    return true;
}

bool HostJvm::callStatic(const char* className, const char* name, const char* sig, const jvalue* args,
                         jvalue* result) {
    if (env_ == nullptr) return false;
    jclass c = findClass(className);
    if (c == nullptr) return false;
    bool ok = invoke(c, nullptr, name, sig, args, result);
    env_->DeleteLocalRef(c);
    return ok;
}

bool HostJvm::callObject(jobject object, const char* name, const char* sig, const jvalue* args,
                         jvalue* result) {
    if (env_ == nullptr || object == nullptr) return false;
    jclass c = env_->GetObjectClass(object);
    bool ok = invoke(c, object, name, sig, args, result);
    env_->DeleteLocalRef(c);
    return ok;
}

jstring HostJvm::newString(const std::string& text) {
    // Java wants modified UTF-8; the launcher's texts (paths, locale) are taken as UTF-8 and passed through
    // UTF-16 so that characters outside the BMP and NUL bytes arrive intact.
    std::vector<jchar> u16;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A stray or cut-off lead byte keeps these defaults: it becomes U+FFFD and the loop moves
        // on by one byte, so it still ends.
        unsigned cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < text.size()) {
            // The lead byte's low bits come first, then six bits from each following byte: C3 A9
            // gives U+00E9.
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < text.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < text.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Characters above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // part 0x3D gives D83D and lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            u16.push_back(static_cast<jchar>(0xD800 + (cp >> 10)));
            u16.push_back(static_cast<jchar>(0xDC00 + (cp & 0x3FF)));
        } else {
            u16.push_back(static_cast<jchar>(cp > 0xFFFF ? 0xFFFD : cp));
        }
    }
    // data() of an empty vector may be null, so an empty text passes a real pointer with length 0.
    static const jchar kEmpty[1] = {0};
    jstring s = env_->NewString(u16.empty() ? kEmpty : u16.data(), static_cast<jsize>(u16.size()));
    if (!checkException("NewString")) return nullptr;
    return s;
}

void HostJvm::deleteLocal(jobject o) {
    if (env_ != nullptr && o != nullptr) env_->DeleteLocalRef(o);
}

std::string HostJvm::utf8(jstring s) {
    std::string out;
    // A failed conversion may have written part of the text; the caller gets an empty string
    // instead.
    if (env_ == nullptr || !vesk::javaStringToUtf8(env_, s, out)) out.clear();
    return out;
}

std::vector<HostSummary::HostCall> HostJvm::hostCalls() {
    std::vector<HostSummary::HostCall> out;
    const char* rec = "jp/co/kelmo/velloway/HostRecorder";
    jvalue n = {};
    // If the count cannot be read the result is empty, and checkException has recorded any
    // exception behind it.
    if (!callStatic(rec, "count", "()I", nullptr, &n)) return out;
    for (jint i = 0; i < n.i; ++i) {
        jvalue idx[1];
        idx[0].i = i;
        jvalue name = {}, args = {}, frame = {};
        // A failure here ends the loop but keeps the calls gathered so far.
        if (!callStatic(rec, "method", "(I)Ljava/lang/String;", idx, &name)) break;
        HostSummary::HostCall call;
        call.method = utf8(static_cast<jstring>(name.l));
        deleteLocal(name.l);
        // Arguments and frame are optional: if either fails, the call is still listed with what
        // was read.
        if (callStatic(rec, "args", "(I)[Ljava/lang/String;", idx, &args) && args.l != nullptr) {
            jobjectArray list = static_cast<jobjectArray>(args.l);
            jsize len = env_->GetArrayLength(list);
            for (jsize k = 0; k < len; ++k) {
                jstring a = static_cast<jstring>(env_->GetObjectArrayElement(list, k));
                if (!checkException("host call arguments")) break;
                // args and nullArgs grow together. A null argument is stored as an empty string,
                // and its flag tells it from a real empty one.
                call.args.push_back(a == nullptr ? std::string() : utf8(a));
                call.nullArgs.push_back(a == nullptr);
                deleteLocal(a);
            }
            deleteLocal(list);
        }
        if (callStatic(rec, "frame", "(I)I", idx, &frame)) call.frame = frame.i;
        out.push_back(std::move(call));
    }
    return out;
}

std::vector<HostSummary::HostThrow> HostJvm::hostThrows() {
    std::vector<HostSummary::HostThrow> out;
    const char* rec = "jp/co/kelmo/velloway/HostRecorder";
    jvalue names = {};
    if (!callStatic(rec, "thrownMethods", "()[Ljava/lang/String;", nullptr, &names) || names.l == nullptr)
        return out;
    jobjectArray list = static_cast<jobjectArray>(names.l);
    const jsize n = env_->GetArrayLength(list);
    for (jsize i = 0; i < n; ++i) {
        jvalue a[1];
        // This reference serves twice, as the name to convert and as the argument of thrownStats,
        // so it is deleted only after both.
        a[0].l = env_->GetObjectArrayElement(list, i);
        if (!checkException("thrown methods") || a[0].l == nullptr) break;
        HostSummary::HostThrow t;
        t.method = utf8(static_cast<jstring>(a[0].l));
        jvalue stats = {};
        if (callStatic(rec, "thrownStats", "(Ljava/lang/String;)[I", a, &stats) && stats.l != nullptr) {
            jint v[3] = {};
            // An array shorter than three makes this throw. The test below then leaves the counts
            // at their defaults, and the method is still listed.
            env_->GetIntArrayRegion(static_cast<jintArray>(stats.l), 0, 3, v);
            if (checkException("thrown stats")) {
                t.count = v[0];
                t.firstFrame = v[1];
                t.lastFrame = v[2];
            }
            deleteLocal(stats.l);
        }
        deleteLocal(a[0].l);
        out.push_back(std::move(t));
    }
    deleteLocal(list);
    return out;
}

}  // namespace host
}  // namespace vesk
