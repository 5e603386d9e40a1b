// SPDX-License-Identifier: MIT
// The zqx tool through its executable: info, import, export, synth, and the
// errors of each.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "support/process.h"
#include "support/run-program.h"
#include "zqx/run-zqx.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

TEST(ZqxTool, InfoListsCountsTimesAndTheNumberedVariables) {
  TempDir dir;
  {
    // The writer lives in its own block so that its destructor has finished the file before the
    // program reads it; nothing here calls close().
    zqx::ModelWriter writer(dir / "m.zqx", 2, 2);
    // The 06:30 is printed with the reference date but not added to step times: 0.5 days is
    // expected as 12:00:00, counted from midnight of that day, not as 18:30:00.
    writer.setReferenceDate({1999, 12, 31, 6, 30, 0});
    writer.setVariable(1, "VOLUME", "segment volume, m3");
    // The length is given because the name holds a control byte. The listing escapes it as the
    // four characters \x01 after padding the two-byte name to 30, so 28 blanks follow and this row
    // is three characters wider than the others.
    writer.setVariable(2, std::string("T\x01", 2), "");
    writer.setStartTime(0.25);
    // One step's worth of values: 2 segments x 2 variables.
    const std::vector<float> values(4, 1.0f);
    writer.appendStep(0.5, values);
    writer.appendStep(0.75, values);
  }
  const ProgramResult result = runZqx(dir, {"info", "m.zqx"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "File:            m.zqx\n"
            "Segments:        2\n"
            "Variables:       2\n"
            "Steps:           2\n"
            "Reference date:  1999-12-31 06:30:00\n"
            "Start time:      0.25 days\n"
            "End time:        0.75 days\n"
            "First step time: 0.5 days (12/31/1999 12:00:00)\n"
            "Last step time:  0.75 days (12/31/1999 18:00:00)\n"
            "Step interval:   0.25 days (6 hours)\n"
            "\n"
            "Index  Name                            Description\n"
            "    1  VOLUME                          segment volume, m3\n"
            "    2  T\\x01" + std::string(28, ' ') + "  \n");
}

TEST(ZqxTool, InfoListsTheLargestVariableCountAsAStream) {
#ifdef _WIN32
  GTEST_SKIP() << "reads a 120 GiB sparse table through a /bin/sh pipeline whose reader (head) leaves";
#else
  TempDir dir;
  {
    // The arguments after the path are segments, then variables. No step is appended, so the
    // variable table can be stretched below without any values behind it.
    zqx::ModelWriter writer(dir / "m.zqx", 0, 1);
    writer.setVariable(1, "VOLUME", "segment volume, m3");
  }
  // 2^31-1 variables: a sparse table of 120 GiB that the listing must stream.
  constexpr std::uint32_t Largest = 2147483647u;
  // Overwrites the variable count in the header, stored as four little-endian bytes at offset 20,
  // without the writer having to produce that many entries.
  patchBytes(dir / "m.zqx", 20, littleEndian32(Largest));
  // The table starts at byte 128 and takes 60 bytes a variable. The product needs 64 bits: 60 x
  // 2147483647 is about 1.3e11 and would wrap in 32. Growing the file leaves a hole, which takes
  // next to no disk space where the file system supports sparse files.
  fs::resize_file(dir / "m.zqx", 128u + 60u * std::uint64_t{Largest});
  // head leaves after 13 lines, which spares the listing of two thousand million entries. The
  // shell returns the status of the last command in the pipeline, head, so the evidence about the
  // tool is in the text checked below.
  const ProgramResult result =
      runProgram("/bin/sh", {"-c", shellCommand(ZQX_TOOL_EXE, {"info", "m.zqx"}) + " | head -n 13"}, dir.path());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("Variables:       2147483647\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("    1  VOLUME                          segment volume, m3\n"), std::string::npos)
      << result.out;
#endif
}

TEST(ZqxTool, ImportThenExportGivesTheSameTable) {
  TempDir dir;
  // The numbers are written just as export prints them, or the round trip could not give equal
  // text. They cover the edges of a float: negative zero, the smallest subnormal (1e-45), the
  // largest finite value (3.4028235e+38), the largest subnormal with a minus sign
  // (-1.1754942e-38), infinities and both signs of NaN. The second time is 1/24 day in the digits
  // of a double.
  const std::string table =
      "time,segment,VOLUME,\"A, \"\"quoted\"\" name\",plain\n"
      "0,1,1000,-0,nan\n"
      "0,2,2000,1e-45,-nan\n"
      "0,3,3000,3.4028235e+38,inf\n"
      "0.041666666666666664,1,1000.5,-1.1754942e-38,-inf\n"
      "0.041666666666666664,2,0.1,0.3,16777216\n"
      "0.041666666666666664,3,1e+30,-2.5e-07,7\n";
  writeFile(dir / "in.csv", table);
  ProgramResult result = runZqx(dir, {"import", "in.csv", "-o", "m.zqx", "--reference-date", "2010-06-15"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  result = runZqx(dir, {"export", "m.zqx"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, table);
  // Exporting to a named file must give the same bytes as exporting to standard output.
  result = runZqx(dir, {"export", "m.zqx", "-o", "out.csv"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir / "out.csv"), table);

  zqx::ModelFile file(dir / "m.zqx");
  EXPECT_EQ(file.referenceDate(), (zqx::DateTime{2010, 6, 15, 0, 0, 0}));
  EXPECT_EQ(file.segmentCount(), 3);
  EXPECT_EQ(file.stepCount(), 2);
  // The doubled quotes of the CSV field are undone, and the 16 characters are padded with 14
  // blanks to the stored width of 30.
  EXPECT_EQ(file.variableName(2), "A, \"quoted\" name" + std::string(14, ' '));
  // The arguments are variable, segment, step. Bits are compared because == takes -0 for 0 and
  // finds a NaN unequal to itself; 0xFFC00000 is a quiet NaN with the sign bit set, as "-nan"
  // asks.
  EXPECT_EQ(bitsOf(file.value(2, 1, 1)), 0x80000000u);
  EXPECT_EQ(bitsOf(file.value(2, 2, 1)), 0x00000001u);
  EXPECT_EQ(bitsOf(file.value(3, 2, 1)), 0xFFC00000u);
  EXPECT_EQ(file.value(1, 3, 2), 1e30f);
}

// Names are text cells: those a spreadsheet would run as formulas are written
// with a quote before them, and an import of the table stores them as they were.
TEST(ZqxTool, ExportQuotesNamesASpreadsheetWouldRunAndImportTakesTheQuoteOff) {
  struct Case {
    std::string stored;
    std::string written;  // the header field
  };
  // The first character decides, so "a=b" stays as it is. "'=already" gets a second quote, since
  // import takes one off and would otherwise turn it into "=already"; "'quoted" needs none because
  // no formula sign follows its quote. Names with a comma, a double quote or a carriage return
  // also need ordinary CSV quoting, which goes around the added quote.
  const std::vector<Case> cases = {
      {"=HYPERLINK(\"http://x\",\"go\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"go\"\")\""},
      {"@SUM(1+1)*cmd|' /C calc'!A0", "'@SUM(1+1)*cmd|' /C calc'!A0"},
      {"+1", "'+1"},
      {"-x", "'-x"},
      {"\tTAB", "'\tTAB"},
      {"\rCR", "\"'\rCR\""},
      {"'=already", "''=already"},
      {"'quoted", "'quoted"},
      {"a=b", "a=b"},
      {"DO", "DO"},
  };
  TempDir dir;
  {
    zqx::ModelWriter writer(dir / "m.zqx", 1, static_cast<std::int32_t>(cases.size()));
    // Variables are numbered from 1 in the file and from 0 in the vector, here and in the
    // comparison at the end.
    for (std::size_t v = 0; v < cases.size(); ++v) writer.setVariable(static_cast<std::int32_t>(v + 1), cases[v].stored, "");
    writer.appendStep(0.0, std::vector<float>(cases.size(), -1.5f));
    writer.close();
  }
  ProgramResult result = runZqx(dir, {"export", "m.zqx", "-o", "out.csv"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::string header = "time,segment";
  std::string row = "0,1";
  for (const Case& c : cases) {
    header += "," + c.written;
    row += ",-1.5";  // numbers keep their sign: only text cells are quoted
  }
  EXPECT_EQ(readFile(dir / "out.csv"), header + "\n" + row + "\n");

  result = runZqx(dir, {"import", "out.csv", "-o", "back.zqx"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  zqx::ModelFile back(dir / "back.zqx");
  for (std::size_t v = 0; v < cases.size(); ++v) {
    std::string name = cases[v].stored;
    // Stored names are padded with blanks to 30 characters, so the expected name has to be padded
    // before the comparison.
    name.resize(30, ' ');
    EXPECT_EQ(back.variableName(static_cast<std::int32_t>(v + 1)), name) << cases[v].stored;
  }
}

TEST(ZqxTool, ExportThenImportKeepsEveryValueBitButNanPayloads) {
  TempDir dir;
  std::vector<float> values;
  // In order: the smallest subnormal, negative zero, 0.1f, the largest finite float, minus
  // infinity and 1e-7f. Six values fill one step of 3 segments x 2 variables.
  for (std::uint32_t bits : {0x00000001u, 0x80000000u, 0x3DCCCCCDu, 0x7F7FFFFFu, 0xFF800000u, 0x33D6BF95u}) {
    values.push_back(std::bit_cast<float>(bits));
  }
  {
    zqx::ModelWriter writer(dir / "a.zqx", 3, 2);
    // The trailing blanks cannot be told from the padding of a stored name, so the names of both
    // files have to agree after the round trip.
    writer.setVariable(1, "X  ", "");
    writer.setVariable(2, "Y", "");
    // 0.1 + 0.2 is 0.30000000000000004 as a double, and 1.0 / 3.0 has no short decimal form
    // either, so a time printed with too few digits would come back with other bits. The two also
    // increase, which import demands of step times.
    writer.appendStep(0.1 + 0.2, values);
    writer.appendStep(1.0 / 3.0, values);
  }
  ASSERT_EQ(runZqx(dir, {"export", "a.zqx", "-o", "a.csv"}).exitStatus, 0);
  ASSERT_EQ(runZqx(dir, {"import", "a.csv", "-o", "b.zqx", "-r", "2000-01-01"}).exitStatus, 0);
  zqx::ModelFile a(dir / "a.zqx");
  zqx::ModelFile b(dir / "b.zqx");
  EXPECT_EQ(b.variableName(1).view(), a.variableName(1).view());
  for (std::int32_t t = 1; t <= 2; ++t) {
    EXPECT_EQ(bitsOf(b.stepTime(t)), bitsOf(a.stepTime(t)));
    for (std::int32_t v = 1; v <= 2; ++v) {
      for (std::int32_t s = 1; s <= 3; ++s) EXPECT_EQ(bitsOf(b.value(v, s, t)), bitsOf(a.value(v, s, t)));
    }
  }
}

struct BadTable {
  const char* name;
  std::string csv;
  std::string message;  // expected in the error, after "zqx import: in.csv: "
};

TEST(ZqxTool, ImportReportsBadRowsByLineAndWritesNothing) {
  const BadTable cases[] = {
      {"empty file", "", "line 1: the file is empty"},
      {"wrong header", "t,segment,A\n0,1,1\n", "line 1: the header must begin with time,segment"},
      {"name too long", "time,segment," + std::string(31, 'N') + "\n", "line 1: name 'NNN"},
      {"missing field", "time,segment,A,B\n0,1,1,2\n0,2,3\n", "line 3: 3 fields, the header has 4"},
      {"extra field", "time,segment,A\n0,1,1\n0,2,3,4\n", "line 3: 4 fields, the header has 3"},
      {"bad value", "time,segment,A\n0,1,1\n0,2,x1\n", "line 3: value 'x1' of 'A' is not a number"},
      {"value too large", "time,segment,A\n0,1,1e39\n", "line 2: value '1e39' of 'A'"},
      {"bad time", "time,segment,A\n0,1,1\nnow,1,1\n", "line 3: time 'now' is not a finite number"},
      {"infinite time", "time,segment,A\ninf,1,1\n", "line 2: time 'inf' is not a finite number"},
      {"bad segment", "time,segment,A\n0,1.5,1\n", "line 2: segment '1.5' is not a segment number"},
      {"segment out of order", "time,segment,A\n0,1,1\n0,3,1\n", "line 3: segment 3 where segment 2 was expected"},
      {"segment missing in a later step", "time,segment,A\n0,1,1\n0,2,1\n1,1,1\n2,1,1\n",
       "line 5: time '2' differs from the time of the step's segment 1; expected segment 2"},
      {"step starting past segment 1", "time,segment,A\n0,1,1\n0,2,1\n1,2,1\n", "line 4: segment 2 begins a step"},
      {"time not increasing", "time,segment,A\n1,1,1\n1,2,1\n0.5,1,1\n0.5,2,1\n", "line 4: time '0.5' is not after"},
      {"time repeated", "time,segment,A\n1,1,1\n1,1,1\n", "line 3: segment 1 where segment 2 was expected"},
      {"last step incomplete", "time,segment,A\n0,1,1\n0,2,1\n0,3,1\n1,1,1\n1,2,1\n",
       "line 6: the last step has 2 of its 3 segments"},
      {"unclosed quote", "time,segment,A\n0,1,\"1\n", "line 2: a quoted field is not closed"},
      {"line numbers count blank lines", "time,segment,A\n\n0,1,1\n\n\n0,2,oops\n", "line 6: value 'oops'"},
  };
  for (const BadTable& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each table, so that the listing below shows what this import alone left
    // behind, under whatever name.
    TempDir dir;
    writeFile(dir / "in.csv", c.csv);
    const ProgramResult result = runZqx(dir, {"import", "in.csv", "-o", "m.zqx"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("zqx import: in.csv: " + c.message, 0), 0u) << result.err;
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"in.csv"});
  }
}

TEST(ZqxTool, AFailedImportLeavesAnEarlierOutputAsItWas) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 2, 1, 3);
  const std::string before = readFile(dir / "m.zqx");
  // The fault is in the second row, so the import has already accepted a row when it fails, and
  // the earlier file must still be the same byte for byte.
  writeFile(dir / "in.csv", "time,segment,A\n0,1,1\n0,2,bad\n");
  EXPECT_EQ(runZqx(dir, {"import", "in.csv", "-o", "m.zqx"}).exitStatus, 1);
  EXPECT_EQ(readFile(dir / "m.zqx"), before);
  EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"in.csv", "m.zqx"}));
}

TEST(ZqxTool, ImportOfCrLfLinesAByteOrderMarkAndAHeaderWithoutRows) {
  TempDir dir;
  // Without skipping the three bytes of the UTF-8 mark, the header would not begin with "time";
  // without dropping the carriage return, the last value of each row would end in one. The escape
  // \xBF ends before the t, which is not a hexadecimal digit.
  writeFile(dir / "in.csv", "\xEF\xBB\xBFtime,segment,A,B\r\n0.5,1,1,2\r\n0.5,2,3,4\r\n");
  ASSERT_EQ(runZqx(dir, {"import", "in.csv", "-o", "m.zqx"}).exitStatus, 0);
  zqx::ModelFile file(dir / "m.zqx");
  EXPECT_EQ(file.value(2, 2, 1), 4.0f);
  // No --reference-date was given, so this is the date import falls back on.
  EXPECT_EQ(file.referenceDate(), (zqx::DateTime{2000, 1, 1, 0, 0, 0}));
  // A header alone is a valid table with variables and no steps, unlike a file of no bytes, which
  // import refuses as empty.
  writeFile(dir / "empty.csv", "time,segment,A,B\n");
  ASSERT_EQ(runZqx(dir, {"import", "empty.csv", "-o", "e.zqx"}).exitStatus, 0);
  zqx::ModelFile empty(dir / "e.zqx");
  EXPECT_EQ(empty.stepCount(), 0);
  EXPECT_EQ(empty.variableCount(), 2);
}

TEST(ZqxTool, SynthIsDeterministicAndPlausible) {
  TempDir dir;
  const std::vector<std::string> common = {"--segments", "7", "--variables", "10", "--steps", "50"};
  // The runs differ only in output name and seed, so any difference between the files comes from
  // the seed.
  auto synth = [&](const std::string& out, const std::string& seed) {
    std::vector<std::string> arguments = {"synth", "-o", out, "--seed", seed};
    arguments.insert(arguments.end(), common.begin(), common.end());
    const ProgramResult result = runZqx(dir, arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
  };
  synth("a.zqx", "5");
  synth("b.zqx", "5");
  synth("c.zqx", "6");
  // The whole files are compared, so nothing that changes from run to run, such as the current
  // time, may be stored in them.
  EXPECT_EQ(readFile(dir / "a.zqx"), readFile(dir / "b.zqx"));
  EXPECT_NE(readFile(dir / "a.zqx"), readFile(dir / "c.zqx"));
  zqx::ModelFile file(dir / "a.zqx");
  EXPECT_EQ(file.segmentCount(), 7);
  EXPECT_EQ(file.variableCount(), 10);
  EXPECT_EQ(file.stepCount(), 50);
  EXPECT_EQ(file.variableName(1).view().substr(0, 7), "VOLUME ");
  // Step 25 is 24 hours after step 1, which makes exactly one day.
  EXPECT_EQ(file.stepTime(25), 1.0);  // hourly steps from 0
  for (std::int32_t t = 1; t <= 50; ++t) {
    for (std::int32_t s = 1; s <= 7; ++s) {
      EXPECT_GT(file.value(1, s, t), 0.0f);
      for (std::int32_t v = 2; v <= 10; ++v) EXPECT_TRUE(std::isfinite(file.value(v, s, t)));
    }
  }
  // Smooth: temperature moves by little from one hour to the next.
  EXPECT_LT(std::fabs(file.value(2, 3, 11) - file.value(2, 3, 10)), 1.5f);
}

struct UsageCase {
  std::vector<std::string> arguments;
  int exitStatus;
  std::string errorStart;
};

TEST(ZqxTool, UsageErrorsGoToStandardErrorWithANonZeroStatus) {
  TempDir dir;
  writeFile(dir / "not.zqx", "plain text, not a model output");
  // Status 2 is for a faulty command line and 1 for a file that cannot be opened or read as a
  // model. Options are judged first: x.csv does not exist, yet the bad date is what gets reported,
  // as 2001 was no leap year. 70000 x 70000 is 4.9 thousand million values in a step, over the
  // limit although each number alone is acceptable.
  const UsageCase cases[] = {
      {{}, 2, "Usage: zqx COMMAND"},
      {{"frobnicate"}, 2, "zqx: unknown command 'frobnicate'"},
      {{"info"}, 2, "zqx info: needs exactly one FILE\nTry 'zqx info --help'."},
      {{"info", "absent.zqx"}, 1, "zqx info: absent.zqx: No such file or directory"},
      {{"info", "not.zqx"}, 1, "zqx info: not.zqx: "},
      {{"export", "not.zqx", "-o", "x.csv"}, 1, "zqx export: not.zqx: "},
      {{"export", "a", "--bogus"}, 2, "zqx export: unknown option '--bogus'"},
      {{"import", "in.csv"}, 2, "zqx import: needs the output file: -o FILE"},
      {{"import", "absent.csv", "-o", "m.zqx"}, 1, "zqx import: absent.csv: No such file or directory"},
      {{"import", "x.csv", "-o", "m.zqx", "--reference-date", "2001-02-29"}, 2, "zqx import: --reference-date takes"},
      {{"synth", "-o", "s.zqx", "--segments", "2", "--variables", "2"}, 2, "zqx synth: needs --steps"},
      {{"synth", "-o", "s.zqx", "--segments", "-2", "--variables", "2", "--steps", "1"}, 2,
       "zqx synth: --segments takes a whole number"},
      {{"synth", "-o", "s.zqx", "--segments", "70000", "--variables", "70000", "--steps", "1"}, 2,
       "zqx synth: segments x variables may be at most"},
      {{"synth", "-o", "s.zqx", "--steps", "1", "--steps", "2"}, 2, "zqx synth: option --steps given twice"},
  };
  for (const UsageCase& c : cases) {
    // The trace gives the command and the argument count, as in "info 1". The empty list needs its
    // own text because arguments[0] would read past its end.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0] + " " + std::to_string(c.arguments.size()));
    const ProgramResult result = runZqx(dir, c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // Even the usage text shown when no command is given belongs on standard error, so standard
    // output stays empty.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(c.errorStart, 0), 0u) << result.err;
  }
  // The cases share one folder, so this single check at the end covers them all: no refused
  // command may have created an output.
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"not.zqx"});
}

TEST(ZqxTool, EveryCommandHasHelp) {
  TempDir dir;
  for (const std::string command : {"info", "import", "export", "synth"}) {
    const ProgramResult result = runZqx(dir, {command, "--help"});
    EXPECT_EQ(result.exitStatus, 0) << command;
    EXPECT_EQ(result.out.rfind("Usage: zqx " + command, 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
  // The general help is searched rather than compared, for a line that shows it describes the
  // commands too.
  const ProgramResult result = runZqx(dir, {"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("synth -o FILE"), std::string::npos);
}

// The help speaks of netCDF only where the build has it: --netcdf either
// works or says it was not built in, and every help text agrees with that.
// On Windows, /? asks for the same help as --help.
TEST(ZqxTool, TheHelpSpeaksOfWhatTheBuildHas) {
  TempDir dir;
  ASSERT_EQ(runZqx(dir, {"synth", "-o", "m.zqx", "--segments", "2", "--variables", "1", "--steps", "2"}).exitStatus, 0);
  // The status is not checked, since either outcome is allowed; the message alone tells which kind
  // of build this is and what the help texts below must say.
  const ProgramResult exported = runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "m.nc"});
  const bool netcdfBuilt = exported.err.find("not built in") == std::string::npos;
  const std::vector<std::vector<std::string>> helps = {{"--help"}, {"export", "--help"}, {"import", "--help"}};
  for (const std::vector<std::string>& arguments : helps) {
    SCOPED_TRACE(arguments[0]);
    const ProgramResult help = runZqx(dir, arguments);
    ASSERT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.find("netCDF") != std::string::npos, netcdfBuilt) << help.out;
    // The import help may speak of netCDF files as input, but --netcdf is not an option of import,
    // so its help must not name it in either build.
    EXPECT_EQ(help.out.find("--netcdf") != std::string::npos, netcdfBuilt && arguments[0] != "import");
#ifdef _WIN32
    std::vector<std::string> windowsWay = arguments;
    // Each list ends in --help, so replacing the last argument asks the same question the Windows
    // way.
    windowsWay.back() = "/?";
    const ProgramResult asked = runZqx(dir, windowsWay);
    EXPECT_EQ(asked.exitStatus, 0);
    EXPECT_EQ(asked.out, help.out);
    EXPECT_EQ(asked.err, "");
#endif
  }
}

}  // namespace
