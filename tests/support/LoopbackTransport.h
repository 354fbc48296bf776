#pragma once
// Shared set-up of the JVM tests that drive the real transport against the
// loopback game server: the connection's native is registered with the test
// JVM once per suite, and host frames run until a condition holds.
#include <gtest/gtest.h>
#include <jni.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/host/JNILib.h"
#include "engine/host/VeskRenderThread.h"
#include "online/kpNetworkCpp.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestJvm.h"

extern "C" void Java_jp_co_kelmo_velloway_VeskConnect_onConnectionResult(JNIEnv*, jobject, jint);

namespace vesk::test {

// One loopback server for a suite, with the native the host's connection calls back.
struct LoopbackTransport {
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<LoopbackServer> server;

    // Call from SetUpTestSuite; fails the suite when the JVM or the native is missing.
    void start(int hangMs) {
        ASSERT_NE(javaVM(), nullptr);
        JNINativeMethod connect[] = {
            {const_cast<char*>("onConnectionResult"), const_cast<char*>("(I)V"),
             reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_VeskConnect_onConnectionResult)}};
        ASSERT_TRUE(registerNatives("jp/co/kelmo/velloway/VeskConnect", connect, 1));
        JNILib::setJavaVM(javaVM());
        dir = std::make_unique<TempDir>();
        server = std::make_unique<LoopbackServer>(dir->path(), hangMs);
    }
    void stop() {
        server.reset();
        dir.reset();
    }
};

// Host frames (host work, then the library's hand-over) until done() holds, for at most `seconds`.
inline bool runHostFramesUntil(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int frame = 1; std::chrono::steady_clock::now() < end; ++frame) {
        runHostWork(frame);
        VeskRenderThread::drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace vesk::test
