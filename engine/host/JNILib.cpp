/*
 * Keeps what the Java host hands over (VM, activity, paths, locale) in file-level variables and
 * turns engine calls into JNI calls on the activity or on named Java classes. A call into Java
 * fetches the thread's environment, finds the method through activityMethod or staticMethod,
 * invokes it, clears a pending exception and drops its local references. Text comes back through a
 * std::string or through a fixed buffer that a later call overwrites. The VM must be stored before
 * a call can reach Java, and the activity before the calls that use it.
 */
#include "engine/host/JNILib.h"

#include <cstdio>
#include <cstring>

#include "engine/host/JavaString.h"
#include "qelc/QelcString.h"

namespace {

JavaVM* g_vm = nullptr;
jobject g_activity = nullptr;
int g_apiLevel = 0;
int g_publisherType = 0;
// One fixed slot per PathSlot value. The getters return pointers into this storage, so a later
// setPath changes the text behind a pointer already held.
char g_paths[JNILib::kPathSlotCount][JNILib::kPathSize] = {};
char g_locale[JNILib::kLocaleSize] = "jp";
char g_macText[JNILib::kShortTextSize] = {};
char g_ipText[JNILib::kShortTextSize] = {};
char g_versionText[JNILib::kShortTextSize] = {};
char g_joinedPath[JNILib::kJoinedPathSize] = {};
IGameBase* g_game = nullptr;
bool g_resumePending = false;

const char* const kJniLibClass = "jp/co/kelmo/velloway/JNILib";
const char* const kJniActivityClass = "jp/co/kelmo/velloway/JNIActivity";
const char* const kNetworkUtilClass = "jp/co/kelmo/velloway/NetworkUtil";

// At most size - 1 characters and a terminator.
void copyBounded(char* dst, size_t size, const char* src) {
    // A null source leaves the old text in place, so setLocale(nullptr) keeps the current code.
    if (dst == nullptr || src == nullptr || size == 0) return;
    size_t i = 0;
    // The test on i + 1 reserves the terminator's place: with size 8, indices 0 to 6 take text and
    // index 7 the zero.
    for (; i + 1 < size && src[i] != '\0'; ++i) dst[i] = src[i];
    dst[i] = '\0';
}

// Method of the activity's class, or null (with no exception left pending).
jmethodID activityMethod(JNIEnv* env, const char* name, const char* sig) {
    jobject activity = JNILib::getActivityObject();
    if (activity == nullptr) return nullptr;
    jclass cls = env->GetObjectClass(activity);
    // The exception has to go before the next lookup, because JNI allows only a few calls while
    // one is pending and GetMethodID is not among them.
    if (vesk::clearJavaException(env) || cls == nullptr) return nullptr;
    jmethodID mid = env->GetMethodID(cls, name, sig);
    if (vesk::clearJavaException(env)) mid = nullptr;
    // The method ID outlives this reference: it stays valid while the class is loaded, and the
    // stored global reference to the activity keeps the class loaded.
    vesk::deleteLocalRef(env, cls);
    return mid;
}

// Static method of a named class; the class's local reference goes to *cls.
jmethodID staticMethod(JNIEnv* env, const char* className, const char* name, const char* sig, jclass* cls) {
    *cls = env->FindClass(className);
    if (vesk::clearJavaException(env) || *cls == nullptr) {
        *cls = nullptr;
        return nullptr;
    }
    jmethodID mid = env->GetStaticMethodID(*cls, name, sig);
    // Only the ID is dropped here. *cls stays set, so callers release it whether or not they got a
    // method.
    if (vesk::clearJavaException(env)) mid = nullptr;
    return mid;
}

// Copies a Java string result into out.
bool takeString(JNIEnv* env, jstring s, std::string& out) {
    if (s == nullptr) return false;
    return vesk::javaStringToUtf8(env, s, out);
}

// The named activity method must take one boolean and return void. If it does not exist,
// activityMethod clears the lookup error and the call does nothing.
void callActivityVoidBool(const char* name, bool flag) {
    JNIEnv* env = JNILib::getJNIEnv();
    if (env == nullptr) return;
    jmethodID mid = activityMethod(env, name, "(Z)V");
    if (mid == nullptr) return;
    env->CallVoidMethod(JNILib::getActivityObject(), mid, flag ? JNI_TRUE : JNI_FALSE);
    vesk::clearJavaException(env);
}

void callActivityUrl(const char* name, const char* url, bool flag) {
    JNIEnv* env = JNILib::getJNIEnv();
    if (env == nullptr || url == nullptr) return;
    jmethodID mid = activityMethod(env, name, "(Ljava/lang/String;Z)V");
    if (mid == nullptr) return;
    // Through UTF-16: a URL from a server need not be modified UTF-8.
    jstring jurl = vesk::newJavaString(env, url, std::strlen(url));
    if (vesk::clearJavaException(env) || jurl == nullptr) return;
    env->CallVoidMethod(JNILib::getActivityObject(), mid, jurl, flag ? JNI_TRUE : JNI_FALSE);
    vesk::clearJavaException(env);
    // Released here rather than left to the return into Java, so that repeated calls from one long
    // native frame do not pile up local references.
    vesk::deleteLocalRef(env, jurl);
}

// The named static method must take no arguments and return a String. True means that out holds
// the converted text.
bool callStaticString(const char* className, const char* name, std::string& out) {
    JNIEnv* env = JNILib::getJNIEnv();
    if (env == nullptr) return false;
    jclass cls = nullptr;
    jmethodID mid = staticMethod(env, className, name, "()Ljava/lang/String;", &cls);
    bool ok = false;
    if (mid != nullptr) {
        jstring s = static_cast<jstring>(env->CallStaticObjectMethod(cls, mid));
        // The exception check comes first: the result counts only if the call did not throw, and
        // reading the string needs a clean exception state.
        if (!vesk::clearJavaException(env)) ok = takeString(env, s, out);
        vesk::deleteLocalRef(env, s);
    }
    vesk::deleteLocalRef(env, cls);
    return ok;
}

// Fills buffer from a static method that takes the activity as its Context, and returns that same
// buffer. The buffer must hold kShortTextSize bytes; longer text is cut to 31 bytes.
const char* networkText(const char* name, char* buffer) {
    // Emptied before anything can fail, so a failed call gives an empty string and not the
    // previous answer.
    buffer[0] = '\0';
    JNIEnv* env = JNILib::getJNIEnv();
    jobject activity = JNILib::getActivityObject();
    if (env == nullptr || activity == nullptr) return buffer;
    jclass cls = nullptr;
    jmethodID mid =
        staticMethod(env, kNetworkUtilClass, name, "(Landroid/content/Context;)Ljava/lang/String;", &cls);
    if (mid != nullptr) {
        jstring s = static_cast<jstring>(env->CallStaticObjectMethod(cls, mid, activity));
        std::string text;
        if (!vesk::clearJavaException(env) && takeString(env, s, text))
            copyBounded(buffer, JNILib::kShortTextSize, text.c_str());
        vesk::deleteLocalRef(env, s);
    }
    vesk::deleteLocalRef(env, cls);
    return buffer;
}

}  // namespace

