// SPDX-License-Identifier: MIT
// Test support: a program run with its address space held to a limit, through
// the shell's ulimit (POSIX systems only).
#pragma once

#include <string>
#include <vector>

#include "support/process.h"
#include "support/run-program.h"

namespace zqxtest {

#ifndef _WIN32
// Whether a limit set here holds the program itself: the sanitizers reserve
// far more address space than any limit set here, and an emulator needs an
// address space of its own.
inline bool addressSpaceLimitsHold() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#else
  return !programsRunUnderEmulator();
#endif
}

// `program` with `arguments` in `dir`, its address space held to `megabytes`.
inline ProgramResult runUnderLimit(const TempDir& dir, int megabytes, const std::string& program,
                                   std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(),
                   {"-c", "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\" \"$@\"", program});
  return runProgram("/bin/sh", arguments, dir.path(), "", 120);
}
#endif

}  // namespace zqxtest
