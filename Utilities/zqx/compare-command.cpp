// SPDX-License-Identifier: MIT
// zqx compare: a run against measurements (the statistics of the fit at
// every station), or a run against another run of the same selection.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "command-line.h"
#include "commands.h"
#include "common/civil-days.h"
#include "common/number-text.h"
#include "compare/measured-run.h"
#include "compare/model-pairing.h"
#include "compare/run-difference.h"
#include "compare/station-table.h"
#include "compare/tidy-csv.h"
#include "config/control-file-format.h"
#include "control-run.h"
#include "pending-output.h"
#include "platform/utf8-names.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

// Runs the compare command in its two forms. runCompare parses the arguments and either prints
// this help, sends a run with measurements to compareWithMeasurements, or sends two control files
// to compareRuns. Both build their whole table in memory and hand it to writeTable, which refuses
// to write over a file the run was read from. Messages go to standard error, so with '-o -'
// standard output carries the table alone. Wrong usage and failed work are reported by throwing
// UsageError or CommandError.
constexpr const char* CompareHelp =
    "Usage: zqx compare [CONTROL-FILE] --observed FILE.csv [options] [-o DIR]\n"
    "       zqx compare CONTROL-A CONTROL-B [--criterion VAR<=X] [-o DIR]\n"
    "\n"
    "With --observed, pairs every measurement with the model file's value at the\n"
    "same instant or the nearest step within the tolerance, and writes the\n"
    "statistics of the fit of every station (segment) and variable, and of all\n"
    "stations of a variable, to DIR/CompareStats.csv: n, the means, ME, MAE, RMSE,\n"
    "the residuals' standard deviation, r, R2, NSE, PBIAS, RSR, KGE and Willmott's d.\n"
    "A statistic the pairs do not define is an empty cell, and the last column\n"
    "says why. The run is the control file's (ZQX2CSV.CTL unless named): its model\n"
    "file, read at the measured segments and variables, selected or not.\n"
    "\n"
    "The measurements file has a header row naming its columns date, segment,\n"
    "variable and value (and time, when the clock has a column of its own; other\n"
    "columns are ignored). Dates are YYYY-MM-DD or MM/DD/YYYY, with the time\n"
    "HH:MM or HH:MM:SS after a blank or in the time column; variables are numbers\n"
    "or names. Blank and non-numeric values are skipped and counted; a row that\n"
    "cannot be read is named by its line and skipped.\n"
    "\n"
    "  --observed FILE        the measurements\n"
    "  --tolerance TIME       how far from a step a measurement may be: days, or\n"
    "                         a number with h, min or s (default: half a step)\n"
    "  --window DAYS          also the lowest and highest model value over DAYS\n"
    "                         around each measurement, and the share of\n"
    "                         measurements within that range (window_hits)\n"
    "  --criterion VAR<=X     or VAR>=X: the shares of the model's steps and of the\n"
    "                         measurements that violate it\n"
    "  --ratings KIND         a rating column (very good, good, satisfactory,\n"
    "                         unsatisfactory) with the PBIAS bounds of KIND: flow,\n"
    "                         sediment or nutrient\n"
    "  -o, --output DIR       the folder of CompareStats.csv or CompareRuns.csv\n"
    "                         (default: the current folder; '-' for standard output)\n"
    "\n"
    "With two control files, the runs must select the same variables, segments and\n"
    "zones over the same steps: for every series and zone, DIR/CompareRuns.csv\n"
    "holds the means and their difference (B - A), the differences of the twenty\n"
    "percentiles, the mean absolute and the largest difference over time and the\n"
    "share of steps where B exceeds A; with --criterion, the violation rates of\n"
    "both runs. docs/zqx-tool.md gives the formulas.\n";

// One list serves both forms of the command, so parsing alone does not reject an option that
// belongs to the other form; compareRuns turns those away itself.
constexpr KnownOption CompareOptions[] = {
    {"output", 'o'}, {"observed", 0}, {"tolerance", 0}, {"window", 0}, {"criterion", 0}, {"ratings", 0},
};

