// SPDX-License-Identifier: MIT
// Zone averages: single-precision sums in the order of each zone's list.
#include "model/zone-averaging.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "numeric/single-precision.h"

namespace zqx2csv {

// Turns rows of step values into volume-weighted zone averages. Listed segments are resolved once
// into row positions; takeVolumes must then run for a step before average, which uses the volumes
// and sums it left. A position of -1 or a null row puts this NaN into the sums instead of skipping
// the entry.
float missingModelValue() { return std::bit_cast<float>(std::uint32_t{0x7FC00000u}); }

ZoneAverager::ZoneAverager(const RunConfig& config, std::span<const std::int32_t> rowSegments) {
  zoneEnds_.reserve(config.zoneSegments.size());
  for (const auto& segments : config.zoneSegments) {
    for (const std::int32_t segment : segments) {
      const auto found = std::ranges::lower_bound(rowSegments, segment);
      const bool held = found != rowSegments.end() && *found == segment;
      positions_.push_back(held ? static_cast<std::int32_t>(found - rowSegments.begin()) : -1);
    }
    // Ends are running totals: zones of 2, 0 and 3 segments give 2, 2, 5, so an empty zone repeats
    // the end before it.
    zoneEnds_.push_back(positions_.size());
  }
  volumes_.resize(positions_.size());
  volumeSums_.resize(zoneEnds_.size());
}

void ZoneAverager::takeVolumes(const float* volumeRow) {
  // Runs on across the zones without a reset, since each zone's entries begin where the last one's
  // ended.
  std::size_t e = 0;
  for (std::size_t z = 0; z < zoneEnds_.size(); ++z) {
    // The volume sum is the same for every variable: taken once per step.
    float volumeSum = 0.0f;
    for (; e < zoneEnds_[z]; ++e) {
      const std::int32_t position = positions_[e];
      volumes_[e] = volumeRow != nullptr && position >= 0 ? volumeRow[position] : missingModelValue();
      volumeSum = addSingle(volumeSum, volumes_[e]);
    }
    volumeSums_[z] = volumeSum;
  }
}

void ZoneAverager::average(const float* valueRow, std::span<float> averages) const {
  std::size_t e = 0;
  for (std::size_t z = 0; z < zoneEnds_.size(); ++z) {
    float weightedSum = 0.0f;
    if (valueRow != nullptr) {
      for (; e < zoneEnds_[z]; ++e) {
        const std::int32_t position = positions_[e];
        const float value = position >= 0 ? valueRow[position] : missingModelValue();
        // The value goes first because, when both operands are NaNs, the first one decides the
        // result.
        weightedSum = addSingle(weightedSum, multiplySingle(value, volumes_[e]));
      }
    } else {
      for (; e < zoneEnds_[z]; ++e) weightedSum = addSingle(weightedSum, multiplySingle(missingModelValue(), volumes_[e]));
    }
    averages[z] = divideSingle(weightedSum, volumeSums_[z]);
  }
}

}  // namespace zqx2csv
