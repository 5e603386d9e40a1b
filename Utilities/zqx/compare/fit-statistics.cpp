// SPDX-License-Identifier: MIT
// Two passes over the pairs: the means, then the sums of deviations from
// them, so that large values with small differences keep their digits.
#include "compare/fit-statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zqxcompare {

namespace {

// Turns paired measured and computed values into fit figures, or into a reason for each figure the
// pairs leave undefined. fitStatistics gathers sums, then stores every result through Filler,
// which writes into the one FitStatistics being built. The degenerate cases are tested from coarse
// to fine (no pairs, one pair, flat measured values, flat computed values), and each early return
// comes only after the slots still open have been given their reason. reasons() groups the columns
// by those texts afterwards.
constexpr std::string_view NoPairs = "no measurement is paired with a model value";
constexpr std::string_view OnePair = "one pair only";
constexpr std::string_view MeasuredFlat = "the measured values do not vary";
constexpr std::string_view ComputedFlat = "the computed values do not vary";
constexpr std::string_view ZeroSum = "the measured values sum to zero";
constexpr std::string_view ZeroMean = "the measured mean is zero";
constexpr std::string_view AllEqual = "every measured and computed value equals the measured mean";
constexpr std::string_view OutOfRange = "beyond the range of double precision";

class Filler {
 public:
  explicit Filler(FitStatistics& statistics) : statistics_(statistics) {}
  // An infinite or NaN result is stored as empty with OutOfRange, so readers of values meet finite
  // numbers only. Errors near 1e200, for example, overflow when squared and leave rmse empty.
  void set(Fit fit, double value) {
    const auto k = static_cast<std::size_t>(fit);
    if (std::isfinite(value)) statistics_.values[k] = value;
    else empty(fit, OutOfRange);
  }
  void empty(Fit fit, std::string_view why) {
    const auto k = static_cast<std::size_t>(fit);
    statistics_.values[k].reset();
    // The first reason given to a slot stays. The view refers to a constant with static storage,
    // so it outlives this object.
    if (statistics_.emptyBecause[k].empty()) statistics_.emptyBecause[k] = why;
  }

 private:
  FitStatistics& statistics_;
};

}  // namespace

std::string FitStatistics::reasons() const {
  // Distinct reasons in the order of the first column that has each. Measured 0, 0 against
  // computed 1, 2 gives "r r2 nse rsr kge: the measured values do not vary; pbias: the measured
  // values sum to zero".
  std::vector<std::string_view> seen;
  for (const std::string_view why : emptyBecause)
    if (!why.empty() && std::find(seen.begin(), seen.end(), why) == seen.end()) seen.push_back(why);
  std::string text;
  for (const std::string_view why : seen) {
    if (!text.empty()) text += "; ";
    bool first = true;
    for (std::size_t k = 0; k < FitCount; ++k) {
      if (emptyBecause[k] != why) continue;
      if (!first) text += ' ';
      text += FitNames[k];
      first = false;
    }
    text += ": ";
    text += why;
  }
  return text;
}

