// SPDX-License-Identifier: MIT
// Percentile positions for the step counts a run meets.
#include "stats/percentile-positions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace zqx2csv {
namespace {

using Positions = std::array<std::int32_t, PercentileCount>;

TEST(PercentilePositions, TableOfStepCounts) {
  const struct {
    std::int32_t steps;
    Positions positions;
  } cases[] = {
      {20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {30, {1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22, 24, 25, 27, 28, 30}},
      {100, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100}},
      {365, {18, 36, 54, 73, 91, 109, 127, 146, 164, 182, 200, 219, 237, 255, 273, 292, 310, 328,
             346, 365}},
      // Fewer than 20 steps: positions below 1 take the first, smallest value.
      {19, {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {7, {1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 7}},
      {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {87600, {4380, 8760, 13140, 17520, 21900, 26280, 30660, 35040, 39420, 43800, 48180, 52560,
               56940, 61320, 65700, 70080, 74460, 78840, 83220, 87600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    EXPECT_EQ(percentilePositions(c.steps), c.positions);
  }
}

// 5 k N outgrows 32 bits for very long series: the product wraps instead of
// being undefined, and every position still lies within 1..N.
TEST(PercentilePositions, WrappingProductStaysWithinTheSeries) {
  for (std::int32_t steps : {21474837, 100000000, std::numeric_limits<std::int32_t>::max()}) {
    const Positions positions = percentilePositions(steps);
    for (int k = 1; k <= PercentileCount; ++k) {
      const std::uint32_t wrapped = 5u * static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(steps);
      const std::int32_t expected = static_cast<std::int32_t>(wrapped) / 100;
      const std::int32_t position = positions[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(position, expected < 1 ? 1 : expected) << steps << " k=" << k;
      EXPECT_GE(position, 1);
      EXPECT_LE(position, steps);
    }
  }
}

}  // namespace
}  // namespace zqx2csv
