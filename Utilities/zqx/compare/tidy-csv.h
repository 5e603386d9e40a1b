// SPDX-License-Identifier: MIT
// The statistics as one tidy CSV table: a header row, then one row per
// station and variable, one column per statistic; an empty cell is a
// statistic the pairs do not define, and the last column says why.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compare/station-table.h"

namespace zqxcompare {

struct TableOptions {
  bool window = false;
  std::optional<Criterion> criterion;
  RatingKind ratings = RatingKind::None;  // None: no rating column
};

std::string stationTableCsv(const std::vector<StationRow>& rows, const std::vector<std::string>& variableNames,
                            const TableOptions& options);

// A number in the shortest text that reads back to the same double; empty for none.
void appendCell(std::string& out, const std::optional<double>& value);

}  // namespace zqxcompare
