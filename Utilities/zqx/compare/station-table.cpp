// SPDX-License-Identifier: MIT
// Grouping the pairs by variable and station; ratings after the thresholds
// of NSE, RSR and PBIAS published for watershed models.
#include "compare/station-table.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zqxcompare {

namespace {

// The rating levels, best first.
constexpr std::string_view Levels[] = {"very good", "good", "satisfactory", "unsatisfactory"};

// The bounds belong to the lower level: an NSE of exactly 0.75 is level 1, good.
int levelOfNse(double nse) { return nse > 0.75 ? 0 : nse > 0.65 ? 1 : nse > 0.50 ? 2 : 3; }
// Smaller is better here and the bounds are included: 0.50 is still level 0, 0.51 is level 1.
int levelOfRsr(double rsr) { return rsr <= 0.50 ? 0 : rsr <= 0.60 ? 1 : rsr <= 0.70 ? 2 : 3; }
// The sign is dropped, so too much and too little rate alike. A size of 12 is good for flow (10 to
// 15) but very good for sediment (below 15).
int levelOfPbias(double pbias, RatingKind kind) {
  const double size = std::fabs(pbias);
  // The upper bounds of |PBIAS| for very good, good and satisfactory.
  const double bounds[3][3] = {{10, 15, 25}, {15, 30, 55}, {25, 40, 70}};
  const double* b = bounds[kind == RatingKind::Flow ? 0 : kind == RatingKind::Sediment ? 1 : 2];
  return size < b[0] ? 0 : size < b[1] ? 1 : size < b[2] ? 2 : 3;
}

std::optional<double> share(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

// The words must match exactly, in lower case; other text gives nothing, which is distinct from
// RatingKind::None.
std::optional<RatingKind> parseRatingKind(std::string_view text) {
  if (text == "flow") return RatingKind::Flow;
  if (text == "sediment") return RatingKind::Sediment;
  if (text == "nutrient") return RatingKind::Nutrient;
  return std::nullopt;
}

std::string_view rating(const FitStatistics& fit, RatingKind kind) {
  const auto& nse = fit[Fit::NashSutcliffe];
  const auto& rsr = fit[Fit::RmseToDeviation];
  const auto& pbias = fit[Fit::PercentBias];
  if (kind == RatingKind::None || !nse || !rsr || !pbias) return {};
  // Level 0 is the best, so the maximum is the worst of the three: NSE 0.70 and RSR 0.55 are both
  // level 1, but a PBIAS of 30 for flow is level 3 and makes the row unsatisfactory.
  return Levels[std::max({levelOfNse(*nse), levelOfRsr(*rsr), levelOfPbias(*pbias, kind)})];
}

std::vector<StationRow> stationRows(std::span<const Measurement> measurements, const PairedRun& run, bool window,
                                    const std::optional<Criterion>& criterion) {
  // Indices are sorted instead of the measurements, because `run.paired` is matched to them by
  // position.
  std::vector<std::size_t> order(measurements.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (measurements[a].variable != measurements[b].variable) return measurements[a].variable < measurements[b].variable;
    return measurements[a].segment < measurements[b].segment;
  });
  std::vector<StationRow> rows;
  std::vector<double> measured, computed, allMeasured, allComputed;
  struct Counts {
    std::int64_t measurements = 0, unpaired = 0, windows = 0, hits = 0, measuredViolating = 0;
    std::int64_t steps = 0, stepsViolating = 0;
  };
  // Completes station rows and "all stations" rows alike. The latter get summed counts, so their
  // shares are weighted by station size: 1 of 2 and 0 of 8 give 0.1, not the mean 0.25.
  const auto finish = [&](StationRow row, const Counts& counts, std::span<const double> o, std::span<const double> s) {
    row.measurements = counts.measurements;
    row.unpaired = counts.unpaired;
    row.fit = fitStatistics(o, s);
    if (window) {
      row.windowHits = share(counts.hits, counts.windows);
      if (!row.windowHits) row.windowEmpty = "no model value in any measurement's window";
    }
    if (criterion && criterion->variable == row.variable) {
      row.criterionApplies = true;
      row.modelViolation = share(counts.stepsViolating, counts.steps);
      // The denominator includes unpaired measurements, as a measured value can violate the
      // criterion without any model value.
      row.measuredViolation = share(counts.measuredViolating, counts.measurements);
    }
    rows.push_back(std::move(row));
  };
  // Advances only in the innermost loop, whose conditions hold for the measurement that opened the
  // group, so each pass consumes at least one.
  for (std::size_t i = 0; i < order.size();) {
    const std::int32_t variable = measurements[order[i]].variable;
    Counts all;
    allMeasured.clear();
    allComputed.clear();
    while (i < order.size() && measurements[order[i]].variable == variable) {
      const std::int32_t segment = measurements[order[i]].segment;
      Counts counts;
      measured.clear();
      computed.clear();
      for (; i < order.size() && measurements[order[i]].variable == variable && measurements[order[i]].segment == segment;
           ++i) {
        const Measurement& m = measurements[order[i]];
        const PairedMeasurement& pair = run.paired[order[i]];
        ++counts.measurements;
        // Both lists grow together or not at all, which keeps the pairs aligned for fitStatistics.
        if (std::isfinite(pair.computed)) {
          measured.push_back(m.value);
          computed.push_back(pair.computed);
        } else {
          ++counts.unpaired;
        }
        // A window without finite model values has NaN bounds and is left out of the denominator,
        // so it does not count as a miss. The bounds themselves are hits.
        if (window && std::isfinite(pair.windowLow)) {
          ++counts.windows;
          if (m.value >= pair.windowLow && m.value <= pair.windowHigh) ++counts.hits;
        }
        if (criterion && criterion->variable == variable && criterion->violatedBy(m.value)) ++counts.measuredViolating;
      }
      if (criterion && criterion->variable == variable) {
        // The model's counts belong to the segment and are taken once per station; inside the
        // measurement loop they would be multiplied by the number of measurements.
        if (const auto found = run.violations.find(segment); found != run.violations.end()) {
          counts.steps = found->second.steps;
          counts.stepsViolating = found->second.violating;
        }
      }
      all.measurements += counts.measurements;
      all.unpaired += counts.unpaired;
      all.windows += counts.windows;
      all.hits += counts.hits;
      all.measuredViolating += counts.measuredViolating;
      all.steps += counts.steps;
      all.stepsViolating += counts.stepsViolating;
      // The pairs themselves are pooled, so the fit over all stations is computed anew from them
      // and is no average of the stations' fits.
      allMeasured.insert(allMeasured.end(), measured.begin(), measured.end());
      allComputed.insert(allComputed.end(), computed.begin(), computed.end());
      StationRow row;
      row.segment = segment;
      row.variable = variable;
      finish(std::move(row), counts, measured, computed);
    }
    // `segment` stays 0, which the table writes as "all". A variable with a single station gets
    // this row too.
    StationRow row;
    row.variable = variable;
    finish(std::move(row), all, allMeasured, allComputed);
  }
  return rows;
}

}  // namespace zqxcompare
