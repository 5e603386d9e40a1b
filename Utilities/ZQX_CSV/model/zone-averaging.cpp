// SPDX-License-Identifier: MIT
// Zone averages: single-precision sums in the order of each zone's list.
#include "model/zone-averaging.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "numeric/single-precision.h"

namespace zqx2csv {

float missingModelValue() { return std::bit_cast<float>(std::uint32_t{0x7FC00000u}); }

// Looks up each listed segment once, so that the work per step needs no search. With row segments
// {2, 4, 7}, the zones {4, 7} and {7} give positions {1, 2, 2} and zone ends {2, 3}.
ZoneAverager::ZoneAverager(const RunConfig& config, std::span<const std::int32_t> rowSegments) {
  zoneEnds_.reserve(config.zoneSegments.size());
  for (const auto& segments : config.zoneSegments) {
    for (const std::int32_t segment : segments) {
      const auto found = std::ranges::lower_bound(rowSegments, segment);
      const bool held = found != rowSegments.end() && *found == segment;
      positions_.push_back(held ? static_cast<std::int32_t>(found - rowSegments.begin()) : -1);
    }
    // An empty zone gets an end as well, equal to the one before it, which keeps the zone numbers
    // in step with the configuration.
    zoneEnds_.push_back(positions_.size());
  }
  volumes_.resize(positions_.size());
  volumeSums_.resize(zoneEnds_.size());
}

// Must run before average() at each step, since both the weights and the divisors come from here.
// One missing volume makes its zone's whole sum NaN.
void ZoneAverager::takeVolumes(const float* volumeRow) {
  std::size_t e = 0;
  for (std::size_t z = 0; z < zoneEnds_.size(); ++z) {
    // The volume sum is the same for every variable: taken once per step.
    float volumeSum = 0.0f;
    // The entry index e runs on from zone to zone and is not reset.
    for (; e < zoneEnds_[z]; ++e) {
      const std::int32_t position = positions_[e];
      volumes_[e] = volumeRow != nullptr && position >= 0 ? volumeRow[position] : missingModelValue();
      volumeSum = addSingle(volumeSum, volumes_[e]);
    }
    volumeSums_[z] = volumeSum;
  }
}

// Values 2 and 4 with volumes 1 and 3 give (2 + 12) / 4 = 3.5. The span needs room for one average
// per zone.
void ZoneAverager::average(const float* valueRow, std::span<float> averages) const {
  std::size_t e = 0;
  for (std::size_t z = 0; z < zoneEnds_.size(); ++z) {
    float weightedSum = 0.0f;
    if (valueRow != nullptr) {
      for (; e < zoneEnds_[z]; ++e) {
        const std::int32_t position = positions_[e];
        const float value = position >= 0 ? valueRow[position] : missingModelValue();
        weightedSum = addSingle(weightedSum, multiplySingle(value, volumes_[e]));
      }
    } else {
      // Without a row every value is NaN, yet the entries are still walked so that e reaches the
      // next zone's start.
      for (; e < zoneEnds_[z]; ++e) weightedSum = addSingle(weightedSum, multiplySingle(missingModelValue(), volumes_[e]));
    }
    averages[z] = divideSingle(weightedSum, volumeSums_[z]);
  }
}

// Ten rows that are all present go as two groups of four, then rows 8 and 9 singly.
void ZoneAverager::average(std::span<const float* const> valueRows, std::span<float> averages) const {
  const auto zones = zoneEnds_.size();
  std::size_t r = 0;
  for (; r + 4 <= valueRows.size(); r += 4) {
    const bool allHeld = std::ranges::none_of(valueRows.subspan(r, 4), [](const float* row) { return row == nullptr; });
    // averageFour() does not test its rows for null, so the first group with a null row ends the
    // grouping; that group and all rows after it take the single-row path, which handles null.
    if (!allHeld) break;
    averageFour(valueRows.data() + r, averages.data() + r * zones);
  }
  for (; r < valueRows.size(); ++r) average(valueRows[r], averages.subspan(r * zones, zones));
}

// Each of the four sums takes its additions in the same order as the single-row average; only the
// steps of the four rows are interleaved.
void ZoneAverager::averageFour(const float* const* valueRows, float* averages) const {
  const auto zones = zoneEnds_.size();
  std::size_t e = 0;
  for (std::size_t z = 0; z < zones; ++z) {
    float sum0 = 0.0f, sum1 = 0.0f, sum2 = 0.0f, sum3 = 0.0f;
    for (; e < zoneEnds_[z]; ++e) {
      const std::int32_t position = positions_[e];
      const float volume = volumes_[e];
      const auto at = [&](const float* row) { return position >= 0 ? row[position] : missingModelValue(); };
      sum0 = addSingle(sum0, multiplySingle(at(valueRows[0]), volume));
      sum1 = addSingle(sum1, multiplySingle(at(valueRows[1]), volume));
      sum2 = addSingle(sum2, multiplySingle(at(valueRows[2]), volume));
      sum3 = addSingle(sum3, multiplySingle(at(valueRows[3]), volume));
    }
    // Averages are stored row after row: with 3 zones, the third row's average for zone 1 goes to
    // index 2 * 3 + 1 = 7.
    averages[z] = divideSingle(sum0, volumeSums_[z]);
    averages[zones + z] = divideSingle(sum1, volumeSums_[z]);
    averages[2 * zones + z] = divideSingle(sum2, volumeSums_[z]);
    averages[3 * zones + z] = divideSingle(sum3, volumeSums_[z]);
  }
}

}  // namespace zqx2csv
