// SPDX-License-Identifier: MIT
// The summary phase: the mean of every series and, when wanted, its
// percentiles, written to SummaryStats.csv.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/run-config.h"
#include "containers/series-table.h"

namespace zqx2csv {

// The means of every series of a table (see seriesMean), indexed (variable,
// place) with the variable varying fastest.
struct SeriesMeans {
  std::int32_t variables = 0;
  std::int32_t places = 0;
  std::vector<float> values;
};
SeriesMeans meansOf(const SeriesTable& series);

// What the summary shows. Zone entries are read only when zones are defined,
// percentile tables only when percentiles are wanted; an absent table is an
// empty one.
struct SummaryInputs {
  const SeriesMeans& segmentMeans;
  const SeriesMeans& zoneMeans;
  const SeriesTable& segmentPercentiles;
  const SeriesTable& zonePercentiles;
};

// Opens SummaryStats.csv on its
// channel (replacing an existing file) and writes the blocks "Mean",
// "Percentiles", "Zone Mean" and "Zone Percentiles" as the run calls for them.
// The file stays open until the run ends.
// `variableNames` holds the 30-character name of every selected variable, in
// selection order.
void writeSummary(const RunConfig& config, std::span<const std::string_view> variableNames,
                  const SummaryInputs& tables);

}  // namespace zqx2csv
