// SPDX-License-Identifier: MIT
// The report's numbers: one pass of the program's extraction over the model
// file, the means before the sort, the drawn points from the series in step
// order, then the sort and the percentiles.
#include "report/report-content.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <exception>
#include <filesystem>
#include <optional>

#include "common/command-errors.h"
#include "containers/table-storage.h"
#include "model/extract-series.h"
#include "model/model-inventory.h"
#include "model/step-calendar.h"
#include "numeric/single-precision.h"
#include "platform/utf8-names.h"
#include "progress-line.h"
#include "records/channels.h"
#include "records/name-field.h"
#include "run/phase-hooks.h"
#include "run/run-end.h"
#include "stats/percentile-positions.h"
#include "stats/series-mean.h"
#include "stats/sort-series.h"
#include "stats/summary-file.h"

namespace zqxreport {

namespace {

using zqxtool::CommandError;

// The bytes of the lines of all the time charts of a page.
constexpr std::int64_t PageLineBytes = 4'200'000;


// Values of one batch of series: about 128 MiB.
constexpr std::int64_t BatchValues = std::int64_t{1} << 25;
// The column means of the sampled series of the charts of one batch: about 64 MiB.
constexpr std::int64_t BandSampleBytes = std::int64_t{64} << 20;
// A band counts as this many lines in the page's budget of line bytes.
constexpr std::int64_t BandLines = 5;

// The value at fraction `q` of a sorted list (the nearest rank).
float atFraction(const std::vector<float>& sorted, double q) {
  // The list must not be empty, or size() - 1 wraps round. Adding 0.5 before the cut rounds to the
  // nearest index: with 4 values the median index is 1.5, which becomes 2, the upper of the two
  // middle values.
  const double index = q * static_cast<double>(sorted.size() - 1);
  return sorted[static_cast<std::size_t>(index + 0.5)];
}

// One chart of one variable (its segments or its zones), filled series by
// series in place order: the first LinesPerChart become drawn lines, the
// others the band; the first `shown` get their statistics.
class ChartAccumulator {
 public:
  // Capping shown at places means statistics_ never holds entries for places that do not exist.
  ChartAccumulator(std::int64_t places, std::int32_t columns, std::int64_t shown)
      : places_(places), columns_(columns), shown_(std::min(places, shown)) {
    const std::int64_t rest = std::max<std::int64_t>(places - LinesPerChart, 0);
    // Division rounded up, so that at most BandSampleSeries series are sampled. With 5000 places,
    // 4990 go to the band and the stride is 7037 / 2048 = 3, which samples 1664 of them.
    stride_ = rest <= BandSampleSeries ? 1 : (rest + BandSampleSeries - 1) / BandSampleSeries;
    lines_.resize(static_cast<std::size_t>(std::min<std::int64_t>(places, LinesPerChart)));
    statistics_.resize(static_cast<std::size_t>(shown_));
    // The band's arrays are allocated only when some places are not drawn as lines; finish takes
    // an empty low as "no band".
    if (rest > 0) {
      const auto c = static_cast<std::size_t>(columns);
      band_.low.assign(c, std::numeric_limits<float>::quiet_NaN());
      band_.high.assign(c, std::numeric_limits<float>::quiet_NaN());
      sums_.resize(c);
      counts_.resize(c);
    }
  }

  // Series `place` (from 0) in step order; sorted in place for its statistics.
  void add(std::int64_t place, std::span<float> series, const std::vector<std::int32_t>& stepColumns,
           std::vector<float>& scratch) {
    // Drawing or banding must come before the statistics below, because sortSeries destroys the
    // step order that stepColumns refers to.
    if (place < LinesPerChart) {
      lines_[static_cast<std::size_t>(place)] = downsampleSeries(stepColumns, series);
    } else {
      addToBand(place, series, stepColumns);
    }
    if (place < shown_) {
      PlaceStatistics& entry = statistics_[static_cast<std::size_t>(place)];
      // Taken while the values are still in step order.
      entry.mean = zqx2csv::seriesMean(series);
      zqx2csv::sortSeries(series, scratch);
      const auto positions = zqx2csv::percentilePositions(static_cast<std::int32_t>(series.size()));
      for (std::size_t k = 0; k < entry.percentiles.size(); ++k) {
        // The positions count from 1, hence the - 1. An empty series has no element to take, so
        // its percentiles become NaN.
        entry.percentiles[k] = series.empty() ? zqx2csv::negativeQuietNan()
                                              : series[static_cast<std::size_t>(positions[k] - 1)];
      }
    }
  }