// The option must be present, because its value is dereferenced without a check; both callers test
// for it first. The names decide which variables the text may mean, so they must come from the run
// being compared.
zqxcompare::Criterion criterionOption(const CommandLine& commandLine, const std::vector<std::string>& names) {
  const std::string text = *commandLine.option("criterion");
  const std::optional<zqxcompare::Criterion> criterion = zqxcompare::parseCriterion(text, names);
  if (!criterion) {
    throw UsageError("--criterion takes VARIABLE<=LIMIT or VARIABLE>=LIMIT with a variable of the model file, not '" +
                     text + "'");
  }
  return *criterion;
}

// The table goes to DIR/NAME, or to standard output for '-o -'; never over one of the `inputs`.
std::string writeTable(const CommandLine& commandLine, std::string_view name, const std::string& text,
                       const std::vector<std::string>& inputs) {
  // Without -o the table goes to the current folder; an empty value is an error, not another way
  // to say that.
  const std::string folder = commandLine.option("output").value_or(".");
  if (folder.empty()) throw UsageError("-o needs a folder");
  std::string target = folder;
  if (folder != "-") {
    std::error_code error;
    if (!std::filesystem::is_directory(zqx::platform::pathFromUtf8(folder), error))
      throw CommandError("the output folder " + folder + " does not exist");
    // Joined as text: the names stay UTF-8 on every system.
    const bool separated = folder.ends_with('/') || folder.ends_with('\\');
    // The name stays bare for ".", becomes out/CompareStats.csv for "out", and gets no second
    // slash for "out/".
    target = folder == "." ? std::string(name) : folder + (separated ? "" : "/") + std::string(name);
    // Files are compared by identity on disk, not by spelling, so a link or another path to an
    // input is caught too. When the target does not exist yet, equivalent returns false and sets
    // error, which is the ordinary case and needs no message. The check has to come before
    // PendingOutput is given the target.
    for (const std::string& input : inputs) {
      if (std::filesystem::equivalent(zqx::platform::pathFromUtf8(target), zqx::platform::pathFromUtf8(input), error))
        throw CommandError("the output " + target + " is the input " + input + "; name another folder with -o");
    }
  }
  PendingOutput pending(target);
  pending.writeWhole(text);
  return pending.displayName();
}

