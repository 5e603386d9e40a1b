// SPDX-License-Identifier: MIT
// zqx report: one self-contained HTML page of a run's series, zone averages
// and statistics, from a control file or from selection options.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "command-line.h"
#include "commands.h"
#include "control-run.h"
#include "pending-output.h"
#include "report-comparison.h"
#include "platform/utf8-names.h"
#include "report/report-content.h"
#include "report/report-page.h"
#include "run-selection-options.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

// The default output name and the two-operand form described here are decided in runReport and
// fromControlFile, so a change there has to be repeated in this text.
constexpr const char* ReportHelp =
    "Usage: zqx report [CONTROL-FILE] [-o FILE]\n"
    "       zqx report [-m] MODEL -v VARIABLES -s SEGMENTS [-z ZONES --volume VARIABLE] [-o FILE]\n"
    "\n"
    "Writes one HTML page (report.html unless -o names another; '-o -' writes to\n"
    "standard output) that any browser opens offline: for every selected variable\n"
    "its series at the selected segments over time, dated as the variable CSV files\n"
    "date their records; the volume-weighted zone averages when zones are defined;\n"
    "a chart of the spread of every segment and zone (5 % to 95 %, 25 % to 75 %,\n"
    "median, mean); and the table of the mean and the twenty percentiles. The numbers\n"
    "are those zqx2csv writes to the zone CSV files and SummaryStats.csv, percentiles\n"
    "included even when the control file does not ask for them.\n"
    "\n"
    "The selection comes from a control file (ZQX2CSV.CTL unless named), read as\n"
    "zqx2csv and 'zqx check' read it, with the model file it names (from the\n"
    "current folder); or from the options, as 'zqx ctl' takes them:\n"
    "\n"
    "  -m, --model FILE        the model file (or FILE as the one operand)\n"
    "  -v, --variables LIST    variables by number or name: 2,3,NH4 or 2-4\n"
    "  -s, --segments LIST     segments: 1-50,70\n"
    "  -z, --zones LIST        zones separated by '/': 1-20/21-40/7,9 (default: none)\n"
    "      --volume VARIABLE   the volume variable of the zone averages (needed with --zones,\n"
    "                          refused without)\n"
    "  -o, --output FILE       the page to write (written whole, or not at all)\n"
    "\n"
    "Comparisons (numbers as 'zqx compare' gives them):\n"
    "      --observed FILE     per measured station and variable, the measurements\n"
    "                          over the computed series, a scatter of computed\n"
    "                          against measured with the 1:1 line, and the statistics\n"
    "      --tolerance TIME    how far from a step a measurement may be paired\n"
    "      --window DAYS       the model's range around each measurement, as bars\n"
    "  zqx report CONTROL-A CONTROL-B  adds both runs' series and their difference\n"
    "\n"
    "A long series is drawn from the lowest and the highest value of the steps in\n"
    "each pixel column, in time order, so a spike stays visible and the page small;\n"
    "NaN values are gaps in the line and infinities are marked at the chart's edge.\n"
    "The page fetches nothing and runs no script but its own.\n";

// Options of this command alone; runReport joins them to the selection options through
// withSelectionOptions. A 0 marks an option without a one-letter form.
constexpr KnownOption ReportOptions[] = {{"output", 'o'}, {"observed", 0}, {"window", 0}, {"tolerance", 0}};

// The selection as 'zqx ctl' would write it into a control file.
zqxreport::ReportSource fromOptions(const CommandLine& commandLine) {
  // controlPath stays empty on this path. Later code reads that as "selected by options":
  // refuseInputAsOutput skips it, comparisonSections sees no second run and the sections get no
  // CSV name.
  zqxreport::ReportSource source;
  source.modelPath = selectedModelPath(commandLine);
  // This handle serves only to resolve the selection and closes on return; buildReportContent
  // opens the model again from modelPath.
  const zqx::ModelFile file = openSelectedModel(source.modelPath);
  selectFromOptions(commandLine, file, source.config);
  source.config.percentilesWanted = true;
  return source;
}

