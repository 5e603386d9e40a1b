// SPDX-License-Identifier: MIT
// zqx check: reports every problem a control file would meet, by file and line.
#include <iostream>

#include "command-line.h"
#include "commands.h"
#include "config/control-file-format.h"
#include "control-file-check.h"

namespace zqxtool {

namespace {

constexpr const char* CheckHelp =
    "Usage: zqx check [CONTROL-FILE]\n"
    "\n"
    "Reads a control file (ZQX2CSV.CTL unless named) exactly as zqx2csv reads it, opens\n"
    "the model file it names, and reports every problem the run would meet, each with\n"
    "the file name and line number: text where a number belongs, missing lines, counts\n"
    "that do not match their lists, variable and segment numbers the model file does\n"
    "not hold, output names with a folder part, two outputs that are the same file\n"
    "(however named, hard links included), an output that is the model file, an output\n"
    "this user cannot write, and, as warnings, selected series whose values do not fit\n"
    "the CSV fields (F15.5) or the percentile fields (F10.5) and would show as\n"
    "asterisks, and more than 200 selected segments (each step's record then goes on\n"
    "over several lines). Run it in the folder where zqx2csv will run: names are taken\n"
    "from there.\n"
    "\n"
    "Exit status: 0 the run will go through cleanly, 1 problems or warnings were found.\n";

}  // namespace

int runCheck(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, {});
  if (commandLine.helpWanted) {
    std::cout << CheckHelp;
    return 0;
  }
  if (commandLine.operands.size() > 1) throw UsageError("takes at most one control file");
  const std::string path =
      commandLine.operands.empty() ? std::string(zqx2csv::ControlFileName) : commandLine.operands[0];
  const std::vector<Problem> problems = checkControlFile(path);
  for (const Problem& problem : problems) std::cout << problemLine(path, problem);
  if (problems.empty()) std::cout << path << ": no problems found\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace zqxtool
