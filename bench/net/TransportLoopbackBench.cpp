// From a frame's request to its completion: an asynchronous GET of a small reply through the JNI adapter,
// the reference host's connection object in a real JVM and the loopback game server, the completion taken
// by polling frames (host work, then the library's hand-over) as fast as they come. Reports the median and
// the worst of 1,000 requests per run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/host/JNILib.h"
#include "engine/host/VeskRenderThread.h"
#include "online/kpServerManager.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestJvm.h"

extern "C" void Java_jp_co_kelmo_velloway_VeskConnect_onConnectionResult(JNIEnv*, jobject, jint);

namespace {

bool g_done = false;

void done(void*, COM_STATUS) {
    g_done = true;
}

void BM_RequestToCompletion(benchmark::State& state) {
    if (vesk::test::javaVM() == nullptr) {
        state.SkipWithError("no JVM");
        return;
    }
    JNINativeMethod m[] = {
        {const_cast<char*>("onConnectionResult"), const_cast<char*>("(I)V"),
         reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_VeskConnect_onConnectionResult)}};
    vesk::test::registerNatives("jp/co/kelmo/velloway/VeskConnect", m, 1);
    JNILib::setJavaVM(vesk::test::javaVM());
    JNILib::setActivityObject(vesk::test::jniEnv(), vesk::test::activity());
    vesk::test::TempDir dir;
    vesk::test::LoopbackServer server(dir.subdir("server"));
    if (!server.running()) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    server.writeReply("start.php", "<response><code>0</code><sid>s</sid><my_coin>10</my_coin></response>");
    const std::string url = server.base() + "start.php?os=android&lang=en";
    kpNetworkCpp& client = kpServerManager::GetInstance()->GetClient();
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        for (int i = 0; i < 1000; ++i) {
            g_done = false;
            const auto start = std::chrono::steady_clock::now();
            client.ParseXMLFileAtURL_asynchronous(url.c_str(), nullptr, done);
            const auto limit = start + std::chrono::seconds(10);
            while (!g_done && std::chrono::steady_clock::now() < limit) {
                vesk::test::runHostWork();
                VeskRenderThread::drain();
            }
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            vesk::test::clearHostCalls();
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["worst_us"] = micros.back();
}

BENCHMARK(BM_RequestToCompletion)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
