// SPDX-License-Identifier: MIT
// zqx export's subset options: which rows and columns each choice gives, and
// the errors of choices the file cannot satisfy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqx/run-zqx.h"

namespace {

using namespace zqxtest;

// The options go after "export m.zqx", and the table is compared whole with standard output, so
// the header, the row order and the printed digits count as much as the choice of rows.
struct SubsetCase {
  std::vector<std::string> options;
  std::string table;  // the CSV export of the fixture with those options
};

TEST(ZqxSubset, EachChoiceGivesItsRowsAndColumnsInFileOrder) {
  // 3 segments, 3 variables, 4 steps at 0.5 + (t-1)/24 days from 2001-02-03.
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 3, 4);
  // A fixture value tells its place: variable x 10000 + segment x 100 + step + 0.25, so 30102.25
  // is variable 3, segment 1, step 2. Order and repeats in a choice do not matter: "2-3,2" yields
  // VAR2 and VAR3 once each. In --steps, "-1" runs up to step 1 and "3-" from step 3 to the last.
  // A time range includes its end, since ":0.5" keeps the step at exactly 0.5.
  const SubsetCase cases[] = {
      {{"--variables", "VAR3,1", "--steps", "2"},
       "time,segment,VAR1,VAR3\n"
       "0.5416666666666666,1,10102.25,30102.25\n"
       "0.5416666666666666,2,10202.25,30202.25\n"
       "0.5416666666666666,3,10302.25,30302.25\n"},
      {{"--variables", "2-3,2", "--segments", "3,1", "--steps", "-1"},
       "time,segment,VAR2,VAR3\n"
       "0.5,1,20101.25,30101.25\n"
       "0.5,3,20301.25,30301.25\n"},
      {{"--variables", "2", "--segments", "2-3", "--steps", "3-"},
       "time,segment,VAR2\n"
       "0.5833333333333334,2,20203.25\n"
       "0.5833333333333334,3,20303.25\n"
       "0.625,2,20204.25\n"
       "0.625,3,20304.25\n"},
      // Times 0.5 to 0.625: from 12:30 on the reference day to 0.6 days.
      {{"--variables", "1", "--segments", "1", "--time", "2001-02-03T12:30:00:0.6"},
       "time,segment,VAR1\n"
       "0.5416666666666666,1,10102.25\n"
       "0.5833333333333334,1,10103.25\n"},
      {{"--variables", "1", "--segments", "1", "--time", ":0.5"}, "time,segment,VAR1\n0.5,1,10101.25\n"},
  };
  for (const SubsetCase& c : cases) {
    std::vector<std::string> arguments = {"export", "m.zqx"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(testing::PrintToString(c.options));
    const ProgramResult result = runZqx(dir, arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, c.table);
  }
}

struct BadChoice {
  std::vector<std::string> options;
  // 1 where the choice is well formed but the file has nothing that matches it, 2 where the
  // options are malformed or contradict each other.
  int exitStatus;
  std::string message;  // after "zqx export: "
};

TEST(ZqxSubset, ChoicesTheFileCannotSatisfyAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 3, 4);
  // 2147483648 is 2^31, one above the largest signed 32-bit number, so it is refused as malformed
  // with status 2, while 5 is a proper step number that this file of 4 steps lacks.
  const BadChoice cases[] = {
      {{"--segments", "4"}, 1, "segment 4 is not in the file, which holds segments 1 to 3"},
      {{"--segments", "0-2"}, 1, "segment 0 is not in the file"},
      {{"--segments", "3-1"}, 2, "the segment range 3-1 runs backwards"},
      {{"--segments", "1,x"}, 2, "--segments takes numbers and ranges such as 1-50,70, not 'x'"},
      {{"--variables", "VAR9"}, 1, "no variable is named 'VAR9' (see 'zqx info')"},
      {{"--variables", "1,,2"}, 2, "--variables has an empty item in '1,,2'"},
      {{"--steps", "5"}, 1, "step 5 is not in the file, which holds steps 1 to 4"},
      {{"--steps", "2147483648"}, 2, "--steps takes N, FROM-TO, FROM- or -TO"},
      {{"--steps", "1", "--time", "0:1"}, 2, "--steps and --time both choose steps: give one of them"},
      {{"--time", "soon:later"}, 2, "--time takes FROM:TO"},
      {{"--time", "2001-02-04:"}, 1, "no step has a time in 2001-02-04:"},
      {{"--classic"}, 2, "--classic and --deflate go with --netcdf"},
      {{"--netcdf", "--deflate", "10", "-o", "x.nc"}, 2, "--deflate takes a level from 1 to 9"},
      {{"--netcdf"}, 2, "--netcdf needs the output file: -o FILE.nc"},
  };
  for (const BadChoice& c : cases) {
    std::vector<std::string> arguments = {"export", "m.zqx", "-o", "out.csv"};
    // Cutting the list back to "export m.zqx" drops "-o out.csv", so the last case has no output
    // file and the --deflate case names its own. The test looks at the first option, so a netCDF
    // case has to begin with --netcdf.
    if (c.options[0] == "--netcdf") arguments.resize(2);
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(testing::PrintToString(c.options));
    const ProgramResult result = runZqx(dir, arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // rfind with position 0 can match only at the start, so this is a prefix test and a case may
    // give just the beginning of a message.
    EXPECT_EQ(result.err.rfind("zqx export: " + c.message, 0), 0u) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
  }
}

}  // namespace
