// SPDX-License-Identifier: MIT
// zqx check: reports every problem a control file would meet, by file and line.
#include <iostream>

#include "command-line.h"
#include "commands.h"
#include "config/control-file-format.h"
#include "control-file-check.h"
#include "control-run.h"

namespace zqxtool {

namespace {

// Runs the check command: it parses the arguments, hands the control file's path to
// checkControlFile, and prints each problem that comes back. The exit status follows from the
// kinds of problem found, not from their number. Results go to standard output, while a command
// line that cannot be accepted leaves as UsageError for the caller to report.
constexpr const char* CheckHelp =
    "Usage: zqx check [CONTROL-FILE]\n"
    "\n"
    "Reads a control file (ZQX2CSV.CTL unless named) exactly as zqx2csv reads it, opens\n"
    "the model file it names, and reports every problem the run would meet, each with\n"
    "the file name and line number: text where a number belongs, missing lines, counts\n"
    "that do not match their lists, variable and segment numbers the model file does\n"
    "not hold, negative counts, names longer than the 180 characters zqx2csv reads,\n"
    "output names in a folder that does not exist, an output that is a folder, two\n"
    "outputs that are the same file (however named, hard links included), an output\n"
    "that is the model file, an output this user cannot write, and, as warnings,\n"
    "selected series whose values do not fit the CSV fields (F15.5) or the percentile\n"
    "fields (F10.5) and would show as asterisks, and more than 200 selected segments\n"
    "(each step's record then goes on over several lines). Notes tell of outputs outside the working folder or written\n"
    "through a link, and of a long model checked in its first steps only. Run it in\n"
    "the folder where zqx2csv will run: names are taken from there.\n"
    "\n"
    "Exit status: 0 the run will go through cleanly (notes aside), 1 problems or\n"
    "warnings were found.\n";

}  // namespace

int runCheck(std::span<const std::string> arguments) {
  // The empty option list makes any option other than a request for help a UsageError.
  const CommandLine commandLine = parseCommandLine(arguments, {});
  // Help is answered before the operands are counted, so it works even beside too many of them.
  if (commandLine.helpWanted) {
    std::cout << CheckHelp;
    return 0;
  }
  if (commandLine.operands.size() > 1) throw UsageError("takes at most one control file");
  const std::string path = controlFileOperand(commandLine);
  const std::vector<Problem> problems = checkControlFile(path);
  bool found = false;
  for (const Problem& problem : problems) {
    std::cout << problemLine(path, problem);
    // Notes are printed but do not count: a file with nothing but notes still gets the closing "no
    // problems found" line and status 0, while a single warning gives 1.
    found = found || !problem.note;
  }
  if (!found) std::cout << path << ": no problems found\n";
  return found ? 1 : 0;
}

}  // namespace zqxtool
