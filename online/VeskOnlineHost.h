#pragma once
// The host calls of the online services, behind one interface: the JNI adapter
// (VeskOnlineHostJni) is what the game uses, and tests put a recording fake in
// its place. Each call returns false when the host could not be reached (no
// environment, no activity or connection object, a failed lookup or a Java
// exception, which is cleared); the caller then treats the request as failed.
//
// Threads: rendering thread only.
#include <string>
#include <vector>

class VeskOnlineHost {
  public:
    virtual ~VeskOnlineHost() = default;

    // The connection object ("mNetwork" of the activity).
    virtual bool connectionGET(const std::string& url) = 0;
    virtual bool connectionPOST(const std::string& url, const std::string& method,
                                const std::string& body) = 0;
    virtual bool connectionDownload(const std::string& url, const std::string& cachePath,
                                    const std::string& resourcePath) = 0;
    virtual bool connectionCancel() = 0;
    virtual bool connectionWait() = 0;
    virtual bool connectionDUMMY(const std::string& url) = 0;
    // 1 while a transfer runs; below -1 after a file error.
    virtual bool connectionGetStatus(int& status) = 0;
    virtual bool connectionGetProgress(int& percent) = 0;
    // False (and out empty) when the host has no reply bytes (a Java null) or the call failed.
    virtual bool connectionGetResultToByteArray(std::vector<char>& out) = 0;
};
