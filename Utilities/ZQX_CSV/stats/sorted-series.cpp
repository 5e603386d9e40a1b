// Sorted copies of the series and their percentile tables.
#include "stats/sorted-series.h"

#include <algorithm>
#include <cstddef>

#include "progress-line.h"
#include "stats/percentile-positions.h"
#include "stats/single-precision.h"
#include "stats/sort-series.h"

namespace zqx2csv {

SeriesTable sortedCopy(const SeriesTable& series) {
  SeriesTable sorted(series.steps(), series.variables(), series.places());
  std::ranges::copy(series.values(), sorted.values().begin());
  beginProgressPhase("Sorting, series", sorted.places());
  for (std::int32_t place = 1; place <= sorted.places(); ++place) {
    advanceProgress(place);
    for (std::int32_t variable = 1; variable <= sorted.variables(); ++variable) {
      sortSeries(sorted.series(variable, place));
    }
  }
  endProgress();
  return sorted;
}

SeriesTable percentileTable(const SeriesTable& sorted) {
  const auto positions = percentilePositions(sorted.steps());
  SeriesTable percentiles(PercentileCount, sorted.variables(), sorted.places());
  for (std::int32_t place = 1; place <= sorted.places(); ++place) {
    for (std::int32_t variable = 1; variable <= sorted.variables(); ++variable) {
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
