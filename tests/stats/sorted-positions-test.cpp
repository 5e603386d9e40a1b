// SPDX-License-Identifier: MIT
// Selection at sorted positions against the stable sort it must reproduce bit
// for bit, at every position of short series and at the percentile positions
// and their neighbours of long ones.
#include "stats/sorted-positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "stats/percentile-positions.h"
#include "stats/sort-series.h"
#include "support/bit-patterns.h"

namespace zqx2csv {
namespace {

constexpr std::uint32_t PlusZero = 0x00000000u, MinusZero = 0x80000000u;
constexpr std::uint32_t PlusNan = 0x7FC00000u, MinusNan = 0xFFC00000u, SignalingNan = 0x7F800001u;
constexpr std::uint32_t PlusInf = 0x7F800000u, MinusInf = 0xFF800000u;
constexpr std::uint32_t One = 0x3F800000u, Two = 0x40000000u, MinusOne = 0xBF800000u;
constexpr std::uint32_t Subnormal = 0x00000001u, MinusSubnormal = 0x80000001u;

using zqxtest::fromBits;

// Compares the selection with the sorted copy at the given positions, in the
// order given (they need not be sorted, and may repeat).
void expectSameAsSort(const std::vector<float>& series, const std::vector<std::int32_t>& positions,
                      std::vector<std::uint32_t>& scratch) {
  std::vector<float> sorted = series;
  sortSeries(sorted);
  std::vector<float> selected(positions.size(), fromBits(0x12345678u));
  valuesAtSortedPositions(series, positions, selected, scratch);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const float expected = sorted[static_cast<std::size_t>(positions[i] - 1)];
    ASSERT_EQ(std::bit_cast<std::uint32_t>(selected[i]), std::bit_cast<std::uint32_t>(expected))
        << "position " << positions[i] << " of " << series.size();
  }
}

std::vector<std::int32_t> everyPosition(std::size_t length) {
  std::vector<std::int32_t> positions(length);
  for (std::size_t i = 0; i < length; ++i) positions[i] = static_cast<std::int32_t>(i + 1);
  return positions;
}

// The percentile positions with both neighbours, the first and the last, in
// a shuffled order with repeats.
std::vector<std::int32_t> positionsAround(std::size_t length, std::mt19937& random) {
  const auto n = static_cast<std::int32_t>(length);
  std::vector<std::int32_t> positions = {1, 1, n, 2};
  for (const std::int32_t p : percentilePositions(n))
    for (std::int32_t q = p - 1; q <= p + 1; ++q) positions.push_back(std::clamp(q, 1, n));
  std::ranges::shuffle(positions, random);
  return positions;
}

// Kinds of series: values drawn from a small pool (ties, both zeros,
// infinities, NaNs), smooth model-like values, values packed into a few
// neighbouring keys, arbitrary bit patterns, and one huge outlier beside
// packed values (a coarse first histogram whose buckets need refining).
enum class Kind { Pool, Smooth, Packed, Bits, Outlier, Zeros };

std::vector<float> randomSeries(std::mt19937& random, std::size_t length, Kind kind, int nanPerMille) {
  static const std::vector<std::uint32_t> pool = {PlusZero,  MinusZero, PlusNan,        MinusNan,    SignalingNan,
                                                  PlusInf,   MinusInf,  One,            Two,         MinusOne,
                                                  Subnormal, MinusSubnormal, 0x3F800001u, 0x4B000000u, 0xC2C80000u};
  std::uniform_int_distribution<std::uint32_t> anyBits;
  std::vector<float> values(length);
  for (std::size_t i = 0; i < length; ++i) {
    float v = 0.0f;
    switch (kind) {
      case Kind::Pool: v = fromBits(pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)]); break;
      case Kind::Smooth:
        v = std::round((10.0f + std::sin(static_cast<float>(i) / 50.0f) +
                        std::normal_distribution<float>(0.0f, 0.3f)(random)) * 100.0f) / 100.0f;
        break;
      case Kind::Packed: v = fromBits(0x41200000u + std::uniform_int_distribution<std::uint32_t>(0, 5000)(random)); break;
      case Kind::Bits: v = fromBits(anyBits(random)); break;
      case Kind::Outlier:
        v = i == length / 3 ? -3.0e38f : fromBits(0x41200000u + std::uniform_int_distribution<std::uint32_t>(0, 300000)(random));
        break;
      case Kind::Zeros:
        v = fromBits(std::uniform_int_distribution<int>(0, 2)(random) == 0 ? MinusZero : PlusZero);
        if (std::uniform_int_distribution<int>(0, 9)(random) == 0) v = static_cast<float>(std::uniform_int_distribution<int>(-3, 3)(random));
        break;
    }
    // The pool's NaNs kept at the rate asked for (the others become negative
    // zeros), and NaNs at that rate among the other kinds.
    const bool nanHere = std::uniform_int_distribution<int>(0, 999)(random) < nanPerMille;
    if (kind == Kind::Pool && std::isnan(v) && !nanHere) v = fromBits(MinusZero);
    if (kind != Kind::Pool && nanHere) v = fromBits(pool[2 + i % 3]);
    values[i] = v;
  }
  return values;
}

