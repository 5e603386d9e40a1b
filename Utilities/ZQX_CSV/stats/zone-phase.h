// The zone phase: zone CSV header records, the zone averages read through the
// reader library, then one zone CSV data record per step and variable.
#pragma once

#include <vector>

#include "config/run-config.h"
#include "model/model-inventory.h"
#include "model/series-table.h"

namespace zqx2csv {

// Runs the phase (the caller runs it only when at least one zone is defined)
// and returns ZoneSeries. The zone CSV files are complete when it returns.
SeriesTable runZonePhase(const RunConfig& config, const ModelInventory& inventory,
                         const std::vector<double>& stepTimes);

// The records of the zone CSV file of every selected variable: the header
// (the variable's name and the zone numbers), then for every step the model
// time and the zone averages. Steps outer, variables inner.
void writeZoneHeaders(const RunConfig& config, const ModelInventory& inventory,
                      std::int32_t zoneCount);
void writeZoneRecords(const RunConfig& config, const std::vector<double>& stepTimes,
                      const SeriesTable& zoneSeries);

}  // namespace zqx2csv
