// SPDX-License-Identifier: MIT
// The selection options (-m, -v, -s, -z, --volume) are one parser for zqx
// ctl, zqx report and zqx workbook: the same command line is taken or refused
// alike by each, with the same message; and every zqx command that writes or
// reads a run's files takes names outside ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/program-under-test.h"
#include "support/run-program.h"
#include "zqx/run-zqx.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

// 10 segments; variables VOLUME, TEMPERATURE, DO, NH4; 48 steps.
void makeModel(const TempDir& dir, const std::string& name) {
  // The ten segments and four variables fix what the selections below can name: segment 11 lies
  // one past the end, and NO3 is no variable of this model.
  const ProgramResult made = runZqx(dir, {"synth", "-o", name, "--segments", "10", "--variables", "4", "--steps", "48"});
  // A fatal assertion returns from this helper only, which is why the helper is void. The calling
  // test goes on with the failure recorded.
  ASSERT_EQ(made.exitStatus, 0) << made.err;
}

// Taking the first list by value gives a copy to extend, so the command's name can go ahead of a
// case's selection without changing the table.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// Each row is run through ctl and through report and held to the same status and message, so a
// difference between the two fails one of the 24 runs. Status 2 stands for a refused command line,
// and 1 for a selection that parses but names an absent model file.
TEST(SelectionOptions, CtlAndReportTakeAndRefuseTheSameSelection) {
  const struct {
    std::vector<std::string> selection;
    int exitStatus;
    std::string message;  // in standard error; "" for a selection taken
  } cases[] = {
      {{"-m", "model.zqx", "-v", "2,DO", "-s", "1-3", "-z", "1-2/5", "--volume", "VOLUME"}, 0, ""},
      {{"model.zqx", "-v", "2", "-s", "1"}, 0, ""},  // the model as the one operand
      {{"-m", "model.zqx", "-v", "2", "-s", "1", "--volume", "1"}, 2, "--volume goes with --zones"},
      {{"-m", "model.zqx", "-v", "2", "-s", "1", "-z", "1-3"}, 2, "--zones needs --volume"},
      {{"-m", "model.zqx", "-s", "1"}, 2, "needs --variables"},
      {{"-m", "model.zqx", "-v", "2", "-s", ""}, 2, "needs --segments"},
      {{"-v", "2", "-s", "1"}, 2, "needs the model file (-m FILE, or FILE as the one operand)"},
      {{"model.zqx", "other.zqx", "-v", "2", "-s", "1"}, 2, "takes one model file, not 2 operands"},
      {{"-m", "model.zqx", "model.zqx", "-v", "2", "-s", "1"}, 2, "names the model file twice"},
      {{"-m", "model.zqx", "-v", "2", "-s", "1", "-z", "1/11", "--volume", "1"}, 2,
       "--zones: 11 is not in the model file, which holds 1 to 10"},
      {{"-m", "model.zqx", "-v", "NO3", "-s", "1"}, 2, "the model file has no variable named 'NO3'"},
      {{"-m", "absent.zqx", "-v", "2", "-s", "1"}, 1, "absent.zqx"},
  };
  for (const auto& c : cases) {
    // The command is a std::string, not a character pointer, because the trace below joins it with
    // +.
    for (const std::string command : {"ctl", "report"}) {
      SCOPED_TRACE(command + ": " + (c.message.empty() ? "taken" : c.message));
      // A new folder for each run keeps the check for the written file from finding the output of
      // an earlier one.
      TempDir dir;
      makeModel(dir, "model.zqx");
      const ProgramResult result = runZqx(dir, joined({command}, c.selection));
      EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
      // An empty message is found at position 0 of any text, so for a selection taken this holds
      // whatever standard error says.
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      const fs::path written = dir / (command == "ctl" ? "ZQX2CSV.CTL" : "report.html");
      // The output must exist exactly when the status is 0: a refused command may not leave a file
      // behind.
      EXPECT_EQ(fs::exists(written), c.exitStatus == 0);
    }
  }
}

