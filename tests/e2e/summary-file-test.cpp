// SPDX-License-Identifier: MIT
// SummaryStats.csv end to end, byte for byte: every combination of zones and
// percentiles, step counts from 0 to 365, and more than 30 (and 100) variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/stats-run-fixture.h"
#include "support/error-report.h"

namespace zqxtest::stats {
namespace {

// Every series of the model is a permutation of 0..N-1 (7t mod N, with N not
// a multiple of 7) plus a base that tells the series apart: variable v at
// segment s has base v + 100 s. The volume variable is 2 everywhere, so a
// zone's average is the plain average of its segments. Sums, means and
// percentiles are then exact and easy to state.
constexpr std::int32_t ModelSegments = 3;
float seriesValue(std::int32_t v, std::int32_t s, std::int32_t t, std::int32_t steps) {
  return static_cast<float>(v + 100 * s + (7 * t) % steps);
}

ModelFileSpec permutationModel(std::int32_t variables, std::int32_t steps) {
  // The last variable holds the volumes.
  ModelFileSpec model = statisticsModel(ModelSegments, variables + 1, steps);
  model.value = [variables, steps](std::int32_t v, std::int32_t s, std::int32_t t) {
    return v == variables + 1 ? 2.0f : seriesValue(v, s, t, steps);
  };
  return model;
}

// A place (segment or zone) of the summary: its label and the base of each
// selected variable's series there.
struct Place {
  std::int32_t label;
  std::vector<double> bases;
};

std::string meanText(std::int32_t steps, double base) {
  return steps == 0 ? minusNanField(15) : realField(base + (steps - 1) / 2.0, 15);
}

std::string percentileText(std::int32_t steps, double base, std::int32_t k) {
  if (steps == 0) return minusNanField(10);
  const std::int32_t position = std::max(1, 5 * k * steps / 100);
  return realField(base + position - 1, 10);
}

// A header of names that continues on a new record after every 30 names.
void addNamesHeader(std::vector<std::string>& lines, const std::string& prefix,
                    const std::vector<std::int32_t>& variables) {
  std::string record = prefix;
  for (std::size_t j = 0; j < variables.size(); ++j) {
    if (j > 0 && j % 30 == 0) {
      lines.push_back(record);
      record.clear();
    }
    record += variableName(variables[j]) + ",";
  }
  lines.push_back(record);
}

void addMeanBlock(std::vector<std::string>& lines, const std::string& title, const std::string& word,
                  const std::vector<std::int32_t>& variables, const std::vector<Place>& places,
                  std::int32_t steps) {
  lines.push_back(" " + title);
  addNamesHeader(lines, word + ",", variables);
  for (const Place& place : places) {
    std::string record = integerField(place.label, 5) + ",";
    for (std::size_t j = 0; j < variables.size(); ++j) {
      if (j > 0 && j % 100 == 0) {  // a row holds at most 100 means
        lines.push_back(record);
        record.clear();
      }
      record += meanText(steps, place.bases[j]) + ",";
    }
    lines.push_back(record);
  }
}

void addPercentileBlock(std::vector<std::string>& lines, const std::string& title,
                        const std::string& word, const std::vector<std::int32_t>& variables,
                        const std::vector<Place>& places, std::int32_t steps) {
  lines.push_back(" " + title);
  std::string header = word + ",Variable,";
  for (std::int32_t k = 1; k <= 20; ++k) header += integerField(5 * k, 3) + ",";
  lines.push_back(header);
  for (std::size_t j = 0; j < variables.size(); ++j) {
    for (const Place& place : places) {
      std::string record = integerField(place.label, 5) + "," + variableName(variables[j]) + ",";
      for (std::int32_t k = 1; k <= 20; ++k) record += percentileText(steps, place.bases[j], k) + ",";
      lines.push_back(record);
    }
  }
}

std::string expectedSummary(const ControlSpec& control, std::int32_t steps) {
  std::vector<Place> segments, zones;
  for (std::int32_t s : control.segments) {
    Place place{s, {}};
    for (std::int32_t v : control.variables) place.bases.push_back(v + 100.0 * s);
    segments.push_back(place);
  }
  for (std::size_t z = 0; z < control.zones.size(); ++z) {
    Place place{static_cast<std::int32_t>(z + 1), {}};
    for (std::int32_t v : control.variables) {
      double sum = 0;
      for (std::int32_t s : control.zones[z]) sum += v + 100.0 * s;
      place.bases.push_back(sum / static_cast<double>(control.zones[z].size()));
    }
    zones.push_back(place);
  }
  std::vector<std::string> lines;
  addMeanBlock(lines, "Mean", "Segment", control.variables, segments, steps);
  if (control.percentiles) {
    lines.push_back("      ");
    addPercentileBlock(lines, "Percentiles", "Segment", control.variables, segments, steps);
  }
  if (!zones.empty()) {
    lines.push_back("      ");
    addMeanBlock(lines, "Zone Mean", "Zone", control.variables, zones, steps);
    if (control.percentiles) {
      lines.push_back("      ");
      addPercentileBlock(lines, "Zone Percentiles", "Zone", control.variables, zones, steps);
    }
  }
  return crlf(lines);
}

const std::string StatisticsMessages = crlf({" Sorting Data, this could take awhile. . . . . .",
                                             " Calculating Percentiles",
                                             " Calculating Summary Statistics and Writing CSV Files"});

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct SummaryCase {
  const char* name;
  std::int32_t steps;
  bool zones;
  bool percentiles;
};

TEST(SummaryFile, EveryBlockCombinationAndStepCount) {
  const SummaryCase cases[] = {
      {"means only", 20, false, false},
      {"zones", 20, true, false},
      {"percentiles", 20, false, true},
      {"zones and percentiles", 20, true, true},
      {"no steps", 0, true, true},
      {"one step", 1, true, true},
      {"fewer than 20 steps", 13, true, true},
      {"a year of days", 365, true, true},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    ControlSpec control;
    control.variables = {2, 1};
    control.volumeVariable = 3;
    control.segments = {3, 1};
    if (c.zones) control.zones = {{1, 2}, {3}};
    control.csvNames = {"first.csv", "second.csv"};
    control.percentiles = c.percentiles;

    TempDir dir;
    const ProgramResult result = runStatistics(dir, permutationModel(2, c.steps), control);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(dir / "SummaryStats.csv"), expectedSummary(control, c.steps));
    // The statistics messages close the console output exactly when
    // percentiles are wanted.
    EXPECT_EQ(endsWith(result.out, StatisticsMessages), c.percentiles) << result.out;
    EXPECT_EQ(result.out.find("Sorting Data") != std::string::npos, c.percentiles);
  }
}

// 101 variables: the name headers continue after 30 names, the mean rows
// after 100 values; the zone files of more than 30 variables stay apart from
// the variable files; the summary file takes over the channel of the 11th
// variable's CSV file only after that file is complete.
TEST(SummaryFile, MoreThanThirtyAndMoreThanHundredVariables) {
  constexpr std::int32_t Variables = 101, Steps = 5;
  ControlSpec control;
  for (std::int32_t v = 1; v <= Variables; ++v) control.variables.push_back(v);
  control.volumeVariable = Variables + 1;
  control.segments = {2, 1};
  control.zones = {{1, 2}};
  control.percentiles = true;

  TempDir dir;
  const ProgramResult result = runStatistics(dir, permutationModel(Variables, Steps), control);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir / "SummaryStats.csv"), expectedSummary(control, Steps));

  // The eleventh variable's CSV file: header and every step.
  const std::string eleventh = readFile(dir / "Var11.csv");
  EXPECT_EQ(std::count(eleventh.begin(), eleventh.end(), '\n'), 1 + Steps);
  EXPECT_EQ(eleventh.substr(0, 31), variableName(11) + ",");
  // The zone file of the last variable holds its own values.
  std::vector<std::string> zoneLines = {variableName(Variables) + ",    1,"};
  for (std::int32_t t = 1; t <= Steps; ++t) {
    zoneLines.push_back(realField(t - 1, 15) + "," +
                        realField(Variables + 150 + (7 * t) % Steps, 15) + ",");
  }
  EXPECT_EQ(readFile(dir / "Zone-Var101.csv"), crlf(zoneLines));
}

// A model-output file that happens to be named SummaryStats.csv is never
// written: the summary's opening is refused and the model output kept whole.
TEST(SummaryFile, RefusesToOverwriteTheModelOutput) {
  ControlSpec control;
  control.variables = {1};
  control.volumeVariable = 2;
  control.segments = {1};
  control.csvNames = {"values.csv"};
  TempDir dir;
  const ProgramResult result =
      runStatistics(dir, permutationModel(1, 20), control, "SummaryStats.csv");
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.err, runtimeErrorReport("File already connected to another unit", "OPEN", 30));
  TempDir reference;
  writeModelFile(reference / "model.zqx", permutationModel(1, 20));
  EXPECT_EQ(readFile(dir / "SummaryStats.csv"), readFile(reference / "model.zqx"));
  // The variable CSV file written before is complete.
  const std::string values = readFile(dir / "values.csv");
  EXPECT_EQ(std::count(values.begin(), values.end(), '\n'), 21);
}

}  // namespace
}  // namespace zqxtest::stats
