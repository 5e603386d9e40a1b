// SPDX-License-Identifier: MIT
// Which element of a sorted series stands for each of the twenty percentiles.
#pragma once

#include <array>
#include <cstdint>

namespace zqx2csv {

inline constexpr int PercentileCount = 20;  // 5 %, 10 %, ..., 100 %

// Position p_k (1-based) of percentile 5k % in a sorted series of `steps`
// values: (5 k steps) div 100 in wrapping 32-bit arithmetic with truncating
// division, so p_20 = steps. A position below 1 (fewer than 20 steps) takes
// position 1, the smallest value.
std::array<std::int32_t, PercentileCount> percentilePositions(std::int32_t steps);

}  // namespace zqx2csv
