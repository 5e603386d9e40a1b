// SPDX-License-Identifier: MIT
// Damaged model-output files through the real executable: a file cut inside
// its header, its variable table or a step record is refused at the open (the
// console message, exit status 0, output files as their opening left them);
// bytes of an unfinished record after the last complete one are ignored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/config-text.h"
#include "support/control-file.h"
#include "support/run-program.h"
#include "support/model-fixture.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

// 3 segments, 3 variables, 4 steps: a 128-byte header, a 180-byte variable
// table, and four records of 8 + 4 x 9 = 44 bytes.
constexpr std::int32_t Segments = 3, Variables = 3, Steps = 4;
constexpr std::uintmax_t HeaderEnd = 128, TableEnd = 308, RecordBytes = 44;

ControlSpec settings() {
  ControlSpec s;
  s.variables = {2, 3};
  s.segments = {1, 3};
  s.zones = {{1, 2}};
  s.csvNames = std::vector<std::string>{"a.csv", "b.csv"};
  s.percentiles = true;
  return s;
}

void prepareRun(const TempDir& dir) {
  writeFixture(dir / "model.zqx", Segments, Variables, Steps);
  ASSERT_EQ(fs::file_size(dir / "model.zqx"), TableEnd + Steps * RecordBytes);
  writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings()));
}

class TruncatedModel : public ::testing::TestWithParam<std::uintmax_t> {};

TEST_P(TruncatedModel, IsRefusedAtTheOpen) {
  TempDir dir;
  prepareRun(dir);
  fs::resize_file(dir / "model.zqx", GetParam());
  const std::string modelBefore = readFile(dir / "model.zqx");

  const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path());

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "");
  // The name line of the control file is the name, its NUL and blanks; read
  // back, it keeps that NUL and gains its own.
  const std::string expected = bannerOutput() +
                               consoleLine("Control File Found: Begin Processing of ZQXFile") +
                               consoleLine("Could Not Open ZQXFILE: " + nameLine(std::string("model.zqx\0", 10)));
  EXPECT_EQ(result.out, expected);
  for (const char* name : {"a.csv", "b.csv", "Zone-a.csv", "Zone-b.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(dir / name));
    EXPECT_EQ(fs::file_size(dir / name), 0u);
  }
  EXPECT_FALSE(fs::exists(dir / "SummaryStats.csv"));
  EXPECT_EQ(readFile(dir / "model.zqx"), modelBefore);
}

INSTANTIATE_TEST_SUITE_P(Faults, TruncatedModel,
                         ::testing::Values(0u, 5u,                       // inside the magic
                                           8u, 20u, 64u, HeaderEnd - 1,  // inside the header
                                           HeaderEnd, HeaderEnd + 29,    // inside the variable table
                                           TableEnd - 1, TableEnd,       // table complete, no record
                                           TableEnd + 4,                 // inside a step time
                                           TableEnd + 20,                // inside the values
                                           TableEnd + RecordBytes,       // after the first record
                                           TableEnd + 4 * RecordBytes - 1),
                         [](const auto& cut) { return "CutAt" + std::to_string(cut.param); });

TEST(Faults, UnfinishedLastRecordIsIgnored) {
  TempDir reference;
  prepareRun(reference);
  ASSERT_EQ(runProgram(ZQX2CSV_EXE, {}, reference.path()).exitStatus, 0);

  // A writer stopped while appending a fifth record: its bytes follow the
  // four complete records that the header counts.
  for (std::uintmax_t extra : {1u, 8u, 20u, 43u}) {
    SCOPED_TRACE(extra);
    TempDir dir;
    prepareRun(dir);
    appendBytes(dir / "model.zqx", std::string(extra, '\x5a'));
    const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    for (const char* name : {"a.csv", "b.csv", "Zone-a.csv", "Zone-b.csv", "SummaryStats.csv"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(readFile(dir / name), readFile(reference / name));
    }
  }
}

}  // namespace
}  // namespace zqxtest
