// SPDX-License-Identifier: MIT
// Every series of a table sorted in place, and percentile tables.
#include "stats/sorted-series.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "stats/percentile-positions.h"

namespace zqx2csv {
namespace {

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
  sortEverySeries(table);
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

}  // namespace
}  // namespace zqx2csv
