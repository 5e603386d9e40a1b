// SPDX-License-Identifier: MIT
// The ways a run obtains its configuration, through the real program: a found
// ZQX2CSV.CTL, a control file named at the prompt, and the failures of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/config-text.h"
#include "support/error-report.h"
#include "support/run-program.h"
#include "support/program-under-test.h"

namespace {

using zqxtest::bannerOutput;
using zqxtest::crlf;

// A small complete control file whose model-output file does not exist.
const std::string ValidControlFile =
    crlf({"c", "absent.zqx", "c", "1", "c", "2", "c", "3", "c", "1", "c", "4", "c", "0", "c", "1",
          "c", "out.csv", "c", "N"});

// Printed for a control file named at the prompt as well as for ZQX2CSV.CTL, and before its
// contents are read, so it also appears when the read then fails.
const std::string FoundMessage = " Control File Found: Begin Processing of ZQXFile\r\n";
const std::string Question = " Would You Like to Read Previously Created Control File (Y or N)\r\n";

TEST(ConfigPathsE2E, FoundControlFileIsReadWithoutQuestions) {
  zqxtest::TempDir dir;
  zqxtest::writeFile(dir / "ZQX2CSV.CTL", ValidControlFile);
  // The console input is there to be ignored: if the run asked its question, the first N would
  // lead it into the dialogue and the output would differ.
  const auto run = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), "N\nN\n");
  EXPECT_EQ(run.exitStatus, 1);  // the model file it names is absent
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with(bannerOutput() + FoundMessage)) << run.out;
  EXPECT_EQ(run.out.find("Would You Like"), std::string::npos);
  EXPECT_EQ(zqxtest::readFile(dir / "ZQX2CSV.CTL"), ValidControlFile);
}

TEST(ConfigPathsE2E, NamedControlFileIsReadAfterTheQuestions) {
  // The three inputs must lead to the same file: a whole word beginning with y counts as yes,
  // blanks around the name are dropped, an empty line before the name is skipped, and quotes are
  // removed.
  const char* answers[] = {"Y\nother.ctl\n", "yes\n  other.ctl  \n", "y\n\n'other.ctl'\n"};
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    zqxtest::TempDir dir;
    zqxtest::writeFile(dir / "other.ctl", ValidControlFile);
    const auto run = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), answer);
    EXPECT_EQ(run.exitStatus, 1);  // the model file it names is absent
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(bannerOutput() + Question + " Enter Control File Name\r\n" + FoundMessage))
        << run.out;
    // Naming another file does not create ZQX2CSV.CTL, so a later run in this folder would ask the
    // question again.
    EXPECT_FALSE(std::filesystem::exists(dir / "ZQX2CSV.CTL"));
  }
}

TEST(ConfigPathsE2E, NamedControlFileThatCannotBeOpenedStopsTheRunWithStatus1) {
  // An unquoted name ends at its first blank, so "no such dir/x.ctl" is read as "no". A lone comma
  // gives no value at all, and the name stays empty.
  const struct {
    const char* answer;
    std::string typedName;  // the name as read: up to its first blank
  } cases[] = {{"Y\nmissing.ctl\n", "missing.ctl"},
               {"y\nno such dir/x.ctl\n", "no"},
               {"Y\n,\n", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    zqxtest::TempDir dir;
    const auto run = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), c.answer);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "");
    // The message shows the name padded with blanks to 180 characters: "missing.ctl" has 11, so
    // 169 blanks follow. A typedName in the table must not exceed 180 characters, because the
    // subtraction is unsigned. The message goes to the console output, and the error stream stays
    // empty.
    EXPECT_EQ(run.out, bannerOutput() + Question + " Enter Control File Name\r\n" +
                           " Error Opening Control File: " + c.typedName +
                           std::string(180 - c.typedName.size(), ' ') + "\r\n");
    EXPECT_EQ(zqxtest::folderEntries(dir.path()), std::vector<std::string>{});
  }
}

