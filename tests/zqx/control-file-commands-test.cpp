// SPDX-License-Identifier: MIT
// zqx ctl and zqx check against the real program: the control file zqx ctl
// writes is the dialogue's, byte for byte, and runs the same; zqx check finds
// what would go wrong, by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run-program.h"
#include "support/program-under-test.h"
#include "zqx/run-zqx.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

// 10 segments; variables VOLUME, TEMPERATURE, DO, NH4; 48 steps.
void makeModel(const TempDir& dir) {
  // runZqx works in the folder it is given, so the model lands in dir under the name the control
  // files use. A failed ASSERT leaves this helper alone: the calling test is marked as failed but
  // carries on.
  const ProgramResult made =
      runZqx(dir, {"synth", "-o", "model.zqx", "--segments", "10", "--variables", "4", "--steps", "48"});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
}

// Each case reaches the same extraction by two ways, zqx ctl with options and the program's own
// dialogue with typed answers, each in its own folder. The dialogue's folder is the reference,
// first for the control file and then for every output listed.
TEST(ZqxCtl, WritesTheDialoguesControlFileAndTheRunIsTheSame) {
  const struct {
    std::vector<std::string> options;
    // The answers spell out the options, each count before its list. In the first case
    // TEMPERATURE,3-4 becomes 3 and then 2, 3, 4; the volume variable is 1; segments 1-3,7 become
    // 4 and then 1, 2, 3, 7; zones 1-5/6,7 become 2, then 5 with 1 to 5, then 2 with 6 and 7.
    std::vector<std::string> dialogueAnswers;
    std::vector<std::string> outputs;
  } cases[] = {
      {{"ctl", "-m", "model.zqx", "-v", "TEMPERATURE,3-4", "-s", "1-3,7", "-z", "1-5/6,7", "--volume", "VOLUME",
        "--csv-names", "t.csv,o.csv,a.csv", "--percentiles", "yes"},
       {"N", "model.zqx", "3", "2", "3", "4", "1", "4", "1", "2", "3", "7", "2", "5", "1", "2", "3", "4", "5", "2",
        "6", "7", "t.csv", "o.csv", "a.csv", "Y"},
       {"t.csv", "o.csv", "a.csv", "Zone-t.csv", "Zone-o.csv", "Zone-a.csv", "SummaryStats.csv"}},
      {{"ctl", "-m", "model.zqx", "-v", "nh4", "-s", "10"},
       {"N", "model.zqx", "1", "4", "0", "1", "10", "0", "NH4.csv", "N"},
       {"NH4.csv", "SummaryStats.csv"}},
  };
  for (const auto& c : cases) {
    // Element 4 is the value after -v, which tells the cases apart. A new case has to keep the
    // options in this order for the trace to stay useful.
    SCOPED_TRACE(c.options[4]);
    // Both ways write ZQX2CSV.CTL and the same CSV names, so in one folder the second would meet
    // the files of the first.
    TempDir fromCtl;
    TempDir fromDialogue;
    makeModel(fromCtl);
    makeModel(fromDialogue);
    const ProgramResult written = runZqx(fromCtl, c.options);
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    const ProgramResult dialogue =
        runProgram(ZQX2CSV_EXE, {}, fromDialogue.path(), lfLines(c.dialogueAnswers));
    ASSERT_EQ(dialogue.exitStatus, 0) << dialogue.err;
    EXPECT_EQ(readFile(fromCtl / "ZQX2CSV.CTL"), readFile(fromDialogue / "ZQX2CSV.CTL"));

    // No answers are passed this time: the program has the control file from zqx ctl to go by, and
    // its outputs must equal those the dialogue run left behind.
    const ProgramResult run = runProgram(ZQX2CSV_EXE, {}, fromCtl.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const std::string& output : c.outputs) {
      SCOPED_TRACE(output);
      EXPECT_EQ(readFile(fromCtl / output), readFile(fromDialogue / output));
    }
    // By now the outputs of the run stand in the folder, so this also shows that check does not
    // count existing output files as a problem.
    EXPECT_EQ(runZqx(fromCtl, {"check"}).exitStatus, 0);
  }
}

