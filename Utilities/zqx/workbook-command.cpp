// SPDX-License-Identifier: MIT
// zqx workbook: a finished run as one spreadsheet workbook (.xlsx) that opens
// the same in every spreadsheet and every language.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "command-line.h"
#include "commands.h"
#include "control-run.h"
#include "pending-output.h"
#include "records/name-field.h"
#include "platform/process.h"
#include "platform/utf8-names.h"
#include "run-selection-options.h"
#include "workbook/run-inputs.h"
#include "workbook/workbook-writer.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

// Carries out the workbook command, from its arguments to the written file. describeRun gathers
// paths, names and counts from the control file and the model file into one RunDescription, which
// the later steps share. The checks of sheet limits, series files, summary and output name all run
// before the output is begun, so a refused run never gets as far as writing. Problems are reported
// by throwing: UsageError for a wrong call or environment value, CommandError for a run that
// cannot be used.
constexpr const char* WorkbookHelp =
    "Usage: zqx workbook [CONTROL-FILE] [-o FILE.xlsx]\n"
    "\n"
    "Writes the results of a finished zqx2csv run as one workbook (run.xlsx unless\n"
    "-o names another) that any spreadsheet opens by double-click, in any language:\n"
    "\n"
    "  Run          the model file, the control file, the reference date, the counts,\n"
    "               the version of zqx and when the workbook was made\n"
    "  NAME         per variable: real date cells (yyyy-mm-dd hh:mm:ss) and one column\n"
    "               per selected segment, headed by its number\n"
    "  Zones NAME   per variable, with zones: the zone averages at the same dates\n"
    "  Mean, Percentiles, Zone Mean, Zone Percentiles\n"
    "               the tables of SummaryStats.csv, one per sheet\n"
    "\n"
    "Every number is the decimal text the CSV file shows, to the last digit; NaN and\n"
    "a field of asterisks are the error value #N/A, an infinity #NUM!. Text is never\n"
    "a formula. Each table has its header row and first column frozen and an autofilter.\n"
    "\n"
    "The control file (ZQX2CSV.CTL unless named) is read as zqx2csv reads it; the CSV\n"
    "files it names, SummaryStats.csv and the model file's header are read from the\n"
    "current folder. A CSV file missing, of another variable, or not holding exactly\n"
    "the model's steps is refused, and nothing is written. A sheet holds at most\n"
    "1,048,576 rows and 16,384 columns: a larger selection is refused.\n"
    "\n"
    "  -o, --output FILE       the workbook to write (written whole, or not at all)\n"
    "\n"
    "The workbook is the same bytes on every system for the same run; the time it\n"
    "was made is SOURCE_DATE_EPOCH (seconds since 1970) when that is set.\n";

constexpr KnownOption WorkbookOptions[] = {{"output", 'o'}};

std::string formatUtc(std::chrono::sys_seconds time) {
  using namespace std::chrono;
  // The time is split into whole days and the rest of the day: 86399 seconds is day 0 and
  // 23:59:59, printed as "1970-01-01 23:59:59 UTC".
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                static_cast<long>(clock.seconds().count()));
  return text;
}

