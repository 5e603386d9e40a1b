// zqx check: reads a control file as zqx2csv does, with the model file it
// names, and reports every problem the run would meet, by file and line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command-line.h"
#include "commands.h"
#include "config/control-file-format.h"
#include "config/control-file.h"
#include "control-file-reading.h"
#include "records/channels.h"
#include "records/formatted-output.h"
#include "records/io-error.h"
#include "records/os-file.h"
#include "records/record-layout.h"
#include "records/run-time-messages.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

namespace fs = std::filesystem;

constexpr const char* CheckHelp =
    "Usage: zqx check [CONTROL-FILE]\n"
    "\n"
    "Reads a control file (ZQX2CSV.CTL unless named) exactly as zqx2csv reads it, opens\n"
    "the model file it names, and reports every problem the run would meet, each with\n"
    "the file name and line number: text where a number belongs, missing lines, counts\n"
    "that do not match their lists, variable and segment numbers the model file does\n"
    "not hold, output names with a folder part, two outputs with the same name, an\n"
    "output that is the model file, and selected series whose values do not fit the\n"
    "CSV fields (F15.5) or the percentile fields (F10.5) and would show as asterisks.\n"
    "Run it in the folder where zqx2csv will run: names are taken from there.\n"
    "\n"
    "Exit status: 0 the run will go through cleanly, 1 problems were found.\n";

using Problem = ControlFileProblem;

// The lines left after the last value: a count above that is smaller than
// its list leaves the rest of the list here.
void checkNothingFollows(std::vector<Problem>& problems, std::int64_t lastLine) {
  std::int64_t line = lastLine;
  while (const auto text = zqx2csv::takeLine(zqx2csv::ControlFileChannel)) {
    ++line;
    if (text->find_first_not_of(" \t") == std::string::npos) continue;
    problems.push_back({line, "lines follow the percentile answer and are never read: a count above is smaller "
                              "than its list, or lines are out of place"});
    return;
  }
}

void checkNumbers(std::vector<Problem>& problems, const std::vector<std::int32_t>& numbers,
                  const std::vector<std::int64_t>& lines, std::int32_t limit, const char* what, const char* effect) {
  for (std::size_t i = 0; i < numbers.size() && i < lines.size(); ++i) {
    if (numbers[i] >= 1 && numbers[i] <= limit) continue;
    problems.push_back({lines[i], std::string(what) + " " + std::to_string(numbers[i]) +
                                      " is not in the model file, which holds 1 to " + std::to_string(limit) + ": " +
                                      effect});
  }
}

// An output file: its name as opened, and the line that names it.
struct Output {
  std::string name;
  std::int64_t line;
};

fs::path identityOf(const std::string& name) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(name, error), error);
  return error ? fs::path(name).lexically_normal() : resolved;
}

void checkOutputs(std::vector<Problem>& problems, const zqx2csv::RunConfig& config,
                  const zqx2csv::ControlFileLines& lines, const std::string& controlPath, const std::string& modelPath) {
  const bool withZones = config.zonesDefined();
  std::vector<Output> outputs;
  for (std::size_t i = 0; i < config.csvFileNames.size(); ++i) {
    const std::int64_t line = i < lines.csvFileNames.size() ? lines.csvFileNames[i] : 0;
    outputs.push_back({std::string(zqx2csv::nameFieldFileName(config.csvFileNames[i])), line});
    if (withZones) outputs.push_back({std::string(zqx2csv::nameFieldFileName(config.zoneCsvFileNames[i])), line});
  }
  outputs.push_back({"SummaryStats.csv", 0});

  std::map<fs::path, const Output*> seen;
  const fs::path model = identityOf(modelPath);
  const fs::path control = identityOf(controlPath);
  for (const Output& output : outputs) {
    if (output.name.empty()) {
      problems.push_back({output.line, "the CSV file name is empty"});
      continue;
    }
    const fs::path path(output.name);
    std::error_code error;
    if (path.has_parent_path() && !fs::is_directory(path.parent_path(), error)) {
      const bool zoneName = output.name.starts_with("Zone-") && output.line != 0 && withZones &&
                            output.name.find('/') != std::string::npos;
      problems.push_back({output.line, "the output '" + output.name + "' is in a folder '" +
                                           path.parent_path().string() + "' that does not exist" +
                                           (zoneName ? " (a zone file is Zone- followed by the CSV name, folder "
                                                       "part included): the run would stop there"
                                                     : ": the run would stop there")});
      continue;
    }
    const fs::path identity = identityOf(output.name);
    if (identity == model) {
      problems.push_back({output.line, "the output '" + output.name + "' is the model file: the run would stop "
                                       "before writing"});
    } else if (identity == control) {
      problems.push_back({output.line, "the output '" + output.name + "' is the control file itself"});
    } else if (const auto [at, inserted] = seen.emplace(identity, &output); !inserted) {
      const Output& first = *at->second;
      problems.push_back({output.line, "the output '" + output.name + "' is the same file as '" + first.name + "'" +
                                           (first.line != 0 ? " (line " + std::to_string(first.line) + ")" : "") +
                                           ": the run would stop at its opening"});
    }
  }
}

