// SPDX-License-Identifier: MIT
// The reference run: the whole job with the model file read one value per
// call through the reader's C interface, in the reader's calling order (steps
// outermost, then variables, then segments; the zone phase reads every value
// and its volume again). Tests run it beside zqx2csv and compare every output
// byte. Everything but the reads and the order of the table work is the
// program's own code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "banner.h"
#include "config/acquire-run-config.h"
#include "records/channel-units.h"
#include "model/open-csv-files.h"
#include "model/run-listing.h"
#include "containers/series-table.h"
#include "model/step-calendar.h"
#include "model/step-texts.h"
#include "records/channels.h"
#include "numeric/floating-point-environment.h"
#include "records/formatted-output.h"
#include "records/io-error.h"
#include "records/record-layout.h"
#include "containers/table-storage.h"
#include "numeric/single-precision.h"
#include "stats/sort-series.h"
#include "stats/sorted-series.h"
#include "stats/summary-file.h"
#include "zqxread/zqxread.h"

namespace {

using namespace zqx2csv;

void announce(std::string_view message) { writeFreeForm(ConsoleOutputChannel, {OutputItem(message)}); }

// Bounds a configured count by the entries its table really has: 12 wanted of 10 gives 10. The
// test for zero or less comes before the cast, since -1 as std::size_t would be a huge number and
// select the whole table.
std::int32_t extent(std::int32_t count, std::size_t available) {
  if (count <= 0) return 0;
  return static_cast<std::int32_t>(std::min(static_cast<std::size_t>(count), available));
}

// Opens the model file and collects its counts, times and variable names. Each console line is
// written right after the call that supplies its value, so changing the order of these steps
// changes the console output too.
ModelInventory takeInventory(const RunConfig& config) {
  static const RecordLayout startTimeLayout = RecordLayout::parse("(' Start Time: ',F10.2)");
  static const RecordLayout endTimeLayout = RecordLayout::parse("(' End Time: ',F10.2)");
  // The reader takes its arguments by address, so even a constant needs a variable; the name's
  // length is passed separately.
  const std::int32_t mode = 1;
  std::int32_t status = 0;
  OpenModelFile(config.modelFileName.data(), &mode, &status, NameFieldWidth);
  // The run ends with status 1 before anything else is asked of the reader.
  if (status != 0) {
    writeFreeForm(ConsoleOutputChannel, {"Could Not Open ZQXFILE: ", asText(config.modelFileName)});
    stopRun(1);
  }
  ModelInventory inventory;
  // The call fills all six parts, but only year, month and day go into the reference day number.
  std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  GetReferenceDate(&year, &month, &day, &hour, &minute, &second);
  GetStepCount(&inventory.stepCount);
  writeFreeForm(ConsoleOutputChannel, {"Number of Time Intervals ", inventory.stepCount});
  GetVariableCount(&inventory.modelVariableCount);
  writeFreeForm(ConsoleOutputChannel, {"Number of Variables in ZQX ", inventory.modelVariableCount});
  GetStartTime(&inventory.startTime);
  writeFormatted(ConsoleOutputChannel, startTimeLayout, {inventory.startTime});
  GetEndTime(&inventory.endTime);
  writeFormatted(ConsoleOutputChannel, endTimeLayout, {inventory.endTime});
  inventory.referenceDayNumber = dayNumberFromDate(year, month, day);
  // Variable numbers start at 1, both for the reader and for keepName.
  for (std::int32_t i = 1; i <= inventory.modelVariableCount; ++i) {
    VariableName name;
    // Blanked first, so that characters the reader does not write are blanks.
    name.fill(' ');
    GetVariableName(&i, name.data(), VariableNameWidth);
    inventory.keepName(i, name);
  }
  return inventory;
}

// The value starts at 0.0f, so that is the result if the call leaves it untouched.
float readModelValue(std::int32_t variable, std::int32_t segment, std::int32_t step) {
  float value = 0.0f;
  std::int32_t status = 0;
  ReadValue(&variable, &segment, &step, &value, &status);
  return value;
}

struct Extracted {
  // One entry per step, with step t at index t - 1; the zone phase writes these times as well.
  std::vector<double> stepTimes;
  SeriesTable segmentSeries;
};

// Reads all values into the table first, then writes the header of every variable's file, then one
// record per step and variable. The clamped counts keep every index inside the configuration's
// tables.
Extracted extractSeries(const RunConfig& config, const ModelInventory& inventory) {
  const std::int32_t steps = std::max<std::int32_t>(inventory.stepCount, 0);
  const std::int32_t variables = extent(config.variableCount(), config.variableIndices.size());
  const std::int32_t segments = extent(config.segmentCount(), config.segmentNumbers.size());
  Extracted series{allocateTable<double>({steps}), SeriesTable(steps, variables, segments)};

  for (std::int32_t t = 1; t <= steps; ++t) {
    double& stepTime = series.stepTimes[static_cast<std::size_t>(t - 1)];
    // Without segments the innermost loop never runs, so the step time is read here, once per
    // step. Without variables it is not read at all.
    if (variables >= 1 && segments == 0) ReadStepTime(&t, &stepTime);
    for (std::int32_t v = 1; v <= variables; ++v) {
      const std::int32_t variable = config.variableIndices[static_cast<std::size_t>(v - 1)];
      for (std::int32_t j = 1; j <= segments; ++j) {
        // Read again before each value of the first variable: three segments make three calls per
        // step, all storing into the same entry. This belongs to the calling order the run
        // reproduces.
        if (v == 1) ReadStepTime(&t, &stepTime);
        // The table is indexed by step, variable, segment position, while the read takes variable,
        // segment number, step.
        series.segmentSeries.at(t, v, j) =
            readModelValue(variable, config.segmentNumbers[static_cast<std::size_t>(j - 1)], t);
      }
    }
  }

  // Past 200 segments the layout reverts to its group, so the numbers go on in a further record
  // that does not repeat the name.
  static const RecordLayout headerLayout = RecordLayout::parse("(A30,',',200(I5,','))");
  for (std::int32_t v = 1; v <= variables; ++v) {
    FormattedWrite record(variableCsvChannel(v), headerLayout);
    record.item(inventory.variableName(config.variableIndices[static_cast<std::size_t>(v - 1)]));
    for (std::int32_t j = 1; j <= segments; ++j) record.item(config.segmentNumbers[static_cast<std::size_t>(j - 1)]);
    record.finish();
  }
  static const RecordLayout dataLayout = RecordLayout::parse("(A10,' ',A8,',',200(F15.5,','))");
  for (std::int32_t t = 1; t <= steps; ++t) {
    // Made once per step and shared by the records of all variables.
    const StepTexts texts = makeStepTexts(series.stepTimes[static_cast<std::size_t>(t - 1)], inventory.referenceDayNumber);
    for (std::int32_t v = 1; v <= variables; ++v) {
      FormattedWrite record(variableCsvChannel(v), dataLayout);
      record.item(texts.dateText());
      record.item(texts.clockText());
      for (std::int32_t j = 1; j <= segments; ++j) record.item(series.segmentSeries.at(t, v, j));
      record.finish();
    }
  }
  return series;
}

// Gives each zone the volume-weighted mean of its segments for every step and variable, then
// writes the table. Values 2 and 4 with volumes 1 and 3 give (2 + 12) / 4 = 3.5. stepTimes needs
// an entry for every step of the inventory, as extractSeries supplies.
SeriesTable runZonePhase(const RunConfig& config, const ModelInventory& inventory,
                         const std::vector<double>& stepTimes) {
  static const RecordLayout headerLayout = RecordLayout::parse("(A30,',',200(I5,','))");
  static const RecordLayout dataLayout = RecordLayout::parse("(F15.5,',',100(F15.5,','))");
  for (std::int32_t j = 1; j <= config.variableCount(); ++j) {
    FormattedWrite header(zoneCsvChannel(j, config.variableCount()), headerLayout);
    header.item(inventory.variableName(config.variableIndices[static_cast<std::size_t>(j - 1)]));
    for (std::int32_t z = 1; z <= config.zoneCount(); ++z) header.item(z);
    header.finish();
  }

  const std::int32_t variables = std::clamp(config.variableCount(), 0, static_cast<std::int32_t>(config.variableIndices.size()));
  const std::int32_t zones = std::clamp(config.zoneCount(), 0, static_cast<std::int32_t>(config.zoneSegments.size()));
  SeriesTable zoneSeries(inventory.stepCount, variables, zones);
  for (std::int32_t t = 1; t <= zoneSeries.steps(); ++t) {
    for (std::int32_t j = 1; j <= variables; ++j) {
      const std::int32_t variable = config.variableIndices[static_cast<std::size_t>(j - 1)];
      for (std::int32_t z = 1; z <= zones; ++z) {
        const auto& segments = config.zoneSegments[static_cast<std::size_t>(z - 1)];
        const std::int32_t count =
            static_cast<std::size_t>(z - 1) < config.zoneSegments.size()
                ? std::clamp(static_cast<std::int32_t>(segments.size()), 0,
                             static_cast<std::int32_t>(segments.size()))
                : static_cast<std::int32_t>(segments.size());
        // The sums are kept in single precision and rounded after each addition, so the order of
        // the segments can affect the last digits. Wider sums or another order could change the
        // bytes being compared.
        float volumeSum = 0.0f;
        float weightedSum = 0.0f;
        for (std::int32_t k = 0; k < count; ++k) {
          const std::int32_t segment = segments[static_cast<std::size_t>(k)];
          const float value = readModelValue(variable, segment, t);
          // The volume is read beside each value and not kept, so with three variables a segment's
          // volume is read three times per step.
          const float volume = readModelValue(config.volumeVariableIndex, segment, t);
          volumeSum = addSingle(volumeSum, volume);
          weightedSum = addSingle(weightedSum, multiplySingle(value, volume));
        }
        zoneSeries.at(t, j, z) = divideSingle(weightedSum, volumeSum);
      }
    }
  }

  // Writing starts only when the table is complete, and the loops take their bounds from the table
  // itself.
  for (std::int32_t t = 1; t <= zoneSeries.steps(); ++t) {
    for (std::int32_t j = 1; j <= zoneSeries.variables(); ++j) {
      FormattedWrite record(zoneCsvChannel(j, config.variableCount()), dataLayout);
      record.item(stepTimes[static_cast<std::size_t>(t - 1)]);
      for (std::int32_t z = 1; z <= zoneSeries.places(); ++z) record.item(zoneSeries.at(t, j, z));
      record.finish();
    }
  }
  return zoneSeries;
}

// A sorted copy of a whole table, the source left as it was.
SeriesTable sortedCopy(const SeriesTable& series) {
  // Given the same three dimensions, so that the flat copy below puts every value at the same
  // step, variable and place.
  SeriesTable sorted(series.steps(), series.variables(), series.places());
  std::ranges::copy(series.values(), sorted.values().begin());
  // Each series, one variable at one place over all steps, is sorted by itself; values never move
  // between series.
  for (std::int32_t place = 1; place <= sorted.places(); ++place)
    for (std::int32_t variable = 1; variable <= sorted.variables(); ++variable)
      sortSeries(sorted.series(variable, place));
  return sorted;
}

}  // namespace

