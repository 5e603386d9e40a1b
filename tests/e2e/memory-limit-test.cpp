// SPDX-License-Identifier: MIT
// Runs under an address-space limit: whatever storage the run is refused, on
// whichever thread, it ends with the allocation report and whole records,
// never with an abort.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/address-space-limit.h"
#include "support/error-report.h"
#include "support/stats-run-fixture.h"

namespace zqxtest::stats {
namespace {

// One series of a million steps (4 MB) with percentiles. A sweep of limits
// from below what the run's tables need to well above it meets the run's
// allocations in turn, those of its worker threads among them.
TEST(MemoryLimit, EveryRefusedAllocationEndsInTheReport) {
#ifdef _WIN32
  GTEST_SKIP() << "limits the run's address space through the shell's ulimit";
#else
  if (!addressSpaceLimitsHold()) GTEST_SKIP() << "the address space is not the program's own";
  TempDir dir;
  const ProgramResult unlimited = runOneLongSeries(dir);
  ASSERT_EQ(unlimited.exitStatus, 0) << unlimited.err;
  const std::string values = readFile(dir / "Var1.csv");
  const std::string summary = readFile(dir / "SummaryStats.csv");

  int refused = 0;
  for (int megabytes = 12; megabytes <= 48; megabytes += 2) {
    SCOPED_TRACE(testing::Message() << megabytes << " MB");
    std::filesystem::remove(dir / "Var1.csv");
    std::filesystem::remove(dir / "SummaryStats.csv");
    const ProgramResult run = runUnderLimit(dir, megabytes, ZQX2CSV_EXE, {});
    if (run.exitStatus == 0) {
      EXPECT_EQ(readFile(dir / "Var1.csv"), values);
      EXPECT_EQ(readFile(dir / "SummaryStats.csv"), summary);
      continue;
    }
    ++refused;
    ASSERT_EQ(run.exitStatus, 255) << run.err;
    EXPECT_EQ(run.err, runtimeErrorReport("Runtime memory allocation fails"));
    if (std::filesystem::exists(dir / "Var1.csv")) {
      EXPECT_TRUE(isWholeRecordsPrefix(readFile(dir / "Var1.csv"), values));
    }
  }
  // The lowest limits refuse the run's tables.
  EXPECT_GT(refused, 0);
#endif
}

}  // namespace
}  // namespace zqxtest::stats
