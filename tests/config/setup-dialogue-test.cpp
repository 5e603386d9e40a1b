// SPDX-License-Identifier: MIT
// The set-up dialogue in process: the configuration it builds from scripted
// console answers, and that the control file it writes reads back into the
// same configuration.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/control-file.h"
#include "config/setup-dialogue.h"
#include "records/channels.h"
#include "records/io-error.h"
#include "support/config-expectations.h"
#include "support/config-text.h"
#include "support/error-report.h"
#include "support/run-program.h"

#ifdef O_BINARY
// Where the platform has a text mode, this flag switches off its translation of line ends.
constexpr int ConsoleBinary = O_BINARY;
#else
// Zero changes nothing when combined with the other open flags, so the calls below need no
// condition.
constexpr int ConsoleBinary = 0;
#endif
namespace {

using namespace zqx2csv;
using zqxtest::lfLines;
using zqxtest::ExpectedConfig;

// Runs the dialogue in a fresh working directory with the console routed to
// files, then reads the control file it wrote back through the reader.
class SetupDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working directory belongs to the whole process, so it has to be put back for the tests
    // that follow.
    previousDirectory_ = std::filesystem::current_path();
  }
  // The channels let go of the console descriptors before these are closed, so no channel is left
  // with a closed descriptor.
  void TearDown() override {
    resetChannelsForTesting();
    closeConsole();
    std::filesystem::current_path(previousDirectory_);
  }

  // Called once for each case. The dialogue uses the bare name ZQX2CSV.CTL, so changing the
  // working directory decides where the control file goes. The answers are written out in full
  // before the file is opened for reading.
  void startIn(const zqxtest::TempDir& dir, const std::string& consoleInput) {
    closeConsole();
    std::filesystem::current_path(dir.path());
    zqxtest::writeFile(dir / "console.in", consoleInput);
    // Binary on Windows too: the console records' CR LF go through unchanged.
    inputFd_ = ::open((dir / "console.in").string().c_str(), O_RDONLY | ConsoleBinary);
    outputFd_ = ::open((dir / "console.out").string().c_str(), O_WRONLY | O_CREAT | O_TRUNC | ConsoleBinary, 0644);
    ASSERT_GE(inputFd_, 0);
    ASSERT_GE(outputFd_, 0);
    resetChannelsForTesting(inputFd_, outputFd_);
  }

  // Closes the dialogue's channels first, so that the file is complete before it is opened again.
  // It relies on the working directory that startIn set.
  RunConfig readBack() {
    closeAllChannels(false);
    resetChannelsForTesting();
    openChannel(1, "ZQX2CSV.CTL", OpenStatus::Old);
    return readControlFile();
  }

  // Setting both to -1 makes a second call harmless: startIn and TearDown both call this, and a
  // closed number may by then belong to another file.
  void closeConsole() {
    if (inputFd_ >= 0) ::close(inputFd_);
    if (outputFd_ >= 0) ::close(outputFd_);
    inputFd_ = outputFd_ = -1;
  }

 private:
  std::filesystem::path previousDirectory_;
  const RunEnd runEnd_{&channelFiles(), nullptr, &endByThrowing()};
  int inputFd_ = -1;
  int outputFd_ = -1;
};

// expected is compared with what the dialogue returns; the configuration read back is compared
// with that result.
struct DialogueCase {
  const char* name;
  std::string consoleInput;
  ExpectedConfig expected;
};

