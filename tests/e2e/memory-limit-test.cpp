// SPDX-License-Identifier: MIT
// Runs under an address-space limit: whatever storage the run is refused, on
// whichever thread, it ends with the allocation report and whole records,
// never with an abort.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/stats-run-fixture.h"
#include "support/error-report.h"
#include "support/process.h"

namespace zqxtest::stats {
namespace {

// The sanitizers reserve far more address space than any limit set here, and
// an emulator needs an address space of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

#ifndef _WIN32
// One series of a million steps (4 MB) with percentiles, run without a limit.
ProgramResult runOneLongSeries(const TempDir& dir) {
  ModelFileSpec model = statisticsModel(2, 2, 1'000'000);
  model.value = [](std::int32_t v, std::int32_t s, std::int32_t t) {
    return static_cast<float>(v + s) + std::sin(static_cast<float>(t) / 1000.0f);
  };
  ControlSpec control;
  control.variables = {2};
  control.volumeVariable = 1;
  control.segments = {1};
  control.percentiles = true;
  return runStatistics(dir, model, control);
}

// `program` with `arguments` in `dir`, its address space held to `megabytes`.
ProgramResult runUnderLimit(const TempDir& dir, int megabytes, const std::string& program,
                            std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(),
                   {"-c", "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\" \"$@\"", program});
  return runProgram("/bin/sh", arguments, dir.path(), "", 120);
}

// The last record of `part` is whole, and `part` is where `whole` begins.
bool endsAtAWholeRecordOf(const std::string& part, const std::string& whole) {
  return whole.starts_with(part) && (part.empty() || part.ends_with("\r\n"));
}
#endif

// One series of a million steps (4 MB) with percentiles. A sweep of limits
// from below what the run's tables need to well above it meets the run's
// allocations in turn, those of its worker threads among them.
TEST(MemoryLimit, EveryRefusedAllocationEndsInTheReport) {
#ifdef _WIN32
  GTEST_SKIP() << "limits the run's address space through the shell's ulimit";
#else
  if (Sanitized || programsRunUnderEmulator()) GTEST_SKIP() << "the address space is not the program's own";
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
      EXPECT_TRUE(endsAtAWholeRecordOf(readFile(dir / "Var1.csv"), values));
    }
  }
  // The lowest limits refuse the run's tables.
  EXPECT_GT(refused, 0);
#endif
}

// The tool's report and workbook on the same run, the workbook's threads among
// them: a refused allocation (or thread) is a plain message and status 1,
// never an abort, and the output is written whole or not at all.
TEST(MemoryLimit, TheToolsCommandsSayTheyLackMemory) {
#ifdef _WIN32
  GTEST_SKIP() << "limits the command's address space through the shell's ulimit";
#else
  if (Sanitized || programsRunUnderEmulator()) GTEST_SKIP() << "the address space is not the program's own";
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
