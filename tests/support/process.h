// SPDX-License-Identifier: MIT
// Test support: starting a program, one implementation per operating system.
#pragma once

#include "support/run-program.h"

namespace zqxtest {

// Runs `executable` as runProgram does; with `errorOnTerminal`, standard error
// is a pseudo-terminal (only where terminalsAvailable()).
ProgramResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, const std::string& input,
                         int timeoutSeconds, bool errorOnTerminal);

// This process's id, to make names no other test process uses.
int processId();

}  // namespace zqxtest
