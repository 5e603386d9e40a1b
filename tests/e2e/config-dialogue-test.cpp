// SPDX-License-Identifier: MIT
// The set-up dialogue through the real program: console bytes, the control
// file it writes byte for byte, and the next run that finds that file.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/control-file.h"
#include "records/channels.h"
#include "records/io-error.h"
#include "support/config-expectations.h"
#include "support/config-text.h"
#include "support/error-report.h"
#include "support/run-program.h"
#include "support/program-under-test.h"

namespace {

using zqxtest::lfLines;
using zqxtest::bannerOutput;
using zqxtest::crlf;
using zqxtest::nameLine;

// Later phases of a run write after the configuration; the checks here cover
// the console up to the end of the configuration messages.
#define EXPECT_CONSOLE_STARTS_WITH(out, prefix)                                        \
  EXPECT_TRUE((out).starts_with(prefix)) << "console:\n" << (out) << "\nexpected start:\n" \
                                         << (prefix)

// Shared start of the console output for runs that answer the first question with N or n. The
// notice in its second line appears before the first prompt for a value, so even a run that stops
// at its first answer has printed all of this.
const std::string DialogueStart = bannerOutput() + crlf({
                                      " Would You Like to Read Previously Created Control File (Y or N)",
                                      " User Will Be Prompted for Information",
                                  });

// Reads a control file in the test's own process with the program's reader, so a test can check
// the parsed values and not just the bytes. The channels are process-wide state: they are reset
// before the read so nothing left open interferes, and again afterwards so later tests start from
// the same point.
zqx2csv::RunConfig readControlFileAt(const std::filesystem::path& path) {
  zqx2csv::resetChannelsForTesting();
  zqx2csv::RunConfig config;
  {
    // The inner block ends this object's life before the channels are reset below. The config is
    // declared outside the block so that the result outlives it.
    const zqx2csv::RunEnd reading(&zqx2csv::channelFiles(), nullptr, &zqx2csv::endByThrowing());
    // readControlFile takes no path, so the file has to be open on channel 1 before the call.
    zqx2csv::openChannel(1, path.string(), zqx2csv::OpenStatus::Old);
    config = zqx2csv::readControlFile();
  }
  zqx2csv::resetChannelsForTesting();
  return config;
}

// Follows one set of answers through three stages: the file the dialogue writes, a second run that
// starts from that file, and the values the reader gets back from it. The answers use two
// variables and two zones of unequal size so that repeated blocks and their order are visible.
TEST(ConfigDialogueE2E, WritesTheControlFileThatTheNextRunFinds) {
  zqxtest::TempDir dir;
  // In prompt order: two variables (3 and 1), volume variable 4, three segments (10, 20, 30), then
  // two zones, the first with two segments (10, 20) and the second with one (30). The model name
  // holds a blank and is still taken whole without quotes; the quotes around the second CSV name
  // are dropped when it is stored.
  const std::string answers =
      lfLines({"N", "my model.zqx", "2", "3", "1", "4", "3", "10", "20", "30", "2", "2", "10", "20",
               "1", "30", "first.csv", "'second file.csv'", "y"});
  const auto first = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), answers);
  EXPECT_EQ(first.exitStatus, 1);  // the model file it names is absent
  EXPECT_EQ(first.err, "");
  // The prompts for variable and segment numbers appear once however many numbers follow, while
  // the two zone prompts repeat for each zone with its number. Two zones therefore give four zone
  // lines.
  EXPECT_CONSOLE_STARTS_WITH(
      first.out, DialogueStart + crlf({
                     " Enter Name of ZQXFile to Process",
                     " The Number of Variables to Extract from ZQX",
                     " Enter the ZQX Variable Numbers to Process 1 per Line",
                     " Enter Index for Volume Variable in ZQX used in Volume weighting average",
                     " Enter Number of Segments to Process",
                     " Enter Segment Numbers 1 Per Line",
                     " Enter Number of Zones to Process for Averaging 0=None",
                     " Enter the Number of Segments in Zone:   1",
                     " Enter Segments for this Zone, One per line",
                     " Enter the Number of Segments in Zone:   2",
                     " Enter Segments for this Zone, One per line",
                     " Enter the CSV Filenames for each variable processed, one per line",
                     " Do you want percentiles calculated (Y or N)",
                 }));
  // Each value block follows its header line, and the count and segment headers repeat for each
  // zone. The header wording is compared too, so a change to its text fails here. The last answer
  // is kept as typed, a lower-case y after one blank, not turned into a capital.
  const std::string expectedFile = crlf({
      " ====== ZQXFILE Name to Process",
      nameLine("my model.zqx"),
      " ====== Number of Variables to Extract from ZQXFILE",
      "   2",
      " ====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 to the "
      "Number Above",
      "   3",
      "   1",
      " ====== Index Number for Volume Variable in ZQXFILE used to calculate Volume weighted "
      "Averages",
      "   4",
      " ====== Number of Segments to extract",
      "   3",
      " ====== Segment Number to extract, 1 to number of segments to extract",
      "   10",
      "   20",
      "   30",
      " ====== Number of Zones to Define, combines a series of segments into 1 zone result",
      "   2",
      " ====== Number of Segments in Zone being defined",
      "   2",
      " ====== Segment numbers included in current zone 1 to number of segments in zone",
      "   10",
      "   20",
      " ====== Number of Segments in Zone being defined",
      "   1",
      " ====== Segment numbers included in current zone 1 to number of segments in zone",
      "   30",
      " ====== Enter 1 if CSV File Names are Provided Below",
      "   1",
      " ====== CSV File Names for each of the variables being extracted (line 4))",
      nameLine("first.csv"),
      nameLine("second file.csv"),
      " ===== Calculate Percentiles (Y or N)",
      " y",
  });
  EXPECT_EQ(zqxtest::readFile(dir / "ZQX2CSV.CTL"), expectedFile);

  // The next run takes the found path: no question, no console input read.
  const auto second = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path());
  // Status 1 again comes from the absent model file, which shows that the run read the whole
  // configuration and went on to the model.
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.err, "");
  EXPECT_CONSOLE_STARTS_WITH(second.out,
                             bannerOutput() + crlf({" Control File Found: Begin Processing of ZQXFile"}));
  // The check above covers just the start of the output; this one rules out the question anywhere
  // in it.
  EXPECT_EQ(second.out.find("Would You Like"), std::string::npos);
  // A run that finds the control file must leave its bytes as they were.
  EXPECT_EQ(zqxtest::readFile(dir / "ZQX2CSV.CTL"), expectedFile);

  // Reading the file back must give the values that were typed. The zone CSV names are not stored
  // in the file: they are derived by putting "Zone-" before each CSV name, so "first.csv" gives
  // "Zone-first.csv". The zone lists keep their own lengths, two segments and one.
  zqxtest::expectConfig(readControlFileAt(dir / "ZQX2CSV.CTL"),
                        zqxtest::ExpectedConfig{
                            .modelFileName = "my model.zqx",
                            .variableCount = 2,
                            .variableIndices = {3, 1},
                            .volumeVariableIndex = 4,
                            .segmentCount = 3,
                            .segmentNumbers = {10, 20, 30},
                            .zoneCount = 2,
                            .zoneSegmentCounts = {2, 1},
                            .zoneSegments = {{10, 20}, {30}},
                            .csvNamesGiven = true,
                            .csvFileNames = {"first.csv", "second file.csv"},
                            .zoneCsvFileNames = {"Zone-first.csv", "Zone-second file.csv"},
                            .percentilesWanted = true,
                        });
}

