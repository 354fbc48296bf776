#pragma once
// kpServerManager: the process-wide owner of the one web-request client (the
// only one that receives the host's completions), the player's coin balance as
// the server last reported it, and the two download entry points that refuse
// to start while a transfer runs.
//
// Threads: rendering thread. GetInstance may also be called by the
// completion native on a host thread; the instance is built once, thread-safe.
#include <cstddef>

#include "online/kpNetworkCpp.h"

class kpServerManager {
  public:
    static kpServerManager* GetInstance();

    kpNetworkCpp& GetClient() { return m_client; }
    int GetCoin() const { return m_coin; }
    void SetCoin(int coin) { m_coin = coin; }

    // False while a transfer runs; else starts the download with the URL's
    // last path component as the file name.
    bool DownloadMusic(const char* url, void* userData, kpNetworkCallback callback);
    bool DownloadContent(const char* url, const char* fileName, void* userData, kpNetworkCallback callback);
    bool DownloadContent(const char* url, const char* fileName);
    // The device's MAC address text, at most size - 1 characters and a zero.
    void GetMacAddress(char* buffer, size_t size);

  private:
    kpServerManager() = default;

    int m_coin = -1;
    kpNetworkCpp m_client{};
};

// Hands a completion to the client: at once on the rendering thread (or when
// none is recorded), else queued for the start of the next drawn frame.
void vesk_deliverConnectionResult(kpNetworkCpp& client, int result);
