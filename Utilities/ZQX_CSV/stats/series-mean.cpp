// SPDX-License-Identifier: MIT
// The mean of one series: a single-precision sum in step order, then one division.
#include "stats/series-mean.h"

#include <cstdint>

#include "numeric/single-precision.h"

namespace zqx2csv {

// Averages series by adding strictly from left to right, one series at a time or four abreast;
// single-precision rounding depends on that order, so both paths must keep it to give the same
// means.
float seriesMean(std::span<const float> series) {
  float sum = 0.0f;
  for (float value : series) sum = addSingle(sum, value);
  return divideSingle(sum, static_cast<float>(static_cast<std::int32_t>(series.size())));
}

void seriesMeans(const float* first, std::size_t length, std::size_t count, float* means) {
  const auto steps = static_cast<float>(static_cast<std::int32_t>(length));
  std::size_t s = 0;
  // With count 10 the blocks start at 0 and 4, leaving series 8 and 9 to the last loop.
  for (; s + 4 <= count; s += 4) {
    const float* a = first + s * length;
    const float* b = a + length;
    const float* c = b + length;
    const float* d = c + length;
    // Each sum stays with one series; splitting a series over several sums could change its
    // rounding.
    float sumA = 0.0f, sumB = 0.0f, sumC = 0.0f, sumD = 0.0f;
    for (std::size_t t = 0; t < length; ++t) {
      sumA = addSingle(sumA, a[t]);
      sumB = addSingle(sumB, b[t]);
      sumC = addSingle(sumC, c[t]);
      sumD = addSingle(sumD, d[t]);
    }
    means[s] = divideSingle(sumA, steps);
    means[s + 1] = divideSingle(sumB, steps);
    means[s + 2] = divideSingle(sumC, steps);
    means[s + 3] = divideSingle(sumD, steps);
  }
  for (; s < count; ++s) means[s] = seriesMean({first + s * length, length});
}

}  // namespace zqx2csv
