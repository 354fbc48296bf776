// The native of the host's connection object.
#include <jni.h>

#include "online/kpServerManager.h"

#define VESK_EXPORT extern "C" __attribute__((visibility("default")))

VESK_EXPORT void Java_jp_co_kelmo_velloway_VeskConnect_onConnectionResult(JNIEnv*, jobject, jint result) {
    vesk_deliverConnectionResult(kpServerManager::GetInstance()->GetClient(), result);
}
