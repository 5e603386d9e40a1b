// SPDX-License-Identifier: MIT
// Counting 1..count at the edges of the 32-bit range.
#include "containers/numbers-up-to.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace zqx2csv {
namespace {

// Checks that a count from 1 keeps its size, ends and order at the largest 32-bit value, and is
// empty for counts below 1.
TEST(NumbersUpTo, FromOneToTheCountWithoutOverflow) {
  constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
  const auto all = numbersUpTo(Largest);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(Largest));
  EXPECT_EQ(all.front(), 1);
  EXPECT_EQ(all.back(), Largest);
  // Position i holds i + 1, so position Largest - 2 holds Largest - 1, the last value before the
  // end.
  EXPECT_EQ(all[static_cast<std::size_t>(Largest) - 2], Largest - 1);

  std::vector<std::int32_t> three;
  for (const std::int32_t n : numbersUpTo(3)) three.push_back(n);
  EXPECT_EQ(three, (std::vector<std::int32_t>{1, 2, 3}));
  for (const std::int32_t none : {0, -1, std::numeric_limits<std::int32_t>::min()}) EXPECT_TRUE(numbersUpTo(none).empty());
}

}  // namespace
}  // namespace zqx2csv
