// SPDX-License-Identifier: MIT
// How well computed values follow measured ones: the error measures, the
// correlation and the efficiencies of one set of pairs, in double precision.
// A statistic that the pairs do not define (too few of them, no variance,
// a zero sum) is left empty, and the reason is kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zqxcompare {

enum class Fit : std::size_t {
  MeanMeasured, MeanComputed, MeanError, MeanAbsoluteError, RootMeanSquareError, ResidualDeviation,
  Correlation, Determination, NashSutcliffe, PercentBias, RmseToDeviation, KlingGupta, Agreement,
};
inline constexpr std::size_t FitCount = 13;

// The column names of the statistics, in the order of Fit.
inline constexpr std::array<std::string_view, FitCount> FitNames = {
    "mean_measured", "mean_computed", "me", "mae", "rmse", "sd_residual", "r", "r2", "nse", "pbias", "rsr", "kge", "d",
};

struct FitStatistics {
  std::int64_t pairs = 0;
  std::array<std::optional<double>, FitCount> values{};
  std::array<std::string_view, FitCount> emptyBecause{};  // why a value is empty

  const std::optional<double>& operator[](Fit fit) const { return values[static_cast<std::size_t>(fit)]; }
  // "r r2 kge: the computed values do not vary; ..." for the empty ones, in column order.
  std::string reasons() const;
};

// The statistics of measured[i] against computed[i]; the two have the same length.
FitStatistics fitStatistics(std::span<const double> measured, std::span<const double> computed);

}  // namespace zqxcompare
