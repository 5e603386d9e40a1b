// SPDX-License-Identifier: MIT
// Extracting the selected series from the model output into the variable CSV
// files, and the zone averages from the same reads.
#pragma once

#include <vector>

#include "config/run-config.h"
#include "model/model-inventory.h"
#include "containers/series-table.h"
#include "run/phase-hooks.h"
#include "zqxread/model-file.h"

namespace zqx2csv {

struct ExtractedSeries {
  std::vector<double> stepTimes;  // stepTimes[t - 1]: days since 00:00 of the reference date
  SeriesTable segmentSeries;      // steps x selected variables x selected segments
  SeriesTable zoneSeries;         // steps x selected variables x zones, when zones are defined
};

// Whether the extraction writes the variable CSV files or only fills the tables
// (a report draws the same numbers without writing the files).
enum class VariableRecords { Written, Skipped };

// Writes the header record of every variable CSV file, then reads the model
// file once, a block of steps at a time, in step order: each step's time and
// the values of the selected variables at the selected segments and at the
// zone segments, with the volumes. Every step gives one record in each
// variable CSV file and, when zones are defined, its zone averages. Numbers
// the file does not hold give the quiet NaN with the sign bit clear. With no
// variable selected nothing is read. A failed read, or a file cut or replaced
// during the run, ends the run with the system error report. With
// VariableRecords::Skipped no record is written and the tables are the same.
// The reading shows its progress through `hooks`, and its workers stop with
// the run's end.
ExtractedSeries extractSeries(const RunConfig& config, const ModelInventory& inventory, const zqx::ModelFile& file,
                              const PhaseHooks& hooks, VariableRecords records = VariableRecords::Written);

}  // namespace zqx2csv