// The selection zqx2csv would run from the control file: the reader that
// 'zqx check' uses, so both see the same.
zqxreport::ReportSource fromControlFile(const CommandLine& commandLine) {
  // Only the first operand gives the selection. The second is left in the operands, where
  // comparisonSections reads it as the run to compare with.
  if (commandLine.operands.size() > 2) throw UsageError("takes at most two control files (a run and one to compare it with)");
  const zqxcompare::RunSource run = runFromControlFile(controlFileOperand(commandLine));
  // ReportSource takes the model path before the control path, while RunSource is filled the other
  // way round in comparisonSections. Both are strings, so a swap would compile unnoticed.
  return {run.modelPath, run.controlPath, run.config};
}

// The page never replaces what it is made from.
void refuseInputAsOutput(const std::string& output, const zqxreport::ReportSource& source) {
  // "-" means standard output here, so there is no file that could coincide with an input.
  if (output == "-") return;
  for (const std::string& input : {source.modelPath, source.controlPath}) {
    std::error_code error;
    // equivalent compares the files themselves, not their spelling, so a relative path or a link
    // to the model is caught too. An output that does not exist yet makes it fail and return
    // false, which is the usual case, so the error code is ignored.
    if (!input.empty() &&
        std::filesystem::equivalent(zqx::platform::pathFromUtf8(output), zqx::platform::pathFromUtf8(input), error)) {
      throw CommandError("the output " + output + " is " + (input == source.modelPath ? "the model file" : "the control file") +
                         "; name another with -o");
    }
  }
}

// Gives the current time in UTC, cut to the minute and not rounded: 13:45:59 prints as 13:45.
std::string timeNow() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  // Flooring to days gives midnight UTC, so now - day is the time of day, from 0 up to just under
  // 24 hours.
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss clock{now - day};
  // The text takes 20 characters with a four-digit year; snprintf keeps to the buffer in any case.
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()));
  return text;
}

}  // namespace

// The order matters: arguments are settled and the output is compared with the inputs before
// PendingOutput exists, and the page is complete before any of it is handed over.
int runReport(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, withSelectionOptions(ReportOptions));
  if (commandLine.helpWanted) {
    std::cout << ReportHelp << std::flush;
    return 0;
  }
  const bool fromModel = selectsByOptions(commandLine);
  // The default applies only when -o is absent; an empty name given explicitly passes through and
  // is refused on the next line.
  const std::string output = commandLine.option("output").value_or("report.html");
  if (output.empty()) throw UsageError("-o needs a file name");
  const zqxreport::ReportSource source = fromModel ? fromOptions(commandLine) : fromControlFile(commandLine);
  refuseInputAsOutput(output, source);
  // The measurements and the second control file are not part of ReportSource, so
  // refuseInputAsOutput cannot see them; they get the same test here. An absent one becomes an
  // empty string and is skipped.
  for (const std::string& input : {commandLine.option("observed").value_or(""),
                                   commandLine.operands.size() == 2 ? commandLine.operands[1] : std::string()}) {
    std::error_code error;
    if (output != "-" && !input.empty() &&
        std::filesystem::equivalent(zqx::platform::pathFromUtf8(output), zqx::platform::pathFromUtf8(input), error))
      throw CommandError("the output " + output + " is the input " + input + "; name another with -o");
  }
  PendingOutput pending(output);
  const zqxreport::ReportContent content = zqxreport::buildReportContent(source);
  // comparisonSections draws on the finished content, so the model has been read by then. An
  // exception from any of these steps leaves before writeWhole is reached.
  const std::string page = zqxreport::renderReportPage(content, timeNow(), comparisonSections(commandLine, source, content));
  pending.writeWhole(page);
  return 0;
}

}  // namespace zqxtool
