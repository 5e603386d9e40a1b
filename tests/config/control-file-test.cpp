// SPDX-License-Identifier: MIT
// Reading control files: a table of files checked field by field, the answer
// line, and the files that end the run through the error report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/control-file.h"
#include "config/run-config.h"
#include "records/channels.h"
#include "records/io-error.h"
#include "support/config-expectations.h"
#include "support/config-text.h"
#include "support/error-report.h"
#include "support/run-program.h"

namespace {

using namespace zqx2csv;
using zqxtest::crlf;
using zqxtest::ExpectedConfig;
using zqxtest::lfLines;
using zqxtest::nameLine;

// Gives a test a private directory, disconnected channels and a run's end that throws. The control
// file is read from channel 1, so a test puts its bytes there through readFile, or opens the
// channel itself, before it calls the reader.
class ControlFileTest : public ::testing::Test {
 protected:
  void SetUp() override { resetChannelsForTesting(); }
  // Runs before the members are destroyed, so no channel still holds a file in dir_ when that
  // directory object goes.
  void TearDown() override { resetChannelsForTesting(); }

  // The bytes go through a real file, so line endings and a missing last line end reach the reader
  // as given. Tests that call this in a loop reset the channels first, because the file of the
  // previous case may still be connected to channel 1.
  RunConfig readFile(const std::string& bytes) {
    const auto path = dir_ / "control.ctl";
    zqxtest::writeFile(path, bytes);
    openChannel(1, path.string(), OpenStatus::Old);
    return readControlFile();
  }

