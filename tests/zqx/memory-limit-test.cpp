// SPDX-License-Identifier: MIT
// zqx under an address-space limit: a command refused storage, on whichever
// thread, says so and ends with status 1, never with an abort.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/address-space-limit.h"
#include "support/stats-run-fixture.h"

namespace zqxtest::stats {
namespace {

// The tool's report and workbook on the same run, the workbook's threads among
// them: a refused allocation (or thread) is a plain message and status 1,
// never an abort, and the output is written whole or not at all.
TEST(MemoryLimit, TheToolsCommandsSayTheyLackMemory) {
#ifdef _WIN32
  GTEST_SKIP() << "limits the command's address space through the shell's ulimit";
#else
  if (!addressSpaceLimitsHold()) GTEST_SKIP() << "the address space is not the program's own";
  TempDir dir;
  const ProgramResult unlimited = runOneLongSeries(dir);
  ASSERT_EQ(unlimited.exitStatus, 0) << unlimited.err;
  for (const std::string command : {"workbook", "report"}) {
    const std::string output = command == "workbook" ? "out.xlsx" : "out.html";
    const ProgramResult whole = runProgram(ZQX_TOOL_EXE, {command, "-o", output}, dir.path(), "", 120);
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    const std::uintmax_t wholeSize = std::filesystem::file_size(dir / output);
    int refused = 0;
    for (int megabytes = 8; megabytes <= 64; megabytes += 4) {
      SCOPED_TRACE(testing::Message() << command << " at " << megabytes << " MB");
      std::filesystem::remove(dir / output);
      const ProgramResult run = runUnderLimit(dir, megabytes, ZQX_TOOL_EXE, {command, "-o", output});
      if (run.exitStatus == 0) {
        EXPECT_EQ(std::filesystem::file_size(dir / output), wholeSize);
        continue;
      }
      ++refused;
      ASSERT_EQ(run.exitStatus, 1) << run.err;
      // A plain message that names the lack of storage (the command's own, the
      // report of the reading it shares with zqx2csv, or a file's buffer).
      EXPECT_TRUE(run.err.find("memory") != std::string::npos || run.err.find("allocation") != std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
      EXPECT_FALSE(std::filesystem::exists(dir / output));
    }
    EXPECT_GT(refused, 0);
  }
#endif
}

}  // namespace
}  // namespace zqxtest::stats