struct BrokenRun {
  const char* name;
  // Tells an empty control file from none at all; controlFile is the empty string in both cases.
  bool withControlFile;
  std::string controlFile;
  std::string consoleInput;
  // Compared with the whole console output, not just its start, so nothing may be printed after
  // it.
  std::string consoleStart;
  std::string report;
  int exitStatus;
};

TEST(ConfigPathsE2E, FailuresEndTheRunWithTheErrorReport) {
  const std::string eof1 = zqxtest::runtimeErrorReport("Attempt to read past end of file", "READ", 1);
  const std::string illegal1 =
      zqxtest::runtimeErrorReport("Illegal character in numeric input", "READ", 1);
  // A count larger than the numbers that follow fails at the end of the file: the first case
  // promises two variables and gives one. The same holds for 2000000000 with two numbers, so the
  // count itself must not stop the run.
  const BrokenRun cases[] = {
      {"found file ends early", true, crlf({"c", "m.zqx", "c", "2", "c", "1"}), "",
       bannerOutput() + FoundMessage, eof1, 255},
      {"found file has a word for a count", true, crlf({"c", "m.zqx", "c", "two"}), "",
       bannerOutput() + FoundMessage, illegal1, 255},
      {"found file has an absurd count", true, crlf({"c", "m.zqx", "c", "2000000000", "c", "1", "2"}), "",
       bannerOutput() + FoundMessage, eof1, 255},
      {"found file is empty", true, "", "", bannerOutput() + FoundMessage, eof1, 255},
      {"no control file and no console input", false, "", "", bannerOutput() + Question,
       zqxtest::runtimeErrorReport("Attempt to read past end of file", "READ", 5), 255},
      {"no control file, input ends before the control-file name", false, "", "Y\n",
       bannerOutput() + Question + " Enter Control File Name\r\n",
       zqxtest::runtimeErrorReport("Attempt to read past end of file", "READ", 5), 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zqxtest::TempDir dir;
    if (c.withControlFile) zqxtest::writeFile(dir / "ZQX2CSV.CTL", c.controlFile);
    const auto run = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), c.consoleInput);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.err, c.report);
    EXPECT_EQ(run.out, c.consoleStart);
    if (c.withControlFile) {
      // A control file that cannot be read to its end is left as it was, unlike one that the
      // dialogue has only begun to write, which is removed.
      EXPECT_EQ(zqxtest::readFile(dir / "ZQX2CSV.CTL"), c.controlFile);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir / "ZQX2CSV.CTL"));
    }
  }
}

TEST(ConfigPathsE2E, ControlFileThatExistsButDoesNotOpenIsNeverReplaced) {
  // A directory of that name cannot be opened as a control file, and the
  // dialogue must not create a file over it: the run ends before any question.
  zqxtest::TempDir dir;
  std::filesystem::create_directory(dir / "ZQX2CSV.CTL");
  // Only the N is used. The other answers would let the dialogue go on if the file could be
  // created.
  const auto run = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), "N\nm.zqx\n1\n");
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(run.err,
            zqxtest::runtimeErrorReport("Status 'NEW' specified for an existing file", "OPEN", 1));
  // The exact match places the failure between the notice and the first prompt for a value: the
  // file is created before anything is asked for it.
  EXPECT_EQ(run.out, bannerOutput() + Question + " User Will Be Prompted for Information\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ZQX2CSV.CTL"));
  EXPECT_EQ(zqxtest::folderEntries(dir / "ZQX2CSV.CTL"), std::vector<std::string>{});
}

// A named file is read on channel 1 like a found one, so its report is the same. This one ends
// where the number of variables is due.
TEST(ConfigPathsE2E, NamedFileThatEndsEarlyEndsTheRunWithTheReport) {
  zqxtest::TempDir dir;
  zqxtest::writeFile(dir / "short.ctl", crlf({"c", "m.zqx", "c"}));
  const auto run = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), "Y\nshort.ctl\n");
  EXPECT_EQ(run.exitStatus, 255);
  EXPECT_EQ(run.err, zqxtest::runtimeErrorReport("Attempt to read past end of file", "READ", 1));
  EXPECT_EQ(run.out, bannerOutput() + Question + " Enter Control File Name\r\n" + FoundMessage);
}

}  // namespace
