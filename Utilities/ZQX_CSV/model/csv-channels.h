// Channel numbers of the variable and zone CSV files.
#pragma once

#include <cstdint>

namespace zqx2csv {

// The variable CSV file of selected variable i (counted from 1).
constexpr int variableCsvChannel(std::int32_t i) { return 19 + i; }

// The zone CSV file of selected variable i when `variableCount` variables are
// selected. Up to 30 variables the zone files take 50 onwards; beyond that they
// follow the last variable file, so no zone file shares a channel with one.
constexpr int zoneCsvChannel(std::int32_t i, std::int32_t variableCount) {
  return variableCount <= 30 ? 49 + i : 19 + variableCount + i;
}

}  // namespace zqx2csv
