// SPDX-License-Identifier: MIT
// Station charts drawn as SVG in the geometry of the report's time charts
// (an 800-unit view box, the plot 720 by 240 from 64, 12), so the page's
// script shows dates and values under the pointer for them too.
#include "compare/comparison-pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "model/step-texts.h"
#include "report/html-text.h"
#include "report/series-downsampling.h"
#include "report/svg-charts.h"

namespace zqxcompare {

namespace {

using zqxreport::htmlText;

// Builds the HTML sections that show a comparison: measuredSections for a run against
// measurements, runDifferenceSections for a run against another. measuredSections reads the
// computed series of its stations together, thins each to the chart's columns and writes, per
// station, a time chart, a scatter chart and a table of statistics. runDifferenceSections
// subtracts the runs step by step and leaves the drawing to the report's time chart. Each chart
// drawn here has its own Range, which must be filled with add and then settled before a value is
// turned into a position.
constexpr double Left = 64.0, Top = 12.0, Width = 720.0, Height = 240.0;
constexpr double ScatterLeft = 52.0, ScatterSize = 240.0;

// Writes an SVG coordinate to a tenth of a unit. A trailing ".0" is dropped, so 64.0 gives "64",
// and -0.04, which prints as "-0.0", ends as "0".
std::string fixed(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string written(text);
  if (written.ends_with(".0")) written.resize(written.size() - 2);
  return written == "-0" ? "0" : written;
}

// Four significant digits for labels, so 1234.56 gives "1235". A magnitude below 1e-300, negative
// zero included, is written as "0".
std::string general(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4g", std::fabs(value) < 1e-300 ? 0.0 : value);
  return text;
}

// The span of values on an axis. It starts inverted, from infinity down to minus infinity, so the
// first finite value sets both ends and any() stays false until then.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool any() const { return low <= high; }
  void add(double value) {
    if (!std::isfinite(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // Widens the range by 4 percent at each end, so 0 to 10 becomes -0.4 to 10.4. Equal ends would
  // make fraction divide by zero, so they are moved apart: a lone 200 gives 190 to 210 and a lone
  // 0 gives -1 to 1. Call it once, after the last add, as a second call would widen the range
  // again.
  void settle() {
    if (!any()) return;
    const double pad = high > low ? (high - low) * 0.04 : std::max(1.0, std::fabs(low) * 0.05);
    low -= pad;
    high += pad;
    // With ends near the limits of double, such as -1e308 and 1e308, the difference overflows to
    // infinity and fraction could not divide by it. The range of float is used instead, and
    // fraction clamps what lies beyond.
    if (!std::isfinite(high - low)) {
      low = -std::numeric_limits<float>::max();
      high = std::numeric_limits<float>::max();
    }
  }
  // Needs a settled range that holds a value. A value outside is held at the edge, so no point is
  // centred beyond the frame.
  double fraction(double value) const { return std::clamp((value - low) / (high - low), 0.0, 1.0); }
};

// Draws five grid lines at the quarters of a settled range. SVG's y grows downwards, hence 1 - k /
// 4: with top 12 and height 240 the lowest value sits at 252 and the highest at 12. With across,
// the same values also label the horizontal axis, which is right only where both axes share one
// range.
void appendValueAxis(std::string& out, const Range& range, double left, double top, double width, double height,
                     bool across) {
  out += "<g class=\"ax\">";
  for (int k = 0; k <= 4; ++k) {
    const double value = range.low + (range.high - range.low) * k / 4.0;
    const double y = top + height * (1.0 - k / 4.0);
    out += "<path class=\"grid\" d=\"M" + fixed(left) + " " + fixed(y) + "h" + fixed(width) + "\"/><text x=\"" +
           fixed(left - 6) + "\" y=\"" + fixed(y + 4) + "\" text-anchor=\"end\">" + htmlText(general(value)) + "</text>";
    if (across) {
      const double x = left + width * k / 4.0;
      out += "<path class=\"grid\" d=\"M" + fixed(x) + " " + fixed(top) + "v" + fixed(height) + "\"/><text x=\"" +
             fixed(x) + "\" y=\"" + fixed(top + height + 16) + "\" text-anchor=\"middle\">" + htmlText(general(value)) +
             "</text>";
    }
  }
  out += "</g>";
}

void appendTimeAxis(std::string& out, const zqxreport::ReportContent& content) {
  const double span = content.lastTime - content.firstTime;
  // Six labels at fifths of the span, or a single one at the left edge when the span is zero,
  // negative or not finite and cannot be divided.
  const int ticks = span > 0.0 && std::isfinite(span) ? 5 : 0;
  out += "<g class=\"ax\">";
  for (int k = 0; k <= ticks; ++k) {
    const double time = ticks == 0 ? content.firstTime : content.firstTime + span * k / ticks;
    const double x = Left + (ticks == 0 ? 0.0 : Width * k / ticks);
    const zqx2csv::StepTexts texts = zqx2csv::makeStepTexts(time, content.referenceDayNumber);
    out += "<path class=\"tick\" d=\"M" + fixed(x) + " " + fixed(Top + Height) + "v5\"/><text x=\"" + fixed(x) +
           "\" y=\"" + fixed(Top + Height + 18) + "\" text-anchor=\"" +
           (k == 0 ? "start" : (k == ticks ? "end" : "middle")) + "\">" + htmlText(texts.dateText());
    // Over three days or less, neighbouring ticks are at most 0.6 days apart and can share a date,
    // so the clock goes on a second line. The negated test also takes this path for a NaN span.
    if (!(span > 3.0)) out += "<tspan x=\"" + fixed(x) + "\" dy=\"13\">" + htmlText(texts.clockText().substr(0, 5)) + "</tspan>";
    out += "</text>";
  }
  out += "</g>";
}

// Uses the exact time, not a column, so a measurement may sit between two steps. One just outside
// the run is held at the edge, and a run without length puts them in the middle.
double timeX(const zqxreport::ReportContent& content, double time) {
  const double span = content.lastTime - content.firstTime;
  if (!(span > 0.0)) return Left + Width / 2;
  return Left + std::clamp((time - content.firstTime) / span, 0.0, 1.0) * Width;
}

struct StationData {
  const StationRow* row = nullptr;
  zqxreport::DrawnSeries computed;
  std::vector<std::size_t> measurements;  // indices, in file order
};

// Writes the axes, then the window bars, the computed line and the measured points, in that order
// because later SVG elements cover earlier ones. The range has to be gathered from all of these
// before any of them is placed.
void appendStationChart(std::string& out, const zqxreport::ReportContent& content, const MeasuredRun& measured,
                        const StationData& station, bool window, const std::string& id) {
  const auto& all = measured.set.measurements;
  Range range;
  for (const zqxreport::LinePoint& point : station.computed.points) range.add(point.value);
  for (const std::size_t m : station.measurements) {
    const double time = all[m].time;
    // A measurement farther from the run than the tolerance is left out here and again where the
    // circles are drawn. The two tests must stay alike, or a point would be drawn that the range
    // does not cover.
    if (time < content.firstTime - measured.run.tolerance || time > content.lastTime + measured.run.tolerance) continue;
    range.add(all[m].value);
    if (window) {
      range.add(measured.run.paired[m].windowLow);
      range.add(measured.run.paired[m].windowHigh);
    }
  }
  range.settle();
  const double columnWidth = Width / content.columns;
  out += "<figure class=\"block chart station\" id=\"" + id + "\" data-t0=\"";
  zqxreport::appendShortest(out, content.firstTime);
  out += "\" data-t1=\"";
  zqxreport::appendShortest(out, content.lastTime);
  out += "\" data-lo=\"";
  zqxreport::appendShortest(out, range.any() ? range.low : 0.0);
  out += "\" data-hi=\"";
  zqxreport::appendShortest(out, range.any() ? range.high : 1.0);
  out += "\"><svg class=\"plot\" viewBox=\"0 0 800 290\" role=\"img\">";
  // These literals repeat Left, Top, Width and Height and have to change with them.
  out += "<rect class=\"frame\" x=\"64\" y=\"12\" width=\"720\" height=\"240\"/>";
  appendTimeAxis(out, content);
  if (!range.any()) {
    out += "<text class=\"empty\" x=\"424\" y=\"136\" text-anchor=\"middle\">no finite value to draw</text></svg></figure>";
    return;
  }
  appendValueAxis(out, range, Left, Top, Width, Height, false);
  const auto y = [&](double value) { return Top + (1.0 - range.fraction(value)) * Height; };
  if (window) {
    out += "<g class=\"band\" stroke=\"#8fb3de\" stroke-width=\"6\" stroke-opacity=\"0.55\" stroke-linecap=\"round\">";
    for (const std::size_t m : station.measurements) {
      const PairedMeasurement& pair = measured.run.paired[m];
      if (!std::isfinite(pair.windowLow)) continue;
      const double x = timeX(content, all[m].time);
      out += "<path d=\"M" + fixed(x) + " " + fixed(y(pair.windowHigh)) + "V" + fixed(y(pair.windowLow)) + "\"/>";
    }
    out += "</g>";
  }
  if (station.computed.any()) {
    out += "<path class=\"ln c0\" data-line=\"0\" d=\"";
    for (const zqxreport::LinePoint& point : station.computed.points) {
      // A point that starts a run moves the pen instead of drawing, which leaves the gaps of the
      // series open.
      out += point.startsRun ? 'M' : 'L';
      // Points sit in the middle of their column: with 360 columns, each 2 units wide, column 0 is
      // drawn at 65.
      out += fixed(Left + (point.column + 0.5) * columnWidth) + " " + fixed(y(point.value));
    }
    out += "\"/>";
  }
  out += "<g class=\"pt\" fill=\"#d2452c\" stroke=\"#fff\" stroke-width=\"0.8\">";
  for (const std::size_t m : station.measurements) {
    const double time = all[m].time;
    if (time < content.firstTime - measured.run.tolerance || time > content.lastTime + measured.run.tolerance) continue;
    out += "<circle cx=\"" + fixed(timeX(content, time)) + "\" cy=\"" + fixed(y(all[m].value)) + "\" r=\"3.2\" data-v=\"";
    zqxreport::appendShortest(out, all[m].value);
    out += "\" data-line-number=\"" + std::to_string(all[m].line) + "\"/>";
  }
  out += "</g></svg><ul class=\"legend\"><li data-line=\"0\"><i class=\"k0\"></i>computed</li>"
         "<li class=\"none\"><i style=\"background:#d2452c;height:7px;width:7px;border-radius:4px\"></i>measured</li>";
  if (window) out += "<li class=\"none\"><i style=\"background:#8fb3de;height:10px;width:6px\"></i>model range in the window</li>";
  out += "</ul></figure>";
}

// Plots each pair with the measured value across and the computed value upwards. One range serves
// both axes, so equal values fall on the diagonal and the dashed 1:1 line runs from corner to
// corner. Measurements without a finite computed value are passed over in both loops.
void appendScatter(std::string& out, const MeasuredRun& measured, const StationData& station) {
  const auto& all = measured.set.measurements;
  Range range;
  for (const std::size_t m : station.measurements) {
    if (!std::isfinite(measured.run.paired[m].computed)) continue;
    range.add(all[m].value);
    range.add(measured.run.paired[m].computed);
  }
  range.settle();
  out += "<figure class=\"block chart scatter\"><svg class=\"plot\" viewBox=\"0 0 308 292\" role=\"img\">";
  out += "<rect class=\"frame\" x=\"52\" y=\"12\" width=\"240\" height=\"240\"/>";
  if (!range.any()) {
    out += "<text class=\"empty\" x=\"172\" y=\"136\" text-anchor=\"middle\">no pair</text></svg></figure>";
    return;
  }
  appendValueAxis(out, range, ScatterLeft, Top, ScatterSize, ScatterSize, true);
  const auto x = [&](double value) { return ScatterLeft + range.fraction(value) * ScatterSize; };
  const auto y = [&](double value) { return Top + (1.0 - range.fraction(value)) * ScatterSize; };
  out += "<path class=\"one\" stroke=\"#6f7782\" stroke-dasharray=\"5 3\" d=\"M" + fixed(x(range.low)) + " " +
         fixed(y(range.low)) + "L" + fixed(x(range.high)) + " " + fixed(y(range.high)) + "\"><title>1:1</title></path>";
  out += "<g class=\"pt\" fill=\"#2f6db5\" fill-opacity=\"0.8\">";
  for (const std::size_t m : station.measurements) {
    const double computed = measured.run.paired[m].computed;
    if (!std::isfinite(computed)) continue;
    out += "<circle cx=\"" + fixed(x(all[m].value)) + "\" cy=\"" + fixed(y(computed)) + "\" r=\"2.6\"/>";
  }
  out += "</g><text class=\"pl\" x=\"172\" y=\"288\" text-anchor=\"middle\">measured</text>"
         "<text class=\"pl\" x=\"12\" y=\"132\" text-anchor=\"middle\" transform=\"rotate(-90 12 132)\">computed</text>"
         "</svg></figure>";
}

// Labels go with row.fit.values by position, so a change in the order of those values needs the
// same change here. A missing statistic shows a dash with the reason as its tooltip; the others
// show four digits with the full value as theirs.
void appendStatisticsTable(std::string& out, const StationRow& row, bool window) {
  static constexpr std::string_view Labels[] = {"Mean measured", "Mean computed", "ME", "MAE", "RMSE",
                                                "SD of residuals", "r", "R²", "NSE", "PBIAS %", "RSR", "KGE",
                                                "Willmott's d"};
  out += "<table class=\"stats fit\"><tbody><tr><th>Measurements<td>" + std::to_string(row.measurements) +
         "</tr><tr><th>Pairs (n)<td>" + std::to_string(row.fit.pairs) + "</tr>";
  for (std::size_t k = 0; k < FitCount; ++k) {
    out += "<tr><th>";
    out += Labels[k];
    if (row.fit.values[k]) {
      out += "<td title=\"";
      zqxreport::appendShortest(out, *row.fit.values[k]);
      out += "\">" + htmlText(general(*row.fit.values[k]));
    } else {
      out += "<td title=\"" + htmlText(row.fit.emptyBecause[k]) + "\">—";
    }
    out += "</tr>";
  }
  if (window) {
    out += "<tr><th>Within the window's range<td>";
    // windowHits is a share, so 0.875 is shown as 87.5 %.
    out += row.windowHits ? general(100.0 * *row.windowHits) + " %" : "—";
    out += "</tr>";
  }
  out += "</tbody></table>";
}

// The computed series of every station, read in blocks of steps: one pass
// over the file for all of them.
struct StationSeries {
  std::vector<std::int32_t> variables, segments;
  std::size_t steps = 0;
  std::vector<float> values;  // by variable, segment, step
  // Finds the row's series by its place in the two sorted lists. With variables 2 and 5, segments
  // 10, 20 and 30 and 100 steps, variable 5 at segment 20 is series 1 * 3 + 1 = 4 and starts at
  // 400. The row must be one that stationSeries has read, since lower_bound does not tell a
  // missing number from a present one.
  std::span<const float> of(const StationRow& row) const {
    const auto i = static_cast<std::size_t>(std::lower_bound(variables.begin(), variables.end(), row.variable) - variables.begin());
    const auto j = static_cast<std::size_t>(std::lower_bound(segments.begin(), segments.end(), row.segment) - segments.begin());
    return std::span<const float>(values).subspan((i * segments.size() + j) * steps, steps);
  }
};

// Reads every combination of the stations' variables and segments, even pairs without a station,
// since the selection is planned from two lists. Values arrive step by step and are stored series
// by series, so that of() can return one unbroken span.
StationSeries stationSeries(const zqx::ModelFile& file, const std::vector<StationRow>& rows) {
  StationSeries series;
  for (const StationRow& row : rows) {
    if (row.segment == 0) continue;
    series.variables.push_back(row.variable);
    series.segments.push_back(row.segment);
  }
  for (std::vector<std::int32_t>* list : {&series.variables, &series.segments}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  series.steps = static_cast<std::size_t>(file.stepCount());
  const std::size_t perStep = series.variables.size() * series.segments.size();
  if (perStep == 0 || series.steps == 0) return series;
  series.values.resize(perStep * series.steps);
  // A block holds about four million values: 10 variables at 20 segments make 200 values a step,
  // and 4194304 / 200 gives 20971 steps a block. The lower bound of 1 keeps the loop moving when a
  // single step is larger than that.
  const auto blockSteps = static_cast<std::int32_t>(std::clamp<std::size_t>((std::size_t{4} << 20) / perStep, 1, series.steps));
  std::vector<float> block(static_cast<std::size_t>(blockSteps) * perStep);
  const zqx::SelectionPlan plan = file.planSelection(series.variables, series.segments);
  zqx::SelectionBuffer buffer;
  for (std::int32_t first = 0; first < file.stepCount(); first += blockSteps) {
    const std::int32_t count = std::min(blockSteps, file.stepCount() - first);
    // readSelection counts steps from 1, this loop from 0. The last block may be short, so the
    // span is cut to the steps left.
    file.readSelection(plan, first + 1, count, std::span<float>(block.data(), static_cast<std::size_t>(count) * perStep), {},
                       &buffer);
    for (std::size_t t = 0; t < static_cast<std::size_t>(count); ++t)
      for (std::size_t k = 0; k < perStep; ++k)
        series.values[k * series.steps + static_cast<std::size_t>(first) + t] = block[t * perStep + k];
  }
  return series;
}

}  // namespace

std::string measuredSections(const zqxreport::ReportContent& content, const zqx::ModelFile& file,
                             const MeasuredRun& measured, const std::string& measurementsName, bool window) {
  std::string out = "<section id=\"measured\"><h2>Measured and computed</h2><p class=\"note\">" +
                    std::to_string(measured.set.measurements.size()) + " measurements from " +
                    htmlText(measurementsName) + ", each paired with the model's value at the nearest step within ";
  out += htmlText(general(measured.run.tolerance * 24.0)) + " h";
  if (window) out += "; the bars are the model's range in the window around each measurement";
  out += ". The statistics are those of zqx compare.</p>";
  std::vector<double> times(static_cast<std::size_t>(file.stepCount()));
  if (file.stepCount() > 0) file.readStepTimes(1, file.stepCount(), times);
  const std::vector<std::int32_t> stepColumns =
      zqxreport::TimeColumns(content.firstTime, content.lastTime, content.columns).columnsOf(times);
  const StationSeries computed = stationSeries(file, measured.rows);
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> byStation;
  for (std::size_t m = 0; m < measured.set.measurements.size(); ++m) {
    const Measurement& measurement = measured.set.measurements[m];
    byStation[{measurement.variable, measurement.segment}].push_back(m);
  }
  std::size_t index = 0;
  for (std::size_t r = 0; r < measured.rows.size(); ++r) {
    const StationRow& row = measured.rows[r];
    // Rows with segment 0 were not read by stationSeries either, so of() must not be asked for
    // them. The counter behind the ids moves only for stations drawn, giving m1, m2 and so on
    // without gaps.
    if (row.segment == 0) continue;
    StationData station;
    station.row = &row;
    station.measurements = byStation[{row.variable, row.segment}];
    station.computed = zqxreport::downsampleSeries(stepColumns, computed.of(row));
    const std::string id = "m" + std::to_string(++index);
    out += "<div class=\"block\"><h3>Segment " + std::to_string(row.segment) + ", " +
           htmlText(measured.variableNames[static_cast<std::size_t>(row.variable - 1)]) + " (variable " +
           std::to_string(row.variable) + ")</h3>";
    appendStationChart(out, content, measured, station, window, id);
    out += "<div style=\"display:flex;gap:18px;align-items:flex-start;flex-wrap:wrap\"><div style=\"width:320px\">";
    appendScatter(out, measured, station);
    out += "</div>";
    appendStatisticsTable(out, row, window);
    out += "</div></div>";
  }
  out += "</section>";
  return out;
}

// Relies on both runs having the same variables, segments, zones and steps in the same order,
// since series are matched by position alone; content must list its variables and segments in that
// order too. Zones appear only in the chart of differences.
std::string runDifferenceSections(const zqxreport::ReportContent& content, const ExtractedRun& a,
                                  const ExtractedRun& b, const std::string& nameA, const std::string& nameB) {
  std::string out = "<section id=\"runs\"><h2>Run against run</h2><p class=\"note\">A: " + htmlText(nameA) +
                    "; B: " + htmlText(nameB) + ". The differences are B - A, step by step.</p>";
  const std::vector<std::int32_t> stepColumns =
      zqxreport::TimeColumns(content.firstTime, content.lastTime, content.columns).columnsOf(a.series.stepTimes);
  const zqx2csv::SeriesTable& segmentsA = a.series.segmentSeries;
  const zqx2csv::SeriesTable& segmentsB = b.series.segmentSeries;
  std::vector<float> difference(static_cast<std::size_t>(segmentsA.steps()));
  // The difference buffer is used again by each call, so a series is thinned before the next one
  // overwrites it. A NaN in either run gives a NaN difference.
  const auto differenceOf = [&](std::span<const float> va, std::span<const float> vb) {
    for (std::size_t t = 0; t < difference.size(); ++t) difference[t] = vb[t] - va[t];
    return zqxreport::downsampleSeries(stepColumns, difference);
  };
  for (std::int32_t v = 1; v <= segmentsA.variables(); ++v) {
    const zqxreport::VariableReport& variable = content.variables[static_cast<std::size_t>(v - 1)];
    std::vector<zqxreport::DrawnSeries> both, differences;
    std::vector<std::string> bothLabels, differenceLabels;
    for (std::int32_t k = 1; k <= segmentsA.places(); ++k) {
      const std::string segment = "Segment " + std::to_string(content.segmentNumbers[static_cast<std::size_t>(k - 1)]);
      both.push_back(zqxreport::downsampleSeries(stepColumns, segmentsA.series(v, k)));
      bothLabels.push_back("A " + segment);
      both.push_back(zqxreport::downsampleSeries(stepColumns, segmentsB.series(v, k)));
      bothLabels.push_back("B " + segment);
      differences.push_back(differenceOf(segmentsA.series(v, k), segmentsB.series(v, k)));
      differenceLabels.push_back(segment);
    }
    for (std::int32_t z = 1; z <= a.series.zoneSeries.places(); ++z) {
      differences.push_back(differenceOf(a.series.zoneSeries.series(v, z), b.series.zoneSeries.series(v, z)));
      differenceLabels.push_back("Zone " + std::to_string(z));
    }
    std::vector<zqxreport::ChartLine> lines;
    // The lines hold pointers into both, so they are made only after it is complete: a later
    // push_back could move its elements.
    for (std::size_t i = 0; i < both.size(); ++i) lines.push_back({&both[i], bothLabels[i]});
    const std::string id = "r" + std::to_string(v);
    out += "<h3>" + htmlText(variable.name) + " (variable " + std::to_string(variable.number) +
           "): both runs at the selected segments</h3>";
    zqxreport::appendTimeChart(out, content, lines, id + "-both");
    lines.clear();
    for (std::size_t i = 0; i < differences.size(); ++i) lines.push_back({&differences[i], differenceLabels[i]});
    out += "<h3>" + htmlText(variable.name) + ": B - A</h3>";
    zqxreport::appendTimeChart(out, content, lines, id + "-difference");
  }
  out += "</section>";
  return out;
}

}  // namespace zqxcompare
