#pragma once
// A recording stand-in for the host's connection object: every call is kept as one line
// ("connectionGET url", ...), and the answers are set by the test. A test may have it report an outcome
// inside connectionWait, as the real host does for a synchronous request.
#include <set>
#include <string>
#include <vector>

#include "online/VeskOnlineHost.h"
#include "online/kpNetworkCpp.h"

class RecordingOnlineHost : public VeskOnlineHost {
  public:
    bool connectionGET(const std::string& url) override { return note("connectionGET", url); }
    bool connectionPOST(const std::string& url, const std::string& method, const std::string& body) override {
        return note("connectionPOST", url + " " + method + " " + body);
    }
    bool connectionDownload(const std::string& url, const std::string& cachePath,
                            const std::string& resourcePath) override {
        return note("connectionDownload", url + " " + cachePath + " " + resourcePath);
    }
    bool connectionCancel() override {
        running = false;
        return note("connectionCancel", "");
    }
    bool connectionWait() override {
        const bool ok = note("connectionWait", "");
        running = false;
        if (ok && client != nullptr && waitResult != kNoResult) client->onConnectionResult(waitResult);
        return ok;
    }
    bool connectionDUMMY(const std::string& url) override { return note("connectionDUMMY", url); }
    bool connectionGetStatus(int& s) override {
        s = running ? 1 : status;
        return !failing.count("connectionGetStatus");
    }
    bool connectionGetProgress(int& p) override {
        p = progress;
        return !failing.count("connectionGetProgress");
    }
    bool connectionGetResultToByteArray(std::vector<char>& out) override {
        out.assign(reply.begin(), reply.end());
        ++replyReads;
        return hasReply && !failing.count("connectionGetResultToByteArray");
    }

    // The calls that start or end transfers, without the status and progress queries.
    std::vector<std::string> calls = {};
    std::set<std::string> failing = {};
    bool running = false;
    int status = 0;
    int progress = 0;
    bool hasReply = true;
    std::string reply = "<r><code>0</code></r>";
    int replyReads = 0;
    static constexpr int kNoResult = -1000;
    int waitResult = kNoResult;
    kpNetworkCpp* client = nullptr;

  private:
    bool note(const char* method, const std::string& args) {
        calls.push_back(args.empty() ? std::string(method) : std::string(method) + " " + args);
        if (failing.count(method)) return false;
        if (std::string(method) != "connectionCancel" && std::string(method) != "connectionWait" &&
            std::string(method) != "connectionDUMMY")
            running = true;
        return true;
    }
};
