// SPDX-License-Identifier: MIT
// The console listing with zones defined, and numbers too wide for their fields.
#include <gtest/gtest.h>

#include "extraction-fixture.h"

namespace zqxtest {
namespace {

TEST(ExtractionEndToEnd, ListingWithZones) {
  TempDir dir;
  ModelFileSpec model;
  model.segmentCount = 3;
  model.names = {"Volume", "Chlorophyll"};
  model.times = {1.5, 2.0};
  model.value = [](int v, int s, int) { return static_cast<float>(10 * v + s); };
  writeModelFile(dir / "model.zqx", model);
  ControlSpec control;
  control.variables = {2};
  control.volumeVariable = 1;
  control.segments = {3, 123456};  // the second is too wide for five characters
  control.zones = {{1, 3}, {-2, 123456}};
  control.csvNames = {"chl.csv"};
  writeFile(dir / "ZQX2CSV.CTL", controlFile(control));

  const ProgramResult result = runExtraction(dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(consoleAfterControlFile(result.out),
            expectedInventoryLines(2, 2, "1.50", "2.00") +
                expectedListing({name30("Chlorophyll")}, name30("Volume"), control.segments, control.zones));
  EXPECT_EQ(readFile(dir / "chl.csv"),
            crlf({"Chlorophyll                   ,    3,*****,",
                  "01/02/2000 12:00:00,       23.00000,            NaN,",
                  "01/03/2000 00:00:00,       23.00000,            NaN,"}));
}

}  // namespace
}  // namespace zqxtest
