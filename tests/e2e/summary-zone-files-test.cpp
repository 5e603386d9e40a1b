// SPDX-License-Identifier: MIT
// Zone CSV files end to end, byte for byte: the averages, the NaN of an empty
// or weightless zone, and records with more zones than one line holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/stats-run-fixture.h"

namespace zqxtest::stats {
namespace {

// Two segments; variable 1 holds values, variable 2 volumes. At step 1 every
// volume is 0; at step 2 segment 1 has volume 1 and segment 2 volume 3.
ModelFileSpec twoSegmentModel() {
  ModelFileSpec model = statisticsModel(2, 2, 2);
  model.value = [](std::int32_t v, std::int32_t s, std::int32_t t) {
    if (v == 1) return s == 1 ? 3.0f : 5.0f;
    return t == 1 ? 0.0f : (s == 1 ? 1.0f : 3.0f);
  };
  model.times = {0.0, 1.5};
  return model;
}

TEST(ZoneFiles, AveragesAndTheNanOfZonesWithoutVolume) {
  ControlSpec control;
  control.variables = {1};
  control.volumeVariable = 2;
  control.segments = {1};
  // Both segments; none; segment 2 alone; segment 1 listed twice.
  control.zones = {{1, 2}, {}, {2}, {1, 1}};
  control.csvNames = {"values.csv"};
  TempDir dir;
  const ProgramResult result = runStatistics(dir, twoSegmentModel(), control);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir / "Zone-values.csv"),
            crlf({"VAR1                          ,    1,    2,    3,    4,",
                  "        0.00000,           -NaN,           -NaN,           -NaN,           -NaN,",
                  "        1.50000,        4.50000,           -NaN,        5.00000,        3.00000,"}));
  // The means carry the NaN of the first step; zone means come after the
  // segment means.
  EXPECT_EQ(readFile(dir / "SummaryStats.csv"),
            crlf({" Mean", "Segment,VAR1                          ,", "    1,        3.00000,",
                  "      ", " Zone Mean", "Zone,VAR1                          ,",
                  "    1,           -NaN,", "    2,           -NaN,", "    3,           -NaN,",
                  "    4,           -NaN,"}));
}

// 201 zones, each of segment 1 (value 3, volume 1 at step 2), the last one
// empty: a data record continues after the 100th and the 200th zone value,
// while the header continues only after the 200th zone number.
TEST(ZoneFiles, MoreZonesThanOneRecordHolds) {
  constexpr int Zones = 201;
  ControlSpec control;
  control.variables = {1};
  control.volumeVariable = 2;
  control.segments = {1};
  for (int z = 1; z < Zones; ++z) control.zones.push_back({1});
  control.zones.push_back({});
  control.csvNames = {"values.csv"};
  TempDir dir;
  const ProgramResult result = runStatistics(dir, twoSegmentModel(), control);
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  std::string header = "VAR1                          ,";
  for (int z = 1; z <= 200; ++z) header += integerField(z, 5) + ",";
  std::vector<std::string> lines = {header, integerField(201, 5) + ","};
  for (const auto& [time, value] : {std::pair<std::string, std::string>{"        0.00000,", minusNanField(15)},
                                    {"        1.50000,", "        3.00000"}}) {
    std::string hundred;
    for (int z = 1; z <= 100; ++z) hundred += value + ",";
    lines.push_back(time + hundred);
    lines.push_back(hundred);
    lines.push_back(minusNanField(15) + ",");
  }
  EXPECT_EQ(readFile(dir / "Zone-values.csv"), crlf(lines));
}

TEST(ZoneFiles, NoStepsLeaveTheHeaderOnly) {
  ModelFileSpec model = twoSegmentModel();
  model.times.clear();
  ControlSpec control;
  control.variables = {1, 2};
  control.volumeVariable = 2;
  control.segments = {1};
  control.zones = {{1}, {2}};
  control.csvNames = {"values.csv", "volumes.csv"};
  TempDir dir;
  const ProgramResult result = runStatistics(dir, model, control);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir / "Zone-values.csv"), crlf({"VAR1                          ,    1,    2,"}));
  EXPECT_EQ(readFile(dir / "Zone-volumes.csv"), crlf({"VAR2                          ,    1,    2,"}));
}

}  // namespace
}  // namespace zqxtest::stats
