// SPDX-License-Identifier: MIT
// A rerun while an earlier result is held by another program or marked
// read-only: the run ends at that file's opening with the system's text for
// the refusal, its channel named, and every output file of the earlier run
// is left byte for byte as it was (SummaryStats.csv is tried before the run
// writes its first record, so a held summary file is found before anything
// is replaced).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/control-file.h"
#include "support/error-report.h"
#include "support/file-held-open.h"
#include "support/held-file.h"
#include "support/program-under-test.h"
#include "support/run-program.h"
#include "support/model-fixture.h"

namespace zqxtest {
namespace {

constexpr const char* InUse = "The process cannot access the file because it is being used by another process.";
constexpr const char* AccessDenied = "Access Denied.";

enum class Hold { DenyWrite, DenyAll, ReadOnly, LockedByAnotherRun };

struct Output {
  const char* name;
  int unit;
};
const Output Outputs[] = {{"a.csv", 20}, {"b.csv", 21}, {"Zone-a.csv", 50}, {"Zone-b.csv", 51}, {"SummaryStats.csv", 30}};

// The outputs of an earlier run, each with contents of its own.
std::map<std::string, std::string> writeEarlierResults(const TempDir& dir) {
  std::map<std::string, std::string> results;
  for (const Output& output : Outputs) {
    results[output.name] = std::string("earlier results of ") + output.name + "\r\n1.0,2.0\r\n";
    writeFile(dir / output.name, results[output.name]);
  }
  return results;
}

TEST(HeldOutputs, EndTheRunAtTheirOpeningAndLeaveEveryEarlierResultAsItWas) {
  const struct {
    const char* description;
    Hold hold;
    const char* message;
  } holds[] = {
      {"held by a program that denies writers", Hold::DenyWrite, InUse},
      {"held by a program that denies every open", Hold::DenyAll, InUse},
      {"read-only", Hold::ReadOnly, AccessDenied},
      {"written by another run", Hold::LockedByAnotherRun, InUse},
  };
  for (const auto& h : holds) {
#ifndef _WIN32
    if (h.hold == Hold::DenyWrite || h.hold == Hold::DenyAll) continue;  // no share modes here
#endif
    for (const Output& held : Outputs) {
      SCOPED_TRACE(std::string(h.description) + ": " + held.name);
      TempDir dir;
      const ControlSpec settings = everyOutputControl();
      writeFixture(dir / "model.zqx", 3, 3, 20);
      writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings));
      const std::map<std::string, std::string> earlier = writeEarlierResults(dir);

      std::unique_ptr<FileHeldOpen> shared;
      std::unique_ptr<HeldFile> locked;
      switch (h.hold) {
        case Hold::DenyWrite:
          shared = std::make_unique<FileHeldOpen>(dir / held.name, Sharing::DenyWrite);
          ASSERT_TRUE(shared->isOpen());
          break;
        case Hold::DenyAll:
          shared = std::make_unique<FileHeldOpen>(dir / held.name, Sharing::DenyAll);
          ASSERT_TRUE(shared->isOpen());
          break;
        case Hold::ReadOnly:
          setReadOnly(dir / held.name, true);
          // The superuser (Wine run by root too) writes read-only files.
          if (std::ofstream(dir / held.name, std::ios::app).is_open()) {
            setReadOnly(dir / held.name, false);
            continue;
          }
          break;
        case Hold::LockedByAnotherRun:
          locked = std::make_unique<HeldFile>(dir / held.name);
          ASSERT_TRUE(locked->isOpen() && locked->tryLockExclusively());
          break;
      }

      const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path());
      shared.reset();
      locked.reset();
      if (h.hold == Hold::ReadOnly) setReadOnly(dir / held.name, false);

      EXPECT_EQ(result.exitStatus, 255);
      EXPECT_EQ(result.err, systemErrorReport(h.message, "OPEN", held.unit));
      for (const Output& output : Outputs) {
        EXPECT_EQ(readFile(dir / output.name), earlier.at(output.name)) << output.name;
      }
    }
  }
}

// The summary file is tried only when it is there and not already one of
// the run's own files: a run that names it as a variable's file is refused
// at that file's own second opening, as before, and a run without one
// writes it.
TEST(HeldOutputs, TheSummaryFileIsTriedOnlyWhenItIsThereAndNotTheRunsOwn) {
  TempDir dir;
  ControlSpec settings;
  settings.variables = {2, 3};
  settings.segments = {1, 3};
  settings.csvNames = std::vector<std::string>{"a.csv", "SummaryStats.csv"};
  writeFixture(dir / "model.zqx", 3, 3, 20);
  writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings));
  writeFile(dir / "SummaryStats.csv", "earlier\r\n");
  ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path());
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.err, runtimeErrorReport("File already connected to another unit", "OPEN", 30));

  TempDir fresh;
  settings.csvNames = std::vector<std::string>{"a.csv", "b.csv"};
  writeFixture(fresh / "model.zqx", 3, 3, 20);
  writeFile(fresh / "ZQX2CSV.CTL", dialogueControlFile(settings));
  result = runProgram(ZQX2CSV_EXE, {}, fresh.path());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(fresh / "SummaryStats.csv"));
}

}  // namespace
}  // namespace zqxtest