// The time the workbook is made, or SOURCE_DATE_EPOCH for a reproducible one.
std::string madeAt() {
  // A variable that is set but empty counts as not set.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // The whole text must be a number: "12x" stops at the x and is refused. A number too large for
    // long long is clamped by strtoll to the largest value, which the upper bound refuses as well.
    if (*end != '\0' || seconds < 0 || seconds > 253402300799LL) {
      throw UsageError("SOURCE_DATE_EPOCH must be seconds since 1970-01-01, not '" + std::string(epoch) + "'");
    }
    return formatUtc(std::chrono::sys_seconds{std::chrono::seconds{seconds}});
  }
  return formatUtc(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// Takes blanks and NULs off the end only, in whatever mix they come; blanks inside the name stay,
// and a field of nothing else becomes an empty name.
std::string trimmedName(std::string_view field) {
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.remove_suffix(1);
  return std::string(field);
}

// Opens the model file for its counts, reference date and variable names, but leaves the CSV files
// unopened: their paths are only recorded for the checks that follow. The madeAt field is filled
// in by the caller.
zqxworkbook::RunDescription describeRun(const std::string& controlPath) {
  const zqxcompare::RunSource source = runFromControlFile(controlPath);
  const zqx2csv::RunConfig& config = source.config;
  zqxworkbook::RunDescription run;
  run.controlPath = controlPath;
  run.modelPath = source.modelPath;
  // Optional, so that the model can be built inside the try block and still be used after it, by
  // nameOf among others.
  std::optional<zqx::ModelFile> model;
  try {
    model.emplace(zqx::platform::pathFromUtf8(run.modelPath));
  } catch (const zqx::OpenError& error) {
    throw CommandError(error.what());
  }
  run.steps = model->stepCount();
  run.fileSegments = model->segmentCount();
  run.fileVariables = model->variableCount();
  run.referenceDate = model->referenceDate();
  const auto nameOf = [&](std::int32_t number) -> std::string {
    // The number comes from the control file and the model may lack it, so it is tested before the
    // name is looked up.
    if (!model->holdsVariable(number)) {
      throw CommandError(controlPath + ": variable " + std::to_string(number) + " is not in " + run.modelPath +
                         " ('zqx check' lists every problem)");
    }
    return model->variableName(number).str();
  };
  // Position v means the same variable in variableIndices, csvFileNames and zoneCsvFileNames, so
  // the three must be read with one index.
  for (std::int32_t v = 0; v < config.variableCount(); ++v) {
    zqxworkbook::RunVariable variable;
    variable.number = config.variableIndices[static_cast<std::size_t>(v)];
    // Both forms are kept: fieldName as the model file gives it, and name without its padding.
    variable.fieldName = nameOf(variable.number);
    variable.name = trimmedName(variable.fieldName);
    variable.csvPath = std::string(zqx2csv::nameFieldFileName(config.csvFileNames[static_cast<std::size_t>(v)]));
    // Without zones zoneCsvPath stays empty, which refuseInputAsOutput takes as no file.
    if (config.zonesDefined()) {
      variable.zoneCsvPath = std::string(zqx2csv::nameFieldFileName(config.zoneCsvFileNames[static_cast<std::size_t>(v)]));
    }
    run.variables.push_back(std::move(variable));
  }
  run.segments = config.segmentNumbers;
  run.zones = config.zoneCount();
  // The volume variable is looked up only when there are zones, so a run without them is not
  // refused because of that index.
  if (run.zones > 0) run.volumeName = trimmedName(nameOf(config.volumeVariableIndex));
  run.percentiles = config.percentilesWanted;
  run.version = ZQX_VERSION;
  return run;
}

// The workbook never replaces what it is made from.
void refuseInputAsOutput(const std::string& output, const zqxworkbook::RunDescription& run) {
  std::vector<std::string> inputs{run.modelPath, run.controlPath, run.summaryPath};
  for (const auto& variable : run.variables) {
    inputs.push_back(variable.csvPath);
    if (!variable.zoneCsvPath.empty()) inputs.push_back(variable.zoneCsvPath);
  }
  for (const std::string& input : inputs) {
    std::error_code error;
    // Compares the files themselves and not the spelling of their paths, so "./run.csv" or a link
    // to an input is caught too. An output that does not exist yet gives false, and the error_code
    // form keeps that from throwing.
    if (std::filesystem::equivalent(zqx::platform::pathFromUtf8(output), zqx::platform::pathFromUtf8(input), error)) {
      throw CommandError("the output " + output + " is " + input + ", a file of the run; name another with -o");
    }
  }
}

}  // namespace

int runWorkbook(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, withSelectionOptions(WorkbookOptions));
  // Help is answered before the operands are checked, so it is shown even when the rest of the
  // call is wrong.
  if (commandLine.helpWanted) {
    std::cout << WorkbookHelp << std::flush;
    return 0;
  }
  refuseSelectionOptions(commandLine, "a workbook holds a finished run, whose control file selects what it holds");
  if (commandLine.operands.size() > 1) throw UsageError("takes at most one control file");
  // The default applies only when the option is absent; an empty name given by the user stays
  // empty and is refused on the next line.
  const std::string output = commandLine.option("output").value_or("run.xlsx");
  if (output.empty()) throw UsageError("-o needs a file name");
  const std::string controlPath = controlFileOperand(commandLine);
  zqxworkbook::RunDescription run = describeRun(controlPath);
  // Set before the CSV files are checked, so a bad SOURCE_DATE_EPOCH ends the command without that
  // reading.
  run.madeAt = madeAt();
  zqxworkbook::checkSheetLimits(run);
  zqxworkbook::checkSeriesFiles(run);
  const std::vector<zqxworkbook::SummaryTable> summary = zqxworkbook::readSummary(run);
  // Needs the paths gathered by describeRun, and must come before `pending` is made, while the
  // run's files are still untouched.
  refuseInputAsOutput(output, run);
  PendingOutput pending(output);
  const unsigned processors = zqx::platform::availableProcessors();
  pending.writeWith([&](std::FILE* out) {
    // The thread count is kept from 1 to 16: 0 processors gives 1, 8 gives 8 and 64 gives 16.
    zqxworkbook::writeWorkbook(run, summary, out, pending.displayName(),
                               static_cast<int>(std::min(processors == 0 ? 1u : processors, 16u)));
  });
  return 0;
}

}  // namespace zqxtool
