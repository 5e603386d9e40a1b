// SPDX-License-Identifier: MIT
// Pairing by binary search over the step times, then one pass over the model
// file in blocks of the steps that any pairing or the criterion needs.
#include "compare/model-pairing.h"

#include <algorithm>
#include <cmath>

#include "common/command-errors.h"
#include "common/number-text.h"

namespace zqxcompare {

namespace {

// Finds the model step nearest to each measurement, the range of computed values in a window
// around it, and how often a criterion is violated per segment. pairWithModel first marks the
// needed steps from the step times alone, then reads the selected variables and segments block by
// block and feeds each block to all measurements and to the violation counts. Both halves share
// the sorted variable and segment lists, whose positions give the place of a value within a step.
// Step indices count from 0 here and from 1 in the results and the file calls.
constexpr double HalfSecond = 0.5 / 86400.0;
// Values of one block of steps: about 32 MB.
constexpr std::size_t BlockValues = std::size_t{8} << 20;

std::vector<std::int32_t> distinct(std::vector<std::int32_t> numbers) {
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// The number must be in the list; for one that is absent, this gives the position of the next
// larger entry or the size.
std::size_t indexIn(const std::vector<std::int32_t>& sorted, std::int32_t number) {
  return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), number) - sorted.begin());
}

}  // namespace

std::optional<Criterion> parseCriterion(std::string_view text, const std::vector<std::string>& variableNames) {
  std::size_t at = text.find("<=");
  bool atMost = true;
  if (at == std::string_view::npos) {
    at = text.find(">=");
    atMost = false;
  }
  if (at == std::string_view::npos) return std::nullopt;
  // What stands before the operator follows the rules of findVariable, so "3>=5" means variable 3
  // with a lower limit of 5. Both operators have two characters, hence at + 2 below.
  const std::int32_t variable = findVariable(text.substr(0, at), variableNames);
  const std::optional<double> limit = zqxtool::parseDouble(text.substr(at + 2));
  if (variable == 0 || !limit || !std::isfinite(*limit)) return std::nullopt;
  return Criterion{variable, atMost, *limit, std::string(text)};
}

std::optional<std::size_t> nearestStep(std::span<const double> times, double time, double tolerance) {
  if (times.empty()) return std::nullopt;
  // The first step at or after the time; the only other candidate for the nearest is the one
  // before it.
  const std::size_t after = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), time) - times.begin());
  std::size_t best = after;
  // A tie goes to the earlier step: for steps 0, 1, 2 and time 1.5 both distances are 0.5 and step
  // time 1 is taken. Past the end, the last step is the candidate.
  if (after == times.size() || (after > 0 && time - times[after - 1] <= times[after] - time)) best = after - 1;
  // The half second absorbs rounding in times stored as fractions of a day. The negated test also
  // refuses a NaN distance.
  if (!(std::fabs(times[best] - time) <= tolerance + HalfSecond)) return std::nullopt;
  return best;
}

