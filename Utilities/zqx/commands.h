// SPDX-License-Identifier: MIT
// The tool's commands: each takes the arguments after its name, returns the exit status.
#pragma once

#include <span>
#include <string>

namespace zqxtool {

int runInfo(std::span<const std::string> arguments);
int runImport(std::span<const std::string> arguments);
int runExport(std::span<const std::string> arguments);
int runSynth(std::span<const std::string> arguments);
int runCtl(std::span<const std::string> arguments);
int runCheck(std::span<const std::string> arguments);
int runReport(std::span<const std::string> arguments);
int runCompare(std::span<const std::string> arguments);

}  // namespace zqxtool
