// SPDX-License-Identifier: MIT
// Sorting every series in place, and the percentile tables.
#include "stats/sorted-series.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "containers/numbers-up-to.h"
#include "progress-line.h"
#include "stats/percentile-positions.h"
#include "numeric/single-precision.h"
#include "stats/sort-series.h"

namespace zqx2csv {

void sortEverySeries(SeriesTable& series) {
  const std::int64_t total = std::int64_t{series.places()} * series.variables();
  beginProgressPhase("Sorting, series", total);
  std::int64_t sorted = 0;
  std::vector<float> scratch;
  for (const std::int32_t place : numbersUpTo(series.places())) {
    for (const std::int32_t variable : numbersUpTo(series.variables())) {
      sortSeries(series.series(variable, place), scratch);
      advanceProgress(++sorted);
    }
  }
  endProgress();
}

SeriesTable percentileTable(const SeriesTable& sorted) {
  const auto positions = percentilePositions(sorted.steps());
  SeriesTable percentiles(PercentileCount, sorted.variables(), sorted.places());
  for (const std::int32_t place : numbersUpTo(sorted.places())) {
    for (const std::int32_t variable : numbersUpTo(sorted.variables())) {
      for (std::int32_t k = 1; k <= PercentileCount; ++k) {
        percentiles.at(k, variable, place) =
            sorted.steps() == 0
                ? negativeQuietNan()
                : sorted.at(positions[static_cast<std::size_t>(k - 1)], variable, place);
      }
    }
  }
  return percentiles;
}

}  // namespace zqx2csv
