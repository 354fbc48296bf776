#pragma once
// The production VeskOnlineHost: calls the Java host's connection object
// through JNI. Every call reads the activity's "mNetwork" field and looks the
// method up afresh (nothing is cached), checks each step, clears any Java
// exception and deletes every local reference it made.
//
// Threads: any attached thread; the game calls it on the rendering thread.
#include "online/VeskOnlineHost.h"

class VeskOnlineHostJni : public VeskOnlineHost {
  public:
    // The one adapter of the process (it holds no state).
    static VeskOnlineHostJni& instance();

    bool connectionGET(const std::string& url) override;
    bool connectionPOST(const std::string& url, const std::string& method, const std::string& body) override;
    bool connectionDownload(const std::string& url, const std::string& cachePath,
                            const std::string& resourcePath) override;
    bool connectionCancel() override;
    bool connectionWait() override;
    bool connectionDUMMY(const std::string& url) override;
    bool connectionGetStatus(int& status) override;
    bool connectionGetProgress(int& percent) override;
    bool connectionGetResultToByteArray(std::vector<char>& out) override;
};
