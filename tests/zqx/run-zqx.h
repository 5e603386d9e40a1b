// SPDX-License-Identifier: MIT
// The zqx tests' way of starting the tool: the build's zqx, in the test's
// folder, with the given standard input.
#pragma once

#include <string>
#include <vector>

#include "support/run-program.h"

namespace zqxtest {

inline ProgramResult runZqx(const TempDir& dir, const std::vector<std::string>& arguments,
                            const std::string& input = "") {
  return runProgram(ZQX_TOOL_EXE, arguments, dir.path(), input);
}

}  // namespace zqxtest