TEST(ZqxCtl, RefusesWhatTheModelDoesNotHoldAndWritesNothing) {
  const std::string model = "model.zqx";
  const struct {
    std::vector<std::string> options;
    // 2 stands for a request that is wrong in itself or does not suit the model, such as variable
    // 5 of 4 or zones without a volume. 1 stands for a file that cannot be opened or created.
    int exitStatus;
    std::string message;
  } cases[] = {
      {{"ctl", "-m", model, "-v", "5", "-s", "1"}, 2, "variable 5 is not in the model file, which holds 1 to 4"},
      {{"ctl", "-m", model, "-v", "NO3", "-s", "1"}, 2, "the model file has no variable named 'NO3'"},
      {{"ctl", "-m", model, "-v", "2", "-s", "0-3"}, 2, "--segments: 0 is not in the model file, which holds 1 to 10"},
      {{"ctl", "-m", model, "-v", "2", "-s", "1", "-z", "1-3/9-11", "--volume", "1"}, 2, "--zones: 11 is not in the model"},
      {{"ctl", "-m", model, "-v", "2", "-s", "5-3"}, 2, "--segments: '5-3' is not a number or a range"},
      {{"ctl", "-m", model, "-v", "2", "-s", "1", "-z", "1-3"}, 2, "--zones needs --volume"},
      {{"ctl", "-m", model, "-v", "2,3", "-s", "1", "--csv-names", "a.csv"}, 2, "--csv-names gives 1 names for 2"},
      {{"ctl", "-m", model, "-v", "2,3", "-s", "1", "--csv-names", "a.csv,a.csv"}, 2, "CSV name 'a.csv' is given twice"},
      {{"ctl", "-m", model, "-v", "2", "-s", "1", "-z", "1", "--volume", "1", "--csv-names", "out/t.csv"}, 2,
       "CSV name 'out/t.csv' has a folder part: its zone file would be Zone-out/t.csv"},
      {{"ctl", "-m", "absent.zqx", "-v", "2", "-s", "1"}, 1, ""},
      {{"ctl", "-m", model, "-s", "1"}, 2, "needs --variables"},
      {{"ctl", "-o", "   ", "-m", model, "-v", "2", "-s", "1"}, 1, "cannot create    : Bad file specification"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A new folder for each case, so that a control file found at the end can come from this case
    // alone.
    TempDir dir;
    makeModel(dir);
    const ProgramResult result = runZqx(dir, c.options);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir / "ZQX2CSV.CTL"));
  }
  // The request itself is a good one here; the control file already in the folder is the reason
  // for the refusal, and its content must survive.
  TempDir dir;
  makeModel(dir);
  writeFile(dir / "ZQX2CSV.CTL", "mine");
  const ProgramResult kept = runZqx(dir, {"ctl", "-m", model, "-v", "2", "-s", "1"});
  EXPECT_EQ(kept.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "ZQX2CSV.CTL"), "mine");
}

// A control file for model.zqx, line by line, that the tests below break.
std::vector<std::string> goodControlLines() {
  // Counted from 1, the lines hold: 2 the model, 4 the number of variables and 6-7 the variables,
  // 11 the number of segments and 13-14 the segments, 16 the number of zones, 18 the zone's number
  // of segments and 20-21 those segments, 23 the CSV names flag, 25-26 the names. The " c" lines
  // between are passed over unread. The cases below address lines by these positions, so a line
  // added here shifts their changes and expected reports.
  return {" c", "model.zqx", " c", "   2", " c", "   2", "   3", " c", "   1", " c", "   2", " c", "   1",
          "   7", " c", "   1", " c", "   2", " c", "   4", "   5", " c", "   1", " c", "t.csv", "o.csv",
          " c", " Y"};
}

