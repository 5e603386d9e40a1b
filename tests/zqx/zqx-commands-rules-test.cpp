// SPDX-License-Identifier: MIT
// Rules the zqx commands share: numbers are numbers and "=NAME" names a
// variable everywhere; zqx ctl writes only what zqx check accepts and says
// where; check sees outputs by identity and by what the real user may write;
// the long commands show a progress line on a terminal.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "netcdf-fixture.h"
#include "support/control-file.h"
#include "support/process.h"
#include "support/run-program.h"
#include "zqxread/model-writer.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// Variables named "2", "1" and "DO": a name that is all digits against a number.
void writeDigitNamedModel(const fs::path& path) {
  // Nine values in one step: three variables times three segments. The names are crossed, so
  // number 1 is called "2" and number 2 is called "1"; a command that confuses a number with a
  // name then picks the wrong variable instead of passing by luck.
  zqx::ModelWriter writer(path, 3, 3);
  writer.setVariable(1, "2", "");
  writer.setVariable(2, "1", "");
  writer.setVariable(3, "DO", "");
  std::vector<float> values = {1, 1, 1, 2, 2, 2, 3, 3, 3};
  writer.appendStep(0.0, values);
  writer.close();
}

// The variable number a control file's fourth value line holds after "ctl -v TEXT".
std::string ctlVariable(const TempDir& dir, const std::string& text) {
  // A run.ctl left by an earlier call must not be taken for the output of this one.
  fs::remove(dir / "run.ctl");
  const ProgramResult result = runZqx(dir, {"ctl", "-m", "m.zqx", "-v", text, "-s", "1", "-o", "run.ctl"});
  // A refusal comes back as text, so that callers compare both outcomes as strings.
  if (result.exitStatus != 0) return "refused: " + result.err;
  const std::string content = readFile(dir / "run.ctl");
  // Lines: comment, name, comment, count, comment, the variable number.
  std::size_t at = 0;
  // Each pass moves to the start of the next line, so five passes reach the sixth. With too few
  // lines, find gives npos and the +1 wraps to 0, which restarts the scan at the top.
  for (int line = 0; line < 5; ++line) at = content.find('\n', at) + 1;
  // Cuts at whichever line end comes first, so CRLF and LF files give the same text. Without a
  // line end the length is huge and substr stops at the end of the content.
  std::string value = content.substr(at, content.find_first_of("\r\n", at) - at);
  // Drops the blanks in front of the number, so the result compares equal to plain digits such as
  // "2".
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

// Without -o the CSV goes to standard output, and its first line names the chosen variable by
// name, not by number: for "1" on the model with crossed names it is "time,segment,2".
std::string exportHeader(const TempDir& dir, const std::string& text) {
  const ProgramResult result = runZqx(dir, {"export", "m.zqx", "--variables", text});
  if (result.exitStatus != 0) return "refused: " + result.err;
  return result.out.substr(0, result.out.find('\n'));
}

// Each text goes through both commands, ctl answering with a number and export with a name. A row
// agrees when both mean the same variable: "=1" gives number 2 from ctl and the header name "1"
// from export.
TEST(ZqxCommandsRules, ANumberIsANumberAndEqualsNamesAVariableInEveryCommand) {
  TempDir dir;
  writeDigitNamedModel(dir / "m.zqx");
  struct Case {
    const char* given;
    const char* ctlNumber;
    const char* exportHeader;
  };
  const Case cases[] = {
      {"1", "1", "time,segment,2"},  // number 1, whose name is "2"
      {"2", "2", "time,segment,1"},
      {"=1", "2", "time,segment,1"},  // the variable named "1"
      {"=2", "1", "time,segment,2"},
      {"DO", "3", "time,segment,DO"},
      {"=DO", "3", "time,segment,DO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(ctlVariable(dir, c.given), c.ctlNumber);
    EXPECT_EQ(exportHeader(dir, c.given), c.exportHeader);
  }
  // rfind with position 0 tests for a beginning, so the rest of the ctl message is left open; the
  // export message below is compared whole, with its line end.
  EXPECT_EQ(ctlVariable(dir, "=7").rfind("refused: zqx ctl: the model file has no variable named '7'", 0), 0u);
  EXPECT_EQ(exportHeader(dir, "=7"), "refused: zqx export: no variable is named '7' (see 'zqx info')\n");
}

// A control file for the fixture m.zqx: variable 1 once for each CSV name, no
// volume, no zones, the given segments.
std::string fixtureControlFile(const std::vector<std::string>& csvNames, const std::vector<int>& segments = {1}) {
  ControlSpec spec;
  spec.modelFile = "m.zqx";
  spec.variables.assign(csvNames.size(), 1);
  spec.volumeVariable = 0;
  spec.segments = segments;
  spec.csvNames = csvNames;
  return controlFile(spec);
}

TEST(ZqxCommandsRules, CheckSeesHardLinksAndWideSelections) {
  TempDir dir;
  // 300 segments make the selection 1 to 201 valid, so the check has just the long CSV line to
  // report.
  writeFixture(dir / "m.zqx", 300, 1, 2);
  // A hard link has a path of its own, so comparing names finds nothing; the check must compare
  // the files behind the names.
  fs::create_hard_link(dir / "m.zqx", dir / "alias.csv");
  writeFile(dir / "a.csv", "");
  fs::create_hard_link(dir / "a.csv", dir / "b.csv");
  struct Case {
    const char* name;
    std::string control;
    std::string expected;
  };
  std::vector<int> segments;
  for (int s = 1; s <= 201; ++s) segments.push_back(s);
  const Case cases[] = {
      {"a hard link to the model file", fixtureControlFile({"alias.csv"}),
       "run.ctl:18: the output 'alias.csv' is the model file: the run would stop before writing\n"},
      {"two names of one file", fixtureControlFile({"a.csv", "b.csv"}),
       "run.ctl:20: the output 'b.csv' is the same file as 'a.csv' (line 19): the run would stop at its opening\n"},
      {"201 segments", fixtureControlFile({"x.csv"}, segments),
       "run.ctl:12: warning: 201 segments are selected: a CSV line holds 200, so each step's record continues on "
       "following lines, which CSV readers count as rows of their own\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "run.ctl", c.control);
    const ProgramResult result = runZqx(dir, {"check", "run.ctl"});
    // The check exits with 1 for a warning too, as the case with 201 segments shows; ctl exits
    // with 0 on the same warning.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, c.expected);
  }
}

TEST(ZqxCommandsRules, CheckJudgesWhatTheRealUserMayWrite) {
#ifdef _WIN32
  GTEST_SKIP() << "runs the check as another user (setpriv, root): POSIX users only";
#else
  REQUIRE_PROGRAM("/usr/bin/setpriv");
  // Changing to another user id needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the check as another user";
  TempDir dir;
  // Others may enter and read the folder but not write in it, which is what the message about '.'
  // rests on.
  fs::permissions(dir.path(), fs::perms(0755));
  writeFixture(dir / "m.zqx", 3, 1, 2);
  fs::create_directory(dir / "closed");
  // No write permission for anyone, but root is not held by the mode bits: the same control file
  // passes for root and fails for nobody.
  fs::permissions(dir / "closed", fs::perms(0555));
  writeFile(dir / "run.ctl", fixtureControlFile({"closed/t.csv"}));
  // Set explicitly because the umask may have withheld reading from others; nobody must be able to
  // read both files for the check to get as far as the outputs.
  fs::permissions(dir / "m.zqx", fs::perms(0644));
  fs::permissions(dir / "run.ctl", fs::perms(0644));
  // Root may write in both folders; the user nobody may write in neither.
  EXPECT_EQ(runZqx(dir, {"check", "run.ctl"}).out, "run.ctl: no problems found\n");
  // nobody runs a copy of zqx that it can reach wherever the build folder lies.
  TempDir programs;
  const std::string zqxForNobody = copyForEveryUser(ZQX_TOOL_EXE, programs.path());
  // The id 65534 is the usual one of nobody. Clearing the groups keeps root's supplementary groups
  // from lending their rights to the check.
  std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  for (std::string& word : commandWords(zqxForNobody, {"check", "run.ctl"})) asNobody.push_back(std::move(word));
  const ProgramResult nobody = runProgram("/usr/bin/setpriv", asNobody, dir.path());
  EXPECT_EQ(nobody.exitStatus, 1) << nobody.err;
  EXPECT_EQ(nobody.out,
            "run.ctl: the output 'SummaryStats.csv' cannot be created: this user cannot write in the folder '.': the "
            "run would stop at its opening\n"
            "run.ctl:18: the output 'closed/t.csv' cannot be created: this user cannot write in the folder 'closed': "
            "the run would stop at its opening\n");
#endif
}

// A refused file is never left on disk, yet the message still gives a line number in it: 20 for
// the CSV name, two lines further than with one segment, because three segments are selected.
TEST(ZqxCommandsRules, CtlWritesOnlyWhatCheckAcceptsAndSaysWhere) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 300, 2, 2);
  fs::create_directory(dir / "out");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int exitStatus;
    std::string err;
  };
  const Case cases[] = {
      {"accepted", {"-s", "1-3"}, 0, "zqx ctl: wrote run.ctl\n"},
      {"the model file as an output", {"-s", "1-3", "--csv-names", "m.zqx"}, 1,
       "zqx ctl: run.ctl:20: the output 'm.zqx' is the model file: the run would stop before writing\n"
       "zqx ctl: nothing written: zqx2csv would meet the problems above\n"},
      {"a warning only", {"-s", "1-201"}, 0,
       "zqx ctl: run.ctl:12: warning: 201 segments are selected: a CSV line holds 200, so each step's record "
       "continues on following lines, which CSV readers count as rows of their own\nzqx ctl: wrote run.ctl\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "run.ctl");
    std::vector<std::string> arguments = {"ctl", "-m", "m.zqx", "-v", "1", "-o", "run.ctl"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramResult result = runZqx(dir, arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(fs::exists(dir / "run.ctl"), c.exitStatus == 0);
    const std::vector<std::string> left = folderEntries(dir.path());
    // The model file and the folder "out" are there in each case and run.ctl is the third entry on
    // success. Any further entry, such as a temporary file, breaks the count.
    EXPECT_EQ(left.size(), c.exitStatus == 0 ? 3u : 2u) << ::testing::PrintToString(left);
  }
}

TEST(ZqxCommandsRules, TheLongCommandsShowProgressOnATerminalOnly) {
  ZQX_SKIP_WITHOUT_TERMINAL();
  TempDir dir;
  // The order matters: each later command reads a file that an earlier one wrote, m.zqx from synth
  // and m.nc from the netCDF export.
  const std::vector<std::vector<std::string>> commands = {
      {"synth", "-o", "m.zqx", "--segments", "50", "--variables", "2", "--steps", "3000"},
      {"export", "m.zqx", "-o", "m.csv"},
      {"export", "m.zqx", "--netcdf", "-o", "m.nc"},
      {"import", "m.nc", "-o", "back.zqx"},
  };
  for (const std::vector<std::string>& command : commands) {
    // The netCDF export and the import are left out together, since the import needs the file of
    // that export.
    if ((command.size() > 2 && command[2] == "--netcdf") || command[1] == "m.nc") {
      if (!netcdfBuiltIn()) continue;
    }
    SCOPED_TRACE(command[0] + " " + command[1]);
    const ProgramResult shown = runProgramOnTerminal(ZQX_TOOL_EXE, command, dir.path());
    ASSERT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_EQ(shown.err.rfind("\rzqx " + command[0] + ", step ", 0), 0u) << shown.err;
    // The last bytes return to the start of the line and erase it, so no progress text stays on
    // the screen.
    EXPECT_TRUE(shown.err.ends_with("\r\x1b[K")) << shown.err;
    // The same command again, with its error output not on a terminal, must print nothing there.
    const ProgramResult quiet = runZqx(dir, command);
    EXPECT_EQ(quiet.err, "");
  }
}

}  // namespace
