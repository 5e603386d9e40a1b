// SPDX-License-Identifier: MIT
// Run against run: two runs of the same selection (a baseline A and a
// scenario B) extracted as zqx2csv extracts them, and for every series and
// zone the differences of their means and percentiles and over time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/model-pairing.h"
#include "config/run-config.h"
#include "model/extract-series.h"
#include "stats/percentile-positions.h"

namespace zqxcompare {

struct RunSource {
  std::string controlPath;
  std::string modelPath;
  zqx2csv::RunConfig config;
};

// A run's series as zqx2csv computes them, with what labels them.
struct ExtractedRun {
  std::string modelPath;
  std::int32_t referenceDayNumber = 0;
  std::vector<std::string> variableNames;  // of the model file, by number - 1, trailing blanks removed
  zqx2csv::ExtractedSeries series;
};

// Reads the run's model file once, as zqx2csv does. Throws zqxtool::CommandError.
ExtractedRun extractRun(const RunSource& source);

// Throws zqxtool::CommandError naming the first difference when the two runs
// do not have the same selection and the same steps.
void requireSameSelection(const RunSource& a, const RunSource& b, const ExtractedRun& runA, const ExtractedRun& runB);

struct DifferenceRow {
  bool zone = false;
  std::int32_t place = 0;     // segment number, or zone number from 1
  std::int32_t variable = 0;  // in the model file
  float meanA = 0.0f, meanB = 0.0f;
  std::array<float, zqx2csv::PercentileCount> percentilesA{}, percentilesB{};
  std::int64_t steps = 0;  // with finite values in both runs
  std::optional<double> meanAbsoluteDifference;
  std::optional<double> largestDifference;  // B - A of the largest size
  double largestAt = 0.0;                   // its step's time
  std::optional<double> bExceedsA;          // share of the steps
  std::optional<double> violationA, violationB;  // shares of finite steps; criterion rows only
};

// Every segment series, then every zone series, variable by variable.
// Sorts the runs' series for the percentiles, so their step order is lost.
std::vector<DifferenceRow> runDifferences(ExtractedRun& a, ExtractedRun& b, const zqx2csv::RunConfig& config,
                                          const std::optional<Criterion>& criterion);

std::string differenceTableCsv(const std::vector<DifferenceRow>& rows, const ExtractedRun& a,
                               const std::optional<Criterion>& criterion);

}  // namespace zqxcompare