  zqxtest::TempDir dir_;
  // In force from construction to destruction of the fixture. A read that would end the process
  // throws zqxtest::RunEnded instead, which lets a test check the exit status and go on to its
  // next case.
  const RunEnd runEnd_{&channelFiles(), nullptr, &endByThrowing()};
};

// A control file exactly as the set-up dialogue writes it.
const std::string StandardFile = crlf({
    " ====== ZQXFILE Name to Process",
    nameLine("model.zqx"),
    " ====== Number of Variables to Extract from ZQXFILE",
    "   2",
    " ====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 to the "
    "Number Above",
    "   3",
    "   1",
    " ====== Index Number for Volume Variable in ZQXFILE used to calculate Volume weighted Averages",
    "   4",
    " ====== Number of Segments to extract",
    "   3",
    " ====== Segment Number to extract, 1 to number of segments to extract",
    "   10",
    "   20",
    "   30",
    " ====== Number of Zones to Define, combines a series of segments into 1 zone result",
    "   1",
    " ====== Number of Segments in Zone being defined",
    "   2",
    " ====== Segment numbers included in current zone 1 to number of segments in zone",
    "   10",
    "   20",
    " ====== Enter 1 if CSV File Names are Provided Below",
    "   1",
    " ====== CSV File Names for each of the variables being extracted (line 4))",
    nameLine("first.csv"),
    nameLine("second.csv"),
    " ===== Calculate Percentiles (Y or N)",
    " Y",
});

// The values of StandardFile, also expected from the cases that change nothing but comments,
// spacing, line endings or trailing text. Segments 10, 20 and 30 are extracted, and the one zone
// combines the first two of them. The zone file names are not in the file: they are derived by
// putting Zone- in front of each CSV name.
const ExpectedConfig StandardConfig{
    .modelFileName = "model.zqx",
    .variableCount = 2,
    .variableIndices = {3, 1},
    .volumeVariableIndex = 4,
    .segmentCount = 3,
    .segmentNumbers = {10, 20, 30},
    .zoneCount = 1,
    .zoneSegmentCounts = {2},
    .zoneSegments = {{10, 20}},
    .csvNamesGiven = true,
    .csvFileNames = {"first.csv", "second.csv"},
    .zoneCsvFileNames = {"Zone-first.csv", "Zone-second.csv"},
    .percentilesWanted = true,
};

// Fields that a case leaves out of its expected configuration keep the defaults of ExpectedConfig,
// so a case spells out what differs from them.
struct ControlFileCase {
  const char* name;
  std::string bytes;
  ExpectedConfig expected;
};

// In most cases "c" stands for a comment line, which the reader passes over whatever it holds. A
// list keeps its comment even when its count is 0 or negative, which is why "0", "c", "c" occurs:
// the comment of the empty list, then that of the next value. A zone count of 0 is followed
// directly by the comment of the CSV-names flag. The comment above the CSV names is there when the
// flag is 1; with 0 or 2 the next comment belongs to the answer.
std::vector<ControlFileCase> controlFileCases() {
  // Cut to 180 characters, this becomes m and 179 x, so a z in the result would show that the end
  // of the line was kept.
  const std::string longModelName = "m" + std::string(198, 'x') + "z";    // 200 characters
  // The varied tail shows exactly where a cut falls. The first 180 characters end in j; behind the
  // five of Zone- there is room for 175, which end in e.
  const std::string longCsvName = std::string(170, 'c') + "abcdefghijklmnopqrstuvwxyz0123";  // 200
  std::vector<int> manySegments;
  std::vector<std::string> manySegmentLines;
  // One loop fills both the expected numbers and the lines of the file, so the two cannot drift
  // apart.
  for (int k = 1; k <= 600; ++k) {
    manySegments.push_back(k);
    manySegmentLines.push_back(std::to_string(k));
  }
  // One variable with index 5, volume variable 1, one segment with number 9, and one zone of 600
  // segments. The last "c" is the comment above the zone's numbers, so these have to be appended
  // next.
  std::vector<std::string> manySegmentsFile = {
      "c", "big.zqx", "c", "1", "c", "5", "c", "1", "c", "1", "c", "9", "c", "1", "c", "600", "c"};
  manySegmentsFile.insert(manySegmentsFile.end(), manySegmentLines.begin(), manySegmentLines.end());
  // Flag 0 gives no CSV names, so the expected name is the default Var1.csv. The n is the
  // percentiles answer.
  for (const char* line : {"c", "0", "c", "n"}) manySegmentsFile.emplace_back(line);

  // An integer is the first value on its line: "3,99" gives 3, and "10 20 30" gives 10 while the
  // next segment number comes from the next line. "2\r0" gives 20 because the CR is dropped before
  // the number is read. Names are whole lines: leading blanks stay in the stored field and are
  // absent from the expected file name, but behind Zone- they are inside the name, hence "Zone- a,
  // b/c 'd'.csv".
  return {
      {"standard comments, as the dialogue writes them", StandardFile, StandardConfig},
      {"comments empty or holding any text",
       crlf({"", nameLine("model.zqx"), "12", "   2", "'unclosed quote", "   3", "   1",
             "/ , * 3*4", "   4", std::string(250, '='), "   3", "\"", "   10", "   20", "   30",
             "Y", "   1", "", "   2", "7", "   10", "   20", "", "   1", "second.csv", "first.csv",
             "second.csv", "N", " Y"}),
       StandardConfig},
      {"text after each value is ignored",
       crlf({"c", "model.zqx", "c", "  2 variables follow", "c", "3,99", "1 / ignored", "c",
             "4\tvolume", "c", "3 segments", "c", "10 20 30", "20,", "30 x y", "c", "1 zone",
             "c", "2 in it", "c", "10", "20 end", "c", "1 names follow", "c", "first.csv",
             "second.csv", "c", "yes please"}),
       StandardConfig},
      {"LF endings, TABs before values, a last line without LF",
       lfLines({"c", "model.zqx", "c", "\t2", "c", "\t\t3", " \t 1", "c", "4", "c", "3", "c",
                "10", "20", "30", "c", "1", "c", "2", "c", "10", "20", "c", "1", "c", "first.csv",
                "second.csv", "c"}) +
           "y",
       StandardConfig},
      {"CR LF and bare CR anywhere on a line are dropped",
       crlf({"c\r", "model.zqx\r", "c", "2\r", "c", "3", "1", "c", "4", "c", "3", "c", "10",
             "2\r0", "30", "c", "1", "c", "2", "c", "10", "20", "c", "1", "c", "first.csv",
             "second.csv", "c", "Y"}),
       StandardConfig},
      {"blank lines before integers and before the answer are passed over",
       crlf({"c", "model.zqx", "c", "", "   ", "2", "c", "", "3", "\t", "1", "c", "4", "c",
             "3", "c", "10", "", "20", "", "", "30", "c", "1", "c", "2", "c", "10", "20", "c",
             "", "1", "c", "first.csv", "second.csv", "c", "", "  ", "Y"}),
       StandardConfig},
      {"three zones, the second of count 0",
       crlf({"c", "m.zqx", "c", "1", "c", "2", "c", "3", "c", "2", "c", "5", "6", "c", "3",
             "c", "2", "c", "5", "6", "c", "0", "c", "c", "1", "c", "6", "c", "1", "c",
             "a.csv", "c", "N"}),
       ExpectedConfig{.modelFileName = "m.zqx", .variableCount = 1, .variableIndices = {2},
                      .volumeVariableIndex = 3, .segmentCount = 2, .segmentNumbers = {5, 6},
                      .zoneCount = 3, .zoneSegmentCounts = {2, 0, 1},
                      .zoneSegments = {{5, 6}, {}, {6}}, .csvNamesGiven = true,
                      .csvFileNames = {"a.csv"}, .zoneCsvFileNames = {"Zone-a.csv"}}},
      {"zoneCount 0: the CSV-names flag follows the count",
       crlf({"c", "m.zqx", "c", "1", "c", "2", "c", "3", "c", "1", "c", "5", "c", "0", "c",
             "1", "c", "a.csv", "c", "y"}),
       ExpectedConfig{.modelFileName = "m.zqx", .variableCount = 1, .variableIndices = {2},
                      .volumeVariableIndex = 3, .segmentCount = 1, .segmentNumbers = {5},
                      .csvNamesGiven = true, .csvFileNames = {"a.csv"},
                      .zoneCsvFileNames = {"Zone-a.csv"}, .percentilesWanted = true}},
      {"negative counts give empty lists and read no lines",
       crlf({"c", "m.zqx", "c", "-2", "c", "c", "7", "c", "-1", "c", "c", "-5", "c", "1", "c",
             "c", "Y"}),
       ExpectedConfig{.modelFileName = "m.zqx", .variableCount = 0, .volumeVariableIndex = 7,
                      .segmentCount = 0, .zoneCount = 0, .csvNamesGiven = true,
                      .percentilesWanted = true}},
      {"a zone of 600 segments is read whole", crlf(manySegmentsFile),
       ExpectedConfig{.modelFileName = "big.zqx", .variableCount = 1, .variableIndices = {5},
                      .volumeVariableIndex = 1, .segmentCount = 1, .segmentNumbers = {9},
                      .zoneCount = 1, .zoneSegmentCounts = {600},
                      .zoneSegments = {std::vector<std::int32_t>(manySegments.begin(),
                                                                 manySegments.end())},
                      .csvFileNames = {"Var1.csv"}, .zoneCsvFileNames = {"Zone-Var1.csv"}}},
      {"names with a directory part: Zone- goes in front of the directory",
       crlf({"c", "dir\\model.zqx", "c", "2", "c", "1", "2", "c", "3", "c", "0", "c", "c",
             "0", "c", "1", "c", "out\\a.csv", "res/b.csv", "c", "N"}),
       ExpectedConfig{.modelFileName = "dir\\model.zqx", .variableCount = 2,
                      .variableIndices = {1, 2}, .volumeVariableIndex = 3,
                      .csvNamesGiven = true, .csvFileNames = {"out\\a.csv", "res/b.csv"},
                      .zoneCsvFileNames = {"Zone-out\\a.csv", "Zone-res/b.csv"}}},
      {"200-character name lines keep their first 180 characters",
       crlf({"c", longModelName, "c", "1", "c", "1", "c", "1", "c", "0", "c", "c", "0", "c",
             "1", "c", longCsvName, "c", "N"}),
       ExpectedConfig{.modelFileName = longModelName.substr(0, 180), .variableCount = 1,
                      .variableIndices = {1}, .volumeVariableIndex = 1, .csvNamesGiven = true,
                      .csvFileNames = {longCsvName.substr(0, 180)},
                      .zoneCsvFileNames = {"Zone-" + longCsvName.substr(0, 175)}}},
      {"names with blanks inside and around are whole lines",
       crlf({"c", "  my model.zqx   ", "c", "1", "c", "1", "c", "1", "c", "0", "c", "c", "0",
             "c", "1", "c", " a, b/c 'd'.csv ", "c", "N"}),
       ExpectedConfig{.modelFileName = "my model.zqx", .variableCount = 1, .variableIndices = {1},
                      .volumeVariableIndex = 1, .csvNamesGiven = true,
                      .csvFileNames = {"a, b/c 'd'.csv"},
                      .zoneCsvFileNames = {"Zone- a, b/c 'd'.csv"}}},
      {"an empty name line gives an empty name",
       crlf({"c", "", "c", "1", "c", "1", "c", "1", "c", "0", "c", "c", "0", "c", "1", "c", "",
             "c", "N"}),
       ExpectedConfig{.variableCount = 1, .variableIndices = {1}, .volumeVariableIndex = 1,
                      .csvNamesGiven = true, .csvFileNames = {""}, .zoneCsvFileNames = {"Zone-"}}},
      {"CSV-names flag 0: default names Var1.csv, Var2.csv",
       crlf({"c", "m.zqx", "c", "2", "c", "4", "5", "c", "6", "c", "0", "c", "c", "1", "c", "1",
             "c", "7", "c", "0", "c", "Y"}),
       ExpectedConfig{.modelFileName = "m.zqx", .variableCount = 2, .variableIndices = {4, 5},
                      .volumeVariableIndex = 6, .zoneCount = 1, .zoneSegmentCounts = {1},
                      .zoneSegments = {{7}}, .csvFileNames = {"Var1.csv", "Var2.csv"},
                      .zoneCsvFileNames = {"Zone-Var1.csv", "Zone-Var2.csv"},
                      .percentilesWanted = true}},
      {"CSV-names flag 2: no names are read, defaults are used",
       crlf({"c", "m.zqx", "c", "1", "c", "4", "c", "6", "c", "0", "c", "c", "0", "c", "2",
             "c", "n"}),
       ExpectedConfig{.modelFileName = "m.zqx", .variableCount = 1, .variableIndices = {4},
                      .volumeVariableIndex = 6, .csvFileNames = {"Var1.csv"},
                      .zoneCsvFileNames = {"Zone-Var1.csv"}}},
  };
}

TEST_F(ControlFileTest, ReadsEveryFieldOfEachFile) {
  for (const auto& c : controlFileCases()) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not once per case, so the channel left by the previous
    // case is disconnected here.
    resetChannelsForTesting();
    zqxtest::expectConfig(readFile(c.bytes), c.expected);
  }
}

