#pragma once
// The loopback game server (host/server) for one test: started on a free port of 127.0.0.1 with the build's
// deployment settings, a content folder and a fault file of the test's, stopped (and waited for) when the
// object goes. The server also stops by itself after `lifetimeSeconds`.
//
//   vesk::test::LoopbackServer server(dir.subdir("server"));
//   server.writeReply("start.php", "<r><code>0</code></r>");
//   server.setFaults("start.php hang 1\n");
//   std::string url = server.base() + "start.php?a=1";
//
// Not thread-safe; a test's own thread uses it.
#include <sys/types.h>

#include <string>

namespace vesk {
namespace test {

class LoopbackServer {
  public:
    // `folder` holds replies/, files/, the fault file, the log and the port file. hangMs: how long a "hang"
    // fault holds its request.
    explicit LoopbackServer(const std::string& folder, int hangMs = 30000, int lifetimeSeconds = 240);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT/"
    std::string base() const;
    // replies/<page>.xml (method "" ) or replies/<page>.<method>.xml.
    void writeReply(const std::string& page, const std::string& xml, const std::string& method = "") const;
    // files/<rel>, served at base() + "files/" + rel.
    void writeFile(const std::string& rel, const std::string& bytes) const;
    // Replaces the fault queue: lines "PAGE FAULT [TIMES]" (see host/server/README.md).
    void setFaults(const std::string& lines) const;
    // The JSON log of the requests received so far (a JSON array as text).
    std::string logText() const;

  private:
    std::string m_folder = {};
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace test
}  // namespace vesk
