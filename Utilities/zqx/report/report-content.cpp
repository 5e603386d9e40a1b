// SPDX-License-Identifier: MIT
// The report's numbers: one pass of the program's extraction over the model
// file, the means before the sort, the drawn points from the series in step
// order, then the sort and the percentiles.
#include "report/report-content.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "command-line.h"
#include "records/name-field.h"
#include "platform/utf8-names.h"
#include "records/table-storage.h"
#include "model/extract-series.h"
#include "model/model-inventory.h"
#include "model/step-calendar.h"
#include "records/io-error.h"
#include "stats/sorted-series.h"
#include "stats/summary-file.h"

namespace zqxreport {

namespace {

using zqxtool::CommandError;

// The bytes of the lines of all the time charts of a page.
constexpr std::int64_t PageLineBytes = 4'200'000;

// The program's error report has been written to standard error; the command ends with status 1.
struct RunEnded {};
[[noreturn]] void runEnded(int) { throw RunEnded{}; }

std::string trimmed(std::string_view field) {
  const std::size_t last = field.find_last_not_of(' ');
  return std::string(field.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

// The inventory as the run takes it: the names of the variables it uses only.
zqx2csv::ModelInventory inventoryOf(const zqx::ModelFile& file, const zqx2csv::RunConfig& config) {
  zqx2csv::ModelInventory inventory;
  inventory.stepCount = file.stepCount();
  inventory.modelVariableCount = file.variableCount();
  inventory.startTime = file.startTime();
  inventory.endTime = file.endTime();
  const zqx::DateTime& date = file.referenceDate();
  inventory.referenceDayNumber = zqx2csv::dayNumberFromDate(date.year, date.month, date.day);
  std::vector<std::int32_t> used(config.variableIndices.begin(), config.variableIndices.end());
  if (config.zonesDefined()) used.push_back(config.volumeVariableIndex);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  for (const std::int32_t number : used) {
    if (file.holdsVariable(number)) inventory.keepName(number, file.variableName(number).bytes);
  }
  return inventory;
}

std::vector<PlaceStatistics> statisticsOf(const zqx2csv::SeriesMeans& means, const zqx2csv::SeriesTable& percentiles,
                                          std::int32_t variable) {
  std::vector<PlaceStatistics> statistics(static_cast<std::size_t>(means.places));
  for (std::int32_t place = 1; place <= means.places; ++place) {
    PlaceStatistics& entry = statistics[static_cast<std::size_t>(place - 1)];
    entry.mean = means.values[static_cast<std::size_t>(place - 1) * static_cast<std::size_t>(means.variables) +
                              static_cast<std::size_t>(variable - 1)];
    for (std::int32_t k = 1; k <= zqx2csv::PercentileCount; ++k)
      entry.percentiles[static_cast<std::size_t>(k - 1)] = percentiles.at(k, variable, place);
  }
  return statistics;
}

std::vector<DrawnSeries> linesOf(const zqx2csv::SeriesTable& table, std::int32_t variable,
                                 const std::vector<std::int32_t>& stepColumns) {
  std::vector<DrawnSeries> lines;
  lines.reserve(static_cast<std::size_t>(table.places()));
  for (std::int32_t place = 1; place <= table.places(); ++place)
    lines.push_back(downsampleSeries(stepColumns, table.series(variable, place)));
  return lines;
}

ReportContent compute(const ReportSource& source, const zqx::ModelFile& file) {
  const zqx2csv::RunConfig& config = source.config;
  ReportContent content;
  content.modelPath = source.modelPath;
  content.controlPath = source.controlPath;
  content.fileSegments = file.segmentCount();
  content.fileVariables = file.variableCount();
  content.steps = file.stepCount();
  content.referenceDate = file.referenceDate();

  const zqx2csv::ModelInventory inventory = inventoryOf(file, config);
  content.referenceDayNumber = inventory.referenceDayNumber;
  zqx2csv::ExtractedSeries series =
      zqx2csv::extractSeries(config, inventory, file, zqx2csv::VariableRecords::Skipped);
  const bool zones = config.zonesDefined();
  const std::int32_t variables = series.segmentSeries.variables();
  const std::int32_t segments = series.segmentSeries.places();
  const std::int32_t zoneCount = zones ? series.zoneSeries.places() : 0;
  if (!series.stepTimes.empty()) {
    content.firstTime = series.stepTimes.front();
    content.lastTime = series.stepTimes.back();
  }
  content.segmentNumbers.assign(config.segmentNumbers.begin(), config.segmentNumbers.begin() + segments);
  if (zones) {
    content.volumeVariable = config.volumeVariableIndex;
    content.volumeName = trimmed(inventory.variableName(config.volumeVariableIndex));
    for (std::int32_t z = 0; z < zoneCount; ++z) {
      content.zoneSizes.push_back(static_cast<std::int32_t>(config.zoneSegments[static_cast<std::size_t>(z)].size()));
    }
  }

  // The means are taken, and the lines drawn, before the sort reorders the series.
  const zqx2csv::SeriesMeans segmentMeans = zqx2csv::meansOf(series.segmentSeries);
  const zqx2csv::SeriesMeans zoneMeans = zones ? zqx2csv::meansOf(series.zoneSeries) : zqx2csv::SeriesMeans{};
  content.columns = chartColumns(std::int64_t{variables} * segments, std::int64_t{variables} * zoneCount, PageLineBytes);
  const std::vector<std::int32_t> stepColumns =
      TimeColumns(content.firstTime, content.lastTime, content.columns).columnsOf(series.stepTimes);
  content.variables.resize(static_cast<std::size_t>(variables));
  for (std::int32_t v = 1; v <= variables; ++v) {
    VariableReport& variable = content.variables[static_cast<std::size_t>(v - 1)];
    variable.number = config.variableIndices[static_cast<std::size_t>(v - 1)];
    variable.name = trimmed(inventory.variableName(variable.number));
    if (file.holdsVariable(variable.number)) variable.description = trimmed(file.variableDescription(variable.number).view());
    if (static_cast<std::size_t>(v - 1) < config.csvFileNames.size() && !source.controlPath.empty())
      variable.csvName = std::string(zqx2csv::nameFieldFileName(config.csvFileNames[static_cast<std::size_t>(v - 1)]));
    variable.segmentLines = linesOf(series.segmentSeries, v, stepColumns);
    if (zones) variable.zoneLines = linesOf(series.zoneSeries, v, stepColumns);
  }

  zqx2csv::sortEverySeries(series.segmentSeries);
  const zqx2csv::SeriesTable segmentPercentiles = zqx2csv::percentileTable(series.segmentSeries);
  zqx2csv::SeriesTable zonePercentiles;
  if (zones) {
    zqx2csv::sortEverySeries(series.zoneSeries);
    zonePercentiles = zqx2csv::percentileTable(series.zoneSeries);
  }
  for (std::int32_t v = 1; v <= variables; ++v) {
    VariableReport& variable = content.variables[static_cast<std::size_t>(v - 1)];
    variable.segmentStatistics = statisticsOf(segmentMeans, segmentPercentiles, v);
    if (zones) variable.zoneStatistics = statisticsOf(zoneMeans, zonePercentiles, v);
  }
  return content;
}

}  // namespace

std::int32_t chartColumns(std::int64_t segmentLines, std::int64_t zoneLines, std::int64_t byteBudget) {
  const std::int64_t bytesPerColumn = 10 * std::max<std::int64_t>(segmentLines, 0) + 38 * std::max<std::int64_t>(zoneLines, 0);
  if (bytesPerColumn == 0) return FullWidthColumns;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(byteBudget / bytesPerColumn, FullWidthColumns / 24, FullWidthColumns));
}

ReportContent buildReportContent(const ReportSource& source) {
  std::optional<zqx::ModelFile> file;
  try {
    file.emplace(zqx::platform::pathFromUtf8(source.modelPath));
  } catch (const zqx::OpenError& error) {
    throw CommandError(error.what());
  }
  // The program ends a failed read or allocation through its error report;
  // here that report ends the command instead of the process.
  zqx2csv::setRunEndHook(runEnded);
  try {
    ReportContent content = compute(source, *file);
    zqx2csv::setRunEndHook(nullptr);
    return content;
  } catch (const RunEnded&) {
    zqx2csv::setRunEndHook(nullptr);
    throw CommandError("the model file " + source.modelPath + " could not be read whole (see the report above)");
  } catch (const zqx::ReadError& error) {
    zqx2csv::setRunEndHook(nullptr);
    throw CommandError("cannot read " + source.modelPath + ": " + error.what());
  } catch (...) {
    zqx2csv::setRunEndHook(nullptr);
    throw;
  }
}

}  // namespace zqxreport
