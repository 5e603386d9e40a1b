// SPDX-License-Identifier: MIT
// A full disk under one output file: the run ends with the report naming that
// file's channel, and every other file holds all the records written to it.
#include <gtest/gtest.h>

#include "extraction-fixture.h"
#include "support/error-report.h"

namespace zqxtest {
namespace {

ProgramResult runWithCsvNames(const TempDir& dir, const std::vector<std::string>& csvNames) {
  ModelFileSpec model;
  model.segmentCount = 2;
  model.names = {"Volume", "Nitrate"};
  model.times = {0.0, 0.5, 1.0};
  model.value = [](int v, int s, int t) { return static_cast<float>(v * 100 + s * 10 + t); };
  writeModelFile(dir / "model.zqx", model);
  ControlSpec control;
  control.variables = {2, 2};
  control.segments = {1, 2};
  control.csvNames = csvNames;
  writeFile(dir / "ZQX2CSV.CTL", controlFile(control));
  return runExtraction(dir.path());
}

TEST(FullDisk, EndsWithTheReportAndKeepsTheOtherFilesWhole) {
  TempDir normal;
  const ProgramResult completed = runWithCsvNames(normal, {"first.csv", "second.csv"});
  ASSERT_EQ(completed.exitStatus, 0);

  TempDir full;
  const ProgramResult failed = runWithCsvNames(full, {"/dev/full", "second.csv"});
  EXPECT_EQ(failed.exitStatus, 255);
  EXPECT_EQ(failed.err, systemErrorReport("There is not enough space on the disk.", "WRITE", 20));
  EXPECT_EQ(readFile(full / "second.csv"), readFile(normal / "second.csv"));
  EXPECT_FALSE(readFile(full / "second.csv").empty());
}

}  // namespace
}  // namespace zqxtest