// Checks the operands and options before opening the model file, so a mistyped option fails early.
// The criterion is the exception: it names a variable, and the names are known only from the open
// file. Unreadable lines are reported before the table is written, and the summary comes last
// because it needs the name that writeTable returns.
int compareWithMeasurements(const CommandLine& commandLine) {
  if (commandLine.operands.size() > 1) throw UsageError("with --observed, give at most one control file");
  const std::string controlPath = controlFileOperand(commandLine);
  zqxcompare::PairingRule rule;
  if (const auto tolerance = commandLine.option("tolerance")) rule.tolerance = zqxcompare::parseDuration("tolerance", *tolerance);
  if (const auto window = commandLine.option("window")) {
    rule.window = zqxcompare::parseDuration("window", *window);
    // Written as a negation so that a NaN is refused along with zero and negative lengths.
    if (!(rule.window > 0.0)) throw UsageError("--window takes a length of time above zero");
  }
  zqxcompare::TableOptions table;
  table.window = rule.window > 0.0;
  if (const auto ratings = commandLine.option("ratings")) {
    const auto kind = zqxcompare::parseRatingKind(*ratings);
    if (!kind) throw UsageError("--ratings takes flow, sediment or nutrient, not '" + *ratings + "'");
    table.ratings = *kind;
  }
  const std::string observed = *commandLine.option("observed");
  if (observed.empty()) throw UsageError("--observed needs a file name");

  const zqxcompare::RunSource source = runFromControlFile(controlPath);
  // The lambda lets a failed open be caught here and turned into a CommandError, while the opened
  // file lives on for the rest of the function.
  zqx::ModelFile file = [&] {
    try {
      return zqx::ModelFile(zqx::platform::pathFromUtf8(source.modelPath));
    } catch (const zqx::OpenError& error) {
      throw CommandError(error.what());
    }
  }();
  if (commandLine.option("criterion")) table.criterion = criterionOption(commandLine, zqxcompare::variableNamesOf(file));
  const zqxcompare::MeasuredRun measured = zqxcompare::measureRun(file, observed, rule, table.criterion);
  const zqxcompare::MeasurementSet& set = measured.set;
  const zqxcompare::PairedRun& run = measured.run;
  for (const std::string& problem : set.problems) std::cerr << "zqx compare: " << problem << "\n";
  // There may be fewer problems than bad lines. With 25 bad lines and 20 problems, the 20 are
  // printed one by one and this adds "5 more lines". The cast keeps the subtraction signed.
  if (set.badLines > static_cast<std::int64_t>(set.problems.size()))
    std::cerr << "zqx compare: " << observed << ": " << set.badLines - static_cast<std::int64_t>(set.problems.size())
              << " more lines that cannot be read\n";
  const std::string written = writeTable(commandLine, "CompareStats.csv",
                                         zqxcompare::stationTableCsv(measured.rows, measured.variableNames, table),
                                         {observed, controlPath, source.modelPath});
  std::int64_t paired = 0;
  // An entry in run.paired does not mean a match: one without a finite computed value counts as
  // unpaired, so 100 entries with 7 such give "93 of 100".
  for (const zqxcompare::PairedMeasurement& pair : run.paired) paired += std::isfinite(pair.computed) ? 1 : 0;
  std::cerr << "zqx compare: " << paired << " of " << set.measurements.size() << " measurements paired with "
            << source.modelPath;
  if (set.withoutValue > 0) std::cerr << "; " << set.withoutValue << " rows without a numeric value skipped";
  if (set.badLines > 0) std::cerr << "; " << set.badLines << " lines that cannot be read skipped";
  std::cerr << "; wrote " << written << "\n";
  return 0;
}

// Expects exactly two operands, which runCompare has checked. Both runs are extracted before they
// are compared, because requireSameSelection looks at the extracted data as well as the sources.
int compareRuns(const CommandLine& commandLine) {
  // These options would have no effect here, so they are refused rather than ignored in silence.
  for (const char* option : {"tolerance", "window", "ratings"}) {
    if (commandLine.option(option)) throw UsageError(std::string("--") + option + " goes with --observed");
  }
  const zqxcompare::RunSource a = runFromControlFile(commandLine.operands[0]);
  const zqxcompare::RunSource b = runFromControlFile(commandLine.operands[1]);
  zqxcompare::ExtractedRun runA = zqxcompare::extractRun(a);
  zqxcompare::ExtractedRun runB = zqxcompare::extractRun(b);
  // This has to pass before the differences are taken: from here on the variable names and the
  // configuration of A serve for both runs.
  zqxcompare::requireSameSelection(a, b, runA, runB);
  std::optional<zqxcompare::Criterion> criterion;
  if (commandLine.option("criterion")) criterion = criterionOption(commandLine, runA.variableNames);
  const std::vector<zqxcompare::DifferenceRow> rows = zqxcompare::runDifferences(runA, runB, a.config, criterion);
  const std::string written =
      writeTable(commandLine, "CompareRuns.csv", zqxcompare::differenceTableCsv(rows, runA, criterion),
                 {a.controlPath, b.controlPath, a.modelPath, b.modelPath});
  std::cerr << "zqx compare: " << rows.size() << " series of " << a.modelPath << " and " << b.modelPath
            << " compared; wrote " << written << "\n";
  return 0;
}

}  // namespace

int runCompare(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, CompareOptions);
  if (commandLine.helpWanted) {
    std::cout << CompareHelp << std::flush;
    return 0;
  }
  // Tested before the number of operands, so --observed with two control files reaches
  // compareWithMeasurements and gets its message about too many files.
  if (commandLine.option("observed")) return compareWithMeasurements(commandLine);
  if (commandLine.operands.size() == 2) return compareRuns(commandLine);
  throw UsageError("needs --observed FILE, or two control files");
}

}  // namespace zqxtool
