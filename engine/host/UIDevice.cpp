/*
 * Creates the device id on first use and afterwards reads it back from UserPreferences, which also
 * holds the session id. The id text comes from a replaceable source function, by default a chain
 * of JNI calls to java.util.UUID. The preference store must have a root element, normally from
 * UserPreferences::load, before these values can be stored or found.
 */
#include "engine/host/UIDevice.h"

#include <jni.h>

#include "engine/host/JNILib.h"
#include "engine/host/JavaString.h"
#include "engine/host/UserPreferences.h"

namespace {

UIDevice::UuidSource gUuidSource = nullptr;

}  // namespace

bool vesk_hostRandomUUID(std::string& out) {
    out.clear();
    JNIEnv* env = JNILib::getJNIEnv();
    if (!env) return false;
    jclass cls = env->FindClass("java/util/UUID");
    // The exception test comes first because most JNI calls are forbidden while an exception is
    // pending. The same order is kept after each call below.
    if (vesk::clearJavaException(env) || !cls) return false;
    bool ok = false;
    jmethodID random = env->GetStaticMethodID(cls, "randomUUID", "()Ljava/util/UUID;");
    jmethodID toString =
        vesk::clearJavaException(env) ? nullptr : env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
    if (!vesk::clearJavaException(env) && random && toString) {
        jobject uuid = env->CallStaticObjectMethod(cls, random);
        if (!vesk::clearJavaException(env) && uuid) {
            jstring text = static_cast<jstring>(env->CallObjectMethod(uuid, toString));
            if (!vesk::clearJavaException(env) && text) {
                const char* chars = env->GetStringUTFChars(text, nullptr);
                if (chars) {
                    // The characters are copied before the release, which ends the life of chars.
                    out = chars;
                    env->ReleaseStringUTFChars(text, chars);
                    ok = !out.empty();
                }
                env->DeleteLocalRef(text);
            }
            env->DeleteLocalRef(uuid);
        }
    }
    env->DeleteLocalRef(cls);
    return ok;
}

void UIDevice::setUuidSource(UuidSource source) {
    gUuidSource = source;
}

bool UIDevice::UUIDString(std::string& out) {
    UserPreferences* prefs = UserPreferences::getInstance();
    // An entry that is present but empty counts as missing, since get returns true for it.
    if (prefs->get("UUID", out) && !out.empty()) return true;
    out.clear();
    const UuidSource source = gUuidSource ? gUuidSource : vesk_hostRandomUUID;
    std::string joined;
    // Two texts of 36 characters make 72; dropping their 8 dashes leaves 64.
    for (int i = 0; i < 2; ++i) {
        std::string one;
        if (!source(one)) {
            out.clear();
            return false;
        }
        joined += one;
    }
    for (char c : joined)
        if (c != '-') out.push_back(c);
    // This changes only the document in memory; the host receives it with a later
    // UserPreferences::save.
    prefs->set("UUID", out.c_str());
    return true;
}

void UIDevice::SetSIDString(const char* text) {
    // Null becomes an empty text, because set refuses a null value and would leave the old SID in
    // place.
    UserPreferences::getInstance()->set("SID", text ? text : "");
}

void UIDevice::SIDString(std::string& out) {
    out.clear();
    if (!UserPreferences::getInstance()->get("SID", out)) out.clear();
}
