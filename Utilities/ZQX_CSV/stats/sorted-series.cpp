// SPDX-License-Identifier: MIT
// The percentile tables, by selection and by sorting.
#include "stats/sorted-series.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#include "containers/numbers-up-to.h"
#include "parallel/run-threads.h"
#include "records/channel-units.h"
#include "records/io-error.h"
#include "run/phase-hooks.h"
#include "platform/interruptions.h"
#include "stats/percentile-positions.h"
#include "numeric/single-precision.h"
#include "stats/sort-series.h"
#include "stats/sorted-positions.h"

namespace zqx2csv {

void sortEverySeries(SeriesTable& series, PhaseProgress& progress) {
  const std::int64_t total = std::int64_t{series.places()} * series.variables();
  progress.begin("Sorting, series", total);
  const auto threads = static_cast<int>(std::min<std::int64_t>(runThreads(), total));
  if (threads <= 1) {
    std::int64_t sorted = 0;
    std::vector<float> scratch;
    for (const std::int32_t place : numbersUpTo(series.places())) {
      for (const std::int32_t variable : numbersUpTo(series.variables())) {
        sortSeries(series.series(variable, place), scratch);
        progress.advance(++sorted);
      }
    }
  } else {
    // Each series is sorted on its own: the threads take them in turn, and
    // the main thread (worker 0) keeps the progress line.
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> sorted{0};
    const std::int64_t variables = series.variables();
    runOnThreads(threads, [&](int worker) {
      std::vector<float> scratch;
      for (std::int64_t index = next.fetch_add(1); index < total; index = next.fetch_add(1)) {
        const auto place = static_cast<std::int32_t>(index / variables + 1);
        const auto variable = static_cast<std::int32_t>(index % variables + 1);
        sortSeries(series.series(variable, place), scratch);
        const std::int64_t done = sorted.fetch_add(1) + 1;
        if (worker == 0) progress.advance(done);
      }
    });
    // The count reached, shown even where the other threads took every
    // series before the main thread took one.
    progress.advance(total);
  }
  progress.end();
}

SeriesTable percentileTable(const SeriesTable& sorted) {
  // All series share one step count, so one set of positions serves the whole table. With 50
  // steps, k = 1 gives 250 / 100 = position 2 and k = 20 gives position 50.
  const auto positions = percentilePositions(sorted.steps());
  SeriesTable percentiles(PercentileCount, sorted.variables(), sorted.places());
  for (const std::int32_t place : numbersUpTo(sorted.places())) {
    for (const std::int32_t variable : numbersUpTo(sorted.variables())) {
      for (std::int32_t k = 1; k <= PercentileCount; ++k) {
        // With 0 steps every position is still 1, an element that does not exist, so the table is
        // not read in that case.
        percentiles.at(k, variable, place) =
            sorted.steps() == 0
                ? negativeQuietNan()
                : sorted.at(positions[static_cast<std::size_t>(k - 1)], variable, place);
      }
    }
  }
  return percentiles;
}

SeriesTable percentilesOfEverySeries(const SeriesTable& series, PhaseProgress& progress) {
  const std::int64_t total = std::int64_t{series.places()} * series.variables();
  SeriesTable percentiles(PercentileCount, series.variables(), series.places());
  const auto positions = percentilePositions(series.steps());
  const std::int64_t variables = series.variables();
  const auto selectOne = [&](std::int64_t index, std::vector<std::uint32_t>& scratch) {
    const auto place = static_cast<std::int32_t>(index / variables + 1);
    const auto variable = static_cast<std::int32_t>(index % variables + 1);
    const std::span<float> out = percentiles.series(variable, place);
    if (series.steps() == 0) {
      std::ranges::fill(out, negativeQuietNan());
    } else {
      valuesAtSortedPositions(series.series(variable, place), positions, out, scratch);
    }
  };
  progress.begin("Sorting, series", total);
  const auto threads = static_cast<int>(std::clamp<std::int64_t>(total, 1, runThreads()));
  try {
    // The threads take the series in turn; the main thread (worker 0) keeps
    // the progress line. Each stops at an interruption before its next series.
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> selected{0};
    runOnThreads(threads, [&](int worker) {
      std::vector<std::uint32_t> scratch;
      for (std::int64_t index = next.fetch_add(1); index < total && zqx::platform::interruption() == 0;
           index = next.fetch_add(1)) {
        selectOne(index, scratch);
        const std::int64_t done = selected.fetch_add(1) + 1;
        if (worker == 0) progress.advance(done);
      }
    });
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  }
  if (zqx::platform::interruption() != 0) raiseInterruption(IoOperation::Write, ConsoleOutputChannel);
  // The count reached, shown even where the other threads took every
  // series before the main thread took one.
  progress.advance(total);
  progress.end();
  return percentiles;
}

}  // namespace zqx2csv
