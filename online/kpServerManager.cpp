/*
 * Starts downloads on the one client when it is idle and brings host completions to the rendering
 * thread. Both ways to start a download ask IsComplete first, so a running transfer is left alone
 * instead of being cancelled by the new request. A completion reported on another thread is queued
 * with the generation read at that moment, and the queued call compares it again before it touches
 * the client.
 */
#include "online/kpServerManager.h"

#include "engine/host/SystemClass.h"
#include "engine/host/VeskRenderThread.h"

kpServerManager* kpServerManager::GetInstance() {
    static kpServerManager instance;
    return &instance;
}

bool kpServerManager::DownloadMusic(const char* url, void* userData, kpNetworkCallback callback) {
    if (!m_client.IsComplete()) return false;
    m_client.ExeDownloadContent(url, nullptr, userData, callback);
    return true;
}

bool kpServerManager::DownloadContent(const char* url, const char* fileName, void* userData,
                                      kpNetworkCallback callback) {
    if (!m_client.IsComplete()) return false;
    m_client.ExeDownloadContent(url, fileName, userData, callback);
    return true;
}

bool kpServerManager::DownloadContent(const char* url, const char* fileName) {
    return DownloadContent(url, fileName, nullptr, nullptr);
}

void kpServerManager::GetMacAddress(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return;
    const char* mac = vesk_getMacAddress();
    size_t i = 0;
    // The bound i + 1 < size keeps one byte for the zero: with size 4 at most three characters are
    // copied, and size 1 gives an empty string.
    for (; i + 1 < size && mac[i] != '\0'; ++i) buffer[i] = mac[i];
    buffer[i] = '\0';
}

void vesk_deliverConnectionResult(kpNetworkCpp& client, int result) {
    if (VeskRenderThread::isCurrent()) {
        client.onConnectionResult(result);
        return;
    }
    // The request this completion belongs to is the one running now; a newer
    // request started before the frame runs it makes it stale.
    const unsigned mine = client.generation();
    // The queued call holds a plain pointer, so the client has to outlive the frame that runs it.
    kpNetworkCpp* target = &client;
    VeskRenderThread::post([target, mine, result] {
        if (target->generation() == mine) target->onConnectionResult(result);
    });
}