// The order of the phases shapes the output: the CSV files are opened before the model file, so
// that step comes first even when the model file cannot be opened.
int main() {
  // The run ends as zqx2csv's does: the files of the channel table completed.
  const RunEnd runEnd(&channelFiles());
  // Set before any of the job's arithmetic, so that all of it runs under the same settings.
  setFloatingPointEnvironment();
  writeBanner();
  const RunConfig config = acquireRunConfig();
  openCsvFiles(config);
  const ModelInventory inventory = takeInventory(config);
  printRunListing(config, inventory);
  const Extracted extracted = extractSeries(config, inventory);

  // Stays empty when no zones are defined; the percentile steps below are then given an empty
  // table.
  SeriesTable zoneSeries;
  if (config.zonesDefined()) zoneSeries = runZonePhase(config, inventory, extracted.stepTimes);

  // Both tables stay empty unless percentiles are wanted, and writeSummary receives them either
  // way.
  SeriesTable segmentPercentiles;
  SeriesTable zonePercentiles;
  if (config.percentilesWanted) {
    announce("Sorting Data, this could take awhile. . . . . .");
    // Sorting works on copies because the means below are taken from the tables in step order.
    const SeriesTable sortedSegmentSeries = sortedCopy(extracted.segmentSeries);
    const SeriesTable sortedZoneSeries = sortedCopy(zoneSeries);
    announce("Calculating Percentiles");
    segmentPercentiles = percentileTable(sortedSegmentSeries);
    zonePercentiles = percentileTable(sortedZoneSeries);
    announce("Calculating Summary Statistics and Writing CSV Files");
  }
  const SeriesMeans segmentMeans = meansOf(extracted.segmentSeries);
  const SeriesMeans zoneMeans = config.zonesDefined() ? meansOf(zoneSeries) : SeriesMeans{};
  // The four results are matched by position: segment means, zone means, segment percentiles, zone
  // percentiles.
  writeSummary(config, inventory.namesOf(config.variableIndices), {segmentMeans, zoneMeans, segmentPercentiles, zonePercentiles});
  stopRun();
}
