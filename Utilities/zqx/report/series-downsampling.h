// SPDX-License-Identifier: MIT
// A long series reduced to what a chart of a given width can show: in every
// pixel column the lowest and the highest value of the steps that fall in it,
// in time order, so a single spike stays visible.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zqxreport {

// Which column of a chart a time falls in: the span from `first` to `last`
// divided evenly into `columns` columns (at least 1). A time before the span,
// or one that is not a number, falls in column 0; one after it in the last.
class TimeColumns {
 public:
  TimeColumns(double first, double last, std::int32_t columns);
  std::int32_t columns() const { return columns_; }
  std::int32_t column(double time) const;
  // The column of every time, in order.
  std::vector<std::int32_t> columnsOf(std::span<const double> times) const;
  double first() const { return first_; }
  double last() const { return last_; }

 private:
  double first_;
  double last_;
  std::int32_t columns_;
};

struct LinePoint {
  std::int32_t column = 0;
  float value = 0.0f;      // finite
  std::int32_t step = 0;   // the step it comes from, counted from 1
  bool startsRun = false;  // the line is broken before this point (first point, or after a gap)
};

// A step whose value is an infinity: marked at its column, never drawn as a value.
struct InfinityMark {
  std::int32_t column = 0;
  bool positive = true;
};

struct DrawnSeries {
  std::vector<LinePoint> points;
  std::vector<InfinityMark> infinities;  // one per column and sign
  bool any() const { return !points.empty(); }
};

// The points to draw of `values` at steps in `stepColumns` (the column of
// each step, as TimeColumns::columnsOf gives them; the same length):
// within a run of finite values, at most two points per column, the lowest
// and the highest (one when they are the same step), in step order. A NaN or
// an infinity ends the run, so the line has a gap there; an infinity is
// marked in its column.
DrawnSeries downsampleSeries(std::span<const std::int32_t> stepColumns, std::span<const float> values);

}  // namespace zqxreport
