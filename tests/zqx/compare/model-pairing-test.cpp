// SPDX-License-Identifier: MIT
// Pairing measurements with a model file's steps: the nearest step within the
// tolerance, the window's lowest and highest values, the criterion's counts,
// and the rows of the station table built from them.
#include <cmath>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "compare/model-pairing.h"
#include "compare/station-table.h"
#include "compare/tidy-csv.h"
#include "support/run-program.h"
#include "support/model-fixture.h"

namespace {

using zqxcompare::Measurement;
using zqxtest::fixtureTime;
using zqxtest::fixtureValue;

constexpr double Minute = 1.0 / 1440.0;

// Times of quarter days, exact in binary, so that a measurement halfway between two steps is exactly so.
TEST(NearestStep, WithinTheTolerance) {
  const std::vector<double> times = {0.0, 0.25, 0.5, 0.75, 1.25};
  struct Case {
    double time;
    double tolerance;
    long expected;  // -1: none
  } cases[] = {
      {0.25, 0.125, 1},
      {0.25 + 0.0625, 0.125, 1},
      {0.375 + 0.0625, 0.125, 2},
      {0.375, 0.125, 1},  // as near to both: the earlier
      {-0.125, 0.125, 0},
      {-0.1875, 0.125, -1},
      {-0.1875, 0.25, 0},
      {1.0, 0.125, -1},   // between steps half a day apart
      {1.0, 0.25, 3},
      {1.375, 0.125, 4},
      {1.5, 0.125, -1},
      {0.0 + 0.4 / 86400, 0.0, 0},  // the same instant, to the second
      {0.0 + 0.6 / 86400, 0.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const auto step = zqxcompare::nearestStep(times, c.time, c.tolerance);
    EXPECT_EQ(step ? static_cast<long>(*step) : -1L, c.expected);
  }
  EXPECT_FALSE(zqxcompare::nearestStep({}, 0.0, 1.0).has_value());
}

class ModelPairing : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_ / "pairing.zqx";
    zqxtest::writeFixture(path_, 6, 3, 24);  // hourly steps from 12:00 of the first day
    file_.emplace(path_);
  }
  void TearDown() override { file_.reset(); }
  zqxtest::TempDir folder_;  // its own: the tests run as processes side by side
  std::filesystem::path path_;
  std::optional<zqx::ModelFile> file_;
};

TEST_F(ModelPairing, NearestStepWindowAndCriterion) {
  const std::vector<Measurement> measurements = {
      {fixtureTime(3), 2, 1, 1.0, 2},                 // step 3
      {fixtureTime(3) + 20 * Minute, 4, 3, 1.0, 3},   // step 3
      {fixtureTime(3) + 40 * Minute, 4, 3, 1.0, 4},   // step 4
      {fixtureTime(1) - 40 * Minute, 5, 2, 1.0, 5},   // before the first step
      {fixtureTime(24) + 29 * Minute, 5, 2, 1.0, 6},  // just after the last
  };
  zqxcompare::PairingRule rule;
  rule.window = 4.0 / 24;  // two hours either side
  const auto criterion = zqxcompare::parseCriterion("VAR2<=20510", {"VAR1", "VAR2", "VAR3"});
  ASSERT_TRUE(criterion);
  const zqxcompare::PairedRun run = zqxcompare::pairWithModel(*file_, measurements, rule, criterion);
  EXPECT_DOUBLE_EQ(run.stepInterval, 1.0 / 24);
  EXPECT_DOUBLE_EQ(run.tolerance, 1.0 / 48);
  const std::int32_t steps[] = {3, 3, 4, 0, 24};
  for (std::size_t m = 0; m < measurements.size(); ++m) {
    SCOPED_TRACE(m);
    const zqxcompare::PairedMeasurement& pair = run.paired[m];
    EXPECT_EQ(pair.step, steps[m]);
    if (steps[m] == 0) {
      EXPECT_TRUE(std::isnan(pair.computed));
    } else {
      EXPECT_EQ(pair.computed, fixtureValue(measurements[m].variable, measurements[m].segment, steps[m]));
    }
  }
  // Windows: steps 1-5 around step 3; 2-5 at 20 and at 40 minutes on; steps 1
  // and 2 for the one before the start.
  const std::pair<int, int> windows[] = {{1, 5}, {2, 5}, {2, 5}, {1, 2}, {23, 24}};
  for (std::size_t m = 0; m < measurements.size(); ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(run.paired[m].windowLow, fixtureValue(measurements[m].variable, measurements[m].segment, windows[m].first));
    EXPECT_EQ(run.paired[m].windowHigh, fixtureValue(measurements[m].variable, measurements[m].segment, windows[m].second));
  }
  // VAR2 at segment 5 is 20500.25 + t: above 20510 from step 10 on, 15 of 24 steps.
  ASSERT_EQ(run.violations.count(5), 1u);
  EXPECT_EQ(run.violations.at(5).steps, 24);
  EXPECT_EQ(run.violations.at(5).violating, 15);
  EXPECT_EQ(run.violations.at(2).violating, 0);  // 20200.25 + t

  // A larger tolerance pairs the measurement before the start with step 1.
  rule.tolerance = 1.0 / 24;
  EXPECT_EQ(zqxcompare::pairWithModel(*file_, measurements, rule, std::nullopt).paired[3].step, 1);
}

