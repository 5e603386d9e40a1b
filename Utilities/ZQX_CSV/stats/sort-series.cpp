// SPDX-License-Identifier: MIT
// Sorting a series: every stretch between NaNs sorted stably by value, short
// stretches by a merge sort, long ones by a radix sort on the value's bits.
#include "stats/sort-series.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zqx2csv {

namespace {

// Below this length a comparison sort is quicker than three radix passes.
constexpr std::size_t RadixSortMinimum = 256;

// An unsigned key in the order of the values (NaN excluded): negative values
// have all bits flipped, the others the sign bit set. A negative zero takes
// the key of a positive zero, since the two compare equal and keep their order.
std::uint32_t orderKey(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  if (bits == 0x80000000u) bits = 0;
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Least-significant-digit radix sort in three passes of 11, 11 and 10 bits.
// Each pass distributes the values in their current order, so values with
// equal keys keep their order: the sort is stable.
void radixSort(std::span<float> values, std::vector<float>& scratch) {
  constexpr int Passes = 3;
  constexpr int DigitBits = 11;
  constexpr std::size_t Buckets = std::size_t{1} << DigitBits;
  const auto digit = [](std::uint32_t key, int pass) {
    return static_cast<std::size_t>((key >> (pass * DigitBits)) & (Buckets - 1));
  };

  std::array<std::array<std::size_t, Buckets>, Passes> counts{};
  for (float value : values) {
    const std::uint32_t key = orderKey(value);
    for (int pass = 0; pass < Passes; ++pass) ++counts[static_cast<std::size_t>(pass)][digit(key, pass)];
  }

  scratch.resize(values.size());
  float* from = values.data();
  float* to = scratch.data();
  for (int pass = 0; pass < Passes; ++pass) {
    auto& count = counts[static_cast<std::size_t>(pass)];
    // A digit that every value shares moves nothing.
    if (std::ranges::any_of(count, [&](std::size_t c) { return c == values.size(); })) continue;
    std::size_t offset = 0;
    for (std::size_t& c : count) offset += std::exchange(c, offset);
    for (std::size_t i = 0; i < values.size(); ++i) {
      to[count[digit(orderKey(from[i]), pass)]++] = from[i];
    }
    std::swap(from, to);
  }
  if (from != values.data()) std::copy(from, from + values.size(), values.data());
}

}  // namespace

void sortSeries(std::span<float> series) {
  std::vector<float> scratch;
  sortSeries(series, scratch);
}

void sortSeries(std::span<float> series, std::vector<float>& scratch) {
  auto stretchBegin = series.begin();
  const auto end = series.end();
  while (stretchBegin != end) {
    const auto stretchEnd = std::find_if(stretchBegin, end, [](float x) { return std::isnan(x); });
    const std::span<float> stretch(stretchBegin, stretchEnd);
    if (stretch.size() >= RadixSortMinimum) {
      radixSort(stretch, scratch);
    } else {
      // operator< on values without NaN is a strict weak order in which -0
      // and +0 are equivalent; the stable sort keeps equivalent values in order.
      std::stable_sort(stretch.begin(), stretch.end());
    }
    if (stretchEnd == end) break;
    stretchBegin = stretchEnd + 1;
  }
}

}  // namespace zqx2csv