// Checks the stored 180 characters themselves, which a comparison of file names would not show:
// the line without its trailing blanks, a NUL if there is room, then blanks.
TEST_F(ControlFileTest, NameFieldsHoldTheLineWithTrailingBlanksDroppedAndANul) {
  const RunConfig config = readFile(crlf({"c", "  lead.zqx  ", "c", "2", "c", "1", "2", "c",
                                          "1", "c", "0", "c", "c", "0", "c", "1", "c",
                                          nameLine("dialogue.csv"), std::string(200, 'w'),
                                          "c", "N"}));
  // The leading blanks stay: 10 characters, 1 NUL and 169 blanks make 180.
  EXPECT_EQ(asText(config.modelFileName), "  lead.zqx" + std::string(1, '\0') + std::string(169, ' '));
  // A line written by the dialogue already holds a NUL: a second one follows it.
  EXPECT_EQ(asText(config.csvFileNames[0]),
            "dialogue.csv" + std::string(2, '\0') + std::string(166, ' '));
  // The zone name is built from the stored field with both of its NULs and gets one more: 17
  // characters, 3 NULs and 160 blanks make 180.
  EXPECT_EQ(asText(config.zoneCsvFileNames[0]),
            "Zone-dialogue.csv" + std::string(3, '\0') + std::string(160, ' '));
  // The line fills the field, so no NUL follows it. A user of the field must not count on finding
  // one.
  EXPECT_EQ(asText(config.csvFileNames[1]), std::string(180, 'w'));
  EXPECT_EQ(asText(config.zoneCsvFileNames[1]), "Zone-" + std::string(175, 'w'));
}