  // Counts on the places of a chart arriving in ascending order, as batchesOf lays them out, so
  // that the end of the latest batch tells how many have been added.
  bool complete(std::int64_t placesAdded) const { return placesAdded >= places_; }

  // Moves the results out, so it may be called only once per chart; compute erases the accumulator
  // right after.
  void finish(std::vector<DrawnSeries>& lines, DrawnBand& band, std::vector<PlaceStatistics>& statistics) {
    lines = std::move(lines_);
    statistics = std::move(statistics_);
    if (band_.low.empty()) return;
    const auto c = static_cast<std::size_t>(columns_);
    // Starting from NaN leaves a gap in columns where no sampled series has a finite value.
    band_.quartile1.assign(c, std::numeric_limits<float>::quiet_NaN());
    band_.median = band_.quartile1;
    band_.quartile3 = band_.quartile1;
    std::vector<float> column;
    for (std::size_t k = 0; k < c; ++k) {
      column.clear();
      // samples_ holds one row of c means per sampled series: with 720 columns, column 5 of row 2
      // is at 2 * 720 + 5 = 1445.
      for (std::size_t row = 0; row < samples_.size() / c; ++row) {
        const float value = samples_[row * c + k];
        // NaN must stay out of the list, because it breaks the ordering std::sort relies on.
        if (!std::isnan(value)) column.push_back(value);
      }
      if (column.empty()) continue;
      std::sort(column.begin(), column.end());
      band_.quartile1[k] = atFraction(column, 0.25);
      band_.median[k] = atFraction(column, 0.5);
      band_.quartile3[k] = atFraction(column, 0.75);
    }
    band = std::move(band_);
    samples_ = {};
  }

 private:
  // Every band series widens low and high, but only each stride_-th one leaves a row of column
  // means for the quartiles.
  void addToBand(std::int64_t place, std::span<const float> series, const std::vector<std::int32_t>& stepColumns) {
    ++band_.series;
    std::fill(sums_.begin(), sums_.end(), 0.0);
    std::fill(counts_.begin(), counts_.end(), 0);
    for (std::size_t t = 0; t < series.size() && t < stepColumns.size(); ++t) {
      const float value = series[t];
      // NaN and infinities are left out so that one such value does not spoil the limits or the
      // mean of its column.
      if (!std::isfinite(value)) continue;
      const auto k = static_cast<std::size_t>(stepColumns[t]);
      // The negated comparison is also true while low is still NaN, so the first finite value
      // replaces it; a plain value < low would never start.
      if (!(band_.low[k] <= value)) band_.low[k] = value;
      if (!(band_.high[k] >= value)) band_.high[k] = value;
      sums_[k] += value;
      ++counts_[k];
    }
    // Counted from the first band series: with a stride of 3, places 10, 13, 16 and so on are
    // sampled.
    if ((place - LinesPerChart) % stride_ != 0) return;
    ++band_.sampled;
    for (std::size_t k = 0; k < sums_.size(); ++k) {
      // Each sampled series adds a full row, with NaN for columns it has no finite value in;
      // finish depends on rows of equal length.
      samples_.push_back(counts_[k] == 0 ? std::numeric_limits<float>::quiet_NaN()
                                         : static_cast<float>(sums_[k] / static_cast<double>(counts_[k])));
    }
  }

