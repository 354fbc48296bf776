#pragma once
// A program of this build (a tool, the launcher) as the first words of a shell command: quoted, and behind
// the emulator when the build is a cross-build whose programs this machine cannot run itself
// (VESK_TEST_EMULATOR, set for every test by vesk_add_gtest).
#include <string>

namespace vesk::test {

inline std::string buildProgramCommand(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return std::string(VESK_TEST_EMULATOR) + quoted + "'";
}

}  // namespace vesk::test
