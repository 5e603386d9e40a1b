// SPDX-License-Identifier: MIT
// Opening the variable and zone CSV files of the run.
#pragma once

#include "config/run-config.h"

namespace zqx2csv {

// Opens the variable CSV files, then (when zones are defined) the zone CSV
// files, each in selection order, with status UNKNOWN: created, or replaced
// when present. A file that cannot be opened ends the run with the report.
void openCsvFiles(const RunConfig& config);

}  // namespace zqx2csv