TEST(ZqxCheck, ReportsEachProblemWithItsLine) {
  const struct {
    const char* name;
    std::vector<std::pair<std::size_t, std::string>> changes;  // line number (from 1), new text
    std::vector<std::string> expected;                          // the report's lines
  } cases[] = {
      {"clean", {}, {}},
      {"letter for a number", {{13, "   x"}}, {"13: text where a number belongs: a segment number: \"   x\""}},
      {"numbers the model lacks",
       {{7, "   9"}, {14, "  11"}, {21, "   0"}},
       {"7: variable 9 is not in the model file, which holds 1 to 4: its values would all be NaN",
        "14: segment 11 is not in the model file, which holds 1 to 10: its values would all be NaN",
        "21: zone segment 0 is not in the model file, which holds 1 to 10: the zone's averages would be NaN"}},
      {"folder part", {{25, "out/t.csv"}},
       {"25: the output 'out/t.csv' is in a folder 'out' that does not exist: the run would stop there",
        "25: the output 'Zone-out/t.csv' is in a folder 'Zone-out' that does not exist (a zone file is Zone- "
        "followed by the CSV name, folder part included): the run would stop there"}},
      {"same name twice", {{26, "t.csv"}}, {"26: the output 't.csv' is the same file as 't.csv' (line 25): the run "
                                            "would stop at its opening",
                                            "26: the output 'Zone-t.csv' is the same file as 'Zone-t.csv' (line 25): "
                                            "the run would stop at its opening"}},
      {"the model as output", {{26, "model.zqx"}},
       {"26: the output 'model.zqx' is the model file: the run would stop before writing"}},
      {"count larger than its list", {{4, "   3"}},
       {"8: text where a number belongs: a variable number: \" c\""}},
      {"count smaller than its list", {{18, "   1"}},
       {"22: text where a number belongs: the CSV names flag: \" c\""}},
      {"absent model", {{2, "other.zqx"}},
       {"2: the model file 'other.zqx' cannot be opened (other.zqx: No such file or directory): zqx2csv would stop "
        "with Could Not Open ZQXFILE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    makeModel(dir);
    std::vector<std::string> lines = goodControlLines();
    for (const auto& [line, text] : c.changes) lines[line - 1] = text;
    writeFile(dir / "run.ctl", crlf(lines));
    const ProgramResult result = runZqx(dir, {"check", "run.ctl"});
    EXPECT_EQ(result.exitStatus, c.expected.empty() ? 0 : 1) << result.out << result.err;
    // The whole report is compared, not pieces of it, so an extra message or another order fails
    // too. An entry "13: ..." stands for the line "run.ctl:13: ...".
    std::string expected;
    for (const std::string& line : c.expected) expected += "run.ctl:" + line + "\n";
    if (c.expected.empty()) expected = "run.ctl: no problems found\n";
    EXPECT_EQ(result.out, expected);
  }
}

// Outputs the run would mishandle, counts that select nothing, and names cut
// at 180 characters are problems; outputs that leave the working folder, or
// go through a link, are notes that leave the check clean. zqx ctl refuses
// what check finds.
TEST(ZqxCheck, NamesFoldersLongNamesNegativeCountsAndNotesWhereOutputsGo) {
  // The first 180 characters are all 'a', so the name as cut has lost its ".csv".
  const std::string longName = std::string(181, 'a') + ".csv";  // 185 characters
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::string>> changes;  // line number (from 1), new text
    std::vector<std::size_t> removed;                           // line numbers, after the changes
    std::vector<std::string> expected;                          // pieces of the report, in order
    int exitStatus;
  };
  // A count of zero or less takes no list after it, so these cases also remove the entries that
  // followed the count; otherwise the reader would fall out of step and report that instead.
  const std::vector<Case> cases = {
      {"an output that is a folder", {{25, "adir"}}, {},
       {"run.ctl:25: the output 'adir' is a folder: the run would stop at its opening\n"}, 1},
      {"a name of 185 characters", {{26, longName}}, {},
       {"run.ctl:26: the name is 185 characters long: zqx2csv reads 180 and would use '" + std::string(180, 'a') +
            "'\n",
        "run.ctl:26: the zone file of '" + std::string(180, 'a') + "' would be Zone- followed by it"},
       1},
      {"a negative segment count", {{11, "  -5"}}, {13, 14},
       {"run.ctl:11: the number of segments -5 is negative: no segment would be extracted\n"}, 1},
      {"a negative variable count", {{4, "  -1"}, {23, "   0"}}, {6, 7, 25, 26},
       {"run.ctl:4: the number of variables -1 is negative: no variable would be extracted\n"}, 1},
      // Without zones, whose file names would put Zone- before the folder part.
      {"outside the working folder", {{16, "   0"}, {25, "../t.csv"}, {26, "ABSOLUTE"}}, {17, 18, 19, 20, 21},
       {"run.ctl:20: note: the output '../t.csv' is outside the working folder ('",
        "run.ctl:21: note: the output '", "' is outside the working folder ('", "run.ctl: no problems found\n"},
       0},
#ifndef _WIN32
      {"through a link", {{26, "linked.csv"}}, {},
       {"run.ctl:26: note: the output 'linked.csv' is written through a link to 'sub/real.csv'\n",
        "run.ctl: no problems found\n"},
       0},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir parent;
    const TempDir& dir = parent;
    // The run takes place one level down, so that ../t.csv and the absolute path lie outside the
    // working folder yet still inside the temporary one.
    fs::create_directories(dir / "run");
    const fs::path here = dir / "run";
    // makeModel would put the model at the top of the temporary folder, so the tool is started in
    // the subfolder directly.
    ASSERT_EQ(runProgram(ZQX_TOOL_EXE, {"synth", "-o", "model.zqx", "--segments", "10", "--variables", "4", "--steps", "48"},
                         here).exitStatus,
              0);
    fs::create_directory(here / "adir");
    fs::create_directory(here / "sub");
#ifndef _WIN32
    // The target is relative to the link's own folder and sub/real.csv is not created, so check
    // has to recognise a link whose target does not exist yet.
    fs::create_symlink("sub/real.csv", here / "linked.csv");
#endif
    std::vector<std::string> lines = goodControlLines();
    // The temporary folder's path is not known when the table is built, so ABSOLUTE holds its
    // place until here.
    for (const auto& [line, text] : c.changes) lines[line - 1] = text == "ABSOLUTE" ? (dir / "o.csv").string() : text;
    // Erasing from the last to the first keeps the smaller positions valid; this needs the removed
    // lines listed in ascending order.
    for (auto at = c.removed.rbegin(); at != c.removed.rend(); ++at) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at - 1));
    writeFile(here / "run.ctl", crlf(lines));
    const ProgramResult result = runProgram(ZQX_TOOL_EXE, {"check", "run.ctl"}, here);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out << result.err;
    // Each search starts where the piece before it was found, which checks the order while
    // skipping the paths that differ from run to run. After a miss the position is npos, from
    // which the later pieces would fail as well, hence the break.
    std::size_t at = 0;
    for (const std::string& piece : c.expected) {
      at = result.out.find(piece, at);
      EXPECT_NE(at, std::string::npos) << piece << "\nin\n" << result.out;
      if (at == std::string::npos) break;
    }
  }

  TempDir dir;
  makeModel(dir);
  fs::create_directory(dir / "adir");
  const ProgramResult result = runZqx(dir, {"ctl", "-m", "model.zqx", "-v", "2", "-s", "1", "--csv-names", "adir"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("the output 'adir' is a folder"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir / "ZQX2CSV.CTL"));
}

