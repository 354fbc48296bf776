// Native methods of the host class JNILib, and the library's load hooks.
#include <GLES/gl.h>
#include <jni.h>

#include <mutex>
#include <string>

#include "engine/framework/VeskMicrophone.h"
#include "engine/host/GameMain.h"
#include "engine/host/IGameBase.h"
#include "engine/host/JNILib.h"
#include "engine/host/JavaString.h"
#include "engine/host/VeskRenderThread.h"
#include "qelc/QelcDevice.h"

// The VM finds these functions by their exported names: C linkage prevents C++ name mangling, and
// default visibility keeps them exported even if the build hides other symbols.
#define VESK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Touch natives arrive on host threads; the game object is only deleted while
// this lock is held, so a late touch never reaches a deleted object.
std::mutex g_gameLock;

bool isOpenWebView() {
    // VeskWebViewClient::isOpenWebView() answers here once web views exist.
    return false;
}

// Completes a resume that onSuspend only flagged: the device first, then the game, then the flag
// is dropped so that later frames skip this. onDrawFrame and onFrameDraw call it before drawing;
// game must not be null.
void restorePendingResume(IGameBase* game) {
    if (!JNILib::isResumePending()) return;
    qelc::QelcDevice::onResume();
    game->onRestoreDevice();
    JNILib::setResumePending(false);
}

// Calls set(utf8) with the string's text; nothing for a null string.
template <class Set>
void withString(JNIEnv* env, jstring s, Set set) {
    if (env == nullptr || s == nullptr) return;
    std::string text;
    if (!vesk::javaStringToUtf8(env, s, text)) return;
    set(text.c_str());
}

// Keeps the lock during onTouchEvent and not just for the lookup, so onDestroy cannot delete the
// object in the middle of the call.
void queueTouch(int action, int id, float x, float y) {
    // Host actions 0 to 3 reach the game as 1 to 4; other values are dropped.
    if (action < 0 || action > 3) return;
    std::lock_guard<std::mutex> g(g_gameLock);
    IGameBase* game = JNILib::getGame();
    if (game != nullptr) game->onTouchEvent(x, y, action + 1, id);
}

}  // namespace

VESK_EXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    // getJNIEnv returns null until this has run, so no call into Java works before it.
    JNILib::setJavaVM(vm);
    return JNI_VERSION_1_6;
}

VESK_EXPORT void JNI_OnUnload(JavaVM*, void*) {}

