// SPDX-License-Identifier: MIT
// Variable CSV files of unusual shapes: no segment selected, no time step,
// and more segments than one record holds (records continue 200 fields each).
#include <gtest/gtest.h>

#include <numeric>

#include "extraction-fixture.h"

namespace zqxtest {
namespace {

// Checks the layout of the variable files at the limits of its loops: no fields, no steps, a
// record filled exactly, a record that must be continued, and more than 30 variables at once. Each
// test writes a model and a control file into a fresh folder, runs the extraction and compares
// whole files. The values come from formulas that the expected text repeats in integers, so a
// field in the wrong place or file shows up as a difference.
TEST(ExtractionEndToEnd, RecordShapes) {
  struct Case {
    const char* what;
    int fileSegments;
    int selectedSegments;  // segments 1..this many, in reverse order
    int steps;
  };
  const Case cases[] = {
      {"no segment selected", 3, 0, 2},
      {"no time step", 3, 2, 0},
      {"exactly one record of 200 fields", 200, 200, 2},
      {"continued records", 450, 450, 2},
  };
  // One text per step, 0.25 days apart to match the model's times. A case with more than two steps
  // needs more entries here.
  const char* stepTexts[] = {"01/01/2000 00:00:00", "01/01/2000 06:00:00"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ModelFileSpec model;
    model.segmentCount = c.fileSegments;
    model.names = {"Volume", "Salinity"};
    for (int t = 0; t < c.steps; ++t) model.times.push_back(0.25 * t);
    model.value = [](int v, int s, int t) {
      return static_cast<float>(1000 * v + s) + 0.5f * static_cast<float>(t);
    };
    writeModelFile(dir / "model.zqx", model);
    ControlSpec control;
    control.variables = {2};
    // The reverse order makes the columns differ from the model's own order, so a program that
    // ignored the selection order would fail.
    for (int s = c.selectedSegments; s >= 1; --s) control.segments.push_back(s);
    control.csvNames = {"salinity.csv"};
    writeFile(dir / "ZQX2CSV.CTL", controlFile(control));

    const ProgramResult result = runExtraction(dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;

    std::vector<std::string> header;
    for (int s : control.segments) header.push_back(rightAligned(std::to_string(s), 5));
    std::string expected = continuedRecords(name30("Salinity") + ",", header);
    for (int t = 1; t <= c.steps; ++t) {
      std::vector<std::string> fields;
      // The model's value is 2000 + s + t / 2. The integer division gives the whole part and an
      // odd t the half: segment 3 shows 2003.50000 in step 1 and 2004.00000 in step 2.
      for (int s : control.segments)
        fields.push_back(rightAligned(std::to_string(2000 + s + t / 2) + (t % 2 ? ".50000" : ".00000"), 15));
      expected += continuedRecords(std::string(stepTexts[t - 1]) + ",", fields);
    }
    EXPECT_EQ(readFile(dir / "salinity.csv"), expected);
  }
}

// The variable files are opened on channels from 20 upwards, so variables 31 to 33 use 50 to 52.
// 33 is enough to pass the limit.
TEST(ExtractionEndToEnd, ManyVariablesWithZonesKeepEveryFileApart) {
  // Beyond 30 variables the variable files reach channel 50 and on: the zone
  // files must then go elsewhere, or a zone file would take a variable's channel.
  constexpr int variableCount = 33;
  TempDir dir;
  ModelFileSpec model;
  model.segmentCount = 2;
  for (int v = 1; v <= variableCount; ++v) model.names.push_back("V" + std::to_string(v));
  model.times = {0.0};
  model.value = [](int v, int s, int) { return static_cast<float>(10 * v + s); };
  writeModelFile(dir / "model.zqx", model);
  ControlSpec control;
  for (int v = 1; v <= variableCount; ++v) {
    control.variables.push_back(v);
    control.csvNames.push_back("v" + std::to_string(v) + ".csv");
  }
  control.segments = {2};
  control.zones = {{1, 2}};
  writeFile(dir / "ZQX2CSV.CTL", controlFile(control));

  const ProgramResult result = runExtraction(dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Each value holds its variable's number, such as 312.00000 for variable 31 at segment 2. Since
  // whole files are compared, zone records landing in a variable's file would be noticed. The zone
  // files are only checked for being there.
  for (int v = 1; v <= variableCount; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(readFile(dir / ("v" + std::to_string(v) + ".csv")),
              crlf({name30("V" + std::to_string(v)) + ",    2,",
                    "01/01/2000 00:00:00," + rightAligned(std::to_string(10 * v + 2) + ".00000", 15) + ","}));
    EXPECT_TRUE(std::filesystem::exists(dir / ("Zone-v" + std::to_string(v) + ".csv")));
  }
}

}  // namespace
}  // namespace zqxtest