// The names the dialogue writes are UTF-8, whatever the encoding they were
// typed in: UTF-8 as it is, and on Windows text in the system's code page
// (Windows-1252 here) turned into UTF-8.
TEST(ConfigDialogueE2E, WritesTheNamesInUtf8) {
  // In C++20 a u8 literal has the type const char8_t*, which does not convert to std::string,
  // hence the cast. These UTF-8 strings are also the expected result for each way of typing the
  // names.
  const std::string model = reinterpret_cast<const char*>(u8"modèle.zqx");
  const std::string csv = reinterpret_cast<const char*>(u8"température.csv");
  struct Typed {
    const char* description;
    std::string model;
    std::string csv;
  };
  std::vector<Typed> typed = {{"UTF-8", model, csv}};
#ifdef _WIN32
  // The bytes E8 and E9 stand for è and é in code page 1252 only, so the case is added just where
  // that page is active. Each hex escape must be followed by a character that is not a hex digit,
  // as l and r are here; a letter from a to f would be taken into the escape.
  if (GetACP() == 1252) typed.push_back({"Windows-1252", "mod\xE8le.zqx", "temp\xE9rature.csv"});
#endif
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.description);
    zqxtest::TempDir dir;
    // The shortest useful dialogue: one variable (number 2), volume variable 1, one segment
    // (number 1), no zones, one CSV name and no percentiles. Only the two names differ between the
    // cases.
    const auto run = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(),
                                         lfLines({"N", t.model, "1", "2", "1", "1", "1", "0", t.csv, "n"}));
    EXPECT_EQ(run.exitStatus, 1);  // the model file it names is absent
    const std::string written = zqxtest::readFile(dir / "ZQX2CSV.CTL");
    // The expected text is built from the UTF-8 name and not from the typed bytes, so a name
    // passed through unchanged from code page 1252 would not be found.
    EXPECT_NE(written.find(nameLine(model)), std::string::npos) << written;
    EXPECT_NE(written.find(nameLine(csv)), std::string::npos) << written;
  }
}

