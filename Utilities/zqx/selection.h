// SPDX-License-Identifier: MIT
// Which variables, segments and steps an export writes: parsed from
// --variables, --segments, --steps and --time, and checked against the file.
// Everything is kept as ranges, so a selection costs nothing whatever the counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command-line.h"
#include "zqxread/model-file.h"

namespace zqxtool {

// Numbers first..last, both included, counted from 1.
struct NumberRange {
  std::int32_t first = 1;
  std::int32_t last = 0;
  std::int64_t size() const { return std::int64_t{last} - first + 1; }
};

struct Selection {
  std::vector<NumberRange> variables;  // increasing, not overlapping
  std::vector<NumberRange> segments;   // increasing, not overlapping
  NumberRange steps;                   // may be empty (last < first)

  std::int64_t variableCount() const;
  std::int64_t segmentCount() const;
  std::int64_t stepCount() const { return steps.last < steps.first ? 0 : steps.size(); }
  bool allSteps(const zqx::ModelFile& file) const { return steps.first == 1 && steps.last == file.stepCount(); }
};

inline constexpr const char* SelectionHelp =
    "      --variables LIST   variables by number or by name (trailing blanks\n"
    "                         removed), ranges of numbers allowed: '1,3-5,DO';\n"
    "                         a name that is all digits is written '=NAME'\n"
    "      --segments LIST    segment numbers and ranges: '1-50,70'\n"
    "      --steps RANGE      step numbers: 'N', 'FROM-TO', 'FROM-' or '-TO'\n"
    "      --time FROM:TO     steps whose time lies in [FROM, TO], each a number of\n"
    "                         days since 00:00 of the reference date, or a date\n"
    "                         YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS; either may be empty\n"
    "                         Variables and segments are written in file order.\n";

// Throws UsageError for text that does not parse, and CommandError for numbers
// or names the file does not hold, or a --time range that holds no step.
Selection selectFrom(const zqx::ModelFile& file, const CommandLine& commandLine);

// The trimmed stored name of a variable: its 30 bytes without trailing blanks.
std::string trimmedVariableName(const zqx::ModelFile& file, std::int32_t variable);

// The pieces of `text` between the separators (one piece when there is none).
std::vector<std::string_view> splitAt(std::string_view text, char separator);

}  // namespace zqxtool
