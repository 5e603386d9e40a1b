// SPDX-License-Identifier: MIT
// The mean of one series, as the summary file shows it.
#pragma once

#include <span>

namespace zqx2csv {

// The values summed in single precision in their order, the sum divided by the
// count converted to single precision. An empty series gives 0/0: the NaN with
// its sign bit set.
float seriesMean(std::span<const float> series);

}  // namespace zqx2csv
