// SPDX-License-Identifier: MIT
// Each measurement with the model's value at the nearest step within a
// tolerance, and, when a window is asked for, the lowest and the highest
// model value in the days around it; with a criterion, how many model steps
// violate it at each station. The values come straight from the model file,
// read in blocks of steps, only the variables and segments measured.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compare/measurements.h"
#include "zqxread/model-file.h"

namespace zqxcompare {

// A water-quality criterion: VARIABLE<=LIMIT (values above violate it) or VARIABLE>=LIMIT.
struct Criterion {
  std::int32_t variable = 0;
  bool atMost = true;
  double limit = 0.0;
  std::string text;  // as given
  bool violatedBy(double value) const { return atMost ? value > limit : value < limit; }
};

// "VAR<=X" or "VAR>=X" with the variable by number or name; nothing when unreadable.
std::optional<Criterion> parseCriterion(std::string_view text, const std::vector<std::string>& variableNames);

struct PairingRule {
  std::optional<double> tolerance;  // days; none: half the mean step interval
  double window = 0.0;              // days; 0: no window
};

inline constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

struct PairedMeasurement {
  std::int32_t step = 0;     // the nearest step within the tolerance; 0: none
  double computed = NoValue;  // the model's value there (NaN when none, or NaN in the file)
  double windowLow = NoValue;  // the finite model values of the window's steps; NaN when none
  double windowHigh = NoValue;
};

struct StepViolations {
  std::int64_t steps = 0;      // steps with a finite value
  std::int64_t violating = 0;
};

struct PairedRun {
  double stepInterval = 0.0;  // days, the mean over the file
  double tolerance = 0.0;     // days, as used
  std::vector<PairedMeasurement> paired;            // by measurement
  std::map<std::int32_t, StepViolations> violations;  // by measured segment, of the criterion's variable
};

// Throws zqxtool::CommandError when the model file cannot be read or its
// step times decrease.
PairedRun pairWithModel(const zqx::ModelFile& file, std::span<const Measurement> measurements,
                        const PairingRule& rule, const std::optional<Criterion>& criterion);

// The nearest of the ascending `times` to `time` within `tolerance` (the
// earlier of two as near), as an index; nothing when none is that near. The
// same instant is to the second: half a second is added to the tolerance.
std::optional<std::size_t> nearestStep(std::span<const double> times, double time, double tolerance);

}  // namespace zqxcompare