TEST(ValuesAtSortedPositions, HandPickedSeriesAtEveryPosition) {
  const std::vector<std::vector<std::uint32_t>> cases = {
      {Two},
      {Two, One},
      {PlusZero, MinusZero, One, MinusZero, PlusZero, MinusOne},
      {MinusZero, MinusZero, PlusZero},
      {Two, One, PlusNan, MinusOne, MinusInf, MinusNan, PlusInf, One},
      {PlusNan, Two, One},
      {Two, One, MinusNan},
      {PlusNan, MinusNan, SignalingNan},
      {PlusInf, MinusInf, Subnormal, MinusSubnormal, PlusZero, MinusZero},
  };
  std::vector<std::uint32_t> scratch;
  for (const auto& bits : cases) {
    std::vector<float> series;
    for (const std::uint32_t b : bits) series.push_back(fromBits(b));
    SCOPED_TRACE(series.size());
    expectSameAsSort(series, everyPosition(series.size()), scratch);
  }
}

TEST(ValuesAtSortedPositions, RandomShortSeriesAtEveryPosition) {
  std::mt19937 random(5150);
  std::vector<std::uint32_t> scratch;
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 60)(random);
    const auto kind = static_cast<Kind>(trial % 6);
    const int nanPerMille = std::uniform_int_distribution<int>(0, 3)(random) * 100;
    SCOPED_TRACE(trial);
    expectSameAsSort(randomSeries(random, length, kind, nanPerMille), everyPosition(length), scratch);
  }
}

// Long stretches go through the histograms (and their refinement where a
// bucket is large); a NaN now and then splits them.
TEST(ValuesAtSortedPositions, RandomLongSeriesAtPercentilePositions) {
  std::mt19937 random(8760);
  std::vector<std::uint32_t> scratch;
  for (int trial = 0; trial < 120; ++trial) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1000, 60000)(random);
    const auto kind = static_cast<Kind>(trial % 6);
    const int nanPerMille = trial % 4 == 0 ? 1 : 0;
    SCOPED_TRACE(trial);
    expectSameAsSort(randomSeries(random, length, kind, nanPerMille), positionsAround(length, random), scratch);
  }
}

TEST(ValuesAtSortedPositions, LongSeriesAtEveryPosition) {
  std::mt19937 random(2027);
  std::vector<std::uint32_t> scratch;
  for (const Kind kind : {Kind::Smooth, Kind::Outlier, Kind::Zeros, Kind::Bits}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::size_t length = 5000;
    expectSameAsSort(randomSeries(random, length, kind, 0), everyPosition(length), scratch);
  }
}

// Constant, sorted and reversed series, and one long run of zeros whose signs
// alternate, a value or two apart from it.
TEST(ValuesAtSortedPositions, OrderedAndConstantSeries) {
  std::mt19937 random(7);
  std::vector<std::uint32_t> scratch;
  const std::size_t length = 20000;
  std::vector<float> constant(length, 2.5f), ascending(length), descending(length), zeros(length);
  for (std::size_t i = 0; i < length; ++i) {
    ascending[i] = static_cast<float>(i) * 0.25f - 100.0f;
    descending[i] = -ascending[i];
    zeros[i] = fromBits(i % 3 == 0 ? MinusZero : PlusZero);
  }
  zeros[100] = -1.0f;
  zeros[5000] = 1.0f;
  for (const auto* series : {&constant, &ascending, &descending, &zeros}) {
    expectSameAsSort(*series, positionsAround(length, random), scratch);
  }
}

}  // namespace
}  // namespace zqx2csv