FitStatistics fitStatistics(std::span<const double> measured, std::span<const double> computed) {
  FitStatistics statistics;
  Filler fill(statistics);
  // With unequal lengths the surplus of the longer span is ignored, which keeps every index below
  // in range.
  const std::size_t n = std::min(measured.size(), computed.size());
  statistics.pairs = static_cast<std::int64_t>(n);
  if (n == 0) {
    for (std::size_t k = 0; k < FitCount; ++k) fill.empty(static_cast<Fit>(k), NoPairs);
    return statistics;
  }
  const double count = static_cast<double>(n);
  double sumMeasured = 0.0, sumComputed = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sumMeasured += measured[i];
    sumComputed += computed[i];
  }
  const double meanMeasured = sumMeasured / count;
  const double meanComputed = sumComputed / count;
  double sumError = 0.0, sumAbsolute = 0.0, sumSquared = 0.0;
  double squaresMeasured = 0.0, squaresComputed = 0.0, products = 0.0, agreement = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double error = computed[i] - measured[i];
    const double dm = measured[i] - meanMeasured;
    const double dc = computed[i] - meanComputed;
    sumError += error;
    sumAbsolute += std::fabs(error);
    sumSquared += error * error;
    squaresMeasured += dm * dm;
    squaresComputed += dc * dc;
    products += dm * dc;
    // By the triangle inequality this is at least the absolute error, so the agreement index stays
    // between 0 and 1 apart from rounding.
    const double potential = std::fabs(computed[i] - meanMeasured) + std::fabs(dm);
    agreement += potential * potential;
  }
  const double meanError = sumError / count;
  // The spread of the errors needs their mean, which is known only once the loop above has ended;
  // hence another pass.
  double residualSquares = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double deviation = (computed[i] - measured[i]) - meanError;
    residualSquares += deviation * deviation;
  }

  fill.set(Fit::MeanMeasured, meanMeasured);
  fill.set(Fit::MeanComputed, meanComputed);
  fill.set(Fit::MeanError, meanError);
  fill.set(Fit::MeanAbsoluteError, sumAbsolute / count);
  fill.set(Fit::RootMeanSquareError, std::sqrt(sumSquared / count));
  // The sign is turned around, so a positive bias means computed values that are too low: measured
  // 10, 10 against computed 9, 9 gives 100 * 2 / 20 = 10.
  if (sumMeasured == 0.0) fill.empty(Fit::PercentBias, ZeroSum);
  else fill.set(Fit::PercentBias, 100.0 * -sumError / sumMeasured);
  if (n < 2) {
    for (const Fit fit : {Fit::ResidualDeviation, Fit::Correlation, Fit::Determination, Fit::NashSutcliffe,
                          Fit::RmseToDeviation, Fit::KlingGupta, Fit::Agreement})
      fill.empty(fit, OnePair);
    return statistics;
  }
  fill.set(Fit::ResidualDeviation, std::sqrt(residualSquares / (count - 1.0)));
  // Comes before the test for flat measured values because this index can exist without their
  // variance: measured 2, 2 against computed 3, 3 gives 1 - 2/2 = 0.
  if (agreement == 0.0) fill.empty(Fit::Agreement, AllEqual);
  else fill.set(Fit::Agreement, 1.0 - sumSquared / agreement);
  if (squaresMeasured == 0.0) {
    for (const Fit fit : {Fit::Correlation, Fit::Determination, Fit::NashSutcliffe, Fit::RmseToDeviation,
                          Fit::KlingGupta})
      fill.empty(fit, MeasuredFlat);
    return statistics;
  }
  fill.set(Fit::NashSutcliffe, 1.0 - sumSquared / squaresMeasured);
  fill.set(Fit::RmseToDeviation, std::sqrt(sumSquared) / std::sqrt(squaresMeasured));
  if (squaresComputed == 0.0) {
    for (const Fit fit : {Fit::Correlation, Fit::Determination, Fit::KlingGupta}) fill.empty(fit, ComputedFlat);
    return statistics;
  }
  // Taking the roots separately keeps the product of two large sums of squares from overflowing.
  const double r = products / (std::sqrt(squaresMeasured) * std::sqrt(squaresComputed));
  fill.set(Fit::Correlation, r);
  fill.set(Fit::Determination, r * r);
  if (meanMeasured == 0.0) {
    fill.empty(Fit::KlingGupta, ZeroMean);
  } else {
    // The pair count cancels in this ratio of standard deviations. Measured 1, 3 against computed
    // 2, 6 has r = 1, alpha = 2 and beta = 2, so the result is 1 - sqrt(2), about -0.41.
    const double alpha = std::sqrt(squaresComputed) / std::sqrt(squaresMeasured);
    const double beta = meanComputed / meanMeasured;
    fill.set(Fit::KlingGupta,
             1.0 - std::sqrt((r - 1.0) * (r - 1.0) + (alpha - 1.0) * (alpha - 1.0) + (beta - 1.0) * (beta - 1.0)));
  }
  return statistics;
}

}  // namespace zqxcompare
