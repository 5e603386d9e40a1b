// SPDX-License-Identifier: MIT
// End-to-end runs of the statistics: a model-output file written by the
// project's writer, a control file, and the real executable.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/control-file.h"
#include "support/fixed-fields.h"
#include "support/model-file.h"
#include "support/program-under-test.h"
#include "support/run-program.h"

// Its own namespace: the statistics tests' helpers share one test program
// with the other end-to-end tests.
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

// Writes the model file and ZQX2CSV.CTL into the directory and runs the program there.
inline ProgramResult runStatistics(const TempDir& dir, const ModelFileSpec& model, ControlSpec control,
                                   const std::string& modelFile = "model.zqx") {
  writeModelFile(dir / modelFile, model);
  control.modelFile = modelFile;
  writeFile(dir / "ZQX2CSV.CTL", controlFile(control));
  return runProgram(ZQX2CSV_EXE, {}, dir.path());
}

// One series of a million steps (4 MB) with percentiles, run in the directory:
// a run whose tables and worker threads take storage enough to be refused.
inline ProgramResult runOneLongSeries(const TempDir& dir) {
  ModelFileSpec model = statisticsModel(2, 2, 1'000'000);
  model.value = [](std::int32_t v, std::int32_t s, std::int32_t t) {
    return static_cast<float>(v + s) + std::sin(static_cast<float>(t) / 1000.0f);
  };
  ControlSpec control;
  control.variables = {2};
  control.volumeVariable = 1;
  control.segments = {1};
  control.percentiles = true;
  return runStatistics(dir, model, control);
}

// The 30-character name the writer stores for "VAR<v>".
inline std::string variableName(std::int32_t v) {
  std::string name = "VAR" + std::to_string(v);
  name.resize(30, ' ');
  return name;
}

}  // namespace zqxtest::stats