TEST(SelectionOptions, ACommandReadingAControlFileRefusesThemAlike) {
  TempDir dir;
  makeModel(dir, "model.zqx");
  // A control file is put in the folder first, so that the refusals below cannot be for want of
  // one.
  ASSERT_EQ(runZqx(dir, {"ctl", "-m", "model.zqx", "-v", "2", "-s", "1"}).exitStatus, 0);
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"report", "ZQX2CSV.CTL", "-z", "1"}, "--zones and --volume go with --variables and --segments"},
      {{"report", "--volume", "1"}, "--zones and --volume go with --variables and --segments"},
      {{"workbook", "--volume", "1"}, "--volume: a workbook holds a finished run, whose control file selects"},
      {{"workbook", "ZQX2CSV.CTL", "-v", "2"}, "--variables: a workbook holds a finished run"},
      {{"workbook", "-m", "model.zqx"}, "--model: a workbook holds a finished run"},
  };
  for (const auto& c : cases) {
    // The trace reads two arguments, so each row needs at least two.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const ProgramResult result = runZqx(dir, c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // One look after the loop is enough, since the refused commands all ran in the same folder.
  EXPECT_FALSE(fs::exists(dir / "report.html"));
  EXPECT_FALSE(fs::exists(dir / "run.xlsx"));
}

// A path from UTF-8 bytes (a plain string would be read in the system's code
// page on Windows).
fs::path utf8Path(std::string_view name) { return fs::path(std::u8string(name.begin(), name.end())); }
// Since C++20 a u8 literal is made of char8_t, while the argument lists hold std::string. Reading
// the same bytes through a char pointer is allowed and leaves the UTF-8 unchanged.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The steps build on one another in one folder: synth writes the model, ctl the control file, and
// the program the run's files. Only then can report and workbook read a finished run.
TEST(SelectionOptions, EveryCommandOfARunTakesNamesOutsideAscii) {
  TempDir dir;
  const std::string model = utf8(u8"modèle-水.zqx");
  makeModel(dir, model);
  const std::string csv = utf8(u8"température-水.csv");
  const ProgramResult control = runZqx(dir, {"ctl", "-m", model, "-v", "2", "-s", "1-3", "-z", "1-2", "--volume", "1",
                                          "--csv-names", csv, "--percentiles", "yes"});
  ASSERT_EQ(control.exitStatus, 0) << control.err;
  // The program gets no arguments. The ctl step above was given no -o, so its control file lies in
  // this folder under the default name.
  const ProgramResult run = runProgram(ZQX2CSV_EXE, {}, dir.path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The zones' file takes the given CSV name with "Zone-" in front.
  EXPECT_TRUE(fs::exists(dir.path() / utf8Path(utf8(u8"Zone-température-水.csv"))));

  const std::string copy = utf8(u8"réglages-水.ctl");
  // The order of the rows matters, as the third checks the copy that the second writes.
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } commands[] = {
      {{"check"}, ""},
      {{"ctl", "-m", model, "-v", "2", "-s", "1", "-o", copy}, copy},
      {{"check", copy}, ""},
      {{"report", "-o", utf8(u8"rapport-水.html")}, utf8(u8"rapport-水.html")},
      {{"report", model, "-v", "2", "-s", "1", "-o", utf8(u8"options-水.html")}, utf8(u8"options-水.html")},
      {{"workbook", "-o", utf8(u8"classeur-水.xlsx")}, utf8(u8"classeur-水.xlsx")},
      {{"export", model, "-o", utf8(u8"extrait-水.csv")}, utf8(u8"extrait-水.csv")},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.arguments[0] + " " + c.output);
    const ProgramResult result = runZqx(dir, c.arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // An empty output marks a check, which has no file to look for. Without this test the path
    // would be the folder itself, which exists in any case.
    if (!c.output.empty()) {
      EXPECT_TRUE(fs::exists(dir.path() / utf8Path(c.output)));
    }
  }
  // Nothing left beside the outputs under a temporary name.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    // The name is taken as UTF-8 because a conversion to the system's code page can fail on
    // Windows. The iterator leaves out "." and "..", so a leading dot here belongs to a real file.
    const std::u8string name = entry.path().filename().u8string();
    EXPECT_NE(name.front(), u8'.') << std::string(name.begin(), name.end());
  }
}

}  // namespace
}  // namespace zqxtest
