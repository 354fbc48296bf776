/*
 * Keeps one zlib inflate stream and one work buffer for the process, made together and released
 * together, with g_ready set only while both exist. The CRC failure handler is separate state in
 * two atomics and works without the coder.
 */
#include "qelc/QelTextureUtil.h"

#include <zlib.h>

#include <atomic>

#include "qelc/QelcHeap.h"
#include "qelc/QelcLibUtil.h"

namespace qelc {

namespace {

constexpr int kWorkAreaBytes = 10240;

z_stream g_stream{};
unsigned char* g_workArea = nullptr;
bool g_ready = false;

std::atomic<QelTextureUtil::EndCrcFailureHandler> g_handler{nullptr};
std::atomic<void*> g_handlerUser{nullptr};

}  // namespace

bool QelTextureUtil::initGLTCoder(void*) {
    if (g_ready) return true;
    g_stream = z_stream{};
    if (!qelc_zlib_inflateInit(&g_stream)) return false;
    g_workArea = static_cast<unsigned char*>(qelc_malloc(kWorkAreaBytes, "gltcoder"));
    if (g_workArea == nullptr) {
        // Ends the stream again, so that a failed start holds nothing and can be retried.
        qelc_zlib_inflateEnd(&g_stream);
        return false;
    }
    g_ready = true;
    return true;
}

void QelTextureUtil::termGLTCoder() {
    if (!g_ready) return;
    qelc_zlib_inflateEnd(&g_stream);
    qelc_free(g_workArea);
    g_workArea = nullptr;
    g_ready = false;
}

bool QelTextureUtil::isGLTCoderReady() {
    return g_ready;
}

void QelTextureUtil::setEndCrcFailureHandler(EndCrcFailureHandler handler, void* user) {
    // Stored before the handler, so that a thread which loads the new handler does not pair it
    // with the older user pointer.
    g_handlerUser.store(user);
    g_handler.store(handler);
}

void QelTextureUtil::notifyEndCrcFailure() {
    const EndCrcFailureHandler h = g_handler.load();
    if (h != nullptr) h(g_handlerUser.load());
}

}  // namespace qelc
