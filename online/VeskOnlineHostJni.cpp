/*
 * Forwards online requests to the Java connection object held by the activity. A public method
 * picks a helper by Java signature; the helper builds a ConnectionCall to find the object and
 * method, converts the arguments, makes the call and checks for an exception. Failure at any of
 * these steps returns false. Exceptions are cleared before further lookups or calls, since JNI
 * allows only a few functions while one is pending.
 */
#include "online/VeskOnlineHostJni.h"

#include "engine/host/JNILib.h"
#include "engine/host/JavaString.h"

namespace {

// GetFieldID matches name and type descriptor together, so both must agree exactly with the field
// declared in Java.
const char kNetworkField[] = "mNetwork";
const char kNetworkType[] = "Ljp/co/kelmo/velloway/VeskConnect;";
const char kSig3Strings[] = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// A local reference deleted when it goes out of scope.
template <class T>
class LocalRef {
  public:
    // Takes over ref: the caller must neither delete it nor use it once this object has ended.
    LocalRef(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
    ~LocalRef() { vesk::deleteLocalRef(m_env, m_ref); }
    // A copy would delete the same reference twice.
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    T get() const { return m_ref; }

  private:
    JNIEnv* m_env = nullptr;
    T m_ref = nullptr;
};

// One call on the connection object: the environment, the object and the
// method, each looked up and checked; ok() is false when any step failed.
class ConnectionCall {
  public:
    // m_method is set last, so an early return leaves it null and ok() false, even when m_object
    // is already held.
    ConnectionCall(const char* name, const char* sig) : m_env(JNILib::getJNIEnv()) {
        // Not deleted here, unlike the references obtained below.
        jobject activity = JNILib::getActivityObject();
        if (m_env == nullptr || activity == nullptr) return;
        JNIEnv* env = m_env;
        LocalRef<jclass> activityClass(env, env->GetObjectClass(activity));
        // The exception test stands first because || stops at the first true operand; with the
        // null test first, a failed call would leave its exception pending.
        if (vesk::clearJavaException(env) || activityClass.get() == nullptr) return;
        jfieldID field = env->GetFieldID(activityClass.get(), kNetworkField, kNetworkType);
        if (vesk::clearJavaException(env) || field == nullptr) return;
        m_object = env->GetObjectField(activity, field);
        if (vesk::clearJavaException(env) || m_object == nullptr) return;
        // The class reference may go when the constructor ends: a method ID stays valid while its
        // class is loaded, and m_object keeps it loaded.
        LocalRef<jclass> objectClass(env, env->GetObjectClass(m_object));
        if (vesk::clearJavaException(env) || objectClass.get() == nullptr) return;
        m_method = env->GetMethodID(objectClass.get(), name, sig);
        if (vesk::clearJavaException(env)) m_method = nullptr;
    }
    ~ConnectionCall() {
        // Without an environment the constructor returned before m_object was set, so nothing is
        // left to release.
        if (m_env != nullptr) vesk::deleteLocalRef(m_env, m_object);
    }
    ConnectionCall(const ConnectionCall&) = delete;
    ConnectionCall& operator=(const ConnectionCall&) = delete;

    // The method alone is enough to test, since it is looked up only after the environment and the
    // object were found.
    bool ok() const { return m_method != nullptr; }
    JNIEnv* env() const { return m_env; }
    jobject object() const { return m_object; }
    jmethodID method() const { return m_method; }
    // True when the call just made left no exception (one left is cleared).
    bool finished() const { return !vesk::clearJavaException(m_env); }

