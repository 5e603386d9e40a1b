// SPDX-License-Identifier: MIT
// Down-sampling of a series to the lowest and highest value per column.
#include "report/series-downsampling.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zqxreport {

TimeColumns::TimeColumns(double first, double last, std::int32_t columns)
    : first_(first), last_(last), columns_(std::max<std::int32_t>(columns, 1)) {}

std::int32_t TimeColumns::column(double time) const {
  const double span = last_ - first_;
  if (!(span > 0.0) || !std::isfinite(span)) return 0;
  const double fraction = (time - first_) / span;
  // Compared before the conversion, so no out-of-range or NaN value is converted.
  if (!(fraction > 0.0)) return 0;
  if (fraction >= 1.0) return columns_ - 1;
  return std::min(static_cast<std::int32_t>(fraction * columns_), columns_ - 1);
}

std::vector<std::int32_t> TimeColumns::columnsOf(std::span<const double> times) const {
  std::vector<std::int32_t> columns(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) columns[i] = column(times[i]);
  return columns;
}

namespace {

// The lowest and the highest value of the steps of one column within a run.
class ColumnExtremes {
 public:
  bool open() const { return open_; }
  std::int32_t column() const { return column_; }

  void start(std::int32_t column, std::int32_t step, float value) {
    open_ = true;
    column_ = column;
    low_ = high_ = {step, value};
  }
  void add(std::int32_t step, float value) {
    if (value < low_.value) low_ = {step, value};
    if (value > high_.value) high_ = {step, value};
  }
  // Appends the column's points in step order and closes it.
  void flush(std::vector<LinePoint>& points, bool& runStarts) {
    if (!open_) return;
    const Extreme& earlier = low_.step <= high_.step ? low_ : high_;
    const Extreme& later = low_.step <= high_.step ? high_ : low_;
    points.push_back({column_, earlier.value, earlier.step, runStarts});
    if (later.step != earlier.step) points.push_back({column_, later.value, later.step, false});
    runStarts = false;
    open_ = false;
  }

 private:
  struct Extreme {
    std::int32_t step = 0;
    float value = 0.0f;
  };
  bool open_ = false;
  std::int32_t column_ = 0;
  Extreme low_;
  Extreme high_;
};

}  // namespace

DrawnSeries downsampleSeries(std::span<const std::int32_t> stepColumns, std::span<const float> values) {
  DrawnSeries drawn;
  ColumnExtremes extremes;
  bool runStarts = true;
  const std::size_t steps = std::min(stepColumns.size(), values.size());
  for (std::size_t first = 0; first < steps;) {
    // The steps of one column, one after the other.
    const std::int32_t column = stepColumns[first];
    std::size_t end = first + 1;
    while (end < steps && stepColumns[end] == column) ++end;

    // Most columns hold only finite values: their lowest and highest value in
    // one branch-free pass, then the first step of each (equal values,
    // negative and positive zero among them, give the first).
    float lowest = values[first], highest = lowest;
    std::uint32_t special = 0;  // the exponent bits of an infinity or NaN
    for (std::size_t i = first; i < end; ++i) {
      const float value = values[i];
      lowest = value < lowest ? value : lowest;
      highest = value > highest ? value : highest;
      special |= static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(value) & 0x7F800000u) == 0x7F800000u);
    }
    const bool finite = special == 0;
    std::size_t low = first, high = first;
    if (finite) {
      while (!(values[low] == lowest)) ++low;
      while (!(values[high] == highest)) ++high;
    }
    if (finite) {
      extremes.start(column, static_cast<std::int32_t>(low + 1), values[low]);
      extremes.add(static_cast<std::int32_t>(high + 1), values[high]);
      extremes.flush(drawn.points, runStarts);
      first = end;
      continue;
    }

    // A column with NaNs or infinities, step by step: each ends the run of values before it.
    for (std::size_t i = first; i < end; ++i) {
      const float value = values[i];
      const auto step = static_cast<std::int32_t>(i + 1);
      if (!std::isfinite(value)) {
        extremes.flush(drawn.points, runStarts);
        runStarts = true;
        if (std::isinf(value)) {
          const bool positive = value > 0;
          const bool marked = !drawn.infinities.empty() && drawn.infinities.back().column == column &&
                              (drawn.infinities.back().positive == positive ||
                               (drawn.infinities.size() > 1 && drawn.infinities[drawn.infinities.size() - 2].column == column));
          if (!marked) drawn.infinities.push_back({column, positive});
        }
        continue;
      }
      if (extremes.open()) {
        extremes.add(step, value);
      } else {
        extremes.start(column, step, value);
      }
    }
    extremes.flush(drawn.points, runStarts);
    first = end;
  }
  return drawn;
}

}  // namespace zqxreport