PairedRun pairWithModel(const zqx::ModelFile& file, std::span<const Measurement> measurements,
                        const PairingRule& rule, const std::optional<Criterion>& criterion) {
  PairedRun run;
  const std::int32_t steps = file.stepCount();
  std::vector<double> times(static_cast<std::size_t>(steps));
  try {
    if (steps > 0) file.readStepTimes(1, steps, times);
  } catch (const zqx::ReadError& error) {
    throw zqxtool::CommandError(std::string("cannot read the step times: ") + error.what());
  }
  for (std::size_t t = 1; t < times.size(); ++t) {
    // The binary searches rely on sorted times. Equal neighbours pass, while a NaN fails the
    // negated comparison and is reported too.
    if (!(times[t] >= times[t - 1])) {
      throw zqxtool::CommandError("the step times of the model file do not increase at step " + std::to_string(t + 1) +
                                  "; measurements cannot be paired with its steps");
    }
  }
  run.stepInterval = steps > 1 ? (times.back() - times.front()) / (steps - 1) : 0.0;
  // Half the mean interval by default: 11 steps from day 0 to day 10 give an interval of 1 and a
  // tolerance of 0.5. A single step gives 0, leaving only the half second.
  run.tolerance = rule.tolerance.value_or(run.stepInterval / 2.0);
  run.paired.resize(measurements.size());

  // Which steps each measurement needs: its nearest, and its window's.
  std::vector<std::int32_t> windowFirst(measurements.size(), 0), windowEnd(measurements.size(), 0);
  // A criterion is judged on every step, so all flags start as true when there is one.
  std::vector<bool> needed(static_cast<std::size_t>(steps), criterion.has_value());
  for (std::size_t m = 0; m < measurements.size(); ++m) {
    const double time = measurements[m].time;
    if (const auto step = nearestStep(times, time, run.tolerance)) {
      run.paired[m].step = static_cast<std::int32_t>(*step + 1);
      needed[*step] = true;
    }
    if (rule.window > 0.0) {
      // Half the window lies on each side, both ends included: 6 hours reach 0.125 days before and
      // after. The range is kept as first and one past last, and 0, 0 stands for no window.
      const double half = rule.window / 2.0 + HalfSecond;
      windowFirst[m] = static_cast<std::int32_t>(std::lower_bound(times.begin(), times.end(), time - half) - times.begin());
      windowEnd[m] = static_cast<std::int32_t>(std::upper_bound(times.begin(), times.end(), time + half) - times.begin());
      for (std::int32_t t = windowFirst[m]; t < windowEnd[m]; ++t) needed[static_cast<std::size_t>(t)] = true;
    }
  }

  std::vector<std::int32_t> variables, segments;
  for (const Measurement& m : measurements) {
    variables.push_back(m.variable);
    segments.push_back(m.segment);
  }
  // The criterion's variable is read even when no measurement is of it.
  if (criterion) variables.push_back(criterion->variable);
  variables = distinct(std::move(variables));
  segments = distinct(std::move(segments));
  // Leaving here also keeps perStep from being zero in the division below and gives the clamp a
  // valid upper bound.
  if (segments.empty() || steps == 0) return run;
  const std::size_t perStep = variables.size() * segments.size();
  std::vector<std::size_t> slot(measurements.size());
  // Within a step, segments vary fastest. With variables {2, 5} and segments {1, 4, 9}, variable 5
  // in segment 4 is at 1 * 3 + 1 = 4.
  for (std::size_t m = 0; m < measurements.size(); ++m)
    slot[m] = indexIn(variables, measurements[m].variable) * segments.size() + indexIn(segments, measurements[m].segment);
  const std::size_t criterionRow = criterion ? indexIn(variables, criterion->variable) * segments.size() : 0;
  std::vector<StepViolations> violations(criterion ? segments.size() : 0);

  // At least one step is read at a time, even if it exceeds BlockValues, and never more than the
  // file has. With 100 values per step a block holds up to 83886 steps.
  const auto blockSteps = static_cast<std::int32_t>(std::clamp<std::size_t>(BlockValues / perStep, 1, static_cast<std::size_t>(steps)));
  std::vector<float> values(static_cast<std::size_t>(blockSteps) * perStep);
  try {
    const zqx::SelectionPlan plan = file.planSelection(variables, segments);
    zqx::SelectionBuffer buffer;
    for (std::int32_t first = 0; first < steps; first += blockSteps) {
      const std::int32_t count = std::min(blockSteps, steps - first);
      // A block is skipped only when none of its steps is needed; one needed step brings in the
      // whole block.
      if (std::none_of(needed.begin() + first, needed.begin() + first + count, [](bool b) { return b; })) continue;
      const std::span<float> block(values.data(), static_cast<std::size_t>(count) * perStep);
      file.readSelection(plan, first + 1, count, block, {}, &buffer);
      const auto at = [&](std::int32_t step, std::size_t k) {
        return static_cast<double>(block[static_cast<std::size_t>(step - first) * perStep + k]);
      };
      for (std::size_t m = 0; m < measurements.size(); ++m) {
        PairedMeasurement& pair = run.paired[m];
        const std::int32_t step = pair.step - 1;
        if (pair.step > 0 && step >= first && step < first + count) pair.computed = at(step, slot[m]);
        // Only the part of the window inside this block is visited. The low and high bounds stay
        // in the pair, so a window that crosses a block edge is completed by the next block.
        for (std::int32_t t = std::max(windowFirst[m], first); t < std::min(windowEnd[m], first + count); ++t) {
          const double value = at(t, slot[m]);
          if (!std::isfinite(value)) continue;
          // Written as negations so that a bound that is still NaN is replaced by the first finite
          // value.
          if (!(pair.windowLow <= value)) pair.windowLow = value;
          if (!(pair.windowHigh >= value)) pair.windowHigh = value;
        }
      }
      // Without a criterion the vector is empty and nothing runs. Non-finite values count neither
      // as steps nor as violations, so the two counts form a true share.
      for (std::size_t j = 0; j < violations.size(); ++j) {
        for (std::int32_t t = first; t < first + count; ++t) {
          const double value = at(t, criterionRow + j);
          if (!std::isfinite(value)) continue;
          ++violations[j].steps;
          if (criterion->violatedBy(value)) ++violations[j].violating;
        }
      }
    }
  } catch (const zqx::ReadError& error) {
    throw zqxtool::CommandError(std::string("cannot read the model file: ") + error.what());
  }
  // The counters are held by position in the sorted list; the result is keyed by segment number.
  for (std::size_t j = 0; j < violations.size(); ++j) run.violations[segments[j]] = violations[j];
  return run;
}

}  // namespace zqxcompare
