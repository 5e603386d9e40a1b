// SPDX-License-Identifier: MIT
// A run against a measurements file, from the reading to the station table:
// the one path of 'zqx compare --observed' and of the report's pictures.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/measurements.h"
#include "compare/model-pairing.h"
#include "compare/station-table.h"
#include "zqxread/model-file.h"

namespace zqxcompare {

struct MeasuredRun {
  std::vector<std::string> variableNames;  // of the model file
  MeasurementSet set;
  PairedRun run;
  std::vector<StationRow> rows;
};

// Reads the measurements against `file`, pairs them and groups them by
// station. The problems of the file are in set.problems, for the caller to
// show. Throws zqxtool::CommandError.
MeasuredRun measureRun(const zqx::ModelFile& file, const std::string& measurementsPath, const PairingRule& rule,
                       const std::optional<Criterion>& criterion);

// The model file's variable names, trailing blanks removed.
std::vector<std::string> variableNamesOf(const zqx::ModelFile& file);

// Days from "2", "0.5", "6h", "30min" or "90s"; zqxtool::UsageError naming
// the option otherwise.
double parseDuration(std::string_view option, std::string_view text);

}  // namespace zqxcompare
