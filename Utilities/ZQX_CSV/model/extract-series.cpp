// SPDX-License-Identifier: MIT
// Extraction of the segment series and the variable CSV files, and the zone
// averages, in one pass over the step records.
#include "model/extract-series.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/channel-units.h"
#include "model/model-read-error.h"
#include "containers/numbers-up-to.h"
#include "model/step-block-reader.h"
#include "model/step-texts.h"
#include "progress-line.h"
#include "records/channels.h"
#include "records/csv-record-writers.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"
#include "records/table-storage.h"
#include "model/zone-averaging.h"

namespace zqx2csv {

namespace {

// The block buffers of the values of a few steps take about this much memory.
constexpr std::size_t StepBlockValueBytes = 4 * 1024 * 1024;

void writeHeaderRecords(const RunConfig& config, const ModelInventory& inventory,
                        std::int32_t variables, std::int32_t segments) {
  static const RecordLayout headerLayout = RecordLayout::parse("(A30,',',200(I5,','))");
  for (const std::int32_t v : numbersUpTo(variables)) {
    FormattedWrite record(variableCsvChannel(v), headerLayout);
    record.item(inventory.variableName(config.variableIndices[static_cast<std::size_t>(v - 1)]));
    for (const std::int32_t j : numbersUpTo(segments))
      record.item(config.segmentNumbers[static_cast<std::size_t>(j - 1)]);
    record.finish();
  }
}

// Every segment the zones list.
std::vector<std::int32_t> zoneSegmentNumbers(const RunConfig& config) {
  std::vector<std::int32_t> numbers;
  for (const auto& listed : config.zoneSegments) numbers.insert(numbers.end(), listed.begin(), listed.end());
  return numbers;
}

// Values of a block of steps, step-major (step, variable, place), copied into
// the series of a table (place, variable, step) that starts at `firstStep`.
void storeBlock(std::span<const float> block, std::int32_t count, SeriesTable& table, std::int32_t firstStep) {
  const auto variables = static_cast<std::size_t>(table.variables());
  const auto places = static_cast<std::size_t>(table.places());
  const std::size_t stride = variables * places;
  for (std::size_t k = 0; k < places; ++k) {
    for (std::size_t v = 0; v < variables; ++v) {
      float* series = table.series(static_cast<std::int32_t>(v + 1), static_cast<std::int32_t>(k + 1)).data() +
                      (firstStep - 1);
      const float* from = block.data() + v * places + k;
      for (std::int32_t i = 0; i < count; ++i) series[i] = from[static_cast<std::size_t>(i) * stride];
    }
  }
}

class Extraction {
 public:
  Extraction(const RunConfig& config, const ModelInventory& inventory, const zqx::ModelFile& file,
             ExtractedSeries& series, VariableRecords records)
      : config_(config),
        inventory_(inventory),
        series_(series),
        variables_(config.variableIndices),
        zonesDefined_(config.zonesDefined()),
        writeRecords_(records == VariableRecords::Written),
        reader_(file, neededVariables(), neededSegments()) {
    for (const std::int32_t s : config.segmentNumbers) segmentPositions_.push_back(reader_.position(s));
    if (writeRecords_) {
      for (std::size_t v = 0; v < variables_.size(); ++v)
        variableFiles_.emplace_back(variableCsvChannel(static_cast<std::int32_t>(v + 1)));
    }
    if (zonesDefined_) zones_ = ZoneAverager(config, reader_.rowSegments());
    series.zoneSeries = SeriesTable(series.segmentSeries.steps(), zonesDefined_ ? series.segmentSeries.variables() : 0,
                                    zones_.zones());

    const std::size_t valuesPerStep =
        variables_.size() * (segmentPositions_.size() + static_cast<std::size_t>(zones_.zones()));
    const std::size_t fit = valuesPerStep == 0 ? StepBlockValueBytes : StepBlockValueBytes / (4 * valuesPerStep);
    blockSteps_ = static_cast<std::int32_t>(
        std::clamp<std::size_t>(fit, 1, static_cast<std::size_t>(reader_.blockSteps())));
    segmentBlock_ = allocateTable<float>({blockSteps_, static_cast<std::int64_t>(variables_.size()),
                                          static_cast<std::int64_t>(segmentPositions_.size())});
    zoneBlock_ = allocateTable<float>({blockSteps_, static_cast<std::int64_t>(variables_.size()), zones_.zones()});
  }

