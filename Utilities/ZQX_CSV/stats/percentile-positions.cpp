// SPDX-License-Identifier: MIT
// Percentile positions from the number of steps.
#include "stats/percentile-positions.h"

namespace zqx2csv {

std::array<std::int32_t, PercentileCount> percentilePositions(std::int32_t steps) {
  std::array<std::int32_t, PercentileCount> positions{};
  for (int k = 1; k <= PercentileCount; ++k) {
    // The product wraps as two's complement for very long series instead of
    // being undefined.
    const std::uint32_t product =
        5u * static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(steps);
    const std::int32_t position = static_cast<std::int32_t>(product) / 100;
    positions[static_cast<std::size_t>(k - 1)] = position < 1 ? 1 : position;
  }
  return positions;
}

}  // namespace zqx2csv
