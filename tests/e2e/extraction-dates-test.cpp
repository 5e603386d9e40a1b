// SPDX-License-Identifier: MIT
// A whole run: the console counts and listing, then every variable CSV file
// with dates across month, year and leap-year boundaries.
#include <gtest/gtest.h>

#include "extraction-fixture.h"

namespace zqxtest {
namespace {

// Writes a model whose step times fall on chosen calendar boundaries, runs the extraction once and
// compares the console and both CSV files in full. The steps table feeds both sides: its times go
// into the model, its texts into the expected records. The values follow a simple formula, so
// expectedCsv can work out each field with integers instead of repeating the program's formatting.
TEST(ExtractionEndToEnd, DatesClockTimesAndListing) {
  struct Step {
    // Days since the reference date. 61.0 / 1440.0 is 61 minutes, yet 01:00:59 is expected: the
    // seconds are cut, not rounded.
    double time;
    const char* dateAndClock;
  };
  // Reference date 1 January 2000, a leap year; 2001 is not one.
  const Step steps[] = {
      {0.0, "01/01/2000 00:00:00"},      {61.0 / 1440.0, "01/01/2000 01:00:59"},
      {0.5, "01/01/2000 12:00:00"},      {30.75, "01/31/2000 18:00:00"},
      {31.0, "02/01/2000 00:00:00"},     {59.99999, "02/29/2000 23:59:59"},
      {60.0, "03/01/2000 00:00:00"},     {365.25, "12/31/2000 06:00:00"},
      {366.0, "01/01/2001 00:00:00"},    {424.0, "02/28/2001 00:00:00"},
      {425.0, "03/01/2001 00:00:00"},
  };
  TempDir dir;
  ModelFileSpec model;
  model.segmentCount = 4;
  model.names = {"Volume", "Temperature", "Dissolved Oxygen"};
  for (const Step& step : steps) model.times.push_back(step.time);
  // Values exact in binary and in five decimals: 100 v + 10 s + t / 4.
  model.value = [](int v, int s, int t) {
    return static_cast<float>(100 * v + 10 * s) + 0.25f * static_cast<float>(t);
  };
  writeModelFile(dir / "model.zqx", model);
  ControlSpec control;
  // Neither the variables nor the segments are in ascending order, to show that files and columns
  // follow the control file's order and not the model's.
  control.variables = {3, 2};
  control.volumeVariable = 1;
  control.segments = {4, 1};
  control.csvNames = {"oxygen.csv", "temperature.csv"};
  writeFile(dir / "ZQX2CSV.CTL", controlFile(control));

  const ProgramResult result = runExtraction(dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // 11 is the number of entries in steps and 425.00 the last time, so both change with the table.
  EXPECT_EQ(consoleAfterControlFile(result.out),
            expectedInventoryLines(11, 3, "0.00", "425.00") +
                expectedListing({name30("Dissolved Oxygen"), name30("Temperature")}, name30("Volume"),
                                {4, 1}, {}));

  const auto expectedCsv = [&](int variable, const std::string& name) {
    std::string csv = continuedRecords(name30(name) + ",", {"    4", "    1"});
    int t = 0;
    for (const Step& step : steps) {
      // Raised before use, because the model's value function counts steps from 1: the first
      // record ends in a quarter, not in zero.
      ++t;
      std::vector<std::string> fields;
      for (int segment : {4, 1}) {
        // The formula's t / 4 is split into whole part and quarters. For variable 3, segment 4,
        // step 7: 300 + 40 + 1 = 341 and 7 % 4 = 3, giving 341.75000.
        const int whole = 100 * variable + 10 * segment + t / 4;
        const char* quarters[] = {"00000", "25000", "50000", "75000"};
        fields.push_back(rightAligned(std::to_string(whole) + "." + quarters[t % 4], 15));
      }
      csv += continuedRecords(std::string(step.dateAndClock) + ",", fields);
    }
    return csv;
  };
  EXPECT_EQ(readFile(dir / "oxygen.csv"), expectedCsv(3, "Dissolved Oxygen"));
  EXPECT_EQ(readFile(dir / "temperature.csv"), expectedCsv(2, "Temperature"));
}

}  // namespace
}  // namespace zqxtest
