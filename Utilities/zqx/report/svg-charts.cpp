// SPDX-License-Identifier: MIT
// Time charts and percentile charts written as compact SVG text.
#include "report/svg-charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/step-texts.h"
#include "report/html-text.h"

namespace zqxreport {

namespace {

// The drawing area inside a chart's 800-unit-wide view box.
constexpr double Left = 64.0;
// The top edge is also written as a plain 12 in the frames, the line group and the page's script,
// so moving it means changing those too.
constexpr double Top = 12.0;
// Repeated as 720 in the frames, the grid lines and the script's conversion from pointer to time.
constexpr double PlotWidth = 720.0;
// The view box of a time chart is 290 high: 12 above the plot, 240 for it and 38 below for two
// rows of labels.
constexpr double TimePlotHeight = 240.0;
// The view box here is 260 high, which leaves 28 under the plot for one row of place labels.
constexpr double SpreadPlotHeight = 220.0;
constexpr int Colours = 10;

void appendInteger(std::string& out, long long value) {
  // A separator only where the previous number would otherwise run on.
  if (value >= 0 && !out.empty() && out.back() >= '0' && out.back() <= '9') out.push_back(' ');
  // A minus sign separates by itself, so 1, -5, 2 is written as "1-5 2".
  out += std::to_string(value);
}

// Coordinates need no more than a tenth of a unit. 64.0 becomes "64", and -0.04 is first "-0.0",
// then "-0" and at last "0".
void appendFixed(std::string& out, double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string_view written(text);
  if (written.ends_with(".0")) written.remove_suffix(2);
  if (written == "-0") written = "0";
  out += written;
}

// Four significant digits keep the label short: 1234.56 gives "1235" and 123456 gives "1.235e+05".
// Values next to zero, negative zero included, are shown as 0.
std::string axisNumber(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4g", std::fabs(value) < 1e-300 ? 0.0 : value);
  return text;
}

// The value range a chart shows: the finite values drawn, widened when flat.
struct ValueRange {
  // The limits start the wrong way round, so any() is false until a finite value has been added.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool any() const { return low <= high; }
  void add(double value) {
    if (!std::isfinite(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // To be called once, after the last add and before the first offset: a flat range would
  // otherwise make offset divide by zero.
  void settle() {
    if (!any()) return;
    if (high - low <= 0.0 || !std::isfinite(high - low)) {
      // A flat range at 100 gets a pad of 5 and shows 95 to 105; one at 3 gets the least pad of 1
      // and shows 2 to 4.
      const double pad = std::max(1.0, std::fabs(low) * 0.05);
      low -= pad;
      high += pad;
      if (!std::isfinite(high - low)) {  // near the float limits: the range of the limits
        low = -std::numeric_limits<float>::max();
        high = std::numeric_limits<float>::max();
      }
    }
  }
  // From the top of the plot, 0 .. height; infinities to the edges.
  double offset(double value, double height) const {
    if (value == std::numeric_limits<double>::infinity()) return 0.0;
    if (value == -std::numeric_limits<double>::infinity()) return height;
    // Large values are near the top, where y is small: in a range of 0 to 10 and a height of 240,
    // 7.5 gives 60. A NaN would pass through the clamp, so callers must sort it out beforehand.
    const double fraction = (high - value) / (high - low);
    return std::clamp(fraction, 0.0, 1.0) * height;
  }
};

// Draws five grid lines from the lowest to the highest value. With 0 to 10 on a time chart they
// stand at y 252, 192, 132, 72 and 12.
void appendValueAxis(std::string& out, const ValueRange& range, double height) {
  out += "<g class=\"ax\">";
  for (int k = 0; k <= 4; ++k) {
    const double value = range.low + (range.high - range.low) * k / 4.0;
    const double y = Top + range.offset(value, height);
    out += "<path class=\"grid\" d=\"M";
    appendFixed(out, Left);
    out += ' ';
    appendFixed(out, y);
    out += "h720\"/><text x=\"";
    appendFixed(out, Left - 6);
    out += "\" y=\"";
    appendFixed(out, y + 4);
    out += "\" text-anchor=\"end\">" + htmlText(axisNumber(value)) + "</text>";
  }
  out += "</g>";
}

void appendTimeAxis(std::string& out, const ReportContent& content) {
  const double span = content.lastTime - content.firstTime;
  // Up to three days the dates alone would repeat from tick to tick, so the clock time is added
  // below them.
  const bool withClock = !(span > 3.0);
  // A span that is zero, negative or not finite gets a single label at the left edge, which also
  // avoids dividing by zero ticks.
  const int ticks = span > 0.0 && std::isfinite(span) ? 5 : 0;
  out += "<g class=\"ax\">";
  for (int k = 0; k <= ticks; ++k) {
    const double time = ticks == 0 ? content.firstTime : content.firstTime + span * k / ticks;
    const double x = Left + (ticks == 0 ? 0.0 : PlotWidth * k / ticks);
    const zqx2csv::StepTexts texts = zqx2csv::makeStepTexts(time, content.referenceDayNumber);
    const std::string label(texts.dateText());
    out += "<path class=\"tick\" d=\"M";
    appendFixed(out, x);
    out += ' ';
    appendFixed(out, Top + TimePlotHeight);
    out += "v5\"/><text x=\"";
    appendFixed(out, x);
    out += "\" y=\"";
    appendFixed(out, Top + TimePlotHeight + 18);
    out += "\" text-anchor=\"";
    // The outer labels are aligned inwards so they do not run past the ends of the plot.
    out += k == 0 ? "start" : (k == ticks ? "end" : "middle");
    out += "\">" + htmlText(label);
    if (withClock) {
      out += "<tspan x=\"";
      appendFixed(out, x);
      out += "\" dy=\"13\">" + htmlText(texts.clockText().substr(0, 5)) + "</tspan>";
    }
    out += "</text>";
  }
  out += "</g>";
}

// The path data of a line in column units across and view-box units down.
void appendLinePath(std::string& out, const DrawnSeries& series, const ValueRange& range) {
  long long previousColumn = 0;
  long long previousY = 0;
  // Points at column 3, y 120, then 4, 115 and 6, 122 in one run give "M3 120l1-5 2 7": an
  // absolute start, then steps from point to point, which are shorter than full coordinates.
  for (const LinePoint& point : series.points) {
    const auto y = static_cast<long long>(std::lround(range.offset(point.value, TimePlotHeight)));
    if (point.startsRun) {
      out.push_back('M');
      appendInteger(out, point.column);
      appendInteger(out, y);
      out.push_back('l');
    } else {
      appendInteger(out, point.column - previousColumn);
      appendInteger(out, y - previousY);
    }
    previousColumn = point.column;
    // The rounded position is kept, not the exact one, so the rounding errors of the steps do not
    // add up along the line.
    previousY = y;
  }
  if (!out.empty() && out.back() == 'l') out.pop_back();
}

void appendInfinityMarks(std::string& out, const DrawnSeries& series, double columnWidth, int colour) {
  if (series.infinities.empty()) return;
  out += "<path class=\"inf f" + std::to_string(colour) + "\" d=\"";
  for (const InfinityMark& mark : series.infinities) {
    out.push_back('M');
    // The marks stand outside the scaled group and work out the middle of their column themselves:
    // with columns 1 unit wide, column 100 is at 164.5.
    appendFixed(out, Left + (mark.column + 0.5) * columnWidth);
    out.push_back(' ');
    appendFixed(out, mark.positive ? Top : Top + TimePlotHeight);
    // Both shapes start at their tip on the plot's edge and reach 8 units into it, pointing up for
    // positive and down for negative infinity.
    out += mark.positive ? "l-4 8h8z" : "l-4-8h8z";
  }
  out += "\"><title>infinite values</title></path>";
}

// The area between two edges of a band, one closed path per run of columns
// where both are numbers, in column units across (a run of one column is a
// vertical stroke: the band's outline shows it).
void appendBandArea(std::string& out, const std::vector<float>& upper, const std::vector<float>& lower,
                    const ValueRange& range) {
  const auto y = [&](float value) { return static_cast<long long>(std::lround(range.offset(value, TimePlotHeight))); };
  const std::size_t columns = std::min(upper.size(), lower.size());
  // Only NaN makes a gap; an infinite edge counts as a number and is drawn at the top or bottom of
  // the plot.
  const auto numbers = [&](std::size_t k) { return !std::isnan(upper[k]) && !std::isnan(lower[k]); };
  for (std::size_t first = 0; first < columns;) {
    if (!numbers(first)) {
      ++first;
      continue;
    }
    std::size_t end = first;
    while (end < columns && numbers(end)) ++end;
    for (std::size_t k = first; k < end; ++k) {
      out.push_back(k == first ? 'M' : 'L');
      appendInteger(out, static_cast<long long>(k));
      appendInteger(out, y(upper[k]));
    }
    // Goes back along the lower edge from the last column to the first. The test comes before the
    // decrement, so the unsigned index also ends properly when the run starts at column 0. Columns
    // 4 to 6 give the upper edge at 4, 5, 6, then the lower at 6, 5, 4.
    for (std::size_t k = end; k-- > first;) {
      out.push_back('L');
      appendInteger(out, static_cast<long long>(k));
      appendInteger(out, y(lower[k]));
    }
    out.push_back('Z');
    first = end;
  }
}

// The band's median as a broken line.
void appendBandMedian(std::string& out, const std::vector<float>& median, const ValueRange& range) {
  // Remembers whether the previous column had a value; after a NaN the next point starts a new
  // part of the line instead of bridging the gap.
  bool open = false;
  for (std::size_t k = 0; k < median.size(); ++k) {
    if (std::isnan(median[k])) {
      open = false;
      continue;
    }
    out.push_back(open ? 'L' : 'M');
    appendInteger(out, static_cast<long long>(k));
    appendInteger(out, static_cast<long long>(std::lround(range.offset(median[k], TimePlotHeight))));
    open = true;
  }
}

// A band with series can still have nothing to draw when its low edge is NaN in each column.
// appendTimeChart then leaves out the paths but keeps the legend entry, greyed.
bool bandDrawn(const DrawnBand* band) {
  if (band == nullptr || band->series == 0) return false;
  return std::any_of(band->low.begin(), band->low.end(), [](float value) { return !std::isnan(value); });
}

}  // namespace

// Works in two passes: first the range over the lines and the band together, so they share one
// scale, then the output with that settled range.
void appendTimeChart(std::string& out, const ReportContent& content, const std::vector<ChartLine>& lines,
                     const std::string& chartId, const DrawnBand* band, const std::string& bandLabel) {
  ValueRange range;
  for (const ChartLine& line : lines)
    for (const LinePoint& point : line.series->points) range.add(point.value);
  const bool withBand = bandDrawn(band);
  if (withBand) {
    for (const float value : band->low) range.add(value);
    for (const float value : band->high) range.add(value);
  }
  range.settle();
  // The number of columns must be positive and the same one the series were reduced to; 360
  // columns are 2 units wide each.
  const double columnWidth = PlotWidth / content.columns;

  out += "<figure class=\"block chart\" id=\"" + chartId + "\" data-t0=\"";
  appendShortest(out, content.firstTime);
  out += "\" data-t1=\"";
  appendShortest(out, content.lastTime);
  out += "\" data-lo=\"";
  // The script reads these two attributes to turn a pointer height into a value. Without finite
  // values the range still holds infinities, so 0 and 1 are written instead.
  appendShortest(out, range.any() ? range.low : 0.0);
  out += "\" data-hi=\"";
  appendShortest(out, range.any() ? range.high : 1.0);
  out += "\"><svg class=\"plot\" viewBox=\"0 0 800 290\" role=\"img\">";
  out += "<rect class=\"frame\" x=\"64\" y=\"12\" width=\"720\" height=\"240\"/>";
  if (range.any()) appendValueAxis(out, range, TimePlotHeight);
  appendTimeAxis(out, content);
  if (!range.any()) {
    out += "<text class=\"empty\" x=\"424\" y=\"136\" text-anchor=\"middle\">no finite value to draw</text>";
  }
  out += "<g class=\"lines\" transform=\"translate(";
  // Shifts by half a column, so column k of the paths falls in the middle of its strip, and scales
  // only across; the heights are already in view-box units.
  appendFixed(out, Left + 0.5 * columnWidth);
  out += " 12) scale(";
  char scale[32];
  // One decimal would be too coarse here: with 2000 columns the width is 0.36, and 0.4 would put
  // the last column about 80 units too far right.
  std::snprintf(scale, sizeof scale, "%.6g", columnWidth);
  out += scale;
  out += " 1)\">";
  // Drawn before the lines so that they lie on top. The three paths share one data-line value, so
  // a click on the legend entry hides them together.
  if (withBand) {
    out += "<path class=\"band\" data-line=\"band\" d=\"";
    appendBandArea(out, band->high, band->low, range);
    out += "\"/><path class=\"band q\" data-line=\"band\" d=\"";
    appendBandArea(out, band->quartile3, band->quartile1, range);
    out += "\"/><path class=\"bandmed\" data-line=\"band\" d=\"";
    appendBandMedian(out, band->median, range);
    out += "\"/>";
  }
  // The index is kept even when an empty line is skipped, so colours and data-line values agree
  // with the legend below.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].series->any()) continue;
    out += "<path class=\"ln c" + std::to_string(i % Colours) + "\" data-line=\"" + std::to_string(i) + "\" d=\"";
    appendLinePath(out, *lines[i].series, range);
    // Writes two lists of equal length and order, the steps and their values, separated by spaces;
    // comparing addresses with the first point tells where no space is due.
    if (lines[i].exactValues) {
      out += "\" data-s=\"";
      for (const LinePoint& point : lines[i].series->points) {
        if (&point != &lines[i].series->points.front()) out.push_back(' ');
        out += std::to_string(point.step);
      }
      out += "\" data-v=\"";
      for (const LinePoint& point : lines[i].series->points) {
        if (&point != &lines[i].series->points.front()) out.push_back(' ');
        appendShortest(out, point.value);
      }
    }
    out += "\"/>";
  }
  out += "</g>";
  // Outside the group, since its scaling across would distort the triangles.
  for (std::size_t i = 0; i < lines.size(); ++i)
    appendInfinityMarks(out, *lines[i].series, columnWidth, static_cast<int>(i % Colours));
  out += "</svg><ul class=\"legend\">";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += "<li data-line=\"" + std::to_string(i) + "\"";
    if (!lines[i].series->any()) out += " class=\"none\" title=\"no finite value\"";
    out += "><i class=\"k" + std::to_string(i % Colours) + "\"></i>" + htmlText(lines[i].label) + "</li>";
  }
  if (band != nullptr && band->series > 0) {
    out += "<li data-line=\"band\"";
    if (!withBand) out += " class=\"none\" title=\"no finite value\"";
    out += "><i class=\"kb\"></i>" + htmlText(bandLabel) + "</li>";
  }
  out += "</ul></figure>";
}

void appendPercentileChart(std::string& out, const std::vector<ChartPlace>& places) {
  ValueRange range;
  for (const ChartPlace& place : places) {
    const PlaceStatistics& s = *place.statistics;
    range.add(s.mean);
    // Percentiles are stored in steps of 5 % from 5 %, so entry k is 5 times (k + 1) percent: 0,
    // 4, 9, 14 and 18 are 5, 25, 50, 75 and 95 %.
    for (const std::size_t k : {0u, 4u, 9u, 14u, 18u}) range.add(s.percentiles[k]);
  }
  range.settle();
  // Counting at least one place avoids a division by zero when there are none.
  const double slot = PlotWidth / static_cast<double>(std::max<std::size_t>(places.size(), 1));
  // Half the width of a box: 12 places have slots of 60 units and reach the limit of 10, 200
  // places have 3.6 and get 1.26.
  const double half = std::clamp(slot * 0.35, 0.5, 10.0);
  // At most about 30 labels, fewer when there are many places and their numbers grow long.
  const std::size_t labelEvery =
      places.size() <= 30 ? 1 : std::max<std::size_t>(1, (places.size() + 14) / 15);

  out += "<figure class=\"block chart spread\"><svg class=\"plot\" viewBox=\"0 0 800 260\" role=\"img\">";
  out += "<rect class=\"frame\" x=\"64\" y=\"12\" width=\"720\" height=\"220\"/>";
  if (range.any()) appendValueAxis(out, range, SpreadPlotHeight);
  else out += "<text class=\"empty\" x=\"424\" y=\"126\" text-anchor=\"middle\">no finite value to draw</text>";
  for (std::size_t i = 0; i < places.size(); ++i) {
    const ChartPlace& place = places[i];
    const PlaceStatistics& s = *place.statistics;
    const double x = Left + (static_cast<double>(i) + 0.5) * slot;
    // Compares with the place before and draws the divider on the border between the two slots,
    // not at a centre.
    if (i > 0 && place.kind != places[i - 1].kind) {
      out += "<path class=\"divide\" d=\"M";
      appendFixed(out, Left + static_cast<double>(i) * slot);
      out += " 12v220\"/>";
    }
    const float p5 = s.percentiles[0], p25 = s.percentiles[4], p50 = s.percentiles[9], p75 = s.percentiles[14],
                p95 = s.percentiles[18];
    out += "<g class=\"pm\" data-kind=\"" + place.kind + "\" data-place=\"" + std::to_string(place.number) +
           "\" data-mean=\"";
    // The numbers are attached even when nothing can be drawn, and the names must stay as the
    // script's hover text asks for them.
    appendShortest(out, s.mean);
    const std::pair<const char*, float> marks[] = {{"p5", p5}, {"p25", p25}, {"p50", p50}, {"p75", p75}, {"p95", p95}};
    for (const auto& [name, value] : marks) {
      out += "\" data-";
      out += name;
      out += "=\"";
      appendShortest(out, value);
    }
    out += "\">";
    if (range.any()) {
      const auto y = [&](float value) { return Top + range.offset(value, SpreadPlotHeight); };
      // Whisker, box and median are gathered in one path. Each part is added only if its own
      // percentiles are numbers, so one NaN does not remove the rest.
      std::string d;
      if (!std::isnan(p5) && !std::isnan(p95)) {
        d += "M";
        appendFixed(d, x);
        d += ' ';
        appendFixed(d, y(p95));
        d += "V";
        appendFixed(d, y(p5));
      }
      if (!std::isnan(p25) && !std::isnan(p75)) {
        d += "M";
        // The box runs from its upper left corner across, down to the 25 % value, back and closed;
        // h is relative and V absolute.
        appendFixed(d, x - half);
        d += ' ';
        appendFixed(d, y(p75));
        d += "h";
        appendFixed(d, 2 * half);
        d += "V";
        appendFixed(d, y(p25));
        d += "h";
        appendFixed(d, -2 * half);
        d += "z";
      }
      if (!std::isnan(p50)) {
        d += "M";
        appendFixed(d, x - half);
        d += ' ';
        appendFixed(d, y(p50));
        d += "h";
        appendFixed(d, 2 * half);
      }
      if (!d.empty()) out += "<path d=\"" + d + "\"/>";
      if (!std::isnan(s.mean)) {
        out += "<circle cx=\"";
        appendFixed(out, x);
        out += "\" cy=\"";
        appendFixed(out, y(s.mean));
        out += "\" r=\"";
        appendFixed(out, std::clamp(half * 0.6, 1.0, 3.0));
        out += "\"/>";
      }
    }
    out += "</g>";
    // Up to 30 places are all labelled. With 200 the step is 214 / 15 = 14, which gives 15 labels.
    if (i % labelEvery == 0) {
      out += "<text class=\"pl\" x=\"";
      appendFixed(out, x);
      out += "\" y=\"248\" text-anchor=\"middle\">" + std::string(place.kind == "zone" ? "Z" : "") +
             std::to_string(place.number) + "</text>";
    }
  }
  out += "</svg></figure>";
}

}  // namespace zqxreport
