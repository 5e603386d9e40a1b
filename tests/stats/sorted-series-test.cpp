// SPDX-License-Identifier: MIT
// Every series of a table sorted in place, and percentile tables.
#include "stats/sorted-series.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "parallel/run-threads.h"
#include "stats/percentile-positions.h"

namespace zqx2csv {
namespace {

NoProgress noProgress;

// A table whose series (v, p) holds the values steps, steps - 1, ..., 1, each
// plus 1000 v + 100 p, so every series is reversed and tells where it is.
SeriesTable descendingTable(std::int32_t steps, std::int32_t variables, std::int32_t places) {
  SeriesTable table(steps, variables, places);
  for (std::int32_t p = 1; p <= places; ++p)
    for (std::int32_t v = 1; v <= variables; ++v)
      for (std::int32_t t = 1; t <= steps; ++t)
        table.at(t, v, p) = static_cast<float>(steps - t + 1 + 1000 * v + 100 * p);
  return table;
}

// Sorted in place: the table of a sorted series.
SeriesTable sorted(SeriesTable table) {
  sortEverySeries(table, noProgress);
  return table;
}

TEST(SortedSeries, EverySeriesSortedByItselfWhereItLies) {
  const SeriesTable table = sorted(descendingTable(5, 2, 3));
  for (std::int32_t p = 1; p <= 3; ++p)
    for (std::int32_t v = 1; v <= 2; ++v)
      for (std::int32_t t = 1; t <= 5; ++t) EXPECT_EQ(table.at(t, v, p), static_cast<float>(t + 1000 * v + 100 * p));
}

// Percentile k of series (v, p) in the descending table is the value at
// position p_k of the sorted series, i.e. p_k + 1000 v + 100 p.
TEST(SortedSeries, PercentilesPickThePositionsOfEverySeries) {
  for (std::int32_t steps : {1, 7, 19, 20, 30, 365}) {
    SCOPED_TRACE(steps);
    const SeriesTable percentiles = percentileTable(sorted(descendingTable(steps, 2, 2)));
    ASSERT_EQ(percentiles.steps(), PercentileCount);
    const auto positions = percentilePositions(steps);
    for (std::int32_t p = 1; p <= 2; ++p)
      for (std::int32_t v = 1; v <= 2; ++v)
        for (std::int32_t k = 1; k <= PercentileCount; ++k)
          EXPECT_EQ(percentiles.at(k, v, p),
                    static_cast<float>(positions[static_cast<std::size_t>(k - 1)] + 1000 * v + 100 * p));
  }
}

TEST(SortedSeries, NoStepsGiveNanPercentilesWithSignBitSet) {
  const SeriesTable percentiles = percentileTable(sorted(SeriesTable(0, 2, 3)));
  ASSERT_EQ(percentiles.values().size(), 20u * 2u * 3u);
  for (float value : percentiles.values()) EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0xFFC00000u);
}

TEST(SortedSeries, EmptyTablesStayEmpty) {
  EXPECT_EQ(percentileTable(sorted(SeriesTable(10, 2, 0))).values().size(), 0u);
  EXPECT_EQ(percentileTable(sorted(SeriesTable(10, 0, 4))).values().size(), 0u);
}

std::vector<std::uint32_t> bitsOf(const SeriesTable& table) {
  std::vector<std::uint32_t> bits;
  for (const float v : table.values()) bits.push_back(std::bit_cast<std::uint32_t>(v));
  return bits;
}

// The selection on the run's threads gives the percentile table of the
// sorted table bit for bit, and leaves the table as it was. Each series
// mixes smooth values, zeros of both signs, ties and the odd NaN; the step
// counts take short series, the NaN-only case and long ones.
TEST(SortedSeries, SelectionOnEveryThreadCountMatchesTheSortedTable) {
  std::mt19937 random(365);
  for (const std::int32_t steps : {1, 19, 20, 365, 8760}) {
    SeriesTable table(steps, 3, 7);
    for (float& v : table.values()) {
      const int draw = std::uniform_int_distribution<int>(0, 99)(random);
      v = draw < 2    ? std::bit_cast<float>(0xFFC00000u)
          : draw < 12 ? std::bit_cast<float>(draw % 2 == 0 ? 0x80000000u : 0u)
          : draw < 30 ? 4.25f
                      : std::normal_distribution<float>(5.0f, 2.0f)(random);
    }
    for (float& v : table.series(2, 3)) v = std::bit_cast<float>(0x7FC00001u);
    const std::vector<std::uint32_t> before = bitsOf(table);
    const std::vector<std::uint32_t> expected = bitsOf(percentileTable(sorted(table)));
    for (const int threads : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << steps << " steps, " << threads << " threads");
      setRunThreads(threads);
      const SeriesTable selected = percentilesOfEverySeries(table, noProgress);
      setRunThreads(0);
      EXPECT_EQ(selected.steps(), PercentileCount);
      EXPECT_EQ(bitsOf(selected), expected);
      EXPECT_EQ(bitsOf(table), before);
    }
  }
  EXPECT_EQ(bitsOf(percentilesOfEverySeries(SeriesTable(0, 2, 3), noProgress)), bitsOf(percentileTable(SeriesTable(0, 2, 3))));
  EXPECT_EQ(percentilesOfEverySeries(SeriesTable(10, 0, 4), noProgress).values().size(), 0u);
}

}  // namespace
}  // namespace zqx2csv
