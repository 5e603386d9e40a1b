// Zone averages: single-precision sums in the order of each zone's list.
#include "model/zone-averaging.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "numeric/single-precision.h"

namespace zqx2csv {

namespace {

// The number of entries of a list that its count selects (never more than the
// list holds, never below 0).
template <typename T>
std::size_t listedCount(std::int32_t count, const std::vector<T>& list) {
  return static_cast<std::size_t>(std::clamp(count, std::int32_t{0}, static_cast<std::int32_t>(list.size())));
}

}  // namespace

float missingModelValue() { return std::bit_cast<float>(std::uint32_t{0x7FC00000u}); }

ZoneAverager::ZoneAverager(const RunConfig& config, std::int32_t firstSegment, std::int32_t lastSegment) {
  const std::size_t zoneCount = listedCount(config.zoneCount, config.zoneSegments);
  zoneEnds_.reserve(zoneCount);
  for (std::size_t z = 0; z < zoneCount; ++z) {
    const auto& segments = config.zoneSegments[z];
    const std::size_t count = z < config.zoneSegmentCounts.size()
                                  ? listedCount(config.zoneSegmentCounts[z], segments)
                                  : segments.size();
    for (std::size_t k = 0; k < count; ++k) {
      const std::int32_t segment = segments[k];
      positions_.push_back(segment >= firstSegment && segment <= lastSegment ? segment - firstSegment : -1);
    }
    zoneEnds_.push_back(positions_.size());
  }
  volumes_.resize(positions_.size());
  volumeSums_.resize(zoneEnds_.size());
}

void ZoneAverager::takeVolumes(const float* volumeRow) {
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
        weightedSum = addSingle(weightedSum, multiplySingle(value, volumes_[e]));
      }
    } else {
      for (; e < zoneEnds_[z]; ++e) weightedSum = addSingle(weightedSum, multiplySingle(missingModelValue(), volumes_[e]));
    }
    averages[z] = divideSingle(weightedSum, volumeSums_[z]);
  }
}

}  // namespace zqx2csv
