/*
 * Runs a Java server as a child process and talks to it only through files in one folder. The
 * constructor forks and executes the JVM, then polls a port file until the child has written a
 * port or has exited. Replies, served files and the fault list are written into the folder, and
 * the request log is read back from it. The destructor ends the child and waits for it.
 */
#include "tests/support/LoopbackServer.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace vesk {
namespace test {

namespace {

void makeDirs(const std::string& path) {
    // Creates every prefix in turn: "/a/b" gives "/a", then "/a/b". mkdir fails on a directory
    // that exists, and that result is ignored.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

void writeAtomically(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) makeDirs(path.substr(0, slash));
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The block above has closed the stream, so the bytes are in the file before it gets its final
    // name. The rename replaces an old file in one step, so the server finds the old or the new
    // content and no half-written one.
    std::rename(tmp.c_str(), path.c_str());
}

// A file that is missing or cannot be opened gives an empty string, which the port loop takes as
// "not written yet".
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

LoopbackServer::LoopbackServer(const std::string& folder, int hangMs, int lifetimeSeconds)
    : m_folder(folder) {
    makeDirs(m_folder + "/replies");
    makeDirs(m_folder + "/files");
    const std::string portFile = m_folder + "/port";
    // A port file left in the folder by an earlier run would be taken for this child's port.
    std::remove(portFile.c_str());
    std::vector<std::string> args = {VESK_JAVA_EXE, "-Xshare:auto",
                                     "-jar",        VESK_SERVER_JAR,
                                     "--settings",  VESK_DEPLOYMENT_INI,
                                     "--content",   m_folder,
                                     "--log",       m_folder + "/log.json",
                                     "--faults",    m_folder + "/faults.txt",
                                     "--port",      "0",
                                     "--port-file", portFile,
                                     "--hang-ms",   std::to_string(hangMs),
                                     "--lifetime",  std::to_string(lifetimeSeconds)};
    m_pid = fork();
    if (m_pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    if (m_pid < 0) return;
    // The JVM starts in well under a second; give it ten.
    for (int i = 0; i < 200 && m_port == 0; ++i) {
        int status = 0;
        // The child has ended early and is now collected. Setting m_pid to -1 keeps the destructor
        // from signalling an id that may belong to another process by then; m_port stays 0, so
        // running() is false.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        const std::string text = readFile(portFile);
        if (!text.empty()) m_port = std::atoi(text.c_str());
        if (m_port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

LoopbackServer::~LoopbackServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

std::string LoopbackServer::base() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void LoopbackServer::writeReply(const std::string& page, const std::string& xml,
                                const std::string& method) const {
    // Page "start.php" with method "get" becomes replies/start.php.get.xml; without a method it is
    // replies/start.php.xml.
    writeAtomically(m_folder + "/replies/" + page + (method.empty() ? "" : "." + method) + ".xml", xml);
}

void LoopbackServer::writeFile(const std::string& rel, const std::string& bytes) const {
    writeAtomically(m_folder + "/files/" + rel, bytes);
}

void LoopbackServer::setFaults(const std::string& lines) const {
    writeAtomically(m_folder + "/faults.txt", lines);
}

std::string LoopbackServer::logText() const {
    return readFile(m_folder + "/log.json");
}

}  // namespace test
}  // namespace vesk
