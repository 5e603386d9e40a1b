// Extracting the selected series from the model output into the variable CSV files.
#pragma once

#include <vector>

#include "config/run-config.h"
#include "model/model-inventory.h"
#include "model/series-table.h"

namespace zqx2csv {

struct ExtractedSeries {
  std::vector<double> stepTimes;  // stepTimes[t - 1]: days since 00:00 of the reference date
  SeriesTable segmentSeries;      // steps x selected variables x selected segments
};

// Reads the time of every step and the value of every selected variable at
// every selected segment (each value once, steps outermost), then writes each
// variable CSV file whole: its header record, then one record per step.
ExtractedSeries extractSeries(const RunConfig& config, const ModelInventory& inventory);

}  // namespace zqx2csv
