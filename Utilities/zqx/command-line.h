// SPDX-License-Identifier: MIT
// The tool's command line: options parsed into one object before any file is
// opened, with usage errors kept apart from failures of the work itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/command-errors.h"

namespace zqxtool {

struct KnownOption {
  std::string_view longName;  // without the leading "--"
  char shortName = 0;         // 0: none
  bool isFlag = false;        // takes no value; present or not
};

struct CommandLine {
  bool helpWanted = false;
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> options;  // a flag is stored with an empty value

  std::optional<std::string> option(std::string_view name) const;
  bool flag(std::string_view name) const { return options.contains(name); }
};

// Parses the arguments that follow the command's name. Accepts "--name value",
// "--name=value", "-x value", "--help"/"-h", and "--" before operands that begin with "-".
CommandLine parseCommandLine(std::span<const std::string> arguments, std::span<const KnownOption> options);

// Whole-string numbers for option values; anything else is a UsageError naming the option.
std::int32_t parseCountOption(std::string_view optionName, std::string_view text);
std::uint64_t parseSeedOption(std::string_view optionName, std::string_view text);

}  // namespace zqxtool