// A count of zero skips the reads that would follow it, so seven answers are enough: no variables,
// volume variable 5, no segments, no zones. The prompts for the empty lists are printed all the
// same.
TEST(ConfigDialogueE2E, NoVariablesAndNoZonesStillWriteEveryBlock) {
  zqxtest::TempDir dir;
  const auto run =
      zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), lfLines({"n", "m.zqx", "0", "5", "0", "0", "N"}));
  EXPECT_EQ(run.exitStatus, 1);  // the model file it names is absent
  EXPECT_EQ(run.err, "");
  EXPECT_CONSOLE_STARTS_WITH(
      run.out, DialogueStart + crlf({
                   " Enter Name of ZQXFile to Process",
                   " The Number of Variables to Extract from ZQX",
                   " Enter the ZQX Variable Numbers to Process 1 per Line",
                   " Enter Index for Volume Variable in ZQX used in Volume weighting average",
                   " Enter Number of Segments to Process",
                   " Enter Segment Numbers 1 Per Line",
                   " Enter Number of Zones to Process for Averaging 0=None",
                   " Enter the CSV Filenames for each variable processed, one per line",
                   " Do you want percentiles calculated (Y or N)",
               }));
  // Zone prompts belong to a single zone, so a zone count of zero must leave them out altogether.
  EXPECT_EQ(run.out.find("Enter the Number of Segments in Zone"), std::string::npos);
  // Headers of empty lists stay, so the next header follows directly. Only the per-zone headers
  // are missing, because there is no zone to write them for. The mark for given CSV names is still
  // 1, although no name follows it.
  EXPECT_EQ(zqxtest::readFile(dir / "ZQX2CSV.CTL"),
            crlf({
                " ====== ZQXFILE Name to Process",
                nameLine("m.zqx"),
                " ====== Number of Variables to Extract from ZQXFILE",
                "   0",
                " ====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 "
                "to the Number Above",
                " ====== Index Number for Volume Variable in ZQXFILE used to calculate Volume "
                "weighted Averages",
                "   5",
                " ====== Number of Segments to extract",
                "   0",
                " ====== Segment Number to extract, 1 to number of segments to extract",
                " ====== Number of Zones to Define, combines a series of segments into 1 zone result",
                "   0",
                " ====== Enter 1 if CSV File Names are Provided Below",
                "   1",
                " ====== CSV File Names for each of the variables being extracted (line 4))",
                " ===== Calculate Percentiles (Y or N)",
                " N",
            }));
}

