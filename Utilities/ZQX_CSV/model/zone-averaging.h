// SPDX-License-Identifier: MIT
// Volume-weighted zone averages of one variable at one step.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "config/run-config.h"

namespace zqx2csv {

// The value the model file gives for a number it does not hold: the quiet NaN
// with the sign bit clear.
float missingModelValue();

// The zones of a run, each as the positions of its listed segments in a row of
// values that holds the segments `rowSegments` (increasing). A listed segment
// that the row does not hold has NaN as its value and its volume.
class ZoneAverager {
 public:
  ZoneAverager() = default;
  ZoneAverager(const RunConfig& config, std::span<const std::int32_t> rowSegments);

  std::int32_t zones() const { return static_cast<std::int32_t>(zoneEnds_.size()); }

  // Takes the volumes of one step (null: the file holds no such variable),
  // once for all the variables averaged at that step.
  void takeVolumes(const float* volumeRow);

  // The average of every zone for the values of one variable at the step of
  // the last volumes taken (null: the file holds no such variable). Within a
  // zone the listed segments are taken in list order, a segment listed twice
  // twice: the volume sum and the sum of value x volume are accumulated in
  // single precision and the average is their quotient. A volume sum of 0
  // gives a NaN (0/0, sign bit set) or an infinity; nothing is guarded.
  void average(const float* valueRow, std::span<float> averages) const;

  // The same for the rows of several variables at that step: row r's averages
  // go to averages[r * zones() ..]. Four rows are taken at once, so that four
  // sums, each in its own zone's list order, are in flight together.
  void average(std::span<const float* const> valueRows, std::span<float> averages) const;

 private:
  std::vector<std::int32_t> positions_;  // every zone's segments, zone after zone; -1: outside the row
  std::vector<std::size_t> zoneEnds_;    // zone z's positions end at zoneEnds_[z - 1]
  std::vector<float> volumes_;           // the volume at each entry of positions_
  std::vector<float> volumeSums_;        // each zone's volume sum

  void averageFour(const float* const* valueRows, float* averages) const;
};

}  // namespace zqx2csv
