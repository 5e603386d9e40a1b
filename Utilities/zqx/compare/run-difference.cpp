// SPDX-License-Identifier: MIT
// The runs' series from the program's own extraction, means and percentiles
// from its own statistics, so that the differences are those of the
// runs' CSV files and SummaryStats.csv.
#include "compare/run-difference.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/command-errors.h"
#include "common/csv-reader.h"
#include "common/number-text.h"
#include "compare/tidy-csv.h"
#include "model/model-inventory.h"
#include "model/step-calendar.h"
#include "model/step-texts.h"
#include "progress-line.h"
#include "report/report-content.h"
#include "stats/sorted-series.h"
#include "stats/summary-file.h"

namespace zqxcompare {

namespace {

using zqxtool::CommandError;


// A whole of zero gives no share, so the table gets an empty cell; 3 of 4 gives 0.75.
std::optional<double> share(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

// Walks two series of one variable and place in step order, so it has to run before the series are
// sorted. The index runs over `a` alone: `b` and `times` must be as long, which is the condition
// requireSameSelection checks.
void fillOverTime(DifferenceRow& row, std::span<const float> a, std::span<const float> b,
                  const std::vector<double>& times, const std::optional<Criterion>& criterion) {
  double sumAbsolute = 0.0, largest = 0.0;
  std::int64_t exceeds = 0, finiteA = 0, violatingA = 0, finiteB = 0, violatingB = 0;
  for (std::size_t t = 0; t < a.size(); ++t) {
    const double va = a[t], vb = b[t];
    const bool checked = criterion && criterion->variable == row.variable;
    // Each run's violations are counted over its own finite steps, ahead of the skip below, so the
    // two shares can have different denominators: A finite at 10 steps and B at 8 are shares of 10
    // and of 8.
    if (checked && std::isfinite(va)) {
      ++finiteA;
      violatingA += criterion->violatedBy(va) ? 1 : 0;
    }
    if (checked && std::isfinite(vb)) {
      ++finiteB;
      violatingB += criterion->violatedBy(vb) ? 1 : 0;
    }
    // A step that is NaN or infinite in either run counts for no difference, or the sum would
    // become NaN or infinite with it.
    if (!std::isfinite(va) || !std::isfinite(vb)) continue;
    const double difference = vb - va;
    ++row.steps;
    sumAbsolute += std::fabs(difference);
    // Equal values do not count as exceeding, though their step stays in the denominator.
    if (vb > va) ++exceeds;
    // The first common step is taken even when its difference is 0, so `largestAt` is the time of
    // a real step. The strict comparison keeps the earliest of equal sizes: after -3, a later +3
    // changes nothing.
    if (row.steps == 1 || std::fabs(difference) > std::fabs(largest)) {
      largest = difference;
      row.largestAt = times[t];
    }
  }
  // With no common finite step these values stay empty and `largestAt` keeps its 0.0, so
  // `largestDifference` has to be looked at before that time is used.
  if (row.steps > 0) {
    row.meanAbsoluteDifference = sumAbsolute / static_cast<double>(row.steps);
    row.largestDifference = largest;
    row.bExceedsA = share(exceeds, row.steps);
  }
  if (criterion && criterion->variable == row.variable) {
    row.violationA = share(violatingA, finiteA);
    row.violationB = share(violatingB, finiteB);
  }
}

// Works in two passes over the same order of variables and places: the first pairs the runs step
// by step, the second fills in the percentiles after sorting has destroyed that pairing. `a` and
// `b` are changed by it.
void appendDifferences(std::vector<DifferenceRow>& rows, zqx2csv::SeriesTable& a, zqx2csv::SeriesTable& b,
                       bool zone, const zqx2csv::RunConfig& config, const std::vector<double>& times,
                       const std::optional<Criterion>& criterion) {
  // The rows may already hold the segments when the zones are added; the second pass starts at the
  // first row of this call.
  const std::size_t first = rows.size();
  const zqx2csv::SeriesMeans meansA = zqx2csv::meansOf(a), meansB = zqx2csv::meansOf(b);
  for (std::int32_t v = 1; v <= a.variables(); ++v) {
    for (std::int32_t k = 1; k <= a.places(); ++k) {
      DifferenceRow row;
      row.zone = zone;
      // A zone's number is its position from 1, while a segment's is looked up in the selection.
      row.place = zone ? k : config.segmentNumbers[static_cast<std::size_t>(k - 1)];
      row.variable = config.variableIndices[static_cast<std::size_t>(v - 1)];
      // The means lie place by place with the variables side by side: with 3 variables, v = 2 at k
      // = 3 is at 2 * 3 + 1 = 7.
      const std::size_t at = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(meansA.variables) +
                             static_cast<std::size_t>(v - 1);
      row.meanA = meansA.values[at];
      row.meanB = meansB.values[at];
      fillOverTime(row, a.series(v, k), b.series(v, k), times, criterion);
      rows.push_back(row);
    }
  }
  zqx2csv::ProgressLine progress;
  // From here on a[t] and b[t] no longer belong to the same step; the means and everything over
  // time must be done by now.
  zqx2csv::sortEverySeries(a, progress);
  zqx2csv::sortEverySeries(b, progress);
  const zqx2csv::SeriesTable percentilesA = zqx2csv::percentileTable(a), percentilesB = zqx2csv::percentileTable(b);
  std::size_t index = first;
  for (std::int32_t v = 1; v <= a.variables(); ++v) {
    // `index` follows the order in which the first pass appended its rows, so both loop nests must
    // be changed together.
    for (std::int32_t k = 1; k <= a.places(); ++k, ++index) {
      for (std::int32_t p = 1; p <= zqx2csv::PercentileCount; ++p) {
        rows[index].percentilesA[static_cast<std::size_t>(p - 1)] = percentilesA.at(p, v, k);
        rows[index].percentilesB[static_cast<std::size_t>(p - 1)] = percentilesB.at(p, v, k);
      }
    }
  }
}

// B minus A, subtracted in double: a positive number means that B is higher.
void appendDifference(std::string& out, float a, float b) {
  out += ',';
  zqxtool::appendNumber(out, static_cast<double>(b) - static_cast<double>(a));
}

}  // namespace

// Whatever the comparison needs of the model file is taken within the callback, where the file is
// at hand.
ExtractedRun extractRun(const RunSource& source) {
  ExtractedRun run;
  zqxreport::readRunModel(source.modelPath, [&](const zqx::ModelFile& file, const zqx2csv::PhaseHooks& hooks) {
    run.modelPath = source.modelPath;
    const zqx2csv::ModelInventory inventory = zqxreport::runInventory(file, source.config);
    run.referenceDayNumber = inventory.referenceDayNumber;
    // Names of all the file's variables, not only the selected ones, because the table looks them
    // up by the number in the model file.
    for (std::int32_t k = 1; k <= file.variableCount(); ++k)
      run.variableNames.push_back(zqxreport::trimmedName(file.variableName(k).view()));
    run.series = zqx2csv::extractSeries(source.config, inventory, file, hooks, zqx2csv::VariableRecords::Skipped);
  });
  return run;
}

// The lists are compared element by element, order included: segments 1, 2 against 2, 1 are
// refused, since the series are later matched by position.
void requireSameSelection(const RunSource& a, const RunSource& b, const ExtractedRun& runA, const ExtractedRun& runB) {
  const auto refuse = [&](const std::string& what) {
    throw CommandError(a.controlPath + " and " + b.controlPath + " " + what + "; the runs cannot be compared");
  };
  if (a.config.variableIndices != b.config.variableIndices) refuse("select different variables");
  if (a.config.segmentNumbers != b.config.segmentNumbers) refuse("select different segments");
  if (a.config.zoneSegments != b.config.zoneSegments) refuse("define different zones");
  if (a.config.zonesDefined() && a.config.volumeVariableIndex != b.config.volumeVariableIndex)
    refuse("weight the zones by different variables");
  const std::vector<double>& ta = runA.series.stepTimes;
  const std::vector<double>& tb = runB.series.stepTimes;
  // Has to come before the loop over the times, which indexes both lists by the length of the
  // first.
  if (ta.size() != tb.size())
    refuse("run over " + std::to_string(ta.size()) + " and " + std::to_string(tb.size()) + " steps");
  for (std::size_t t = 0; t < ta.size(); ++t) {
    // The times must be equal exactly, without a tolerance; in this form a NaN time is refused as
    // well.
    if (!(ta[t] == tb[t])) refuse("have different times at step " + std::to_string(t + 1));
  }
  // Step times are turned into dates with the reference day, and the table uses that of A for both
  // runs.
  if (runA.referenceDayNumber != runB.referenceDayNumber) refuse("have different reference dates");
}

// One configuration and the step times of A serve for both runs, so it relies on
// requireSameSelection having passed.
std::vector<DifferenceRow> runDifferences(ExtractedRun& a, ExtractedRun& b, const zqx2csv::RunConfig& config,
                                          const std::optional<Criterion>& criterion) {
  std::vector<DifferenceRow> rows;
  appendDifferences(rows, a.series.segmentSeries, b.series.segmentSeries, false, config, a.series.stepTimes, criterion);
  if (config.zonesDefined())
    appendDifferences(rows, a.series.zoneSeries, b.series.zoneSeries, true, config, a.series.stepTimes, criterion);
  return rows;
}

std::string differenceTableCsv(const std::vector<DifferenceRow>& rows, const ExtractedRun& a,
                               const std::optional<Criterion>& criterion) {
  std::string out = "kind,place,variable,name,mean_a,mean_b,mean_difference";
  // Percentiles go in steps of five: p = 1 heads p5_difference, p = 2 p10_difference.
  for (int p = 1; p <= zqx2csv::PercentileCount; ++p) out += ",p" + std::to_string(5 * p) + "_difference";
  out += ",steps,mean_absolute_difference,largest_difference,largest_at,b_exceeds_a";
  if (criterion) out += ",criterion,violation_a,violation_b";
  out += '\n';
  for (const DifferenceRow& row : rows) {
    out += row.zone ? "zone," : "segment,";
    out += std::to_string(row.place) + ',' + std::to_string(row.variable) + ',';
    zqxtool::appendCsvField(out, a.variableNames[static_cast<std::size_t>(row.variable - 1)]);
    out += ',';
    zqxtool::appendNumber(out, row.meanA);
    out += ',';
    zqxtool::appendNumber(out, row.meanB);
    appendDifference(out, row.meanA, row.meanB);
    for (std::size_t p = 0; p < row.percentilesA.size(); ++p) appendDifference(out, row.percentilesA[p], row.percentilesB[p]);
    out += ',' + std::to_string(row.steps) + ',';
    appendCell(out, row.meanAbsoluteDifference);
    out += ',';
    appendCell(out, row.largestDifference);
    out += ',';
    // Without a common finite step the time is still its initial 0.0, which would be printed as a
    // date.
    if (row.largestDifference) {
      const zqx2csv::StepTexts texts = zqx2csv::makeStepTexts(row.largestAt, a.referenceDayNumber);
      out += texts.dateText();
      out += ' ';
      out += texts.clockText();
    }
    out += ',';
    appendCell(out, row.bExceedsA);
    if (criterion) {
      out += ',';
      // Once a criterion is given, every row has its three columns; rows of other variables leave
      // them empty to keep the columns aligned.
      if (row.violationA || row.violationB || criterion->variable == row.variable)
        zqxtool::appendCsvField(out, criterion->text);
      out += ',';
      appendCell(out, row.violationA);
      out += ',';
      appendCell(out, row.violationB);
    }
    out += '\n';
  }
  return out;
}

}  // namespace zqxcompare