// The largest and smallest finite value of a set of series, and where.
struct Extremes {
  float largest = 0.0f;
  float smallest = 0.0f;
  bool any = false;
  void add(float value) {
    if (!std::isfinite(value)) return;
    if (!any || value > largest) largest = value;
    if (!any || value < smallest) smallest = value;
    any = true;
  }
};

bool showsAsterisks(const char* layoutText, float value) {
  const zqx2csv::RecordLayout layout = zqx2csv::RecordLayout::parse(layoutText);
  char field[32];
  zqx2csv::formatToText(std::span<char>(field, sizeof field), layout, zqx2csv::OutputItem(value));
  return std::string_view(field, sizeof field).find('*') != std::string_view::npos;
}

// The value that shows how far out of its field a set of series goes.
float largestMagnitude(const Extremes& extremes) {
  return std::fabs(extremes.smallest) > std::fabs(extremes.largest) ? extremes.smallest : extremes.largest;
}

void reportFit(std::vector<Problem>& problems, std::int64_t line, std::int32_t variable, const Extremes& extremes,
               bool zones, bool percentiles) {
  if (!extremes.any) return;
  std::string fields;
  for (const float value : {extremes.largest, extremes.smallest}) {
    if (showsAsterisks("(F15.5)", value) && fields.empty()) {
      fields = zones ? "the zone CSV fields (F15.5)" : "the CSV fields (F15.5)";
    }
  }
  bool percentileFault = false;
  for (const float value : {extremes.largest, extremes.smallest})
    percentileFault = percentileFault || (percentiles && showsAsterisks("(F10.5)", value));
  if (percentileFault) {
    if (!fields.empty()) fields += " and ";
    fields += zones ? "the zone percentile fields (F10.5)" : "the percentile fields (F10.5)";
  }
  if (fields.empty()) return;
  char magnitude[64];
  std::snprintf(magnitude, sizeof magnitude, "%.9g", static_cast<double>(largestMagnitude(extremes)));
  problems.push_back({line, "variable " + std::to_string(variable) + (zones ? " in the zones" : "") +
                                " reaches " + magnitude + ": " + fields + " of such values show asterisks"});
}

