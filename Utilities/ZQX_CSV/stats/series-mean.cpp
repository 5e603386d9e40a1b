// SPDX-License-Identifier: MIT
// The mean of one series: a single-precision sum in step order, then one division.
#include "stats/series-mean.h"

#include <cstdint>

#include "numeric/single-precision.h"

namespace zqx2csv {

float seriesMean(std::span<const float> series) {
  float sum = 0.0f;
  for (float value : series) sum = addSingle(sum, value);
  return divideSingle(sum, static_cast<float>(static_cast<std::int32_t>(series.size())));
}

}  // namespace zqx2csv
