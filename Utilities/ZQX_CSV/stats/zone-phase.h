// SPDX-License-Identifier: MIT
// The zone CSV files: header records, then one data record per step and
// variable, written after the variable CSV files.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "config/run-config.h"
#include "containers/series-table.h"
#include "run/phase-hooks.h"

namespace zqx2csv {

// Writes every zone CSV file whole (the caller runs it only when at least one
// zone is defined): the header (the variable's name and the zone numbers),
// then for every step the model time and the zone averages. Steps outer,
// variables inner. `variableNames` holds the name of every selected variable.
void writeZoneFiles(const RunConfig& config, std::span<const std::string_view> variableNames,
                    const std::vector<double>& stepTimes, const SeriesTable& zoneSeries, const PhaseHooks& hooks);

}  // namespace zqx2csv
