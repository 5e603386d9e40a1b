// SPDX-License-Identifier: MIT
// Console input that stops, and a control file that cannot be opened, through
// the real executable. End of input at any prompt of the set-up dialogue ends
// the run with the report; ZQX2CSV.CTL keeps every line written before that
// read and no other file is created.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/config-text.h"
#include "support/control-file.h"
#include "support/error-report.h"
#include "support/process.h"
#include "support/run-program.h"
#include "support/model-fixture.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

struct DialogueRead {
  const char* answer;        // the console line given for this read
  const char* prompt;        // the last console record before the read
  std::size_t linesWritten;  // control-file lines written before the read
};

// The dialogue of one run, read by read: two variables, two segments, two zones.
const std::vector<DialogueRead> Dialogue = {
    {"N", "Would You Like to Read Previously Created Control File (Y or N)", 0},
    {"model.zqx", "Enter Name of ZQXFile to Process", 1},
    {"2", "The Number of Variables to Extract from ZQX", 3},
    {"2", "Enter the ZQX Variable Numbers to Process 1 per Line", 5},
    {"3", "Enter the ZQX Variable Numbers to Process 1 per Line", 6},
    {"1", "Enter Index for Volume Variable in ZQX used in Volume weighting average", 8},
    {"2", "Enter Number of Segments to Process", 9},
    {"1", "Enter Segment Numbers 1 Per Line", 12},
    {"3", "Enter Segment Numbers 1 Per Line", 13},
    {"2", "Enter Number of Zones to Process for Averaging 0=None", 14},
    {"2", "Enter the Number of Segments in Zone:   1", 16},
    {"1", "Enter Segments for this Zone, One per line", 19},
    {"2", "Enter Segments for this Zone, One per line", 20},
    {"1", "Enter the Number of Segments in Zone:   2", 21},
    {"3", "Enter Segments for this Zone, One per line", 24},
    {"a.csv", "Enter the CSV Filenames for each variable processed, one per line", 28},
    {"b.csv", "Enter the CSV Filenames for each variable processed, one per line", 29},
    {"Y", "Do you want percentiles calculated (Y or N)", 30},
};

std::string answers(std::size_t count) {
  std::string input;
  for (std::size_t i = 0; i < count; ++i) input += std::string(Dialogue[i].answer) + "\n";
  return input;
}

TEST(Faults, CompleteDialogueWritesTheWholeControlFile) {
  TempDir dir;
  writeFixture(dir / "model.zqx", 3, 3, 24);
  const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path(), answers(Dialogue.size()));
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir / "ZQX2CSV.CTL"), dialogueControlFile(everyOutputControl()));
}

TEST(Faults, EndOfConsoleInputAtEveryPrompt) {
  for (std::size_t given = 0; given < Dialogue.size(); ++given) {
    const DialogueRead& read = Dialogue[given];
    SCOPED_TRACE(std::string("input ends at: ") + read.prompt + " (after " + std::to_string(given) +
                 " answers)");
    TempDir dir;
    writeFixture(dir / "model.zqx", 3, 3, 24);

    const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path(), answers(given));

    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.err, runtimeErrorReport("Attempt to read past end of file", "READ", 5));
    EXPECT_TRUE(result.out.ends_with(consoleLine(read.prompt))) << result.out;
    // The control file begun by the dialogue is removed: the next run asks again.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"model.zqx"});
  }
}

// Console input that is closed or not readable at all reads as its end: the
// first question's answer is past the end of input. (A program started with
// no standard input handle gets a console of its own under Wine, which waits.)
TEST(Faults, UnreadableConsoleInputIsItsEnd) {
#ifndef _WIN32
  GTEST_SKIP() << "gives the program standard input handles that only Windows has (none, invalid, write-only)";
#else
  const struct {
    const char* description;
    UnreadableInput kind;
  } inputs[] = {{"an invalid handle", UnreadableInput::Invalid},
                {"a file opened for writing only", UnreadableInput::WriteOnly}};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.description);
    TempDir dir;
    writeFixture(dir / "model.zqx", 3, 3, 24);
    const ProgramResult result = runWithoutReadableInput(ZQX2CSV_EXE, {}, dir.path(), input.kind);
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.err, runtimeErrorReport("Attempt to read past end of file", "READ", 5));
    EXPECT_TRUE(result.out.ends_with(consoleLine(Dialogue[0].prompt))) << result.out;
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"model.zqx"});
  }
#endif
}

TEST(Faults, ControlFileThatCannotBeOpenedCanBeNamedInstead) {
  // A directory named ZQX2CSV.CTL cannot be opened as a control file; the
  // user names another one and the run goes on.
  TempDir dir;
  writeFixture(dir / "model.zqx", 3, 3, 24);
  fs::create_directory(dir / "ZQX2CSV.CTL");
  writeFile(dir / "other.ctl", dialogueControlFile(everyOutputControl()));

  const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path(), "Y\nother.ctl\n");

  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::exists(dir / "SummaryStats.csv"));
  EXPECT_TRUE(fs::is_directory(dir / "ZQX2CSV.CTL"));
}

}  // namespace
}  // namespace zqxtest