  void run() {
    const std::int32_t steps = series_.segmentSeries.steps();
    beginProgressPhase("Reading the model file, step", steps);
    for (std::int32_t done = 0; done < steps;) {
      const std::int32_t count = std::min(blockSteps_, steps - done);
      const std::int32_t firstStep = done + 1;
      try {
        reader_.read(firstStep, count);
      } catch (const zqx::ReadError& error) {
        raiseModelReadError(error);
      }
      for (std::int32_t i = 0; i < count; ++i) {
        advanceProgress(firstStep + i);
        extractStep(i, firstStep + i);
      }
      storeBlock(segmentBlock_, count, series_.segmentSeries, firstStep);
      if (zonesDefined_) storeBlock(zoneBlock_, count, series_.zoneSeries, firstStep);
      done += count;
    }
    endProgress();
  }

 private:
  std::vector<std::int32_t> neededVariables() const {
    std::vector<std::int32_t> needed(variables_.begin(), variables_.end());
    if (zonesDefined_) needed.push_back(config_.volumeVariableIndex);
    return needed;
  }
  std::vector<std::int32_t> neededSegments() const {
    std::vector<std::int32_t> needed(config_.segmentNumbers);
    if (zonesDefined_) {
      const std::vector<std::int32_t> zoneSegments = zoneSegmentNumbers(config_);
      needed.insert(needed.end(), zoneSegments.begin(), zoneSegments.end());
    }
    return needed;
  }

  // Step `step`, the i-th of the block: its record in every variable CSV
  // file, its values and zone averages into the block buffers.
  void extractStep(std::int32_t i, std::int32_t step) {
    const double time = reader_.stepTime(i);
    series_.stepTimes[static_cast<std::size_t>(step - 1)] = time;
    const StepTexts texts = makeStepTexts(time, inventory_.referenceDayNumber);
    if (zonesDefined_) zones_.takeVolumes(reader_.row(i, config_.volumeVariableIndex));

    const std::size_t segments = segmentPositions_.size();
    const auto zones = static_cast<std::size_t>(zones_.zones());
    for (std::size_t v = 0; v < variables_.size(); ++v) {
      const float* row = reader_.row(i, variables_[v]);
      const std::size_t recordIndex = static_cast<std::size_t>(i) * variables_.size() + v;
      float* values = segmentBlock_.data() + recordIndex * segments;
      for (std::size_t k = 0; k < segments; ++k) {
        const std::int32_t position = segmentPositions_[k];
        values[k] = row != nullptr && position >= 0 ? row[position] : missingModelValue();
      }
      if (writeRecords_) {
        writeDatedValuesRecord(variableFiles_[v], texts.dateText(), texts.clockText(), {values, segments});
      }
      if (zonesDefined_) zones_.average(row, {zoneBlock_.data() + recordIndex * zones, zones});
    }
  }

  const RunConfig& config_;
  const ModelInventory& inventory_;
  ExtractedSeries& series_;
  std::span<const std::int32_t> variables_;  // the selected model variable numbers
  bool zonesDefined_;
  bool writeRecords_;
  StepBlockReader reader_;
  std::vector<RecordChannel> variableFiles_;  // held for the whole pass
  std::vector<std::int32_t> segmentPositions_;  // of each selected segment in a row; -1: not in the file
  ZoneAverager zones_;
  std::int32_t blockSteps_ = 1;
  std::vector<float> segmentBlock_;
  std::vector<float> zoneBlock_;
};

}  // namespace

ExtractedSeries extractSeries(const RunConfig& config, const ModelInventory& inventory,
                              const zqx::ModelFile& file, VariableRecords records) {
  const std::int32_t steps = std::max<std::int32_t>(inventory.stepCount, 0);
  const std::int32_t variables = config.variableCount();
  const std::int32_t segments = config.segmentCount();

  ExtractedSeries series;
  series.stepTimes = allocateTable<double>({steps});
  series.segmentSeries = SeriesTable(steps, variables, segments);
  if (records == VariableRecords::Written) writeHeaderRecords(config, inventory, variables, segments);
  if (variables == 0) {
    if (config.zonesDefined()) series.zoneSeries = SeriesTable(steps, 0, ZoneAverager(config, {}).zones());
    return series;
  }
  Extraction(config, inventory, file, series, records).run();
  return series;
}

}  // namespace zqx2csv
