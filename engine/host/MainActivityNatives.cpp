// Native methods of the host class MainActivity.
#include <jni.h>

#include "engine/host/JNILib.h"
#include "engine/host/VeskHostApplication.h"

#define VESK_EXPORT extern "C" __attribute__((visibility("default")))

VESK_EXPORT void Java_jp_co_kelmo_velloway_MainActivity_setInstanceToJNI(JNIEnv* env, jobject,
                                                                         jobject activity) {
    JNILib::setActivityObject(env, activity);
}

// 1: the host handles the key itself; 0: the game consumed it.
VESK_EXPORT jint Java_jp_co_kelmo_velloway_MainActivity_onDispatchBackKeyEvent(JNIEnv*, jobject, jint flag) {
    if (flag != 0) return 1;
    // Comes on the host's UI thread; the application only records the key for its next Run.
    return vesk_dispatchBackKey();
}