// The table: stations in order of variable and segment, each variable's
// stations together after them; unpaired measurements counted and left out of
// the statistics; the window hits and the criterion's shares.
TEST_F(ModelPairing, StationRowsAndTheirCsv) {
  const double t3 = fixtureTime(3), t4 = fixtureTime(4), t5 = fixtureTime(5);
  const std::vector<Measurement> measurements = {
      {t3, 2, 2, fixtureValue(2, 2, 3) + 1.5, 2},
      {t4, 2, 2, fixtureValue(2, 2, 4) + 1.5, 3},
      {t5, 2, 2, fixtureValue(2, 2, 5) + 1.5, 4},
      {t3 - 10.0, 2, 2, 5.0, 5},  // far before the first step: unpaired
      {t3, 1, 2, fixtureValue(2, 1, 3), 6},
      {t4, 1, 2, fixtureValue(2, 1, 4) - 0.5, 7},
      {t3, 6, 1, 7.0, 8},
  };
  zqxcompare::PairingRule rule;
  rule.window = 2.0 / 24;
  const auto criterion = zqxcompare::parseCriterion("VAR2>=20103", {"VAR1", "VAR2", "VAR3"});
  const zqxcompare::PairedRun run = zqxcompare::pairWithModel(*file_, measurements, rule, criterion);
  const std::vector<zqxcompare::StationRow> rows = zqxcompare::stationRows(measurements, run, true, criterion);
  ASSERT_EQ(rows.size(), 5u);
  const std::pair<int, int> order[] = {{1, 6}, {1, 0}, {2, 1}, {2, 2}, {2, 0}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].variable, order[i].first);
    EXPECT_EQ(rows[i].segment, order[i].second);
  }
  const zqxcompare::StationRow& station2 = rows[3];
  EXPECT_EQ(station2.measurements, 4);
  EXPECT_EQ(station2.unpaired, 1);
  EXPECT_EQ(station2.fit.pairs, 3);
  EXPECT_DOUBLE_EQ(*station2.fit[zqxcompare::Fit::MeanError], -1.5);
  EXPECT_DOUBLE_EQ(*station2.fit[zqxcompare::Fit::Correlation], 1.0);
  // Each measured value is above the window's highest, an hour on (1 higher): none inside.
  EXPECT_DOUBLE_EQ(*station2.windowHits, 0.0);
  const zqxcompare::StationRow& station1 = rows[2];
  EXPECT_DOUBLE_EQ(*station1.windowHits, 1.0);  // 20103.25 and 20103.75 within steps 2-4
  // VAR2 at segment 1 is 20100.25 + t: below 20103 at steps 1 and 2.
  EXPECT_DOUBLE_EQ(*station1.modelViolation, 2.0 / 24);
  EXPECT_DOUBLE_EQ(*station1.measuredViolation, 0.0);
  // The measurement at 5.0 violates it at station 2.
  EXPECT_DOUBLE_EQ(*station2.measuredViolation, 1.0 / 4);
  const zqxcompare::StationRow& all2 = rows[4];
  EXPECT_EQ(all2.fit.pairs, 5);
  EXPECT_EQ(all2.measurements, 6);
  EXPECT_DOUBLE_EQ(*all2.modelViolation, 2.0 / 48);
  EXPECT_FALSE(rows[0].criterionApplies);

  zqxcompare::TableOptions options;
  options.window = true;
  options.criterion = criterion;
  options.ratings = zqxcompare::RatingKind::Flow;
  const std::string csv = zqxcompare::stationTableCsv(rows, {"VAR1", "VAR2", "VAR3"}, options);
  const std::string header =
      "station,variable,name,measurements,unpaired,n,mean_measured,mean_computed,me,mae,rmse,sd_residual,r,r2,nse,"
      "pbias,rsr,kge,d,window_hits,criterion,model_violation,measured_violation,rating,empty_because\n";
  ASSERT_EQ(csv.substr(0, header.size()), header);
  // The one measurement of variable 1 at segment 6 (VAR1 there is 10600.25 + t).
  EXPECT_NE(csv.find("\n6,1,VAR1,1,0,1,7,10603.25,10596.25,10596.25,10596.25,,,,,-151375,,,,0,,,,,"
                     "sd_residual r r2 nse rsr kge d: one pair only\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\nall,2,VAR2,6,1,5,"), std::string::npos) << csv;
}

