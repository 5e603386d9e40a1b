// SPDX-License-Identifier: MIT
// End-to-end runs of the statistics: a model-output file written by the
// project's writer, a control file, and the real executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/run-program.h"
#include "support/fixed-fields.h"
#include "support/model-file.h"
#include "support/program-under-test.h"

// Its own namespace: other end-to-end fixtures of the same test program have
// types of the same names.
namespace zqxtest::stats {

// A model file for the statistics: `segments` segments, `variables` variables
// named "VAR<v>" with blank descriptions, `steps` steps at times 0, 1, 2, ...,
// and all values 0 until the caller sets `value`.
inline ModelFileSpec statisticsModel(std::int32_t segments, std::int32_t variables, std::int32_t steps) {
  ModelFileSpec spec;
  spec.segmentCount = segments;
  spec.names = numberedNames(variables);
  spec.descriptions.assign(static_cast<std::size_t>(variables), "");
  spec.times = stepTimes(steps);
  return spec;
}

// The run's choices, written as a control file. Without csvNames the file
// gives no CSV file names (the run then writes Var1.csv, Var2.csv, ...).
struct ControlSpec {
  std::vector<std::int32_t> variables;
  std::int32_t volumeVariable = 0;
  std::vector<std::int32_t> segments;
  std::vector<std::vector<std::int32_t>> zones;
  std::vector<std::string> csvNames;
  bool percentiles = false;
};

inline std::string controlFileText(const ControlSpec& spec, const std::string& modelFile) {
  std::string text;
  auto line = [&text](const std::string& content) { text += content + "\r\n"; };
  auto number = [&line](std::int32_t n) { line(" " + std::to_string(n)); };
  line("== model file");
  line(modelFile);
  line("== variable count");
  number(static_cast<std::int32_t>(spec.variables.size()));
  line("== variables");
  for (std::int32_t v : spec.variables) number(v);
  line("== volume variable");
  number(spec.volumeVariable);
  line("== segment count");
  number(static_cast<std::int32_t>(spec.segments.size()));
  line("== segments");
  for (std::int32_t s : spec.segments) number(s);
  line("== zone count");
  number(static_cast<std::int32_t>(spec.zones.size()));
  for (const auto& zone : spec.zones) {
    line("== segments in zone");
    number(static_cast<std::int32_t>(zone.size()));
    line("== zone segments");
    for (std::int32_t s : zone) number(s);
  }
  line("== csv names flag");
  number(spec.csvNames.empty() ? 0 : 1);
  if (!spec.csvNames.empty()) {
    line("== csv names");
    for (const auto& name : spec.csvNames) line(name);
  }
  line("== percentiles");
  line(spec.percentiles ? " Y" : " N");
  return text;
}

// Writes the model file and ZQX2CSV.CTL into the directory and runs the program there.
inline ProgramResult runStatistics(const TempDir& dir, const ModelFileSpec& model, const ControlSpec& control,
                                   const std::string& modelFile = "model.zqx") {
  writeModelFile(dir / modelFile, model);
  writeFile(dir / "ZQX2CSV.CTL", controlFileText(control, modelFile));
  return runProgram(ZQX2CSV_EXE, {}, dir.path());
}

// The 30-character name the writer stores for "VAR<v>".
inline std::string variableName(std::int32_t v) {
  std::string name = "VAR" + std::to_string(v);
  name.resize(30, ' ');
  return name;
}

}  // namespace zqxtest::stats