// The answer is read free-form, not as a raw line, and its first character decides. Quotes around
// a value are removed, "2*Y" is a repeated Y, and "x,Y" yields x because one value is taken. The
// null values "," and "/" leave the answer unset, which counts as no.
TEST_F(ControlFileTest, AnswerLineMeansYesOnlyForYOry) {
  const struct {
    const char* line;
    bool yes;
  } answers[] = {{"Y", true},     {"y", true},      {"yes", true},  {"Yes please", true},
                 {"  y", true},   {"'y'", true},    {"2*Y", true},  {"N", false},
                 {"n", false},    {"no", false},    {"1", false},   {"0", false},
                 {"Z", false},    {",", false},   {"/", false},
                 {"x,Y", false},  {"\"yes\"", true}};
  // The last four characters are the blank, the Y, CR and LF. What remains ends with the comment
  // line above the answer.
  const std::string withoutAnswer = StandardFile.substr(0, StandardFile.size() - 4);
  // Guards the fixed count of 4: if the end of StandardFile changes, the test stops here instead
  // of adding the answers in the wrong place.
  ASSERT_EQ(StandardFile.substr(withoutAnswer.size()), " Y\r\n");
  for (const auto& a : answers) {
    SCOPED_TRACE(a.line);
    resetChannelsForTesting();
    EXPECT_EQ(readFile(withoutAnswer + a.line + "\r\n").percentilesWanted, a.yes);
  }
}

