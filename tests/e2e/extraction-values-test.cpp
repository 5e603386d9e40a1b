// SPDX-License-Identifier: MIT
// Values and names as the reader gives them: special and too-wide values,
// names holding NULs and blanks, and numbers the model file does not hold.
#include <gtest/gtest.h>

#include "extraction-fixture.h"

namespace zqxtest {
namespace {

TEST(ExtractionEndToEnd, SpecialValuesNamesAndNumbersNotInFile) {
  struct Value {
    std::uint32_t bits;
    const char* shown;  // in F15.5
  };
  const Value values[] = {
      {0x7fc00000, "            NaN"},  {0xffc00000, "           -NaN"},
      {0x7f800000, "            INF"},  {0xff800000, "           -INF"},
      {0x80000000, "        0.00000"},  {0x00000001, "        0.00000"},
      {0x80000001, "        0.00000"},  {0x807fffff, "        0.00000"},
      {0x5368d4a5, "***************"},  // 1e12: too wide for the field
      {0xcceb79a3, "***************"},  // -123456789
      {0x4b3c614e, " 12345680.00000"},  // 12345678: eight digits, the last rounded
      {0x4b3c614a, " 12345673.00000"},  // 12345674: the binary64 scaling falls just below
      {0xc996b438, " -1234567.00000"},
      {0x47f12064, "   123456.80000"},  // 123456.78125
      {0x3f000000, "        0.50000"},  {0xbf000000, "       -0.50000"},
  };
  const int segmentCount = static_cast<int>(std::size(values));
  // NULs and blanks inside and at the end of a name are kept, all 30 bytes.
  const std::string oddName = std::string("Flow\0rate", 9) + std::string(19, ' ') + std::string("\0\0", 2);
  ASSERT_EQ(oddName.size(), 30u);

  TempDir dir;
  ModelFileSpec model;
  model.segmentCount = segmentCount;
  model.names = {"Volume", oddName};
  model.times = {0.0};
  model.value = [&](int, int s, int) { return floatFromBits(values[s - 1].bits); };
  writeModelFile(dir / "model.zqx", model);
  ControlSpec control;
  control.variables = {2, 9};  // the file holds 2 variables
  control.volumeVariable = 7;
  for (int s = 1; s <= segmentCount; ++s) control.segments.push_back(s);
  control.segments.push_back(99);  // nor does it hold segment 99
  control.csvNames = {"flow.csv", "missing.csv"};
  writeFile(dir / "ZQX2CSV.CTL", controlFile(control));

  const ProgramResult result = runExtraction(dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string notInFile = name30("Variable not in file");
  EXPECT_EQ(consoleAfterControlFile(result.out),
            expectedInventoryLines(1, 2, "0.00", "0.00") +
                expectedListing({oddName, notInFile}, notInFile, control.segments, {}));

  std::vector<std::string> header;
  for (int s : control.segments) header.push_back(rightAligned(std::to_string(s), 5));
  std::vector<std::string> shown;
  for (const Value& value : values) shown.push_back(value.shown);
  shown.push_back("            NaN");  // segment 99: the reader's quiet NaN
  EXPECT_EQ(readFile(dir / "flow.csv"),
            continuedRecords(oddName + ",", header) + continuedRecords("01/01/2000 00:00:00,", shown));
  const std::vector<std::string> allNaN(shown.size(), "            NaN");
  EXPECT_EQ(readFile(dir / "missing.csv"),
            continuedRecords(notInFile + ",", header) + continuedRecords("01/01/2000 00:00:00,", allNaN));
}

}  // namespace
}  // namespace zqxtest
