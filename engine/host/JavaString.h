#pragma once
// Java strings to and from UTF-8 through UTF-16, so that any text (also
// characters outside the BMP, and bytes that are not UTF-8) crosses JNI safely;
// NewStringUTF would need modified UTF-8. And the two checks every host call
// makes.
#include <jni.h>

#include <string>

namespace vesk {

// A new local reference, or null (no exception left pending). Invalid UTF-8
// bytes become U+FFFD.
jstring newJavaString(JNIEnv* env, const char* utf8, size_t length);
// False for a null string or a failed call; lone surrogates become U+FFFD.
bool javaStringToUtf8(JNIEnv* env, jstring s, std::string& out);

// Clears a pending Java exception; true when there was one (the call failed).
inline bool clearJavaException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

inline void deleteLocalRef(JNIEnv* env, jobject ref) {
    if (ref != nullptr) env->DeleteLocalRef(ref);
}

}  // namespace vesk
