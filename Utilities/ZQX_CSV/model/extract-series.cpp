// Extraction of the segment series and the variable CSV files.
#include "model/extract-series.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/csv-channels.h"
#include "model/step-texts.h"
#include "progress-line.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"
#include "records/table-storage.h"
#include "zqxread/zqxread.h"

namespace zqx2csv {

namespace {

std::int32_t extent(std::int32_t count, std::size_t available) {
  if (count <= 0) return 0;
  return static_cast<std::int32_t>(std::min(static_cast<std::size_t>(count), available));
}

// Every step time, and every selected value, each read exactly once, in the
// reader's calling order: steps outermost, then variables, then segments. The
// step time is read before each value of the first variable (once per step
// when no segment is selected); the last reading stands.
void readSeries(const RunConfig& config, ExtractedSeries& series) {
  SeriesTable& table = series.segmentSeries;
  const std::int32_t steps = table.steps();
  const std::int32_t variables = table.variables();
  const std::int32_t segments = table.places();
  float* const values = table.values().data();
  const auto variableStride = static_cast<std::size_t>(steps);
  const auto segmentStride = variableStride * static_cast<std::size_t>(variables);

  beginProgressPhase("Reading the model file, step", steps);
  for (std::int32_t t = 1; t <= steps; ++t) {
    advanceProgress(t);
    double& stepTime = series.stepTimes[static_cast<std::size_t>(t - 1)];
    if (variables >= 1 && segments == 0) ReadStepTime(&t, &stepTime);
    for (std::int32_t v = 1; v <= variables; ++v) {
      const std::int32_t variable = config.variableIndices[static_cast<std::size_t>(v - 1)];
      std::size_t offset = static_cast<std::size_t>(t - 1) + static_cast<std::size_t>(v - 1) * variableStride;
      for (std::int32_t j = 1; j <= segments; ++j, offset += segmentStride) {
        if (v == 1) ReadStepTime(&t, &stepTime);
        const std::int32_t segment = config.segmentNumbers[static_cast<std::size_t>(j - 1)];
        std::int32_t status = 0;
        ReadValue(&variable, &segment, &t, values + offset, &status);
      }
    }
  }
  endProgress();
}

void writeHeaderRecords(const RunConfig& config, const ModelInventory& inventory,
                        std::int32_t variables, std::int32_t segments) {
  static const RecordLayout headerLayout = RecordLayout::parse("(A30,',',200(I5,','))");
  for (std::int32_t v = 1; v <= variables; ++v) {
    FormattedWrite record(variableCsvChannel(v), headerLayout);
    record.item(inventory.variableName(config.variableIndices[static_cast<std::size_t>(v - 1)]));
    for (std::int32_t j = 1; j <= segments; ++j)
      record.item(config.segmentNumbers[static_cast<std::size_t>(j - 1)]);
    record.finish();
  }
}

void writeDataRecords(const ExtractedSeries& series, std::int32_t referenceDayNumber) {
  static const RecordLayout dataLayout = RecordLayout::parse("(A10,' ',A8,',',200(F15.5,','))");
  const SeriesTable& table = series.segmentSeries;
  const std::int32_t steps = table.steps();
  const std::int32_t variables = table.variables();
  const std::int32_t segments = table.places();
  const float* const values = table.values().data();
  const auto segmentStride = static_cast<std::size_t>(steps) * static_cast<std::size_t>(variables);

  beginProgressPhase("Writing the CSV files, step", steps);
  for (std::int32_t t = 1; t <= steps; ++t) {
    advanceProgress(t);
    const StepTexts texts =
        makeStepTexts(series.stepTimes[static_cast<std::size_t>(t - 1)], referenceDayNumber);
    for (std::int32_t v = 1; v <= variables; ++v) {
      FormattedWrite record(variableCsvChannel(v), dataLayout);
      record.item(texts.dateText());
      record.item(texts.clockText());
      std::size_t offset = static_cast<std::size_t>(t - 1) +
                           static_cast<std::size_t>(v - 1) * static_cast<std::size_t>(steps);
      for (std::int32_t j = 1; j <= segments; ++j, offset += segmentStride) record.item(values[offset]);
      record.finish();
    }
  }
  endProgress();
}

}  // namespace

ExtractedSeries extractSeries(const RunConfig& config, const ModelInventory& inventory) {
  const std::int32_t steps = std::max<std::int32_t>(inventory.stepCount, 0);
  const std::int32_t variables = extent(config.variableCount, config.variableIndices.size());
  const std::int32_t segments = extent(config.segmentCount, config.segmentNumbers.size());

  ExtractedSeries series;
  series.stepTimes = allocateTable<double>({steps});
  series.segmentSeries = SeriesTable(steps, variables, segments);

  readSeries(config, series);
  writeHeaderRecords(config, inventory, variables, segments);
  writeDataRecords(series, inventory.referenceDayNumber);
  return series;
}

}  // namespace zqx2csv
