// A server reply as the web-request client takes it from the host: the bytes of a synchronous POST parsed
// into the reply tree and read for the root's `code`, and the same bytes as an asynchronous GET's reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/VeskOnlineHost.h"
#include "online/kpNetworkCpp.h"

namespace {

// A host whose wait reports the reply at once.
class ReplyHost : public VeskOnlineHost {
  public:
    bool connectionGET(const std::string&) override { return true; }
    bool connectionPOST(const std::string&, const std::string&, const std::string&) override { return true; }
    bool connectionDownload(const std::string&, const std::string&, const std::string&) override { return true; }
    bool connectionCancel() override { return true; }
    bool connectionWait() override {
        if (client != nullptr) client->onConnectionResult(1);
        return true;
    }
    bool connectionDUMMY(const std::string&) override { return true; }
    bool connectionGetStatus(int& status) override {
        status = 0;
        return true;
    }
    bool connectionGetProgress(int& percent) override {
        percent = 0;
        return true;
    }
    bool connectionGetResultToByteArray(std::vector<char>& out) override {
        out = reply;
        return true;
    }
    std::vector<char> reply = {};
    kpNetworkCpp* client = nullptr;
};

COM_STATUS g_status = COM_STATUS_NONE;

void keep(void*, COM_STATUS status) {
    g_status = status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReplyHost host;
    kpNetworkCpp client(&host);
    host.client = &client;
    host.reply.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    client.ParseXMLFileAtURL_POST("http://127.0.0.1/p", "");
    if (client.GetDataLength() != static_cast<int>(size)) std::abort();
    client.ParseXMLFileAtURL_asynchronous("http://127.0.0.1/p", nullptr, keep);
    client.onConnectionResult(2);
    if (g_status != COM_STATUS_SUCCESS || client.GetXMLTree().get() == nullptr) std::abort();
    return 0;
}