// message is a plain pointer, so the string it points into has to outlive the case.
struct BadFileCase {
  const char* name;
  std::string bytes;
  const char* message;
};

// For each file the read must end through the run's end with status 255, and standard error must
// hold exactly the report for a READ on channel 1.
TEST_F(ControlFileTest, BadFilesEndTheRunWithTheReadReport) {
  // These two strings are declared ahead of the table because its cases point into them.
  const std::string eof = "Attempt to read past end of file";
  const std::string illegal = "Illegal character in numeric input";
  // 2000000000 fits a 32-bit integer (the largest is 2147483647), so the count itself is valid and
  // the failure comes later, when the lines run out. The expected end-of-file report also means
  // that a huge count must not fail first for want of memory. In the last case the blank line is
  // passed over while an integer is sought, so the comment after it is read as the number and its
  // first = is illegal.
  const BadFileCase cases[] = {
      {"empty file", "", eof.c_str()},
      {"ends after the model name", crlf({"c", "m.zqx"}), eof.c_str()},
      {"ends inside the index list", crlf({"c", "m", "c", "3", "c", "1", "2"}), eof.c_str()},
      {"no answer line", StandardFile.substr(0, StandardFile.size() - 4), eof.c_str()},
      {"no answer line after the comment",
       StandardFile.substr(0, StandardFile.size() - 4) + "\r\n\r\n", eof.c_str()},
      {"fewer CSV names than variables",
       crlf({"c", "m", "c", "3", "c", "1", "2", "3", "c", "1", "c", "0", "c", "c", "0", "c",
             "1", "c", "a.csv", "b.csv"}),
       eof.c_str()},
      {"a count of 2000000000 in a short file",
       crlf({"c", "m", "c", "2000000000", "c", "1", "2", "3"}), eof.c_str()},
      {"2000000000 segments", crlf({"c", "m", "c", "0", "c", "c", "1", "c", "2000000000", "c", "4"}),
       eof.c_str()},
      {"2000000000 zones",
       crlf({"c", "m", "c", "0", "c", "c", "1", "c", "0", "c", "c", "2000000000", "c", "1",
             "c", "5"}),
       eof.c_str()},
      {"a zone of 2000000000 segments",
       crlf({"c", "m", "c", "0", "c", "c", "1", "c", "0", "c", "c", "1", "c", "2000000000",
             "c", "5", "6"}),
       eof.c_str()},
      {"a word where the variable count belongs", crlf({"c", "m", "c", "two"}),
       illegal.c_str()},
      {"a decimal segment number",
       crlf({"c", "m", "c", "0", "c", "c", "1", "c", "1", "c", "1.5"}), illegal.c_str()},
      {"an exponent", crlf({"c", "m", "c", "1e3"}), illegal.c_str()},
      {"an empty value line takes the next comment as the value",
       crlf({"c", "m", "c", "", "====== comment", "5"}), illegal.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetChannelsForTesting();
    // Starts before the read, as the report is written before the exception arrives here. A
    // capture has to be fetched before the next one starts, so each pass fetches its own.
    testing::internal::CaptureStderr();
    int status = 0;
    try {
      readFile(c.bytes);
      // Records the failure without leaving the test, so the captured text is still fetched below.
      // status then stays 0 and fails its check as well.
      ADD_FAILURE() << "the read ended normally";
    } catch (const zqxtest::RunEnded& ended) {
      status = ended.exitStatus;
    }
    // Compares the whole text, so anything printed besides the report fails too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              zqxtest::runtimeErrorReport(c.message, "READ", 1));
    EXPECT_EQ(status, 255);
  }
}

// The reader behind zqx check and zqx ctl: the failure comes back as a
// status and the report's message, nothing is written to standard error, and
// the files are closed as the report would close them.
TEST_F(ControlFileTest, ATriedReadReturnsTheFailureInsteadOfReportingIt) {
  // The first case must succeed. The other two fail at different points: the empty file before
  // anything is read, the word "two" after the model name has been read.
  const struct {
    const char* name;
    std::string bytes;
    std::string failure;  // empty: read whole
  } cases[] = {
      {"the standard file", StandardFile, ""},
      {"empty file", "", "Attempt to read past end of file"},
      {"a word where the variable count belongs", crlf({"c", "m", "c", "two"}),
       "Illegal character in numeric input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetChannelsForTesting();
    // The file is opened here instead of through readFile, because readFile calls the reader that
    // ends the run on a failure.
    const auto path = dir_ / "control.ctl";
    zqxtest::writeFile(path, c.bytes);
    openChannel(1, path.string(), OpenStatus::Old);
    // A second channel with a record in it shows what a failed read does to channels it has
    // nothing to do with.
    openChannel(20, (dir_ / "pending.csv").string(), OpenStatus::Unknown);
    writeRecord(20, "kept");
    RunConfig config;
    // A marker for the caller's configuration. In the case with the word "two" the name m has
    // already been read when the count fails, so finding the marker afterwards shows that a
    // partial result is not handed over.
    config.modelFileName = makeNameField("as it was");
    testing::internal::CaptureStderr();
    const ControlFileReading reading = tryReadControlFile(config);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The flag and the message have to agree: a failed read carries a message and a whole read
    // carries an empty one.
    EXPECT_EQ(reading.read, c.failure.empty());
    EXPECT_EQ(reading.failure, c.failure);
    if (c.failure.empty()) {
      EXPECT_EQ(nameFieldFileName(config.modelFileName), "model.zqx");
      // After a whole read the control file is still connected, so closing it is left to the
      // caller.
      EXPECT_TRUE(isChannelConnected(1));
    } else {
      EXPECT_EQ(nameFieldFileName(config.modelFileName), "as it was");
      EXPECT_FALSE(isChannelConnected(1));
      EXPECT_FALSE(isChannelConnected(20));
      // The record written before the failure reached the file, with the CR LF that ends a record,
      // so closing kept the output instead of discarding it.
      EXPECT_EQ(zqxtest::readFile(dir_ / "pending.csv"), "kept\r\n");
    }
  }
}

// The name is put together from the stored field without its trailing blanks. For "a.csv" that is
// 5 characters of Zone-, 5 of the name, the NUL already stored and one added NUL, 12 in all, so
// 168 blanks fill the 180. With long names the added NUL is lost first, then the stored one, then
// the end of the name.
TEST(RunConfigNames, ZoneNameIsZonePlusTheWholeStoredField) {
  const struct {
    std::string csvField;
    std::string zoneField;
  } cases[] = {
      {nameLine("a.csv"), "Zone-a.csv" + std::string(2, '\0') + std::string(168, ' ')},
      {nameLine("  a.csv"), "Zone-  a.csv" + std::string(2, '\0') + std::string(166, ' ')},
      {nameLine("out\\a.csv"), "Zone-out\\a.csv" + std::string(2, '\0') + std::string(164, ' ')},
      {nameLine(""), "Zone-" + std::string(2, '\0') + std::string(173, ' ')},
      // 173 characters: the NUL of the field and the added one fill the field.
      {nameLine(std::string(173, 'n')), "Zone-" + std::string(173, 'n') + std::string(2, '\0')},
      // 174: the field's own NUL is the last character kept; no room for another.
      {nameLine(std::string(174, 'n')), "Zone-" + std::string(174, 'n') + std::string(1, '\0')},
      // 175 and longer: cut to 180 characters, no NUL.
      {nameLine(std::string(175, 'n')), "Zone-" + std::string(175, 'n')},
      {std::string(180, 'n'), "Zone-" + std::string(175, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoneField);
    // The copy below writes as many characters as csvField has, with no limit of its own, so the
    // length must match the field before it runs. It also has to fill the field, which starts
    // without set values.
    ASSERT_EQ(c.csvField.size(), 180u);
    ASSERT_EQ(c.zoneField.size(), 180u);
    NameField field;
    std::copy(c.csvField.begin(), c.csvField.end(), field.begin());
    EXPECT_EQ(asText(zoneCsvFileNameFor(field)), c.zoneField);
  }
}

// A default name holds a single NUL, as it never was a padded line in a file: 8 characters, 1 NUL
// and 171 blanks for Var2.csv.
TEST(RunConfigNames, DefaultCsvNamesAndIsYes) {
  EXPECT_EQ(nameFieldFileName(defaultCsvFileName(1)), "Var1.csv");
  EXPECT_EQ(nameFieldFileName(defaultCsvFileName(31)), "Var31.csv");
  EXPECT_EQ(asText(defaultCsvFileName(2)), "Var2.csv" + std::string(1, '\0') + std::string(171, ' '));
  // Covers the character codes 1 to 126. Stopping at 127 keeps c within range where char is
  // signed, since its largest value there is 127.
  for (char c = 1; c < 127; ++c) EXPECT_EQ(isYes(c), c == 'Y' || c == 'y') << c;
}

}  // namespace