  std::int64_t places_;
  std::int32_t columns_;
  std::int64_t shown_;
  std::int64_t stride_ = 1;
  std::vector<DrawnSeries> lines_;
  std::vector<PlaceStatistics> statistics_;
  DrawnBand band_;
  std::vector<double> sums_;           // of the series being added, by column
  std::vector<std::int64_t> counts_;
  std::vector<float> samples_;         // the sampled series' column means, one row each
};

enum class PlaceKind { Segments, Zones };

// Sections whose places [first, first + count) of one kind are read in one pass.
struct Batch {
  // Indices into config.variableIndices and content.variables, not variable numbers of the model
  // file.
  std::vector<std::size_t> sections;
  std::int64_t first = 0;
  std::int64_t count = 0;
};

// Splits the work so that one extraction stays near BatchValues values. Either one section is cut
// into slices of places, or several whole sections share a batch. In both cases the places of a
// section come in ascending order, as ChartAccumulator needs.
std::vector<Batch> batchesOf(std::size_t sections, std::int64_t places, std::int64_t steps, std::int32_t columns) {
  std::vector<Batch> batches;
  if (places <= 0) return batches;
  // With 10000 steps a batch holds 33554432 / 10000 = 3355 series. A series longer than a whole
  // batch still gets one to itself, through the lower limit of 1.
  const std::int64_t perBatch = std::max<std::int64_t>(1, BatchValues / std::max<std::int64_t>(steps, 1));
  if (places > perBatch) {
    // With 3355 series per batch, 8000 places become slices of 3355, 3355 and 1290. All slices of
    // one section come before the next section, so only one chart is being filled at a time.
    for (std::size_t section = 0; section < sections; ++section)
      for (std::int64_t first = 0; first < places; first += perBatch)
        batches.push_back({{section}, first, std::min(perBatch, places - first)});
    return batches;
  }
  // With 500 places and 3355 series per batch, 6 sections share one read.
  std::int64_t group = std::max<std::int64_t>(1, perBatch / places);
  const std::int64_t sampledRows = std::min<std::int64_t>(std::max<std::int64_t>(places - LinesPerChart, 0), BandSampleSeries);
  // The sections of a batch hold their sample rows at the same time, 4 bytes per mean. At 2048
  // rows and 720 columns a section needs 5898240 bytes, so the group is held to 11.
  if (sampledRows > 0) group = std::min(group, std::max<std::int64_t>(1, BandSampleBytes / (sampledRows * columns * 4)));
  for (std::size_t section = 0; section < sections; section += static_cast<std::size_t>(group)) {
    Batch batch{{}, 0, places};
    for (std::size_t s = section; s < sections && s < section + static_cast<std::size_t>(group); ++s) batch.sections.push_back(s);
    batches.push_back(std::move(batch));
  }
  return batches;
}

// The run configuration of one batch: its variables, and its slice of the
// segments or of the zones, as zqx2csv would run it.
zqx2csv::RunConfig batchConfig(const zqx2csv::RunConfig& config, const Batch& batch, PlaceKind kind) {
  // Only one kind of place is filled in, so the other list stays empty in the partial run.
  zqx2csv::RunConfig part;
  part.modelFileName = config.modelFileName;
  part.volumeVariableIndex = config.volumeVariableIndex;
  // The order of the sections is kept: variable i + 1 of the extracted table is batch.sections[i],
  // which compute relies on.
  for (const std::size_t section : batch.sections) part.variableIndices.push_back(config.variableIndices[section]);
  const auto first = static_cast<std::ptrdiff_t>(batch.first);
  const auto last = static_cast<std::ptrdiff_t>(batch.first + batch.count);
  if (kind == PlaceKind::Segments) {
    part.segmentNumbers.assign(config.segmentNumbers.begin() + first, config.segmentNumbers.begin() + last);
  } else {
    part.zoneSegments.assign(config.zoneSegments.begin() + first, config.zoneSegments.begin() + last);
  }
  for (std::int32_t i = 1; i <= part.variableCount(); ++i) {
    // Each variable of the part gets default file names; the names shown in the report come from
    // the full configuration in compute.
    part.csvFileNames.push_back(zqx2csv::defaultCsvFileName(i));
    part.zoneCsvFileNames.push_back(zqx2csv::zoneCsvFileNameFor(part.csvFileNames.back()));
  }
  return part;
}

// Settles the page limits and the common time columns first, since every accumulator is sized by
// them, and then reads the series batch by batch.
ReportContent compute(const ReportSource& source, const zqx::ModelFile& file, const zqx2csv::PhaseHooks& hooks) {
  const zqx2csv::RunConfig& config = source.config;
  ReportContent content;
  content.modelPath = source.modelPath;
  content.controlPath = source.controlPath;
  content.fileSegments = file.segmentCount();
  content.fileVariables = file.variableCount();
  content.steps = file.stepCount();
  content.referenceDate = file.referenceDate();

  const zqx2csv::ModelInventory inventory = runInventory(file, config);
  content.referenceDayNumber = inventory.referenceDayNumber;
  const bool zones = config.zonesDefined();
  const std::int64_t segments = config.segmentCount();
  const std::int64_t zoneCount = zones ? config.zoneCount() : 0;
  content.selectedVariables = config.variableCount();
  // Variables beyond MaxSections are never extracted; selectedVariables keeps the full count.
  const auto sections = static_cast<std::size_t>(std::min<std::int64_t>(config.variableCount(), MaxSections));
  content.tableRows = tableRowsPerSection(static_cast<std::int64_t>(sections));
  content.spreadMarks = spreadMarksPerSection(static_cast<std::int64_t>(sections));
  // One statistics list serves both the table and the spread chart, so it has to cover the longer.
  // For 100 sections these are 80 and 100, so 100 places are kept.
  const std::int64_t shown = std::max(content.tableRows, content.spreadMarks);

  std::vector<double> stepTimes(static_cast<std::size_t>(content.steps));
  file.readStepTimes(1, content.steps, stepTimes);
  if (!stepTimes.empty()) {
    content.firstTime = stepTimes.front();
    content.lastTime = stepTimes.back();
  }
  content.segmentNumbers.assign(config.segmentNumbers.begin(), config.segmentNumbers.end());
  if (zones) {
    content.volumeVariable = config.volumeVariableIndex;
    content.volumeName = trimmedName(inventory.variableName(config.volumeVariableIndex));
    for (const auto& zone : config.zoneSegments) content.zoneSizes.push_back(static_cast<std::int32_t>(zone.size()));
  }

  // The lines of one chart in the byte budget: 25 places count as 10 lines and a band, 10 + 5 =
  // 15.
  const auto linesOf = [](std::int64_t places) {
    return std::min<std::int64_t>(places, LinesPerChart) + (places > LinesPerChart ? BandLines : 0);
  };
  const auto drawnZones = std::min<std::int64_t>(zoneCount, LinesPerChart);
  // Drawn zone lines cost more per column, so they are taken out of the first sum and passed
  // separately; a zone band stays in the first. With 100 sections, 25 segments and 12 zones this
  // is 2000 and 1000 lines, or 58000 bytes per column, which gives 72 columns.
  content.columns = chartColumns(static_cast<std::int64_t>(sections) * (linesOf(segments) + linesOf(zoneCount) - drawnZones),
                                 static_cast<std::int64_t>(sections) * drawnZones, PageLineBytes);
  const std::vector<std::int32_t> stepColumns =
      TimeColumns(content.firstTime, content.lastTime, content.columns).columnsOf(stepTimes);
  // Frees the step times before the large batches are read; from here on only stepColumns is
  // needed.
  stepTimes = {};

  content.variables.resize(sections);
  for (std::size_t v = 0; v < sections; ++v) {
    VariableReport& variable = content.variables[v];
    variable.number = config.variableIndices[v];
    variable.name = trimmedName(inventory.variableName(variable.number));
    if (file.holdsVariable(variable.number)) variable.description = trimmedName(file.variableDescription(variable.number).view());
    // The list of names may be shorter than the variables, and a selection from options shows no
    // CSV name.
    if (v < config.csvFileNames.size() && !source.controlPath.empty())
      variable.csvName = std::string(zqx2csv::nameFieldFileName(config.csvFileNames[v]));
  }

  // A batch at a time: its series read as zqx2csv reads them, each one drawn,
  // added to its band, and (for the places shown) its mean taken before the
  // sort and its percentiles after.
  std::vector<float> scratch;
  for (const PlaceKind kind : {PlaceKind::Segments, PlaceKind::Zones}) {
    const std::int64_t places = kind == PlaceKind::Segments ? segments : zoneCount;
    // Keyed by section so that a chart whose places are split over several batches keeps its state
    // between them.
    std::map<std::size_t, ChartAccumulator> active;
    for (const Batch& batch : batchesOf(sections, places, content.steps, content.columns)) {
      zqx2csv::ExtractedSeries series = zqx2csv::extractSeries(batchConfig(config, batch, kind), inventory, file,
                                                               hooks, zqx2csv::VariableRecords::Skipped);
      zqx2csv::SeriesTable& table = kind == PlaceKind::Segments ? series.segmentSeries : series.zoneSeries;
      for (std::size_t i = 0; i < batch.sections.size(); ++i) {
        const std::size_t section = batch.sections[i];
        // Creates the accumulator for the first batch of a section and finds the existing one for
        // later slices.
        ChartAccumulator& chart = active.try_emplace(section, places, content.columns, shown).first->second;
        for (std::int64_t p = 0; p < batch.count; ++p) {
          // The table counts its variables and places from 1 within the batch, while the chart
          // counts places from 0 over the whole selection.
          chart.add(batch.first + p, table.series(static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(p + 1)),
                    stepColumns, scratch);
        }
        if (!chart.complete(batch.first + batch.count)) continue;
        VariableReport& variable = content.variables[section];
        if (kind == PlaceKind::Segments) {
          chart.finish(variable.segmentLines, variable.segmentBand, variable.segmentStatistics);
        } else {
          chart.finish(variable.zoneLines, variable.zoneBand, variable.zoneStatistics);
        }
        // Releases the sums and arrays of this chart before further batches are read, which keeps
        // memory bounded.
        active.erase(section);
      }
    }
  }
  return content;
}

}  // namespace

std::int32_t tableRowsPerSection(std::int64_t sections) {
  // 20 sections get 400 rows each and a single one is held to 500. Zero sections count as one,
  // which avoids dividing by zero.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(PageTableRows / std::max<std::int64_t>(sections, 1), 10, 500));
}

std::int32_t spreadMarksPerSection(std::int64_t sections) {
  // With at most 100 sections, as compute passes, the quotient is never below 100, so the upper
  // limit decides.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(PageSpreadMarks / std::max<std::int64_t>(sections, 1), 10, 100));
}

std::int32_t chartColumns(std::int64_t segmentLines, std::int64_t zoneLines, std::int64_t byteBudget) {
  const std::int64_t bytesPerColumn = 10 * std::max<std::int64_t>(segmentLines, 0) + 38 * std::max<std::int64_t>(zoneLines, 0);
  // Without lines there is no cost to divide by, and the full width applies.
  if (bytesPerColumn == 0) return FullWidthColumns;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(byteBudget / bytesPerColumn, FullWidthColumns / 24, FullWidthColumns));
}

