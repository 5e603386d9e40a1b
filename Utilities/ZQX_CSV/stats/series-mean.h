// SPDX-License-Identifier: MIT
// The mean of one series, as the summary file shows it.
#pragma once

#include <cstddef>
#include <span>

namespace zqx2csv {

// The values summed in single precision in their order, the sum divided by the
// count converted to single precision. An empty series gives 0/0: the NaN with
// its sign bit set.
float seriesMean(std::span<const float> series);

// The means of `count` series of `length` values each, laid one after another
// from `first`, into means[0 .. count - 1]: each the same as seriesMean's.
// Four series are summed at once, so that four sums, each in its own step
// order, are in flight together.
void seriesMeans(const float* first, std::size_t length, std::size_t count, float* means);

}  // namespace zqx2csv
