// SPDX-License-Identifier: MIT
// The selection options of zqx ctl, zqx report and zqx workbook.
#include "run-selection-options.h"

#include "platform/utf8-names.h"
#include "selection-lists.h"

namespace zqxtool {

namespace {

// Turns the command-line options that pick variables, segments and zones into a run configuration,
// or refuses them. This table feeds both the list of accepted options and the refusal loop, so an
// entry added here reaches both. Option names are also spelled out in the functions that read
// them. A command gets the model path first, opens that file, then fills the configuration,
// because the number lists are checked against the open file's counts.
constexpr KnownOption SelectionOptions[] = {
    {"model", 'm'}, {"variables", 'v'}, {"segments", 's'}, {"zones", 'z'}, {"volume", 0},
};

bool given(const CommandLine& commandLine, std::string_view name) { return commandLine.option(name).has_value(); }

// A value that must be there and not be empty.
std::string required(const CommandLine& commandLine, std::string_view name) {
  const auto value = commandLine.option(name);
  // An option given with empty text counts as missing here, although given() reports it as
  // present.
  if (!value || value->empty()) throw UsageError("needs --" + std::string(name));
  return *value;
}

// Runs before the file is opened, through selectedModelPath, and again in selectFromOptions, which
// relies on it for the --volume value.
void requireCompleteOptions(const CommandLine& commandLine) {
  required(commandLine, "variables");
  required(commandLine, "segments");
  // A volume variable without zones would average nothing: most likely --zones was forgotten.
  if (given(commandLine, "zones") && !given(commandLine, "volume")) throw UsageError("--zones needs --volume");
  if (given(commandLine, "volume") && !given(commandLine, "zones")) throw UsageError("--volume goes with --zones");
}

}  // namespace

std::vector<KnownOption> withSelectionOptions(std::span<const KnownOption> own) {
  std::vector<KnownOption> options(own.begin(), own.end());
  options.insert(options.end(), std::begin(SelectionOptions), std::end(SelectionOptions));
  return options;
}

bool selectsByOptions(const CommandLine& commandLine) {
  // Returns before the zone test, so --zones beside --variables passes here and its pairing with
  // --volume is left to requireCompleteOptions.
  if (given(commandLine, "model") || given(commandLine, "variables") || given(commandLine, "segments")) return true;
  if (given(commandLine, "zones") || given(commandLine, "volume")) {
    throw UsageError("--zones and --volume go with --variables and --segments; a control file defines its own zones");
  }
  return false;
}

std::string selectedModelPath(const CommandLine& commandLine) {
  const auto model = commandLine.option("model");
  const std::vector<std::string>& operands = commandLine.operands;
  if (model && !operands.empty()) throw UsageError("names the model file twice: give it with -m or as the one operand");
  if (operands.size() > 1) {
    throw UsageError("takes one model file, not " + std::to_string(operands.size()) + " operands");
  }
  // An empty -m without an operand ends as an empty path and is refused below, like no model at
  // all.
  const std::string path = model ? *model : operands.empty() ? std::string() : operands[0];
  if (path.empty()) throw UsageError("needs the model file (-m FILE, or FILE as the one operand)");
  requireCompleteOptions(commandLine);
  return path;
}

zqx::ModelFile openSelectedModel(const std::string& path) {
  try {
    return zqx::ModelFile(zqx::platform::pathFromUtf8(path));
  } catch (const zqx::OpenError& error) {
    throw CommandError(error.what());
  }
}

void selectFromOptions(const CommandLine& commandLine, const zqx::ModelFile& file, zqx2csv::RunConfig& config) {
  requireCompleteOptions(commandLine);
  config.variableIndices = parseVariableList(required(commandLine, "variables"), file);
  config.segmentNumbers = parseNumberList(required(commandLine, "segments"), file.segmentCount(), "--segments");
  // Clearing both fields keeps zones of an earlier selection out of a reused configuration.
  config.zoneSegments.clear();
  config.volumeVariableIndex = 0;
  if (const auto zones = commandLine.option("zones")) {
    config.zoneSegments = parseZoneList(*zones, file.segmentCount());
    // The dereference is valid because requireCompleteOptions has refused --zones without
    // --volume.
    config.volumeVariableIndex = parseVariable(*commandLine.option("volume"), file);
  }
}

void refuseSelectionOptions(const CommandLine& commandLine, std::string_view why) {
  // Stops at the first option given, in table order.
  for (const KnownOption& option : SelectionOptions) {
    if (given(commandLine, option.longName)) {
      throw UsageError("--" + std::string(option.longName) + ": " + std::string(why));
    }
  }
}

}  // namespace zqxtool
