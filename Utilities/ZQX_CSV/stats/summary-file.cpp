// SPDX-License-Identifier: MIT
// SummaryStats.csv: means per segment and zone, percentiles per variable.
#include "stats/summary-file.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#include "containers/numbers-up-to.h"
#include "parallel/run-threads.h"
#include "records/channels.h"
#include "records/csv-file-format.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"
#include "containers/table-storage.h"
#include "stats/percentile-positions.h"
#include "stats/series-mean.h"

namespace zqx2csv {

namespace {

// Turns series tables into means and writes the summary channel block by block. meansOf reduces a
// series table to the flat mean table that writeSummary receives in SummaryInputs; only that
// reduction is shared among threads. writeSummary opens the channel, then calls the helpers in the
// order the blocks appear, because each helper appends its records directly. The record layouts
// are parsed once and shared by the helpers.
struct SummaryLayouts {
  RecordLayout segmentMeanHeader = RecordLayout::parse(SegmentMeanHeaderRecord.layout);
  RecordLayout zoneMeanHeader = RecordLayout::parse(ZoneMeanHeaderRecord.layout);
  RecordLayout meanRow = RecordLayout::parse(MeanRowRecord.layout);
  RecordLayout segmentPercentileHeader = RecordLayout::parse(SegmentPercentileHeaderRecord.layout);
  RecordLayout zonePercentileHeader = RecordLayout::parse(ZonePercentileHeaderRecord.layout);
  RecordLayout percentileRow = RecordLayout::parse(PercentileRowRecord.layout);
};
// writePercentileRows puts PercentileCount values after the label and name of each row, so a
// layout made for another number stops the build.
static_assert(PercentileRowRecord.perRecord == static_cast<std::size_t>(PercentileCount));

// Parsed on the first call and kept until the program ends, so references to its members stay
// valid.
const SummaryLayouts& layouts() {
  static const SummaryLayouts parsed;
  return parsed;
}

void writeText(std::string_view line) { writeFreeForm(SummaryChannel, {OutputItem(line)}); }

// `names` is indexed without a check and must hold at least `variables` entries.
void writeNamesHeader(const RecordLayout& layout, std::span<const std::string_view> names,
                      std::int32_t variables) {
  FormattedWrite header(SummaryChannel, layout);
  for (const std::int32_t j : numbersUpTo(variables)) {
    header.item(names[static_cast<std::size_t>(j - 1)]);
  }
  header.finish();
}

// The headings are the percentages themselves: k = 1 gives 5, k = 2 gives 10, and k = 20 gives
// 100.
void writePercentileHeader(const RecordLayout& layout) {
  FormattedWrite header(SummaryChannel, layout);
  for (std::int32_t k = 1; k <= PercentileCount; ++k) header.item(5 * k);
  header.finish();
}

// One row per place: its label, then the means of every variable there.
void writeMeanRows(std::span<const std::int32_t> labels, const std::vector<float>& means,
                   std::int32_t variables) {
  // Never reset between rows: the variable varies fastest in `means`, so with 3 variables the
  // second place starts at means[3]. `means` must hold labels x variables values.
  std::size_t next = 0;
  for (std::int32_t label : labels) {
    FormattedWrite row(SummaryChannel, layouts().meanRow);
    row.item(label);
    for (std::int32_t left = variables; left > 0; --left) row.item(means[next++]);
    row.finish();
  }
}

// One row per variable and place, grouped by variable: the place's label, the
// variable's name, then its twenty percentiles there.
void writePercentileRows(std::span<const std::int32_t> labels, const SeriesTable& percentiles,
                         std::span<const std::string_view> names) {
  // The variable is the outer loop, unlike in the mean rows: 2 variables and 3 places give six
  // rows, with the three labels repeated for the second variable.
  for (const std::int32_t j : numbersUpTo(percentiles.variables())) {
    const std::string_view name = names[static_cast<std::size_t>(j - 1)];
    for (const std::int32_t place : numbersUpTo(percentiles.places())) {
      FormattedWrite row(SummaryChannel, layouts().percentileRow);
      row.item(labels[static_cast<std::size_t>(place - 1)]);
      row.item(name);
      for (std::int32_t k = 1; k <= PercentileCount; ++k) row.item(percentiles.at(k, j, place));
      row.finish();
    }
  }
}

// Segment rows carry the model segment numbers, zone rows the zone numbers.
std::span<const std::int32_t> segmentLabels(const RunConfig& config, std::int32_t segments) {
  // A view into the config, not a copy; `segments` must not exceed the size of segmentNumbers.
  return std::span<const std::int32_t>(config.segmentNumbers).first(static_cast<std::size_t>(segments));
}

std::vector<std::int32_t> zoneLabels(std::int32_t zones) {
  std::vector<std::int32_t> labels(static_cast<std::size_t>(zones));
  std::iota(labels.begin(), labels.end(), 1);
  return labels;
}

}  // namespace

SeriesMeans meansOf(const SeriesTable& series) {
  SeriesMeans means{series.variables(), series.places(),
                    allocateTable<float>({series.variables(), series.places()})};
  // The table holds the series one after another in the order of the means
  // (place by place, variable by variable within a place), so runs of them
  // are shared out among the threads.
  constexpr std::size_t SeriesPerRun = 64;
  const std::size_t total = means.values.size();
  const auto length = static_cast<std::size_t>(series.steps());
  // Rounded up so that a shorter last run is counted: 130 series give 193 / 64 = 3 runs, the last
  // with 2 series. An empty table gives 0 runs.
  const std::size_t runs = (total + SeriesPerRun - 1) / SeriesPerRun;
  // No more threads than runs, but at least one even when there are none.
  const int threads = static_cast<int>(std::clamp<std::size_t>(runs, 1, static_cast<std::size_t>(runThreads())));
  // Each fetch_add hands out a run number once, so threads write separate parts of `means` and
  // need no lock. The lambda holds these locals by reference, so they must outlive every worker.
  std::atomic<std::size_t> nextRun{0};
  runOnThreads(threads, [&](int) {
    for (std::size_t run = nextRun.fetch_add(1); run < runs; run = nextRun.fetch_add(1)) {
      // Counted in series; multiplied by `length` it becomes a position among the values. With 100
      // steps, run 1 starts at series 64, value 6400.
      const std::size_t first = run * SeriesPerRun;
      const std::size_t count = std::min(SeriesPerRun, total - first);
      seriesMeans(series.values().data() + first * length, length, count, means.values.data() + first);
    }
  });
  return means;
}

void writeSummary(const RunConfig& config, std::span<const std::string_view> variableNames,
                  const SummaryInputs& tables) {
  const bool zonesDefined = config.zonesDefined();
  const SeriesMeans& segments = tables.segmentMeans;
  const SeriesMeans& zones = tables.zoneMeans;

  openChannel(SummaryChannel, SummaryFileName, OpenStatus::Unknown);
  const SummaryLayouts& layout = layouts();
  // Serves both segment blocks, so the percentile table must not have more places than the mean
  // table.
  const auto segmentRowLabels = segmentLabels(config, segments.places);

  writeText(SegmentMeanTitle);
  writeNamesHeader(layout.segmentMeanHeader, variableNames, segments.variables);
  writeMeanRows(segmentRowLabels, segments.values, segments.variables);

  if (config.percentilesWanted) {
    // The separator goes before each block except the first, so the file neither starts nor ends
    // with one.
    writeText(SummaryBlockSeparator);
    writeText(SegmentPercentileTitle);
    writePercentileHeader(layout.segmentPercentileHeader);
    writePercentileRows(segmentRowLabels, tables.segmentPercentiles, variableNames);
  }

  if (zonesDefined) {
    // Owns the labels that both zone blocks view, so it must live until the last of them is
    // written.
    const std::vector<std::int32_t> zoneRowLabels = zoneLabels(zones.places);
    writeText(SummaryBlockSeparator);
    writeText(ZoneMeanTitle);
    writeNamesHeader(layout.zoneMeanHeader, variableNames, zones.variables);
    writeMeanRows(zoneRowLabels, zones.values, zones.variables);
    if (config.percentilesWanted) {
      writeText(SummaryBlockSeparator);
      writeText(ZonePercentileTitle);
      writePercentileHeader(layout.zonePercentileHeader);
      writePercentileRows(zoneRowLabels, tables.zonePercentiles, variableNames);
    }
  }
}

}  // namespace zqx2csv
