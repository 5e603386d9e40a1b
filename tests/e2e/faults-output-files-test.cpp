// SPDX-License-Identifier: MIT
// Output files that cannot be written, through the real executable: a full
// disk, a path that cannot exist, and an output file that is the model-output
// file itself. Each ends with the exact report and exit status 255, keeps
// what was completed before the failure, and never touches the model output.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/control-file.h"
#include "support/error-report.h"
#include "support/run-program.h"
#include "support/model-fixture.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

// A test name from a case's description: its words joined, capitalised.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  // Test names may hold only letters, digits and underscores, so other characters are dropped and
  // the next kept one is capitalised: "zone file, at the stop" becomes "ZoneFileAtTheStop".
  // Descriptions within a suite must still differ once this is done, because test names have to be
  // unique.
  std::string name;
  bool capital = true;
  for (const char* p = info.param.description; *p != '\0'; ++p) {
    // The cast matters: isalnum and toupper are undefined for negative char values.
    if (std::isalnum(static_cast<unsigned char>(*p)) == 0) {
      capital = true;
      continue;
    }
    name.push_back(capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p);
    capital = false;
  }
  return name;
}

// The files a run with everyOutputControl leaves behind: one for each variable, its zone file with
// "Zone-" in front, and the summary.
const char* const OutputNames[] = {"a.csv", "b.csv", "Zone-a.csv", "Zone-b.csv", "SummaryStats.csv"};

// The step count decides how much output a run produces; segments and variables stay at three
// each.
void prepareRun(const TempDir& dir, std::int32_t steps, const ControlSpec& settings) {
  writeFixture(dir / "model.zqx", 3, 3, steps);
  writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings));
}

// With the default empty input, the run has to take all its answers from the control file.
ProgramResult runIn(const TempDir& dir, const std::string& input = "") {
  return runProgram(ZQX2CSV_EXE, {}, dir.path(), input);
}

struct FullDiskCase {
  const char* description;
  const char* fullFile;  // the output file that lands on /dev/full
  // The unit number the report must name. In these cases variable files count from 20 and zone
  // files from 50, while the summary file is 30.
  int unit;
  std::int32_t steps;
  bool failsBeforeSummary;  // a block fills while the run is still extracting
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// Runs the same settings twice, first undisturbed for reference and then with one output linked to
// the full device, and measures the remaining files against the reference.
TEST_P(FullDisk, ReportsNoSpaceAndKeepsEveryOtherCompletedRecord) {
#ifdef _WIN32
  GTEST_SKIP() << "fills the disk through a link to /dev/full, a Linux device";
#else
  const FullDiskCase& c = GetParam();
  SCOPED_TRACE(c.description);
  TempDir reference;
  prepareRun(reference, c.steps, everyOutputControl());
  ASSERT_EQ(runIn(reference).exitStatus, 0);

  TempDir dir;
  prepareRun(dir, c.steps, everyOutputControl());
  // Opening /dev/full succeeds and writing to it fails for lack of space, which is why the report
  // names WRITE and not OPEN. The link has to exist before the run, so that the program opens it
  // under the output's name.
  fs::create_symlink("/dev/full", dir / c.fullFile);
  const ProgramResult result = runIn(dir);

  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.err, systemErrorReport("There is not enough space on the disk.", "WRITE", c.unit));
  // The program must have written through the link, neither deleting it nor putting a regular file
  // in its place.
  EXPECT_TRUE(fs::is_symlink(dir / c.fullFile));
  for (const char* name : OutputNames) {
    // Reading /dev/full yields NUL bytes without end, so the linked file must not reach readFile.
    if (std::string(name) == c.fullFile) continue;
    SCOPED_TRACE(name);
    if (!c.failsBeforeSummary) {
      EXPECT_EQ(readFile(dir / name), readFile(reference / name));
      continue;
    }
    // The run stopped in the middle: what is there is whole records of the
    // complete file, and nothing later than the failure was written.
    if (std::string(name) == "SummaryStats.csv") {
      EXPECT_FALSE(fs::exists(dir / name));
      continue;
    }
    const std::string partial = readFile(dir / name);
    const std::string complete = readFile(reference / name);
    // Strictly shorter: a file of full length would mean that the failure came only after the
    // extraction.
    EXPECT_LT(partial.size(), complete.size());
    EXPECT_EQ(complete.substr(0, partial.size()), partial);
    // An empty file is allowed, since nothing may have been written to it before the stop, and it
    // could not pass the line-end check.
    if (!partial.empty()) {
      EXPECT_TRUE(partial.ends_with("\r\n"));
    }
  }
  if (c.failsBeforeSummary) {
    EXPECT_EQ(result.out.find("Sorting Data"), std::string::npos);
  }
#endif
}

