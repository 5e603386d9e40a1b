// The summary phase: the mean of every series and, when wanted, its
// percentiles, written to SummaryStats.csv.
#pragma once

#include "config/run-config.h"
#include "model/model-inventory.h"
#include "model/series-table.h"

namespace zqx2csv {

inline constexpr int SummaryChannel = 30;

// The tables the summary reads. Zone tables are read only when zones are
// defined, percentile tables only when percentiles are wanted; an absent
// table is an empty one.
struct SummaryInputs {
  const SeriesTable& segmentSeries;
  const SeriesTable& zoneSeries;
  const SeriesTable& segmentPercentiles;
  const SeriesTable& zonePercentiles;
};

// Computes the segment and zone means, then opens SummaryStats.csv on its
// channel (replacing an existing file) and writes the blocks "Mean",
// "Percentiles", "Zone Mean" and "Zone Percentiles" as the run calls for them.
// The file stays open until the run ends.
void writeSummary(const RunConfig& config, const ModelInventory& inventory,
                  const SummaryInputs& tables);

}  // namespace zqx2csv
