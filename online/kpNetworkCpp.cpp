/*
 * Runs one server request at a time through the host connection, either an XML query or a file
 * download. Each start function goes through begin, which cancels a running connection, resets the
 * state and encrypts the URL. The outcome arrives in onConnectionResult, which parses XML replies,
 * sets the status and calls the callback. Starts that fail at once take the same path through
 * failLater. The blocking variants wait on the host and read the stored reply instead of using a
 * callback.
 */
#include "online/kpNetworkCpp.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/host/JNILib.h"
#include "engine/host/VeskRenderThread.h"
#include "online/VeskDownloadName.h"
#include "online/VeskOnlineHostJni.h"
#include "net/aesManager.h"
#include "qelc/QelcLibUtil.h"

namespace {

// 1: the reply is XML and is parsed; 0: a download, whose bytes are not parsed.
constexpr int kModeDownload = 0;
constexpr int kModeXml = 1;

// "<dir>/<name>" as the host writes it.
std::string joinDir(const char* dir, const std::string& name) {
    std::string path = dir != nullptr ? dir : "";
    if (path.empty() || path.back() != '/') path += '/';
    return path + name;
}

// The integer of the root's `code` element; an empty element reads as 0.
int replyCode(zuXmlTreeManager* tree) {
    // -1 stands for no tree, no root or no code element, so a server code of -1 cannot be told
    // apart from these. Text that does not start with a number gives 0, and "12abc" gives 12.
    if (tree == nullptr) return -1;
    tinyxml2::XMLElement* root = tree->RootElement();
    if (root == nullptr) return -1;
    tinyxml2::XMLElement* code = root->FirstChildElement("code");
    if (code == nullptr) return -1;
    const char* text = code->GetText();
    if (text == nullptr) return 0;
    // As atoi reads it, but a number past the int range is clamped instead of undefined.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

kpNetworkCpp::kpNetworkCpp(VeskOnlineHost* host) : m_host(host) {
    if (m_host == nullptr) m_host = &VeskOnlineHostJni::instance();
    // begin encrypts every URL, so the cipher is set up before the first request can start.
    aesManager::initialize();
}

kpNetworkCpp::~kpNetworkCpp() {
    m_reply.Release();
}

void kpNetworkCpp::SetHost(VeskOnlineHost* host) {
    m_host = host != nullptr ? host : &VeskOnlineHostJni::instance();
}

// Leaves m_resourcePath and the generation untouched; the generation must keep counting across
// requests for failLater to work.
void kpNetworkCpp::clear() {
    m_userData = nullptr;
    m_callback = nullptr;
    m_reply.Release();
    m_url.clear();
    m_mode = 0;
    m_dataLength = 0;
    m_fileException = 0;
}

std::string kpNetworkCpp::begin(const char* url, int mode, void* userData, kpNetworkCallback callback) {
    // The order matters: the old connection is stopped before its callback and reply are dropped,
    // and the new values are stored after clear, which would wipe them. For the same reason
    // callers set m_url after begin returns.
    if (isConnecting()) CancelConnection();
    clear();
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    std::string encrypted = url != nullptr ? url : "";
    AesCoding(encrypted);
    m_mode = mode;
    m_userData = userData;
    m_callback = callback;
    return encrypted;
}

void kpNetworkCpp::failLater() {
    // Posted instead of called directly, so the callback runs after the start function has
    // returned. If another request begins first, the generation differs and the old failure is
    // dropped instead of reaching the new callback. This object must still exist when the post
    // runs.
    const unsigned mine = generation();
    VeskRenderThread::post([this, mine] {
        if (generation() == mine) onConnectionResult(-1);
    });
}

int kpNetworkCpp::ParseXMLFileAtURL(const char* url) {
    const std::string encrypted = begin(url, kModeXml, nullptr, nullptr);
    if (!m_host->connectionDUMMY(encrypted) || !m_host->connectionCancel() ||
        !m_host->connectionGET(encrypted) || !m_host->connectionWait())
        return -1;
    // 0 means that reply bytes arrived and a tree was made, not that the XML was well formed. The
    // result has to be delivered before connectionWait returns, since m_reply is read right after
    // it.
    return m_reply.get() != nullptr ? 0 : -1;
}

int kpNetworkCpp::ParseXMLFileAtURL_POST(const char* url, const char* body) {
    const std::string encrypted = begin(url, kModeXml, nullptr, nullptr);
    if (!m_host->connectionPOST(encrypted, "POST", body != nullptr ? body : "") || !m_host->connectionWait())
        return -1;
    return replyCode(m_reply.get());
}

void kpNetworkCpp::ParseXMLFileAtURL_asynchronous(const char* url, void* userData,
                                                  kpNetworkCallback callback) {
    const std::string encrypted = begin(url, kModeXml, userData, callback);
    m_url = url != nullptr ? url : "";
    if (!m_host->connectionGET(encrypted)) failLater();
}

void kpNetworkCpp::ParseXMLFileAtURL_POST_asynchronous(const char* url, const char* body, void* userData,
                                                       kpNetworkCallback callback) {
    const std::string encrypted = begin(url, kModeXml, userData, callback);
    if (!m_host->connectionPOST(encrypted, "POST", body != nullptr ? body : "")) failLater();
}

void kpNetworkCpp::ExeDownloadContent(const char* url, const char* fileName, void* userData,
                                      kpNetworkCallback callback) {
    const std::string encrypted = begin(url, kModeDownload, userData, callback);
    m_url = url != nullptr ? url : "";
    // The name becomes a file in two directories of the game: one that came
    // from the server (the URL) or is not a plain file name is refused.
    const std::string name = fileName != nullptr ? std::string(fileName) : vesk_downloadNameOfUrl(m_url);
    const VeskDownloadKind kind = fileName != nullptr ? VeskDownloadKind::Any : VeskDownloadKind::Music;
    if (!vesk_isSafeDownloadName(name, kind)) {
        qelc_logPrint("download refused: the file name is not a plain file name");
        m_resourcePath.clear();
        // begin has already cancelled the previous request, so a refusal is reported through the
        // callback like any failed connection.
        failLater();
        return;
    }
    m_resourcePath = joinDir(JNILib::getResourcePath(), name);
    if (!m_host->connectionDownload(encrypted, joinDir(JNILib::getCachePath(), name), m_resourcePath))
        failLater();
}

void kpNetworkCpp::CancelConnection() {
    m_host->connectionCancel();
}

// Host status 1 means running; without a readable status the connection counts as idle.
bool kpNetworkCpp::isConnecting() {
    int status = 0;
    return m_host->connectionGetStatus(status) && status == 1;
}

bool kpNetworkCpp::IsComplete() {
    int status = 0;
    if (!m_host->connectionGetStatus(status)) return true;
    // Polling has a side effect: a status below -1 records a file error, which DownloadOk then
    // reports.
    if (status < -1) m_fileException = 1;
    return status != 1;
}

float kpNetworkCpp::GetProgress() {
    int percent = 0;
    if (!m_host->connectionGetProgress(percent)) return 0.0f;
    if (percent >= 100) return 1.0f;
    if (percent <= 0) return 0.0f;
    return static_cast<float>(percent) / 100.0f;
}

// The next begin releases m_reply, so take the tree before starting another request.
SmartPtr<zuXmlTreeManager> kpNetworkCpp::GetXMLTree() const {
    return m_reply;
}

void kpNetworkCpp::SetTimeOutSec(float) {}

// The file error has to be checked as well, because onConnectionResult passes success to the
// callback when one is set.
bool kpNetworkCpp::DownloadOk(COM_STATUS status) const {
    return status == COM_STATUS_SUCCESS && !GetFileException();
}

// Results 1 and 2 are success, 0 is none, 3 is no reply, -1 is a failure, and -2 or lower is a
// file error. A result of -2 therefore reaches the callback as success while DownloadOk returns
// false.
void kpNetworkCpp::onConnectionResult(int result) {
    COM_STATUS status = COM_STATUS_FAILED;
    if (result == 0) {
        status = COM_STATUS_NONE;
    } else if (result == 1 || result == 2) {
        status = COM_STATUS_SUCCESS;
        std::vector<char> bytes;
        if (m_host->connectionGetResultToByteArray(bytes)) {
            m_dataLength = static_cast<int>(bytes.size());
            if (m_mode == kModeXml) {
                SmartPtr<zuXmlTreeManager> tree(new zuXmlTreeManager());
                // A reply that does not parse leaves a document without the
                // expected elements, which callers take as a failed reply.
                tree->Parse(bytes.data(), bytes.size());
                m_reply = tree;
            }
        }
    } else if (result == 3) {
        status = COM_STATUS_NO_REPLY;
    } else if (result <= -2) {
        m_fileException = 1;
    }
    // Comes last because the callback may start the next request, which resets these members;
    // nothing may read them afterwards.
    if (m_callback != nullptr) m_callback(m_userData, m_fileException != 0 ? COM_STATUS_SUCCESS : status);
}