// Four steps give so little output that the failure shows only at the stop, when the other files
// can still be completed. With 2000 steps a.csv fails during the extraction, before any summary
// file exists.
INSTANTIATE_TEST_SUITE_P(
    Faults, FullDisk,
    ::testing::Values(FullDiskCase{"first variable file, at the stop", "a.csv", 20, 4, false},
                      FullDiskCase{"second variable file, at the stop", "b.csv", 21, 4, false},
                      FullDiskCase{"zone file, at the stop", "Zone-a.csv", 50, 4, false},
                      FullDiskCase{"summary file, at the stop", "SummaryStats.csv", 30, 4, false},
                      FullDiskCase{"variable file, first block during extraction", "a.csv", 20, 2000, true}),
    caseName<FullDiskCase>);

struct UnreachableCase {
  const char* description;
  std::vector<std::string> csvNames;
  const char* blocker;   // a regular file (or, ending in '/', a directory) made first
  std::string message;
  int unit;
};

class UnreachableOutput : public ::testing::TestWithParam<UnreachableCase> {};

// Puts the obstacle in place before the run, then checks that the report names the unit whose open
// failed and that the model file kept its bytes.
TEST_P(UnreachableOutput, ReportsTheOpenAndStops) {
  const UnreachableCase& c = GetParam();
  SCOPED_TRACE(c.description);
  TempDir dir;
  ControlSpec settings = everyOutputControl();
  settings.csvNames = c.csvNames;
  prepareRun(dir, 4, settings);
  const std::string blocker = c.blocker;
  if (blocker.ends_with("/")) {
    // The ending slash only marks the kind of blocker and is cut off: "out/" creates the directory
    // "out".
    fs::create_directory(dir / blocker.substr(0, blocker.size() - 1));
  } else if (!blocker.empty()) {
    writeFile(dir / blocker, "not a directory\n");
  }
  const std::string modelBefore = readFile(dir / "model.zqx");

  const ProgramResult result = runIn(dir);

  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.err, systemErrorReport(c.message, "OPEN", c.unit));
  EXPECT_EQ(readFile(dir / "model.zqx"), modelBefore);
  // The summary file, unit 30, is left out because it is opened after the extraction. Its name is
  // also taken by the blocking directory, so the existence check would fail.
  if (c.unit != 30) {
    // Output files are opened before the model-output file: it was never read.
    EXPECT_EQ(result.out.find("Number of Time Intervals"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "SummaryStats.csv"));
  }
}

// In the third case "out/a.csv" itself can be opened because "out" exists, but its zone file is
// named "Zone-out/a.csv" and there is no directory "Zone-out". The failure therefore moves from
// unit 20 to unit 50.
INSTANTIATE_TEST_SUITE_P(
    Faults, UnreachableOutput,
    ::testing::Values(
        UnreachableCase{"directory part is a regular file", {"plain.txt/a.csv", "b.csv"}, "plain.txt",
                        "The system cannot find the path specified.", 20},
        UnreachableCase{"directory part is missing", {"a.csv", "missing/b.csv"}, "",
                        "The system cannot find the path specified.", 21},
        UnreachableCase{"zone file's directory is missing", {"out/a.csv", "b.csv"}, "out/",
                        "The system cannot find the path specified.", 50},
        UnreachableCase{"summary file name is a directory", {"a.csv", "b.csv"}, "SummaryStats.csv/",
                        "Is a directory", 30}),
    caseName<UnreachableCase>);