std::string trimmedName(std::string_view field) {
  // A field of blanks only finds no position and gives an empty name.
  const std::size_t last = field.find_last_not_of(' ');
  return std::string(field.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

zqx2csv::ModelInventory runInventory(const zqx::ModelFile& file, const zqx2csv::RunConfig& config) {
  zqx2csv::ModelInventory inventory;
  inventory.stepCount = file.stepCount();
  inventory.modelVariableCount = file.variableCount();
  inventory.startTime = file.startTime();
  inventory.endTime = file.endTime();
  const zqx::DateTime& date = file.referenceDate();
  inventory.referenceDayNumber = zqx2csv::dayNumberFromDate(date.year, date.month, date.day);
  // The volume variable can also be among the selected ones, so the list is sorted and made unique
  // before the names are kept. It is added only when zones use it.
  std::vector<std::int32_t> used(config.variableIndices.begin(), config.variableIndices.end());
  if (config.zonesDefined()) used.push_back(config.volumeVariableIndex);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  for (const std::int32_t number : used) {
    if (file.holdsVariable(number)) inventory.keepName(number, file.variableName(number).bytes);
  }
  return inventory;
}

// Opening and reading are guarded separately because they fail with different exceptions. The file
// lives only for this call, so work must not keep a reference to it.
void readRunModel(const std::string& modelPath,
                  const std::function<void(const zqx::ModelFile&, const zqx2csv::PhaseHooks&)>& work) {
  std::optional<zqx::ModelFile> file;
  try {
    file.emplace(zqx::platform::pathFromUtf8(modelPath));
  } catch (const zqx::OpenError& error) {
    throw CommandError(error.what());
  }
  try {
    // endByThrowing turns the end of a run into a RunEnded exception, caught below, where the
    // process would otherwise end.
    zqx2csv::RunEnd reading(&zqx2csv::channelFiles(), nullptr, &zqx2csv::endByThrowing());
    zqx2csv::ProgressLine progress;
    work(*file, {reading, progress});
  } catch (const zqx2csv::RunEnded&) {
    // The phase has already written its own report, so this message only points to it; a ReadError
    // brings its reason along instead.
    throw CommandError("the model file " + modelPath + " could not be read whole (see the report above)");
  } catch (const zqx::ReadError& error) {
    throw CommandError("cannot read " + modelPath + ": " + error.what());
  }
}

ReportContent buildReportContent(const ReportSource& source) {
  ReportContent content;
  // work returns nothing, so the result comes out through the captured content; if reading throws,
  // nothing is returned.
  readRunModel(source.modelPath, [&](const zqx::ModelFile& file, const zqx2csv::PhaseHooks& hooks) {
    content = compute(source, file, hooks);
  });
  return content;
}

}  // namespace zqxreport