// Answers come in the order of the questions: model name, variable count and indices, volume
// variable, segment count and numbers, zone count, then a count and the numbers for each zone, the
// CSV names, and the percentiles answer. Counts of 0 or less ask for no list. There is no question
// about the CSV-names flag, so csvNamesGiven is true in every case.
std::vector<DialogueCase> dialogueCases() {
  std::vector<std::string> threeZones = {"z.zqx", "1", "7", "8", "0", "3", "1", "5", "0", "650"};
  std::vector<std::int32_t> bigZoneSegments;
  for (int k = 1; k <= 650; ++k) {
    threeZones.push_back(std::to_string(k));
    bigZoneSegments.push_back(k);
  }
  threeZones.push_back("v.csv");
  threeZones.push_back("Y");
  // Cut to 180 characters this ends in X, the first of the three marks; the zone name has room for
  // 175 characters and holds nothing but q behind Zone-.
  const std::string longName = std::string(179, 'q') + "XYZ" + std::string(18, 'r');  // 200

  // The model name is taken as a whole line, so "my model.zqx" keeps its blank, while a CSV name
  // is free-form and "my results.csv" gives "my" unless it is quoted. A null answer such as ","
  // leaves a number at 0 and a name empty.
  return {
      {"two variables, three segments, two zones",
       lfLines({"my model.zqx", "2", "3", "1", "4", "3", "10", "20", "30", "2", "2", "10", "20", "1",
                "30", "first.csv", "'second file.csv'", "y"}),
       ExpectedConfig{.modelFileName = "my model.zqx", .variableCount = 2,
                      .variableIndices = {3, 1}, .volumeVariableIndex = 4, .segmentCount = 3,
                      .segmentNumbers = {10, 20, 30}, .zoneCount = 2,
                      .zoneSegmentCounts = {2, 1}, .zoneSegments = {{10, 20}, {30}},
                      .csvNamesGiven = true, .csvFileNames = {"first.csv", "second file.csv"},
                      .zoneCsvFileNames = {"Zone-first.csv", "Zone-second file.csv"},
                      .percentilesWanted = true}},
      {"no variables, no segments, no zones",
       lfLines({"m.zqx", "0", "1", "0", "0", "N"}),
       ExpectedConfig{.modelFileName = "m.zqx", .volumeVariableIndex = 1, .csvNamesGiven = true}},
      {"negative counts ask for nothing",
       lfLines({"m.zqx", "-1", "2", "-3", "-4", "n"}),
       ExpectedConfig{.modelFileName = "m.zqx", .variableCount = 0, .volumeVariableIndex = 2,
                      .segmentCount = 0, .zoneCount = 0, .csvNamesGiven = true}},
      {"a zone of count 0 between two others, 650 segments in one zone",
       lfLines(threeZones),
       ExpectedConfig{.modelFileName = "z.zqx", .variableCount = 1, .variableIndices = {7},
                      .volumeVariableIndex = 8, .zoneCount = 3,
                      .zoneSegmentCounts = {1, 0, 650}, .zoneSegments = {{5}, {}, bigZoneSegments},
                      .csvNamesGiven = true, .csvFileNames = {"v.csv"},
                      .zoneCsvFileNames = {"Zone-v.csv"}, .percentilesWanted = true}},
      {"free-form CSV names: a blank ends a name, quotes keep one, TABs and blank lines",
       lfLines({"  padded model.zqx  ", "4", "1", "2", "3", "4", "9", "0", "0",
                "my results.csv", "", "\tout\\a.csv", "' b c.csv'", longName, "2*y"}),
       ExpectedConfig{.modelFileName = "padded model.zqx", .variableCount = 4,
                      .variableIndices = {1, 2, 3, 4}, .volumeVariableIndex = 9,
                      .csvNamesGiven = true,
                      .csvFileNames = {"my", "out\\a.csv", "b c.csv", longName.substr(0, 180)},
                      .zoneCsvFileNames = {"Zone-my", "Zone-out\\a.csv", "Zone- b c.csv",
                                           "Zone-" + longName.substr(0, 175)},
                      .percentilesWanted = true}},
      {"null answers leave 0, blanks and no",
       lfLines({"", ",", "/", ",", "0", ","}),
       ExpectedConfig{.csvNamesGiven = true}},
      {"a null CSV name gives an empty name",
       lfLines({"m", "1", "5", "6", "0", "0", ",", "'/'"}),
       ExpectedConfig{.modelFileName = "m", .variableCount = 1, .variableIndices = {5},
                      .volumeVariableIndex = 6, .csvNamesGiven = true, .csvFileNames = {""},
                      .zoneCsvFileNames = {"Zone-"}}},
  };
}

TEST_F(SetupDialogueTest, BuildsTheConfigurationAndWritesAFileThatReadsBackTheSame) {
  for (const auto& c : dialogueCases()) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, because the dialogue ends the run when a control file already
    // exists.
    zqxtest::TempDir dir;
    startIn(dir, c.consoleInput);
    const RunConfig entered = runSetupDialogue();
    zqxtest::expectConfig(entered, c.expected);
    const RunConfig reread = readBack();
    zqxtest::expectSameConfig(reread, entered);
  }
}

// The first character of the value is written behind one blank. Answers that are empty, a slash or
// an apostrophe are written as a comma. A blank line would be passed over by the reader and run
// into the end of the file, whereas a comma is a null value and reads back as no.
TEST_F(SetupDialogueTest, PercentileAnswerIsWrittenAsTyped) {
  const struct {
    const char* typed;
    const char* line;
  } answers[] = {{"y", " y"},   {"Y", " Y"},     {"yes", " y"}, {"n", " n"}, {"N", " N"},
                 {"7", " 7"},   {"'q'", " q"},   {"*", " *"},   {",", " ,"}, {"''", " ,"},
                 {"'/'", " ,"}, {"''''", " ,"}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.typed);
    zqxtest::TempDir dir;
    // No variables, volume variable 0, no segments and no zones, so the percentiles answer follows
    // directly.
    startIn(dir, lfLines({"m", "0", "0", "0", "0", a.typed}));
    const RunConfig entered = runSetupDialogue();
    // The file is read directly below, so the channels have to be closed first for its last line
    // to be there.
    closeAllChannels(false);
    const std::string file = zqxtest::readFile(dir / "ZQX2CSV.CTL");
    const std::string lastLine = std::string(a.line) + "\r\n";
    // If the file were shorter than the line, the unsigned subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(file.size(), lastLine.size());
    EXPECT_EQ(file.substr(file.size() - lastLine.size()), lastLine);
    EXPECT_EQ(readBack().percentilesWanted, entered.percentilesWanted);
  }
}

// The control file is opened as new before the first question, so a user loses no typed answers
// and an existing file stays as it was.
TEST_F(SetupDialogueTest, ExistingControlFileEndsTheRunBeforeAnyPrompt) {
  zqxtest::TempDir dir;
  zqxtest::writeFile(dir / "ZQX2CSV.CTL", "keep me\n");
  // Supplies answers, so a dialogue that did go on would have something to read and would show up
  // as prompts in console.out.
  startIn(dir, lfLines({"m", "1"}));
  testing::internal::CaptureStderr();
  int status = 0;
  try {
    runSetupDialogue();
    ADD_FAILURE() << "the dialogue ran";
  } catch (const zqxtest::RunEnded& ended) {
    status = ended.exitStatus;
  }
  // The report names OPEN, not READ: the run ends at the opening of channel 1.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            zqxtest::runtimeErrorReport("Status 'NEW' specified for an existing file", "OPEN", 1));
  EXPECT_EQ(status, 255);
  // An empty console file shows that no prompt was written before the end.
  EXPECT_EQ(zqxtest::readFile(dir / "console.out"), "");
  EXPECT_EQ(zqxtest::readFile(dir / "ZQX2CSV.CTL"), "keep me\n");
}

}  // namespace