void checkValueFits(std::vector<Problem>& problems, const zqx2csv::RunConfig& config,
                    const zqx2csv::ControlFileLines& lines, const zqx::ModelFile& file) {
  const std::int64_t segments = file.segmentCount();
  const std::int64_t stepValues = segments * file.variableCount();
  if (stepValues == 0 || stepValues > (std::int64_t{1} << 26)) return;  // a step of over 256 MiB: not scanned
  std::vector<std::int32_t> zoneSegments;
  for (const auto& zone : config.zoneSegments)
    for (const std::int32_t segment : zone)
      if (file.holdsSegment(segment)) zoneSegments.push_back(segment);
  std::vector<Extremes> segmentExtremes(config.variableIndices.size());
  std::vector<Extremes> zoneExtremes(config.variableIndices.size());
  std::vector<float> step(static_cast<std::size_t>(stepValues));
  for (std::int64_t t = 1; t <= file.stepCount(); ++t) {
    file.readStepValues(static_cast<std::int32_t>(t), step);
    for (std::size_t i = 0; i < config.variableIndices.size(); ++i) {
      const std::int32_t variable = config.variableIndices[i];
      if (!file.holdsVariable(variable)) continue;
      const float* values = step.data() + static_cast<std::size_t>(variable - 1) * static_cast<std::size_t>(segments);
      for (const std::int32_t segment : config.segmentNumbers)
        if (file.holdsSegment(segment)) segmentExtremes[i].add(values[segment - 1]);
      for (const std::int32_t segment : zoneSegments) zoneExtremes[i].add(values[segment - 1]);
    }
  }
  for (std::size_t i = 0; i < config.variableIndices.size(); ++i) {
    const std::int64_t line = i < lines.variableIndices.size() ? lines.variableIndices[i] : 0;
    reportFit(problems, line, config.variableIndices[i], segmentExtremes[i], false, config.percentilesWanted);
    if (config.zonesDefined()) {
      reportFit(problems, line, config.variableIndices[i], zoneExtremes[i], true, config.percentilesWanted);
    }
  }
}

void checkAgainstModel(std::vector<Problem>& problems, const zqx2csv::RunConfig& config,
                       const zqx2csv::ControlFileLines& lines, const zqx::ModelFile& file) {
  const char* nanColumn = "its values would all be NaN";
  checkNumbers(problems, config.variableIndices, lines.variableIndices, file.variableCount(), "variable", nanColumn);
  if (config.zonesDefined()) {
    checkNumbers(problems, {config.volumeVariableIndex}, {lines.volumeVariableIndex}, file.variableCount(),
                 "the volume variable", "every zone average would be NaN");
  }
  checkNumbers(problems, config.segmentNumbers, lines.segmentNumbers, file.segmentCount(), "segment", nanColumn);
  for (std::size_t zone = 0; zone < config.zoneSegments.size() && zone < lines.zoneSegments.size(); ++zone) {
    checkNumbers(problems, config.zoneSegments[zone], lines.zoneSegments[zone], file.segmentCount(),
                 "zone segment", "the zone's averages would be NaN");
  }
  checkValueFits(problems, config, lines, file);
}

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

  std::vector<Problem> problems;
  const std::string content = leadingBytes(path, std::size_t{1} << 20);
  if (content.find('\r') != std::string::npos && content.find('\n') == std::string::npos) {
    problems.push_back({1, "the lines end in CR only: zqx2csv reads the whole file as one line (end the lines "
                           "with LF or CR LF)"});
  } else {
    zqx2csv::RunConfig config;
    zqx2csv::ControlFileLines lines;
    if (auto problem = readControlFileAsTheProgramDoes(path, content, config, lines)) {
      problems.push_back(std::move(*problem));
    } else {
      checkNothingFollows(problems, lines.lastLine);
      const std::string modelPath(zqx2csv::nameFieldFileName(config.modelFileName));
      checkOutputs(problems, config, lines, path, modelPath);
      try {
        const zqx::ModelFile file(modelPath);
        checkAgainstModel(problems, config, lines, file);
      } catch (const zqx::OpenError& error) {
        problems.push_back({lines.modelFileName, "the model file '" + modelPath + "' cannot be opened (" +
                                                     error.what() + "): zqx2csv would stop with Could Not Open "
                                                     "ZQXFILE"});
      } catch (const zqx::ReadError& error) {
        problems.push_back({lines.modelFileName, "the model file '" + modelPath + "' cannot be read: " +
                                                     error.what()});
      }
    }
    zqx2csv::closeAllChannels(true);
  }

  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  for (const Problem& problem : problems) {
    std::cout << path << ":";
    if (problem.line > 0) std::cout << problem.line << ":";
    std::cout << " " << problem.text << "\n";
  }
  if (problems.empty()) std::cout << path << ": no problems found\n";
  std::cout << std::flush;
  return problems.empty() ? 0 : 1;
}

}  // namespace zqxtool
