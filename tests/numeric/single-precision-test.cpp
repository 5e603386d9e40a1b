// SPDX-License-Identifier: MIT
// Means and the single-precision operations behind the statistics.
#include "stats/series-mean.h"
#include "numeric/single-precision.h"
#include "support/bit-patterns.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace zqx2csv {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
using zqxtest::fromBits;

constexpr std::uint32_t MinusNan = 0xFFC00000u;
constexpr std::uint32_t PlusNanWithPayload = 0x7FC01234u;

// Values kept out of the compiler's reach, so the processor computes them.
volatile float zero = 0.0f;
volatile float infinity = std::numeric_limits<float>::infinity();

TEST(SinglePrecision, InvalidOperationsGiveTheNanWithSignBitSet) {
  EXPECT_EQ(bits(divideSingle(zero, zero)), MinusNan);
  EXPECT_EQ(bits(divideSingle(0.0f, 0.0f)), MinusNan);
  EXPECT_EQ(bits(divideSingle(-0.0f, 0.0f)), MinusNan);
  EXPECT_EQ(bits(addSingle(infinity, -infinity)), MinusNan);
  EXPECT_EQ(bits(multiplySingle(zero, infinity)), MinusNan);
  EXPECT_EQ(bits(divideSingle(infinity, infinity)), MinusNan);
}

TEST(SinglePrecision, NanOperandPassesThroughWithItsSign) {
  const float plusNan = fromBits(PlusNanWithPayload);
  EXPECT_EQ(bits(addSingle(plusNan, 1.0f)), PlusNanWithPayload);
  EXPECT_EQ(bits(multiplySingle(2.0f, plusNan)), PlusNanWithPayload);
  EXPECT_EQ(bits(divideSingle(plusNan, 0.0f)), PlusNanWithPayload);
}

TEST(SinglePrecision, BothOperandsNanGiveTheFirstOperandQuieted) {
  struct Case {
    const char* what;
    std::uint32_t first, second, expected;
  };
  const Case cases[] = {
      {"minus then plus", MinusNan, PlusNanWithPayload, MinusNan},
      {"plus then minus", PlusNanWithPayload, MinusNan, PlusNanWithPayload},
      {"two payloads of one sign", 0xFFC00007u, 0xFFC00009u, 0xFFC00007u},
      {"signalling first comes out quiet", 0xFF800001u, 0x7FC00000u, 0xFFC00001u},
      {"signalling second, quiet first", 0x7FC00002u, 0xFF800001u, 0x7FC00002u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Through volatile operands the processor, not the compiler, computes them.
    volatile float a = fromBits(c.first);
    volatile float b = fromBits(c.second);
    EXPECT_EQ(bits(addSingle(a, b)), c.expected);
    EXPECT_EQ(bits(multiplySingle(a, b)), c.expected);
    EXPECT_EQ(bits(divideSingle(a, b)), c.expected);
  }
  // A signalling NaN alone passes through quieted, with its sign.
  volatile float signalling = fromBits(0xFF800001u);
  EXPECT_EQ(bits(addSingle(1.0f, signalling)), 0xFFC00001u);
}

TEST(SeriesMean, FirstNanOfTheSeriesIsTheMean) {
  EXPECT_EQ(bits(seriesMean(std::vector<float>{1.0f, fromBits(PlusNanWithPayload), fromBits(MinusNan)})),
            PlusNanWithPayload);
  EXPECT_EQ(bits(seriesMean(std::vector<float>{fromBits(MinusNan), 2.0f, fromBits(PlusNanWithPayload)})),
            MinusNan);
}

TEST(SinglePrecision, OrdinaryResultsAreSingleIeeeOperations) {
  EXPECT_EQ(divideSingle(1.0f, zero), std::numeric_limits<float>::infinity());
  EXPECT_EQ(divideSingle(-1.0f, zero), -std::numeric_limits<float>::infinity());
  // 1 + 2^-24 rounds to 1 in single precision; a wider intermediate would not.
  EXPECT_EQ(addSingle(addSingle(1.0f, 0x1p-24f), 0x1p-24f), 1.0f);
}

TEST(SeriesMean, SumsInStepOrderInSinglePrecision) {
  // 2^24 + 1 + 1 stays 2^24 when summed one value at a time in single
  // precision; summed wider it would be 2^24 + 2.
  EXPECT_EQ(seriesMean(std::vector<float>{0x1p24f, 1.0f, 1.0f, 0.0f}), 0x1p24f / 4.0f);
  // In the other order the ones add up first.
  EXPECT_EQ(seriesMean(std::vector<float>{1.0f, 1.0f, 0x1p24f, 0.0f}), (0x1p24f + 2.0f) / 4.0f);
  EXPECT_EQ(seriesMean(std::vector<float>{0.1f, 0.2f, 0.3f}), ((0.1f + 0.2f) + 0.3f) / 3.0f);
}

TEST(SeriesMean, SpecialSeries) {
  EXPECT_EQ(bits(seriesMean({})), MinusNan);
  EXPECT_EQ(bits(seriesMean(std::vector<float>{1.0f, fromBits(MinusNan), 2.0f})), MinusNan);
  EXPECT_EQ(bits(seriesMean(std::vector<float>{1.0f, infinity, -infinity})), MinusNan);
  EXPECT_EQ(seriesMean(std::vector<float>{1.0f, infinity}), std::numeric_limits<float>::infinity());
  EXPECT_EQ(seriesMean(std::vector<float>{3.5f}), 3.5f);
}

TEST(SeriesMean, SeriesTakenTogetherGiveTheMeansOfEachAlone) {
  // Seven series of five values laid one after another (four summed at once,
  // then three one by one), with NaNs of both signs, infinities and values
  // whose sums depend on their order; and series of no values.
  const std::vector<float> seven{0x1p24f, 1.0f, 1.0f, 0.0f, 2.0f,          //
                                 1.0f, 1.0f, 0x1p24f, 0.0f, 0.5f,          //
                                 0.1f, fromBits(MinusNan), 0.3f, 1.0f, 2.0f,  //
                                 infinity, 1.0f, -infinity, 3.0f, 4.0f,    //
                                 1.0f, fromBits(PlusNanWithPayload), fromBits(MinusNan), 0.0f, 1.0f,
                                 -3.25f, 0.2f, 7.0f, 1e-30f, 5.0f,  //
                                 0.3f, 0.2f, 0.1f, 1e30f, -1e30f};
  std::vector<float> together(7);
  seriesMeans(seven.data(), 5, 7, together.data());
  for (std::size_t s = 0; s < 7; ++s)
    EXPECT_EQ(bits(together[s]), bits(seriesMean({seven.data() + 5 * s, 5}))) << "series " << s;

  std::vector<float> empty(5, 1.0f);
  seriesMeans(seven.data(), 0, 5, empty.data());
  for (const float mean : empty) EXPECT_EQ(bits(mean), MinusNan);
}

}  // namespace
}  // namespace zqx2csv
