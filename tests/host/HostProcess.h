#pragma once
// Runs vesk-host of this build as a program, for the tests that check what it does end to end.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/BuildProgram.h"

namespace hosttest {

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct HostResult {
    int status = -1;
    std::string output = {};
};

// Runs the launcher with `args`; its stdout and stderr go to output.txt in `dir`.
inline HostResult runHost(const std::string& dir, const std::string& args) {
    const std::string out = dir + "/output.txt";
    const std::string cmd = vesk::test::buildProgramCommand(VESK_HOST_EXE) + " " + args + " > '" + out + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    HostResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.output = readAll(out);
    return r;
}

}  // namespace hosttest