// A model of millions of steps (here a sparse file of zeros) is checked in its
// first steps, and the check says how far it looked.
TEST(ZqxCheck, ALongModelIsCheckedInItsFirstStepsAndSaysSo) {
  TempDir dir;
  ASSERT_EQ(runZqx(dir, {"synth", "-o", "model.zqx", "--segments", "1", "--variables", "2", "--steps", "1"}).exitStatus, 0);
  // 4194304 + 1000 = 4195304 steps, 1000 more than check looks at.
  constexpr std::int32_t Steps = (1 << 22) + 1000;
  {
    // Opening with in as well as out keeps the existing content; out alone would empty the file.
    // The block closes the stream, so the new count is written before the file is resized.
    std::fstream file(dir / "model.zqx", std::ios::in | std::ios::out | std::ios::binary);
    // The step count is stored at byte 24, lowest byte first: 4195304 is 0x4003E8, written as E8
    // 03 40 00.
    const unsigned char count[4] = {Steps & 0xFF, (Steps >> 8) & 0xFF, (Steps >> 16) & 0xFF, (Steps >> 24) & 0xFF};
    file.seekp(24);
    file.write(reinterpret_cast<const char*>(count), 4);
  }
  // The length must agree with the new count: 128 bytes, 60 for each of the 2 variables and 16 for
  // each step, 67125112 in all. The added part reads as zeros.
  fs::resize_file(dir / "model.zqx", 128 + 2 * 60 + std::uintmax_t{Steps} * 16);
  ASSERT_EQ(runZqx(dir, {"ctl", "-o", "run.ctl", "-m", "model.zqx", "-v", "2", "-s", "1"}).exitStatus, 0);
  const ProgramResult result = runZqx(dir, {"check", "run.ctl"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "run.ctl:2: note: the values were checked against the CSV fields in the first 4194304 of the "
                        "model's 4195304 steps only; later steps may still show asterisks\n"
                        "run.ctl: no problems found\n");
}

TEST(ZqxCheck, ExplainsAnEarlyEndAndCrOnlyLineEnds) {
  TempDir dir;
  makeModel(dir);
  std::vector<std::string> lines = goodControlLines();
  lines.resize(12);
  writeFile(dir / "short.ctl", crlf(lines));
  std::string crOnly;
  for (const std::string& line : goodControlLines()) crOnly += line + "\r";
  writeFile(dir / "cr.ctl", crOnly);
  EXPECT_EQ(runZqx(dir, {"check", "short.ctl"}).out,
            "short.ctl:12: the file ends here, while a segment number is still to be read: a line is missing, or a "
            "count above asks for more lines than follow it\n");
  EXPECT_EQ(runZqx(dir, {"check", "cr.ctl"}).out,
            "cr.ctl:1: the lines end in CR only: zqx2csv reads the whole file as one line (end the lines with LF or "
            "CR LF)\n");
}

TEST(ZqxCheck, FindsValuesThatWouldShowAsAsterisks) {
  TempDir dir;
  // Segment 1 fits every field; segment 2 reaches 12345.5, too wide for a
  // percentile (F10.5); segment 3 reaches -1e9, too wide for a CSV field too.
  writeFile(dir / "in.csv",
            "time,segment,VOLUME,A\n0,1,1,1.5\n0,2,1,12345.5\n0,3,1,-1e9\n"
            "1,1,1,2.5\n1,2,1,3\n1,3,1,4\n");
  ASSERT_EQ(runZqx(dir, {"import", "in.csv", "-o", "model.zqx"}).exitStatus, 0);
  const struct {
    const char* segments;
    const char* percentiles;
    std::string expected;
  } cases[] = {
      {"1", "yes", "run.ctl: no problems found\n"},
      {"1,2", "no", "run.ctl: no problems found\n"},
      {"1,2", "yes", "run.ctl:6: warning: variable 2 reaches 12345.5: the percentile fields (F10.5) of such values show asterisks\n"},
      {"3", "no", "run.ctl:6: warning: variable 2 reaches -1e+09: the CSV fields (F15.5) of such values show asterisks\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // zqx ctl does not replace an existing control file, so the one from the case before has to
    // go; on the first pass there is none and remove simply returns false.
    fs::remove(dir / "run.ctl");
    ASSERT_EQ(runZqx(dir, {"ctl", "-o", "run.ctl", "-m", "model.zqx", "-v", "A", "-s", c.segments, "--percentiles",
                        c.percentiles})
                  .exitStatus,
              0);
    EXPECT_EQ(runZqx(dir, {"check", "run.ctl"}).out, c.expected);
  }
}

}  // namespace
}  // namespace zqxtest
