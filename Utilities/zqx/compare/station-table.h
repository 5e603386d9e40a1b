// SPDX-License-Identifier: MIT
// The statistics of every station (segment) and variable measured, and of
// all stations together for each variable, from the paired measurements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compare/fit-statistics.h"
#include "compare/measurements.h"
#include "compare/model-pairing.h"

namespace zqxcompare {

// Which published thresholds of percent bias the rating uses.
enum class RatingKind { None, Flow, Sediment, Nutrient };
std::optional<RatingKind> parseRatingKind(std::string_view text);

// "very good", "good", "satisfactory" or "unsatisfactory": the lowest of the
// ratings of NSE, RSR and PBIAS; empty when one of them is empty.
std::string_view rating(const FitStatistics& fit, RatingKind kind);

struct StationRow {
  std::int32_t segment = 0;  // 0: all stations
  std::int32_t variable = 0;
  std::int64_t measurements = 0;  // with a value
  std::int64_t unpaired = 0;      // no step near enough, or no finite model value there
  FitStatistics fit;
  std::optional<double> windowHits;  // share of measurements within their window's range
  std::string_view windowEmpty;      // why windowHits is empty when a window was asked for
  bool criterionApplies = false;     // the row is of the criterion's variable
  std::optional<double> modelViolation;     // share of finite model steps
  std::optional<double> measuredViolation;  // share of measurements
};

// Rows in order of variable number, then segment, each variable's "all
// stations" row after its stations.
std::vector<StationRow> stationRows(std::span<const Measurement> measurements, const PairedRun& run, bool window,
                                    const std::optional<Criterion>& criterion);

}  // namespace zqxcompare
