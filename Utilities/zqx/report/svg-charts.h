// SPDX-License-Identifier: MIT
// The report's charts as inline SVG: lines over time, and the spread of every
// segment and zone. Every label is escaped text; the drawn statistics carry
// their exact values in data attributes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/report-content.h"

namespace zqxreport {

// A line of a time chart and its legend label.
struct ChartLine {
  const DrawnSeries* series = nullptr;
  std::string label;  // plain text, escaped when written
  bool exactValues = false;  // the path carries data-s (steps) and data-v (values) of its points
};

// Appends an <svg> of the lines over time: the time axis dated as the
// variable CSV files date their records, the value axis over the finite
// values drawn, every line a path with data-line="index", infinities as
// triangles at the top or bottom edge, and a legend of the labels.
// With a band (the series beyond the lines, summarised by column), it is
// drawn under the lines: the lowest to the highest value lightly, the 25 % to
// 75 % range of the column means darker, their median dashed, all paths with
// data-line="band", and one legend entry of `bandLabel`.
void appendTimeChart(std::string& out, const ReportContent& content, const std::vector<ChartLine>& lines,
                     const std::string& chartId, const DrawnBand* band = nullptr, const std::string& bandLabel = {});

// A place of the percentile chart: "Segment 5" or "Zone 2", and its statistics.
struct ChartPlace {
  std::string kind;  // "segment" or "zone"
  std::int32_t number = 0;
  const PlaceStatistics* statistics = nullptr;
};

// Appends an <svg> with, for every place, the 5 % to 95 % whisker, the 25 %
// to 75 % box, the median line and the mean dot; each place is a <g
// class="pm"> carrying data-kind, data-place, data-mean, data-p5, data-p25,
// data-p50, data-p75 and data-p95 in their shortest exact text.
void appendPercentileChart(std::string& out, const std::vector<ChartPlace>& places);

}  // namespace zqxreport
