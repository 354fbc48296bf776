#pragma once
// kpNetworkCpp: the one web-request client. It drives the host's connection
// object through a VeskOnlineHost: requests go out with their query encrypted,
// replies come back through onConnectionResult. One request runs at a time;
// starting one cancels the transfer still running, and that transfer's
// completion is never reported.
//
// Threads: requests, the queries and onConnectionResult run on the rendering
// thread. A completion the host reports on another thread is handed over to
// the rendering thread (VeskRenderThread) and processed at the start of the
// next drawn frame; generation() is the only member read off that thread.
#include <atomic>
#include <string>

#include "app/SmartPtr.h"
#include "engine/host/zuXmlTreeManager.h"

class VeskOnlineHost;

// Completion status: 1 success, 2 failure, 0 and 4 host outcomes without a reply.
enum COM_STATUS : int {
    COM_STATUS_NONE = 0,
    COM_STATUS_SUCCESS = 1,
    COM_STATUS_FAILED = 2,
    COM_STATUS_ERROR = 3,
    COM_STATUS_NO_REPLY = 4,
};

using kpNetworkCallback = void (*)(void* userData, COM_STATUS status);

class kpNetworkCpp {
  public:
    // A null host means the JNI adapter.
    explicit kpNetworkCpp(VeskOnlineHost* host = nullptr);
    ~kpNetworkCpp();
    kpNetworkCpp(const kpNetworkCpp&) = delete;
    kpNetworkCpp& operator=(const kpNetworkCpp&) = delete;

    // Synchronous GET: 0 when a reply tree exists after the wait, -1 otherwise.
    int ParseXMLFileAtURL(const char* url);
    // Synchronous POST: the integer of the root's `code` element (empty reads
    // as 0), -1 without reply, root or `code`.
    int ParseXMLFileAtURL_POST(const char* url, const char* body);
    void ParseXMLFileAtURL_asynchronous(const char* url, void* userData, kpNetworkCallback callback);
    void ParseXMLFileAtURL_POST_asynchronous(const char* url, const char* body, void* userData,
                                             kpNetworkCallback callback);
    // Download into "<cache>/<name>" and "<resource>/<name>". A null fileName
    // takes the URL's last path component; a name that is not a safe download
    // name fails the request (status 2 on the next frame).
    void ExeDownloadContent(const char* url, const char* fileName, void* userData,
                            kpNetworkCallback callback);

    void CancelConnection();
    bool isConnecting();
    bool IsComplete();
    float GetProgress();
    bool GetFileException() const { return m_fileException != 0; }
    int GetDataLength() const { return m_dataLength; }
    SmartPtr<zuXmlTreeManager> GetXMLTree() const;
    void SetTimeOutSec(float seconds);
    // Appends the query tag and encrypts everything after the first '?'; a
    // URL without '?' stays as it is.
    static void AesCoding(std::string& url);

    // The host's outcome of the running transfer.
    void onConnectionResult(int result);

    // True when a download callback's status means the file was written:
    // success without a file error.
    bool DownloadOk(COM_STATUS status) const;

    // Counts the requests started; a completion handed over from another
    // thread carries the value it saw and is dropped when a newer request has
    // started since.
    unsigned generation() const { return m_generation.load(std::memory_order_acquire); }
    const std::string& GetURL() const { return m_url; }
    const std::string& GetResourcePath() const { return m_resourcePath; }
    void SetHost(VeskOnlineHost* host);

  private:
    void clear();
    // Steps 1-5 of every request; returns the encrypted URL.
    std::string begin(const char* url, int mode, void* userData, kpNetworkCallback callback);
    // A host call that failed: the request ends with status 2 on the next frame.
    void failLater();

    VeskOnlineHost* m_host = nullptr;
    void* m_userData = nullptr;
    kpNetworkCallback m_callback = nullptr;
    std::string m_url = {};
    std::string m_resourcePath = {};
    SmartPtr<zuXmlTreeManager> m_reply = {};
    int m_mode = 0;
    int m_dataLength = 0;
    int m_fileException = 0;
    std::atomic<unsigned> m_generation{0};
};
