// SPDX-License-Identifier: MIT
// The statistics of the fit on small sets whose values are worked out by
// hand, and the empty cells, with their reasons, where the pairs define none.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "compare/fit-statistics.h"

namespace {

using zqxcompare::Fit;
using zqxcompare::fitStatistics;
using zqxcompare::FitCount;

constexpr double Empty = std::numeric_limits<double>::quiet_NaN();

struct HandCase {
  const char* name;
  std::vector<double> measured;
  std::vector<double> computed;
  // mean measured, mean computed, ME, MAE, RMSE, SD, r, R2, NSE, PBIAS, RSR, KGE, d; NaN: empty
  std::vector<double> expected;
  const char* reasons;
};

TEST(FitStatistics, HandWorkedCases) {
  const double sqrt5 = std::sqrt(5.0);
  const HandCase cases[] = {
      // Every value matched: no error, full correlation and efficiency.
      {"perfect fit", {1, 2, 3, 4}, {1, 2, 3, 4}, {2.5, 2.5, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1}, ""},
      // S = O + 2: SS_o = 5, sum e^2 = 16, sum O = 10; d's potential errors
      // (|S - 2.5| + |O - 2.5|) are 2, 2, 3, 5, their squares sum to 42.
      {"constant offset", {1, 2, 3, 4}, {3, 4, 5, 6},
       {2.5, 4.5, 2, 2, 2, 0, 1, 1, 1 - 16.0 / 5, -80, 4 / sqrt5, 1 - 0.8, 1 - 16.0 / 42}, ""},
      // S = 2 O: residuals 1..4, alpha = beta = 2; potential errors 2, 2, 4, 7 (73).
      {"scaled series", {1, 2, 3, 4}, {2, 4, 6, 8},
       {2.5, 5, 2.5, 2.5, std::sqrt(7.5), std::sqrt(5.0 / 3), 1, 1, 1 - 30.0 / 5, -100, std::sqrt(6.0),
        1 - std::sqrt(2.0), 1 - 30.0 / 73},
       ""},
      // Negative correlation: S = 5 - O. e = 3, 1, -1, -3; sum e^2 = 20.
      {"reversed", {1, 2, 3, 4}, {4, 3, 2, 1},
       {2.5, 2.5, 0, 2, std::sqrt(5.0), std::sqrt(20.0 / 3), -1, 1, 1 - 20.0 / 5, 0, 2, 1 - std::sqrt(4.0), 1 - 20.0 / 20},
       ""},
      {"one measurement", {3}, {5}, {3, 5, 2, 2, 2, Empty, Empty, Empty, Empty, -200.0 / 3, Empty, Empty, Empty},
       "sd_residual r r2 nse rsr kge d: one pair only"},
      // Measured values all 2: no NSE, RSR, r or KGE; d = 1 - 2 / (1 + 0 + 1).
      {"measured without variance", {2, 2, 2}, {1, 2, 3},
       {2, 2, 0, 2.0 / 3, std::sqrt(2.0 / 3), 1, Empty, Empty, Empty, 0, Empty, Empty, 0},
       "r r2 nse rsr kge: the measured values do not vary"},
      {"computed without variance", {1, 2, 3}, {2, 2, 2},
       {2, 2, 0, 2.0 / 3, std::sqrt(2.0 / 3), 1, Empty, Empty, 0, 0, 1, Empty, 0},
       "r r2 kge: the computed values do not vary"},
      {"both constant and equal", {4, 4}, {4, 4}, {4, 4, 0, 0, 0, 0, Empty, Empty, Empty, 0, Empty, Empty, Empty},
       "r r2 nse rsr kge: the measured values do not vary; d: every measured and computed value equals the measured mean"},
      // The measured values sum to zero: PBIAS and KGE's bias ratio are undefined.
      {"measured mean zero", {-1, 1}, {-2, 2},
       {0, 0, 0, 1, 1, std::sqrt(2.0), 1, 1, 0, Empty, 1, Empty, 1 - 2.0 / 18},
       "pbias: the measured values sum to zero; kge: the measured mean is zero"},
      {"no pairs", {}, {},
       {Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty},
       "mean_measured mean_computed me mae rmse sd_residual r r2 nse pbias rsr kge d: "
       "no measurement is paired with a model value"},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const zqxcompare::FitStatistics fit = fitStatistics(c.measured, c.computed);
    EXPECT_EQ(fit.pairs, static_cast<std::int64_t>(c.measured.size()));
    for (std::size_t k = 0; k < FitCount; ++k) {
      SCOPED_TRACE(std::string(zqxcompare::FitNames[k]));
      if (std::isnan(c.expected[k])) {
        EXPECT_FALSE(fit.values[k].has_value()) << *fit.values[k];
        EXPECT_FALSE(fit.emptyBecause[k].empty());
      } else {
        ASSERT_TRUE(fit.values[k].has_value()) << fit.emptyBecause[k];
        EXPECT_NEAR(*fit.values[k], c.expected[k], 1e-12 * std::max(1.0, std::fabs(c.expected[k])));
      }
    }
    EXPECT_EQ(fit.reasons(), c.reasons);
  }
}

// Values far from zero with small differences keep their digits: the
// deviations are taken from the means, not from sums of squares.
TEST(FitStatistics, LargeValuesWithSmallDifferences) {
  const std::vector<double> measured = {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4};
  const std::vector<double> computed = {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 5};
  const zqxcompare::FitStatistics fit = fitStatistics(measured, computed);
  // e = 0, 0, 0, 1; SS_o = 5.
  EXPECT_DOUBLE_EQ(*fit[Fit::NashSutcliffe], 1 - 1.0 / 5);
  EXPECT_DOUBLE_EQ(*fit[Fit::ResidualDeviation], std::sqrt((3 * 0.0625 + 0.5625) / 3));
  // Deviations -1.5 -0.5 0.5 1.5 and -1.75 -0.75 0.25 2.25: products 6.5, squares 5 and 8.75.
  EXPECT_NEAR(*fit[Fit::Correlation], 6.5 / std::sqrt(5.0 * 8.75), 1e-15);
}

// Sums beyond double precision give an empty cell, never an infinity shown as a number.
TEST(FitStatistics, OverflowIsAnEmptyCell) {
  const zqxcompare::FitStatistics fit = fitStatistics(std::vector<double>{1e300, -1e300}, std::vector<double>{-1e300, 1e300});
  EXPECT_FALSE(fit[Fit::RootMeanSquareError].has_value());
  EXPECT_NE(fit.reasons().find("rmse"), std::string::npos);
  EXPECT_NE(fit.reasons().find("beyond the range of double precision"), std::string::npos);
}

}  // namespace