JNIEnv* JNILib::getJNIEnv() {
    if (g_vm == nullptr) return nullptr;
    void* env = nullptr;
    // An environment belongs to one thread, so it is asked for on each call and not cached.
    if (g_vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

JavaVM* JNILib::getJavaVM() {
    return g_vm;
}
void JNILib::setJavaVM(JavaVM* vm) {
    g_vm = vm;
}

jobject JNILib::getActivityObject() {
    return g_activity;
}

void JNILib::setActivityObject(JNIEnv* env, jobject activity) {
    if (env == nullptr) return;
    if (activity != nullptr) {
        // The argument may be a local reference that ends with the native call, hence the global
        // one. It is made before the old one is deleted: if that fails the old activity stays, and
        // passing the stored reference itself also works.
        jobject ref = env->NewGlobalRef(activity);
        if (vesk::clearJavaException(env) || ref == nullptr) return;
        if (g_activity != nullptr) env->DeleteGlobalRef(g_activity);
        g_activity = ref;
        return;
    }
    if (g_activity != nullptr) {
        env->DeleteGlobalRef(g_activity);
        g_activity = nullptr;
    }
}

int JNILib::getApiLevel() {
    return g_apiLevel;
}
void JNILib::setApiLevel(int level) {
    g_apiLevel = level;
}
int JNILib::getPublisherType() {
    return g_publisherType;
}
void JNILib::setPublisherType(int type) {
    g_publisherType = type;
}

const char* JNILib::getLanguage() {
    return g_locale;
}
void JNILib::setLocale(const char* code) {
    copyBounded(g_locale, sizeof g_locale, code);
}

const char* JNILib::getResourcePath() {
    return g_paths[kPathResource];
}
const char* JNILib::getSavePath() {
    return g_paths[kPathSave];
}
const char* JNILib::getCachePath() {
    return g_paths[kPathCache];
}
const char* JNILib::getObbMainPath() {
    return g_paths[kPathObbMain];
}
const char* JNILib::getObbPatchPath() {
    return g_paths[kPathObbPatch];
}

void JNILib::setPath(int slot, const char* path) {
    // The bounds check protects the index into g_paths; kPathSlotCount itself (5) is already
    // outside.
    if (slot < 0 || slot >= kPathSlotCount) return;
    // Cut to 258 characters when it does not fit; a null path changes nothing.
    if (path != nullptr) qelc_strcpy(g_paths[slot], kPathSize, path);
}

void JNILib::setResourcePath(const char* path) {
    setPath(kPathResource, path);
}
void JNILib::setSavePath(const char* path) {
    setPath(kPathSave, path);
}
void JNILib::setCachePath(const char* path) {
    setPath(kPathCache, path);
}
void JNILib::setObbPath(const char* mainPath, const char* patchPath) {
    setPath(kPathObbMain, mainPath);
    setPath(kPathObbPatch, patchPath);
}

// Puts no separator between the parts: "/data" and "a.bin" give "/dataa.bin", so one of them must
// bring the slash. Neither argument may point into g_joinedPath, since snprintf must not read from
// its own output buffer.
const char* __getFilePath(const char* dir, const char* name) {
    const int n = std::snprintf(g_joinedPath, sizeof g_joinedPath, "%s%s", dir != nullptr ? dir : "",
                                name != nullptr ? name : "");
    // A cut path would name a different file: give none instead.
    if (n < 0 || static_cast<size_t>(n) >= sizeof g_joinedPath) g_joinedPath[0] = '\0';
    return g_joinedPath;
}

const char* JNILib::getResourceFilePath(const char* name) {
    return __getFilePath(getResourcePath(), name);
}
const char* JNILib::getSaveFilePath(const char* name) {
    return __getFilePath(getSavePath(), name);
}
const char* JNILib::getCacheFilePath(const char* name) {
    return __getFilePath(getCachePath(), name);
}

void JNILib::loadingDialogRequest(bool show) {
    callActivityVoidBool("loadingDialogRequest", show);
}

bool JNILib::isLoadingDialogShow() {
    JNIEnv* env = getJNIEnv();
    if (env == nullptr) return false;
    jmethodID mid = activityMethod(env, "isLoadingDialogShow", "()Z");
    if (mid == nullptr) return false;
    const jboolean shown = env->CallBooleanMethod(getActivityObject(), mid);
    // The value returned by a call that threw means nothing, so the exception is checked before
    // shown is used.
    if (vesk::clearJavaException(env)) return false;
    return shown != JNI_FALSE;
}

void JNILib::openBrowser(const char* url, bool flag) {
    callActivityUrl("toBrowser", url, flag);
}
void JNILib::openMailer(const char* url, bool flag) {
    callActivityUrl("toMailer", url, flag);
}
void JNILib::callMethod_micAction(bool on) {
    callActivityVoidBool("micActionRequest", on);
}
void JNILib::setEnableGC(bool on) {
    callActivityVoidBool("setPeriodicGC", on);
}

bool JNILib::getBuildModelName(std::string& out) {
    // Cleared here because callStaticString can fail before it touches out; false therefore comes
    // with an empty string.
    out.clear();
    return callStaticString(kJniLibClass, "getBuildModelName", out);
}

bool JNILib::getOsVersion(std::string& out) {
    out.clear();
    return callStaticString(kJniLibClass, "getVersionOS", out);
}

// Passes four texts to the activity, all or nothing: one null argument or one failed conversion
// and the Java method is not called.
void JNILib::connectionRegister(const char* url, const char* appVersion, const char* deviceId,
                                const char* terminalId) {
    JNIEnv* env = getJNIEnv();
    const char* texts[4] = {url, appVersion, deviceId, terminalId};
    if (env == nullptr) return;
    for (const char* t : texts) {
        if (t == nullptr) return;
    }
    jmethodID mid =
        activityMethod(env, "connectionRegister",
                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (mid == nullptr) return;
    jstring j[4] = {};
    bool ok = true;
    // Stops at the first failure, so no further string is created after it. The entries not
    // reached stay null from the initializer.
    for (int i = 0; i < 4 && ok; ++i) {
        j[i] = vesk::newJavaString(env, texts[i], std::strlen(texts[i]));
        ok = !vesk::clearJavaException(env) && j[i] != nullptr;
    }
    if (ok) {
        env->CallVoidMethod(getActivityObject(), mid, j[0], j[1], j[2], j[3]);
        vesk::clearJavaException(env);
    }
    // Runs on success and failure alike, and deleteLocalRef skips nulls: if the third string
    // failed, the first two are released here.
    for (jstring s : j) vesk::deleteLocalRef(env, s);
}

// Asks java.lang.System, so it needs an attached thread but no activity. A result of 0 stands for
// failure.
int64_t JNILib::currentTimeMillis() {
    JNIEnv* env = getJNIEnv();
    if (env == nullptr) return 0;
    jclass cls = nullptr;
    jmethodID mid = staticMethod(env, "java/lang/System", "currentTimeMillis", "()J", &cls);
    int64_t ms = 0;
    if (mid != nullptr) {
        ms = static_cast<int64_t>(env->CallStaticLongMethod(cls, mid));
        if (vesk::clearJavaException(env)) ms = 0;
    }
    vesk::deleteLocalRef(env, cls);
    return ms;
}

bool JNILib::checkSoundWeakDevice() {
    JNIEnv* env = getJNIEnv();
    if (env == nullptr) return false;
    jclass cls = nullptr;
    jmethodID mid = staticMethod(env, kJniLibClass, "checkSoundWeakDevice", "()Z", &cls);
    bool weak = false;
    if (mid != nullptr) {
        weak = env->CallStaticBooleanMethod(cls, mid) != JNI_FALSE;
        if (vesk::clearJavaException(env)) weak = false;
    }
    vesk::deleteLocalRef(env, cls);
    return weak;
}

// Calls a static method, so it works without a stored activity, unlike the requests that go
// through activityMethod.
void JNILib::callMethod_endActivityRequest() {
    JNIEnv* env = getJNIEnv();
    if (env == nullptr) return;
    jclass cls = nullptr;
    jmethodID mid = staticMethod(env, kJniActivityClass, "endActivityRequest", "()V", &cls);
    if (mid != nullptr) {
        env->CallStaticVoidMethod(cls, mid);
        vesk::clearJavaException(env);
    }
    vesk::deleteLocalRef(env, cls);
}

const char* JNILib::getMacAddress() {
    return networkText("getMacAddress", g_macText);
}
const char* JNILib::getIpAddress() {
    return networkText("getIpAddress", g_ipText);
}

const char* JNILib::getAppVersion() {
    // Emptied first, so each early return below hands back an empty string and not an older
    // version text.
    g_versionText[0] = '\0';
    JNIEnv* env = getJNIEnv();
    if (env == nullptr) return g_versionText;
    jmethodID mid = activityMethod(env, "getVersionName", "()Ljava/lang/String;");
    if (mid == nullptr) return g_versionText;
    jstring s = static_cast<jstring>(env->CallObjectMethod(getActivityObject(), mid));
    std::string text;
    if (!vesk::clearJavaException(env) && takeString(env, s, text))
        copyBounded(g_versionText, sizeof g_versionText, text.c_str());
    vesk::deleteLocalRef(env, s);
    return g_versionText;
}

IGameBase* JNILib::getGame() {
    return g_game;
}
void JNILib::setGame(IGameBase* game) {
    g_game = game;
}
bool JNILib::isResumePending() {
    return g_resumePending;
}
void JNILib::setResumePending(bool pending) {
    g_resumePending = pending;
}
