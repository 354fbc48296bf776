// The host side of the preference store: the calls into VeskPreferences that
// load and save the "DATA" string, and the three natives the host calls.
#include <jni.h>

#include <string>

#include "engine/host/JNILib.h"
#include "engine/host/JavaString.h"
#include "engine/host/UserPreferences.h"

namespace {

// The slash form is what FindClass expects. The exported functions at the end of the file carry
// the same package and class in their names, so a rename in Java must change both.
const char* const kPreferencesClass = "jp/co/kelmo/velloway/VeskPreferences";
const char* const kDataKey = "DATA";

// The class (a local reference in *cls) and its static method, or null.
jmethodID preferencesMethod(JNIEnv* env, const char* name, const char* sig, jclass* cls) {
    *cls = env->FindClass(kPreferencesClass);
    // FindClass throws when it can't see the class. That includes a thread attached from native
    // code with no Java caller, where the system class loader is searched instead of the app's.
    if (vesk::clearJavaException(env) || *cls == nullptr) {
        *cls = nullptr;
        return nullptr;
    }
    jmethodID mid = env->GetStaticMethodID(*cls, name, sig);
    // A missing method also throws; the class reference stays in *cls, and the caller releases it.
    if (vesk::clearJavaException(env)) mid = nullptr;
    return mid;
}

}  // namespace

// UserPreferences::load takes false as nothing stored and starts with an empty root.
bool vesk_preferencesHostLoad(std::string& out) {
    out.clear();
    JNIEnv* env = JNILib::getJNIEnv();
    if (env == nullptr) return false;
    jclass cls = nullptr;
    jmethodID mid = preferencesMethod(
        env, "getString", "(Landroid/content/Context;Ljava/lang/String;)Ljava/lang/String;", &cls);
    bool ok = false;
    if (mid != nullptr) {
        jstring key = env->NewStringUTF(kDataKey);
        if (!vesk::clearJavaException(env) && key != nullptr) {
            jstring result =
                static_cast<jstring>(env->CallStaticObjectMethod(cls, mid, JNILib::getActivityObject(), key));
            // A null result without an exception means that the host has no text under the key.
            if (!vesk::clearJavaException(env) && result != nullptr)
                ok = vesk::javaStringToUtf8(env, result, out);
            // References are released by hand because a native thread that doesn't return to Java
            // would keep them until it detaches.
            vesk::deleteLocalRef(env, result);
        }
        vesk::deleteLocalRef(env, key);
    }
    vesk::deleteLocalRef(env, cls);
    return ok;
}

bool vesk_preferencesHostSave(const std::string& text) {
    JNIEnv* env = JNILib::getJNIEnv();
    if (env == nullptr) return false;
    jclass cls = nullptr;
    jmethodID mid = preferencesMethod(
        env, "putString", "(Landroid/content/Context;Ljava/lang/String;Ljava/lang/String;)V", &cls);
    bool ok = false;
    if (mid != nullptr) {
        jstring key = env->NewStringUTF(kDataKey);
        // If creating the key threw, no value is made, and the test below skips the call.
        jstring value =
            vesk::clearJavaException(env) ? nullptr : vesk::newJavaString(env, text.data(), text.size());
        if (key != nullptr && value != nullptr) {
            env->CallStaticVoidMethod(cls, mid, JNILib::getActivityObject(), key, value);
            // putString returns nothing, so an exception is the only sign of failure. The false
            // then keeps the store dirty.
            ok = !vesk::clearJavaException(env);
        }
        vesk::deleteLocalRef(env, value);
        vesk::deleteLocalRef(env, key);
    }
    vesk::deleteLocalRef(env, cls);
    return ok;
}

extern "C" {

// The Java runtime finds this function by its exported name. The change stays in memory until
// userPreferencesSave runs.
JNIEXPORT void JNICALL Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesSetString(JNIEnv* env, jclass,
                                                                                          jstring key,
                                                                                          jstring value) {
    std::string k;
    std::string v;
    if (!vesk::javaStringToUtf8(env, key, k) || !vesk::javaStringToUtf8(env, value, v)) return;
    // Refused keys and a store without root change nothing.
    UserPreferences::getInstance()->set(k.c_str(), v.c_str());
}

JNIEXPORT jstring JNICALL Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesGetString(JNIEnv* env,
                                                                                             jclass,
                                                                                             jstring key) {
    std::string k;
    std::string v;
    // A missing, refused or unreadable key leaves v empty, so Java can't tell these cases from a
    // stored empty value.
    if (vesk::javaStringToUtf8(env, key, k)) UserPreferences::getInstance()->get(k.c_str(), v);
    return vesk::newJavaString(env, v.data(), v.size());
}

JNIEXPORT void JNICALL Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesSave(JNIEnv*, jclass) {
    // The store's lock is held while putString runs in Java, so that method must not wait for
    // another thread that needs the preferences.
    UserPreferences::getInstance()->save(false);
}

}  // extern "C"