struct BrokenDialogue {
  const char* name;
  std::string consoleInput;
  std::string report;
  std::vector<std::string> fileLines;  // what ZQX2CSV.CTL held when the run stopped
};

// Each case stops at a console read, either because the input runs out or because an answer is not
// an integer. Both must end with status 255 and a report on the error stream, unlike the absent
// model file, which gives status 1 and an empty error stream.
TEST(ConfigDialogueE2E, BadAnswersEndTheRunAndLeaveNoControlFile) {
  // The last argument is the channel named in the report: 5 is the console input, while reads of
  // the control file are reported on channel 1.
  const std::string eof = zqxtest::runtimeErrorReport("Attempt to read past end of file", "READ", 5);
  const std::string illegal =
      zqxtest::runtimeErrorReport("Illegal character in numeric input", "READ", 5);
  const std::vector<std::string> upToVariables = {
      " ====== ZQXFILE Name to Process", nameLine("m.zqx"),
      " ====== Number of Variables to Extract from ZQXFILE"};
  auto upTo = [&](std::vector<std::string> more) {
    std::vector<std::string> all = upToVariables;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The count 2000000000 fits a signed 32-bit integer, so it is accepted, and the run must fail at
  // the third variable number, after the answers 1 and 2, not at the count itself. The answer 2.5
  // is refused because a segment count is read as an integer.
  const BrokenDialogue cases[] = {
      {"a word for the variable count", lfLines({"N", "m.zqx", "two"}), illegal, upToVariables},
      {"input ends at the segment numbers", lfLines({"N", "m.zqx", "1", "2", "3", "4"}), eof,
       upTo({"   1",
             " ====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 "
             "to the Number Above",
             "   2",
             " ====== Index Number for Volume Variable in ZQXFILE used to calculate Volume "
             "weighted Averages",
             "   3", " ====== Number of Segments to extract", "   4",
             " ====== Segment Number to extract, 1 to number of segments to extract"})},
      {"an absurd variable count with few answers", lfLines({"N", "m.zqx", "2000000000", "1", "2"}),
       eof,
       upTo({"   2000000000",
             " ====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 "
             "to the Number Above",
             "   1", "   2"})},
      {"input ends at the model-output file name", "N\n", eof,
       {" ====== ZQXFILE Name to Process"}},
      {"a decimal zone segment count",
       lfLines({"N", "m.zqx", "0", "1", "0", "1", "2.5"}), illegal,
       upTo({"   0",
             " ====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 "
             "to the Number Above",
             " ====== Index Number for Volume Variable in ZQXFILE used to calculate Volume "
             "weighted Averages",
             "   1", " ====== Number of Segments to extract", "   0",
             " ====== Segment Number to extract, 1 to number of segments to extract",
             " ====== Number of Zones to Define, combines a series of segments into 1 zone result",
             "   1"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own empty folder: a control file left by an earlier case would send the
    // run down the found path, where the console answers are not read.
    zqxtest::TempDir dir;
    const auto run = zqxtest::runProgram(ZQX2CSV_EXE, {}, dir.path(), c.consoleInput);
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.err, c.report);
    // Only the common start is checked, since the prompts after it depend on the answer at which
    // the case stops.
    EXPECT_TRUE(run.out.starts_with(DialogueStart)) << run.out;
    // The lines written so far were a control file begun, not a control file:
    // removed, so the next run asks again instead of failing on them.
    EXPECT_FALSE(std::filesystem::exists(dir / "ZQX2CSV.CTL"));
  }
}

}  // namespace
