// SPDX-License-Identifier: MIT
// Every unit number of the run in one table: the console, the control file,
// the model file, the variable and zone CSV files and SummaryStats.csv.
#pragma once

#include <cstdint>

namespace zqx2csv {

inline constexpr int ControlFileChannel = 1;
inline constexpr int ConsoleInputChannel = 5;
inline constexpr int ConsoleOutputChannel = 6;
// The model file is not a channel: its unit is only named in the report.
inline constexpr int ModelFileChannel = 10;
inline constexpr int SummaryChannel = 30;

// The variable CSV file of selected variable i (counted from 1): units 20 on.
constexpr int variableCsvChannel(std::int32_t i) { return 19 + i; }

// The zone CSV file of selected variable i when `variableCount` variables are
// selected. Up to 30 variables the zone files take 50 onwards; beyond that they
// follow the last variable file, so no zone file shares a unit with one.
constexpr int zoneCsvChannel(std::int32_t i, std::int32_t variableCount) {
  return variableCount <= 30 ? 49 + i : 19 + variableCount + i;
}

// Unit 30 is shared: with eleven variables or more, the CSV file of the
// eleventh is on the unit that SummaryStats.csv opens later, so opening the
// summary completes and closes that variable file first. Its records are all
// written by then, and the files keep their bytes.
inline constexpr std::int32_t VariableSharingSummaryUnit = SummaryChannel - 19;
static_assert(variableCsvChannel(VariableSharingSummaryUnit) == SummaryChannel);

}  // namespace zqx2csv
