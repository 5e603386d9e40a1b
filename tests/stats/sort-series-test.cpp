// SPDX-License-Identifier: MIT
// The fast sort against the exchange procedure it must reproduce bit for bit.
#include "stats/sort-series.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace zqx2csv {
namespace {

// The reference: N - 1 full passes of neighbour exchanges, "exchange when the
// left value is greater", no early exit.
void exchangeSort(std::vector<float>& x) {
  const std::size_t n = x.size();
  for (std::size_t pass = 1; pass < n; ++pass) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
      if (x[i] > x[i + 1]) std::swap(x[i], x[i + 1]);
    }
  }
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<std::uint32_t> bits;
  for (float v : values) bits.push_back(std::bit_cast<std::uint32_t>(v));
  return bits;
}

std::vector<float> fromBits(std::initializer_list<std::uint32_t> bits) {
  std::vector<float> values;
  for (std::uint32_t b : bits) values.push_back(std::bit_cast<float>(b));
  return values;
}

void expectSameAsExchange(std::vector<float> values) {
  std::vector<float> expected = values;
  exchangeSort(expected);
  sortSeries(values);
  ASSERT_EQ(bitsOf(values), bitsOf(expected));
}

constexpr std::uint32_t PlusZero = 0x00000000u, MinusZero = 0x80000000u;
constexpr std::uint32_t PlusNan = 0x7FC00000u, MinusNan = 0xFFC00000u, SignalingNan = 0x7F800001u;
constexpr std::uint32_t PlusInf = 0x7F800000u, MinusInf = 0xFF800000u;
constexpr std::uint32_t One = 0x3F800000u, Two = 0x40000000u, MinusOne = 0xBF800000u;
constexpr std::uint32_t Subnormal = 0x00000001u, MinusSubnormal = 0x80000001u;
float MinusZeroValue() { return std::bit_cast<float>(MinusZero); }

TEST(SortSeries, HandPickedRunsMatchTheExchangeProcedure) {
  const std::vector<std::vector<float>> cases = {
      {},
      fromBits({Two}),
      fromBits({Two, One}),
      fromBits({One, Two, One, Two}),
      // Zeros of both signs keep their order among themselves.
      fromBits({PlusZero, MinusZero, One, MinusZero, PlusZero, MinusOne}),
      // NaNs stay in place and split the run into stretches sorted separately.
      fromBits({Two, One, PlusNan, MinusOne, MinusInf, MinusNan, PlusInf, One}),
      fromBits({PlusNan, Two, One}),
      fromBits({Two, One, MinusNan}),
      fromBits({PlusNan, MinusNan, SignalingNan}),
      fromBits({PlusInf, MinusInf, Subnormal, MinusSubnormal, PlusZero}),
  };
  for (const auto& values : cases) expectSameAsExchange(values);
}

TEST(SortSeries, KnownResultWithNanAndZeros) {
  std::vector<float> values = fromBits({Two, PlusZero, MinusZero, PlusNan, PlusInf, MinusOne});
  sortSeries(values);
  EXPECT_EQ(bitsOf(values),
            bitsOf(fromBits({PlusZero, MinusZero, Two, PlusNan, MinusOne, PlusInf})));
}

// Random runs drawn from a small pool of values so that ties, zeros of both
// signs, infinities and NaNs meet often, mixed with arbitrary values. Short
// runs and long stretches between NaNs are sorted by different means; both
// must give the exchange procedure's result.
std::vector<float> randomRun(std::mt19937& random, std::size_t length, int nanPerMille) {
  static const std::vector<float> pool =
      fromBits({PlusZero, MinusZero, PlusNan, MinusNan, SignalingNan, PlusInf, MinusInf, One, Two,
                MinusOne, Subnormal, MinusSubnormal, 0x3F800001u, 0x4B000000u, 0xC2C80000u});
  std::vector<float> values;
  for (std::size_t i = 0; i < length; ++i) {
    float v = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: v = std::uniform_real_distribution<float>(-100.0f, 100.0f)(random); break;
      case 1: v = std::bit_cast<float>(std::uniform_int_distribution<std::uint32_t>()(random)); break;
      default: break;
    }
    // NaNs at the rate asked for; the others become negative zeros.
    if (std::isnan(v) && std::uniform_int_distribution<int>(0, 999)(random) >= nanPerMille) v = MinusZeroValue();
    values.push_back(v);
  }
  return values;
}

TEST(SortSeries, RandomShortRunsMatchTheExchangeProcedure) {
  std::mt19937 random(20111129);
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 40)(random);
    const int nanPerMille = std::uniform_int_distribution<int>(0, 3)(random) * 100;  // none to many
    SCOPED_TRACE(trial);
    expectSameAsExchange(randomRun(random, length, nanPerMille));
  }
}

TEST(SortSeries, RandomLongRunsMatchTheExchangeProcedure) {
  std::mt19937 random(87600);
  for (int trial = 0; trial < 40; ++trial) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(200, 3000)(random);
    const int nanPerMille = std::uniform_int_distribution<int>(0, 2)(random);  // a few at most
    SCOPED_TRACE(trial);
    expectSameAsExchange(randomRun(random, length, nanPerMille));
  }
}

}  // namespace
}  // namespace zqx2csv