TEST(Ratings, ThresholdsOfEachKind) {
  const auto fitWith = [](double nse, double rsr, double pbias) {
    zqxcompare::FitStatistics fit;
    fit.values[static_cast<std::size_t>(zqxcompare::Fit::NashSutcliffe)] = nse;
    fit.values[static_cast<std::size_t>(zqxcompare::Fit::RmseToDeviation)] = rsr;
    fit.values[static_cast<std::size_t>(zqxcompare::Fit::PercentBias)] = pbias;
    return fit;
  };
  using zqxcompare::RatingKind;
  struct Case {
    double nse, rsr, pbias;
    RatingKind kind;
    const char* expected;
  } cases[] = {
      {0.80, 0.40, 5, RatingKind::Flow, "very good"},
      {0.80, 0.40, -12, RatingKind::Flow, "good"},
      {0.80, 0.40, -12, RatingKind::Sediment, "very good"},
      {0.80, 0.40, 30, RatingKind::Nutrient, "good"},
      {0.75, 0.40, 5, RatingKind::Flow, "good"},  // NSE must be above 0.75
      {0.80, 0.50, 5, RatingKind::Flow, "very good"},
      {0.80, 0.65, 5, RatingKind::Flow, "satisfactory"},
      {0.55, 0.40, 5, RatingKind::Flow, "satisfactory"},
      {0.50, 0.40, 5, RatingKind::Flow, "unsatisfactory"},
      {0.80, 0.40, 25, RatingKind::Flow, "unsatisfactory"},
      {0.80, 0.40, 60, RatingKind::Sediment, "unsatisfactory"},
      {0.80, 0.40, 69, RatingKind::Nutrient, "satisfactory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nse << " " << c.rsr << " " << c.pbias);
    EXPECT_EQ(zqxcompare::rating(fitWith(c.nse, c.rsr, c.pbias), c.kind), c.expected);
  }
  zqxcompare::FitStatistics withoutNse = fitWith(0.8, 0.4, 5);
  withoutNse.values[static_cast<std::size_t>(zqxcompare::Fit::NashSutcliffe)].reset();
  EXPECT_EQ(zqxcompare::rating(withoutNse, RatingKind::Flow), "");
}

TEST(Criterion, ParsedWithTheVariableByNumberOrName) {
  const std::vector<std::string> names = {"VOLUME", "DO"};
  const auto atLeast = zqxcompare::parseCriterion("DO>=5", names);
  ASSERT_TRUE(atLeast);
  EXPECT_EQ(atLeast->variable, 2);
  EXPECT_FALSE(atLeast->atMost);
  EXPECT_TRUE(atLeast->violatedBy(4.99));
  EXPECT_FALSE(atLeast->violatedBy(5.0));
  const auto atMost = zqxcompare::parseCriterion("1<=1e4", names);
  ASSERT_TRUE(atMost);
  EXPECT_TRUE(atMost->violatedBy(10000.5));
  EXPECT_FALSE(atMost->violatedBy(10000.0));
  for (const char* bad : {"DO>5", "DO>=", "PO4<=1", "DO<=nan", "<=3", "DO=>5"}) {
    EXPECT_FALSE(zqxcompare::parseCriterion(bad, names).has_value()) << bad;
  }
}

}  // namespace

namespace {

// A NaN in the model file at a measurement's step leaves the measurement
// unpaired; it still counts among the measurements and for the criterion.
TEST(StationRows, NaNModelValuesAreUnpairedAndLeftOutOfTheStatistics) {
  const std::vector<Measurement> measurements = {
      {0.0, 3, 2, 1.0, 2}, {1.0, 3, 2, 2.0, 3}, {2.0, 3, 2, 3.0, 4}, {3.0, 3, 2, 40.0, 5},
  };
  zqxcompare::PairedRun run;
  run.paired.resize(4);
  const double computed[] = {1.5, 2.5, 3.5, std::numeric_limits<double>::quiet_NaN()};
  for (std::size_t m = 0; m < 4; ++m) {
    run.paired[m].step = static_cast<std::int32_t>(m + 1);
    run.paired[m].computed = computed[m];
  }
  run.violations[3] = {3, 1};
  const auto criterion = zqxcompare::parseCriterion("2<=10", {"A", "B"});
  const std::vector<zqxcompare::StationRow> rows = zqxcompare::stationRows(measurements, run, false, criterion);
  ASSERT_EQ(rows.size(), 2u);
  for (const zqxcompare::StationRow& row : rows) {
    EXPECT_EQ(row.measurements, 4);
    EXPECT_EQ(row.unpaired, 1);
    EXPECT_EQ(row.fit.pairs, 3);
    EXPECT_DOUBLE_EQ(*row.fit[zqxcompare::Fit::MeanError], 0.5);
    EXPECT_DOUBLE_EQ(*row.fit[zqxcompare::Fit::MeanMeasured], 2.0);
    EXPECT_DOUBLE_EQ(*row.measuredViolation, 0.25);
    EXPECT_DOUBLE_EQ(*row.modelViolation, 1.0 / 3);
    EXPECT_FALSE(row.windowHits.has_value());
  }
}

}  // namespace