TEST(Faults, ReadOnlyDirectoryIsAccessDenied) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder closed through POSIX permission bits: Windows keeps only a read-only attribute, which does not close a folder";
#else
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  ControlSpec settings = everyOutputControl();
  settings.csvNames = std::vector<std::string>{"locked/a.csv", "b.csv"};
  prepareRun(dir, 4, settings);
  fs::create_directory(dir / "locked");
  // Without the write permission the directory can be entered but no file can be created in it.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const ProgramResult result = runIn(dir);
  // Given back straight after the run, because entries of a directory without write permission
  // cannot be removed.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.err, systemErrorReport("Access Denied.", "OPEN", 20));
#endif
}

struct ModelAsOutputCase {
  const char* description;
  std::string modelFileName;
  std::vector<std::string> csvNames;
  const char* hardLink;  // a second name of the model file, when not empty
  int unit;
  bool withZones = true;  // "Zone-" before a name like ./x makes a path that does not exist
};

// Each case lets one output name lead to the model file, by the same name, another spelling, a
// hard link or a derived name.
class ModelAsOutput : public ::testing::TestWithParam<ModelAsOutputCase> {};

TEST_P(ModelAsOutput, IsRefusedAndLeftUnchanged) {
  const ModelAsOutputCase& c = GetParam();
  SCOPED_TRACE(c.description);
  TempDir dir;
  ControlSpec settings = everyOutputControl();
  settings.modelFile = c.modelFileName;
  settings.csvNames = c.csvNames;
  if (!c.withZones) settings.zones.clear();
  writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings));
  // The model is written under the name the control file gives, so prepareRun, which fixes it to
  // model.zqx, does not serve here.
  writeFixture(dir.path() / fs::path(c.modelFileName).filename(), 3, 3, 30);
  // A hard link shares no part of its name with the model, so only the identity of the file can
  // reveal the clash. It can be made only once the model file exists.
  if (*c.hardLink != '\0') fs::create_hard_link(dir.path() / fs::path(c.modelFileName).filename(), dir / c.hardLink);
  const std::string modelBefore = readFile(dir.path() / fs::path(c.modelFileName).filename());

  const ProgramResult result = runIn(dir);

  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.err, runtimeErrorReport("File already connected to another unit", "OPEN", c.unit));
  EXPECT_EQ(readFile(dir.path() / fs::path(c.modelFileName).filename()), modelBefore);
  // A clash on the summary file shows up only after the model has been read, so the inventory
  // lines may already be on the console.
  if (c.unit != 30) {
    EXPECT_EQ(result.out.find("Number of Time Intervals"), std::string::npos);
  }
}

// The zone case names the model "Zone-b.csv", which is the name derived from the second CSV file,
// hence unit 51.
INSTANTIATE_TEST_SUITE_P(
    Faults, ModelAsOutput,
    ::testing::Values(
        ModelAsOutputCase{"first variable file", "model.zqx", {"model.zqx", "b.csv"}, "", 20},
        ModelAsOutputCase{"spelled differently", "model.zqx", {"a.csv", "./model.zqx"}, "", 21, false},
        ModelAsOutputCase{"through a second name", "model.zqx", {"a.csv", "copy.zqx"}, "copy.zqx", 21},
        ModelAsOutputCase{"zone file", "Zone-b.csv", {"a.csv", "b.csv"}, "", 51},
        ModelAsOutputCase{"summary file", "SummaryStats.csv", {"a.csv", "b.csv"}, "", 30}),
    caseName<ModelAsOutputCase>);

}  // namespace
}  // namespace zqxtest
