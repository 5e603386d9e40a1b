// SPDX-License-Identifier: MIT
// The program's arguments: --help and --version answer and touch nothing, any
// other option is refused before anything is opened (a control file named as
// the argument is run in runs-among-others-test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run-program.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

TEST(ProgramArguments, AreAnsweredOrRefusedWithoutTouchingAFile) {
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string outStart;  // the start of standard output
    std::string errStart;  // the start of standard error
  } cases[] = {
      {{"--help"}, 0, "Usage: zqx2csv [CONTROL_FILE | --help | --version]\n", ""},
      {{"-h"}, 0, "Usage: zqx2csv [CONTROL_FILE | --help | --version]\n", ""},
#ifdef _WIN32
      {{"/?"}, 0, "Usage: zqx2csv [CONTROL_FILE | --help | --version]\n", ""},
#endif
      {{"--version"}, 0, "zqx2csv 1.", ""},
      {{"-v"}, 2, "", "zqx2csv: unknown argument '-v'\n\nUsage: zqx2csv"},
      {{"--"}, 2, "", "zqx2csv: unknown argument '--'\n\nUsage: zqx2csv"},
      {{"-"}, 2, "", "zqx2csv: unknown argument '-'\n\nUsage: zqx2csv"},
      {{"ZQX2CSV.CTL", "x.ctl"}, 2, "", "zqx2csv: takes at most one argument\n\nUsage: zqx2csv"},
      {{"--help", "--version"}, 2, "", "zqx2csv: takes at most one argument\n\nUsage: zqx2csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    for (const bool withControlFile : {false, true}) {
      TempDir dir;
      // A control file that would start a run, and a file it would replace.
      const std::string control = " ====== ZQXFILE Name to Process\r\nmissing.zqx\r\n";
      if (withControlFile) {
        writeFile(dir / "ZQX2CSV.CTL", control);
        writeFile(dir / "SummaryStats.csv", "kept");
      }
      const ProgramResult result = runProgram(ZQX2CSV_EXE, c.arguments, dir.path(), "N\n");
      EXPECT_EQ(result.exitStatus, c.exitStatus);
      EXPECT_EQ(result.out.substr(0, c.outStart.size()), c.outStart);
      EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart);
      if (c.outStart.empty()) {
        EXPECT_EQ(result.out, "");
      }
      if (c.errStart.empty()) {
        EXPECT_EQ(result.err, "");
      }
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
      EXPECT_EQ(names.size(), withControlFile ? 2u : 0u);
      if (withControlFile) {
        EXPECT_EQ(readFile(dir / "ZQX2CSV.CTL"), control);
        EXPECT_EQ(readFile(dir / "SummaryStats.csv"), "kept");
      }
    }
  }
}

// The usage speaks of the platform it runs on: Windows has no man pages and
// no signals, and the documentation is in the unpacked package.
TEST(ProgramArguments, TheUsageNamesTheExitStatusesAndTheDocumentation) {
  TempDir dir;
  const ProgramResult result = runProgram(ZQX2CSV_EXE, {"--help"}, dir.path());
#ifdef _WIN32
  const std::vector<std::string> present = {"ZQX2CSV.CTL", "SummaryStats.csv", "Exit status", "255", "zqx check",
                                            "/?", "Ctrl+C", "README.txt", "share\\doc\\zqx2csv"};
  const std::vector<std::string> absent = {"man ", "SIGTERM", "SIGHUP", "SIGINT", "/usr", "Program Files"};
#else
  const std::vector<std::string> present = {"ZQX2CSV.CTL", "SummaryStats.csv", "Exit status", "255",
                                            "man zqx2csv", "zqx check", "SIGHUP"};
  const std::vector<std::string> absent = {"/?", "Ctrl+C", "README.txt"};
#endif
  for (const std::string& part : present) EXPECT_NE(result.out.find(part), std::string::npos) << part;
  for (const std::string& part : absent) EXPECT_EQ(result.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace zqxtest
