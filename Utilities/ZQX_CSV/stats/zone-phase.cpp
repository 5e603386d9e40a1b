// The zone phase: headers, averages, data records, in that order.
#include "stats/zone-phase.h"

#include <cstddef>
#include <cstdint>

#include "model/csv-channels.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"
#include "stats/zone-averaging.h"
#include "zqxread/zqxread.h"

namespace zqx2csv {

namespace {

const RecordLayout& headerLayout() {
  static const RecordLayout layout = RecordLayout::parse("(A30,',',200(I5,','))");
  return layout;
}

const RecordLayout& dataLayout() {
  static const RecordLayout layout = RecordLayout::parse("(F15.5,',',100(F15.5,','))");
  return layout;
}

// One value through the reader library; its status is not examined.
float readModelValue(std::int32_t variable, std::int32_t segment, std::int32_t step) {
  float value = 0.0f;
  std::int32_t status = 0;
  ReadValue(&variable, &segment, &step, &value, &status);
  return value;
}

}  // namespace

void writeZoneHeaders(const RunConfig& config, const ModelInventory& inventory,
                      std::int32_t zoneCount) {
  for (std::int32_t j = 1; j <= config.variableCount; ++j) {
    FormattedWrite header(zoneCsvChannel(j, config.variableCount), headerLayout());
    header.item(inventory.variableName(config.variableIndices[static_cast<std::size_t>(j - 1)]));
    for (std::int32_t z = 1; z <= zoneCount; ++z) header.item(z);
    header.finish();
  }
}

void writeZoneRecords(const RunConfig& config, const std::vector<double>& stepTimes,
                      const SeriesTable& zoneSeries) {
  for (std::int32_t t = 1; t <= zoneSeries.steps(); ++t) {
    const double stepTime = stepTimes[static_cast<std::size_t>(t - 1)];
    for (std::int32_t j = 1; j <= zoneSeries.variables(); ++j) {
      FormattedWrite record(zoneCsvChannel(j, config.variableCount), dataLayout());
      record.item(stepTime);
      for (std::int32_t z = 1; z <= zoneSeries.places(); ++z) record.item(zoneSeries.at(t, j, z));
      record.finish();
    }
  }
}

SeriesTable runZonePhase(const RunConfig& config, const ModelInventory& inventory,
                         const std::vector<double>& stepTimes) {
  writeZoneHeaders(config, inventory, config.zoneCount);
  SeriesTable zoneSeries = computeZoneSeries(config, inventory.stepCount, readModelValue);
  writeZoneRecords(config, stepTimes, zoneSeries);
  return zoneSeries;
}

}  // namespace zqx2csv
