// SPDX-License-Identifier: MIT
// What the model-output file holds, taken once after it is opened.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zqx2csv {

inline constexpr int VariableNameWidth = 30;
using VariableName = std::array<char, VariableNameWidth>;

struct ModelInventory {
  std::int32_t stepCount = 0;
  std::int32_t modelVariableCount = 0;
  double startTime = 0.0;
  double endTime = 0.0;
  std::int32_t referenceDayNumber = 0;
  // The names of the variables the run uses, in increasing number: a file may
  // declare millions, and only these are read.
  std::vector<std::pair<std::int32_t, VariableName>> keptNames;

  // Keeps the name of model variable `number`, numbers given in increasing order.
  void keepName(std::int32_t number, const VariableName& name);

  // The 30-character name of model variable `number`; a number the file does
  // not hold (or whose name was not kept) gives "Variable not in file"
  // followed by blanks.
  std::string_view variableName(std::int32_t number) const;

  // The names of the given model variables, in their order.
  std::vector<std::string_view> namesOf(std::span<const std::int32_t> numbers) const;
};

}  // namespace zqx2csv