VESK_EXPORT jboolean Java_jp_co_kelmo_velloway_JNILib_isLibraryLoaded(JNIEnv*, jclass) {
    return JNI_TRUE;
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setApiLevel(JNIEnv*, jclass, jint level) {
    JNILib::setApiLevel(level);
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setPublisherType(JNIEnv*, jclass, jint type) {
    JNILib::setPublisherType(type);
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onCreate(JNIEnv*, jclass, jint a, jint b, jint c) {
    // VeskWebViewClient::initialize() runs first here once web views exist.
    VeskRenderThread::markCurrent();
    GameMain::onCreateResource();
    // Statics outlive an activity, so a flag left by an earlier one is dropped before the new game
    // draws.
    JNILib::setResumePending(false);
    IGameBase* game = GameMain::createGameClass(3, a, b, c);
    {
        std::lock_guard<std::mutex> g(g_gameLock);
        // A null game is stored as it is; the natives that use the game check for null.
        JNILib::setGame(game);
    }
    if (game != nullptr) game->onCreateResource();
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onInitialize(JNIEnv*, jclass) {
    IGameBase* game = JNILib::getGame();
    if (game != nullptr) game->onInitialize();
}

// Suspending takes effect at once: the game is paused, then the device is suspended, then the game
// is told that the device is lost. Resuming unpauses the game here but leaves the device work to
// the next draw.
VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onSuspend(JNIEnv*, jclass, jboolean suspended) {
    IGameBase* game = JNILib::getGame();
    if (game == nullptr) return;
    game->onSystemPause(suspended != JNI_FALSE);
    if (suspended != JNI_FALSE) {
        qelc::QelcDevice::onSuspend();
        game->onLostDevice();
        // If a suspend follows a resume with no draw in between, the waiting restore is cancelled.
        JNILib::setResumePending(false);
    } else {
        JNILib::setResumePending(true);
    }
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onDestroy(JNIEnv*, jclass) {
    IGameBase* game = JNILib::getGame();
    // The game releases its resources while it is still a live object and before the lock is
    // taken.
    if (game != nullptr) game->onDestroyResource();
    {
        // Clearing the pointer and deleting happen under one lock, so a touch that was waiting for
        // it finds null afterwards. Deleting a null game does nothing.
        std::lock_guard<std::mutex> g(g_gameLock);
        JNILib::setGame(nullptr);
        delete game;
    }
    GameMain::onDestroyResource();
    VeskRenderThread::forget();
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setDensity(JNIEnv*, jclass, jfloat density) {
    qelc::QelcDevice::setDensity(density);
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onSurfaceChanged(JNIEnv*, jclass, jint w, jint h) {
    qelc::QelcDevice::setScreenSize(w, h);
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onSurfaceCreated(JNIEnv*, jclass) {}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onTouchEvent(JNIEnv*, jclass, jint action, jint id,
                                                               jfloat x, jfloat y) {
    queueTouch(action, id, x, y);
}

// The array holds a count and then records of four ints: action, id, x, y. For {1, 0, 7, 100, 200}
// the game gets onTouchEvent(100, 200, 1, 7).
VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onTouchEvents(JNIEnv* env, jclass, jintArray data) {
    if (env == nullptr || data == nullptr) return;
    const jsize length = env->GetArrayLength(data);
    if (vesk::clearJavaException(env)) return;
    if (length < 1) return;
    jint* values = env->GetIntArrayElements(data, nullptr);
    if (vesk::clearJavaException(env)) return;
    if (values == nullptr) return;
    // Only records that lie inside the array are read.
    long count = values[0];
    // Counts the whole records after the first int: a length of 7 gives 6 / 4 = 1, so a stated
    // count of 3 is lowered to 1. A negative count runs the loop zero times.
    const long fit = (static_cast<long>(length) - 1) / 4;
    if (count > fit) count = fit;
    for (long i = 0; i < count; ++i) {
        const jint* r = values + 1 + i * 4;
        queueTouch(r[0], r[1], static_cast<float>(r[2]), static_cast<float>(r[3]));
    }
    // JNI_ABORT frees the elements without copying them back, which suits data that was only read.
    env->ReleaseIntArrayElements(data, values, JNI_ABORT);
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onDrawFrame(JNIEnv*, jclass, jlong elapsedMs) {
    // What host threads handed over since the last frame runs first.
    VeskRenderThread::drain();
    IGameBase* game = JNILib::getGame();
    if (game == nullptr) return;
    restorePendingResume(game);
    // While a web view is open the game gets zero elapsed time and is not drawn, but the call is
    // still made.
    game->onFrameMove(isOpenWebView() ? 0L : static_cast<long>(elapsedMs));
    if (!isOpenWebView()) game->onFrameDraw();
    glFlush();
}

// The moving half of onDrawFrame: it drains the queue but leaves a pending resume to onFrameDraw,
// which in turn does not drain.
VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onFrameMove(JNIEnv*, jclass, jlong elapsedMs) {
    VeskRenderThread::drain();
    IGameBase* game = JNILib::getGame();
    if (game == nullptr) return;
    game->onFrameMove(isOpenWebView() ? 0L : static_cast<long>(elapsedMs));
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onFrameDraw(JNIEnv*, jclass) {
    IGameBase* game = JNILib::getGame();
    if (game == nullptr) return;
    restorePendingResume(game);
    if (!isOpenWebView()) game->onFrameDraw();
    glFlush();
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_onReceiveActionHeadsetPlug(JNIEnv*, jclass,
                                                                             jboolean plugged) {
    IGameBase* game = JNILib::getGame();
    if (game != nullptr) game->onReceiveActionHeadsetPlug(plugged != JNI_FALSE);
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setResourcePath(JNIEnv* env, jclass, jstring path) {
    withString(env, path, [](const char* s) { JNILib::setResourcePath(s); });
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setSavePath(JNIEnv* env, jclass, jstring path) {
    withString(env, path, [](const char* s) { JNILib::setSavePath(s); });
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setCachePath(JNIEnv* env, jclass, jstring path) {
    withString(env, path, [](const char* s) { JNILib::setCachePath(s); });
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setObbPath(JNIEnv* env, jclass, jstring mainPath,
                                                             jstring patchPath) {
    // The two paths are handled separately, so a null patch path leaves its slot unchanged while
    // the main path is still stored.
    withString(env, mainPath, [](const char* s) { JNILib::setPath(JNILib::kPathObbMain, s); });
    withString(env, patchPath, [](const char* s) { JNILib::setPath(JNILib::kPathObbPatch, s); });
}

VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setLocale(JNIEnv* env, jclass, jstring code) {
    withString(env, code, [](const char* s) { JNILib::setLocale(s); });
}

// Only the second float is used; the first is ignored.
VESK_EXPORT void Java_jp_co_kelmo_velloway_JNILib_setMicVolume(JNIEnv*, jclass, jfloat, jfloat level) {
    VeskMicrophone::pushGlobal(level);
}