  private:
    JNIEnv* m_env = nullptr;
    jobject m_object = nullptr;
    jmethodID m_method = nullptr;
};

// Returns a local reference the caller must release, which the helpers do through LocalRef. Null
// means failure, with no exception left pending.
jstring javaString(JNIEnv* env, const std::string& s) {
    jstring j = vesk::newJavaString(env, s.data(), s.size());
    if (vesk::clearJavaException(env)) return nullptr;
    return j;
}

bool callVoid(const char* name) {
    ConnectionCall call(name, "()V");
    if (!call.ok()) return false;
    call.env()->CallVoidMethod(call.object(), call.method());
    // finished() clears the exception it reports, so ask it once, straight after the Java call; a
    // second call would return true.
    return call.finished();
}

bool callWithString(const char* name, const std::string& a) {
    ConnectionCall call(name, "(Ljava/lang/String;)V");
    if (!call.ok()) return false;
    JNIEnv* env = call.env();
    LocalRef<jstring> ja(env, javaString(env, a));
    if (ja.get() == nullptr) return false;
    env->CallVoidMethod(call.object(), call.method(), ja.get());
    return call.finished();
}

bool callWith3Strings(const char* name, const std::string& a, const std::string& b, const std::string& c) {
    ConnectionCall call(name, kSig3Strings);
    if (!call.ok()) return false;
    JNIEnv* env = call.env();
    LocalRef<jstring> ja(env, javaString(env, a));
    LocalRef<jstring> jb(env, javaString(env, b));
    LocalRef<jstring> jc(env, javaString(env, c));
    // Testing all three together is allowed because javaString clears its own exception, so the
    // next conversion can run after a failed one.
    if (ja.get() == nullptr || jb.get() == nullptr || jc.get() == nullptr) return false;
    env->CallVoidMethod(call.object(), call.method(), ja.get(), jb.get(), jc.get());
    return call.finished();
}

bool callInt(const char* name, int& out) {
    // A failed call leaves 0 here, not a value from an earlier query.
    out = 0;
    ConnectionCall call(name, "()I");
    if (!call.ok()) return false;
    const jint value = call.env()->CallIntMethod(call.object(), call.method());
    // The value returned by a call that threw means nothing, so it is stored only after this
    // check.
    if (!call.finished()) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

VeskOnlineHostJni& VeskOnlineHostJni::instance() {
    // Built on first use; C++ makes the initialization of a local static safe across threads.
    static VeskOnlineHostJni adapter;
    return adapter;
}

// The string is the Java method's own name. A rename on the Java side still compiles here and
// shows only as false at run time.
bool VeskOnlineHostJni::connectionGET(const std::string& url) {
    return callWithString("connectionGET", url);
}

bool VeskOnlineHostJni::connectionPOST(const std::string& url, const std::string& method,
                                       const std::string& body) {
    return callWith3Strings("connectionPOST", url, method, body);
}

bool VeskOnlineHostJni::connectionDownload(const std::string& url, const std::string& cachePath,
                                           const std::string& resourcePath) {
    return callWith3Strings("connectionDownload", url, cachePath, resourcePath);
}

bool VeskOnlineHostJni::connectionCancel() {
    return callVoid("connectionCancel");
}

bool VeskOnlineHostJni::connectionWait() {
    return callVoid("connectionWait");
}

bool VeskOnlineHostJni::connectionDUMMY(const std::string& url) {
    return callWithString("connectionDUMMY", url);
}

bool VeskOnlineHostJni::connectionGetStatus(int& status) {
    return callInt("connectionGetStatus", status);
}

bool VeskOnlineHostJni::connectionGetProgress(int& percent) {
    return callInt("connectionGetProgress", percent);
}

bool VeskOnlineHostJni::connectionGetResultToByteArray(std::vector<char>& out) {
    out.clear();
    ConnectionCall call("connectionGetResultToByteArray", "()[B");
    if (!call.ok()) return false;
    JNIEnv* env = call.env();
    LocalRef<jbyteArray> bytes(env,
                               static_cast<jbyteArray>(env->CallObjectMethod(call.object(), call.method())));
    // finished() comes first so that an exception is cleared even when the array is null.
    if (!call.finished() || bytes.get() == nullptr) return false;
    const jsize length = env->GetArrayLength(bytes.get());
    if (vesk::clearJavaException(env) || length < 0) return false;
    out.resize(static_cast<size_t>(length));
    // An empty array is a success with out empty; only a null array counts as no reply.
    if (length > 0) {
        env->GetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<jbyte*>(out.data()));
        if (vesk::clearJavaException(env)) {
            // The vector was already sized, so it is emptied again to keep a false result from
            // carrying bytes.
            out.clear();
            return false;
        }
    }
    return true;
}
