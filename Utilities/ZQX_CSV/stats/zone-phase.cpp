// SPDX-License-Identifier: MIT
// The zone CSV files: headers, then the data records from the zone table.
#include "stats/zone-phase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/channel-units.h"
#include "containers/numbers-up-to.h"
#include "progress-line.h"
#include "records/csv-record-writers.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"
#include "records/table-storage.h"

namespace zqx2csv {

namespace {

// Steps whose zone averages are gathered from their series at a time, so that
// each series is read in runs rather than one value per record.
constexpr std::int32_t GatheredSteps = 64;

void writeZoneHeaders(const RunConfig& config, std::span<const std::string_view> variableNames,
                      std::int32_t zoneCount) {
  static const RecordLayout headerLayout = RecordLayout::parse("(A30,',',200(I5,','))");
  for (const std::int32_t j : numbersUpTo(config.variableCount())) {
    FormattedWrite header(zoneCsvChannel(j, config.variableCount()), headerLayout);
    header.item(variableNames[static_cast<std::size_t>(j - 1)]);
    for (const std::int32_t z : numbersUpTo(zoneCount)) header.item(z);
    header.finish();
  }
}

}  // namespace

void writeZoneFiles(const RunConfig& config, std::span<const std::string_view> variableNames,
                    const std::vector<double>& stepTimes, const SeriesTable& zoneSeries) {
  writeZoneHeaders(config, variableNames, config.zoneCount());
  const std::int32_t steps = zoneSeries.steps();
  const std::int32_t variables = zoneSeries.variables();
  const auto zones = static_cast<std::size_t>(zoneSeries.places());
  // gathered[(i * variables + j - 1) * zones + z - 1]: step i of the run of steps, variable j, zone z.
  std::vector<float> gathered = allocateTable<float>({GatheredSteps, variables, zoneSeries.places()});
  std::vector<RecordChannel> zoneFiles;
  for (const std::int32_t j : numbersUpTo(variables)) zoneFiles.emplace_back(zoneCsvChannel(j, config.variableCount()));
  beginProgressPhase("Writing the zone files, step", steps);
  for (std::int32_t done = 0; done < steps;) {
    const std::int32_t count = std::min(GatheredSteps, steps - done);
    for (std::size_t z = 0; z < zones; ++z) {
      for (const std::int32_t j : numbersUpTo(variables)) {
        const std::span<const float> series = zoneSeries.series(j, static_cast<std::int32_t>(z + 1));
        for (std::int32_t i = 0; i < count; ++i) {
          gathered[(static_cast<std::size_t>(i) * static_cast<std::size_t>(variables) + static_cast<std::size_t>(j - 1)) * zones + z] =
              series[static_cast<std::size_t>(done + i)];
        }
      }
    }
    for (std::int32_t i = 0; i < count; ++i) {
      advanceProgress(done + i + 1);
      const double stepTime = stepTimes[static_cast<std::size_t>(done + i)];
      for (const std::int32_t j : numbersUpTo(variables)) {
        const std::size_t at =
            (static_cast<std::size_t>(i) * static_cast<std::size_t>(variables) + static_cast<std::size_t>(j - 1)) * zones;
        writeTimedValuesRecord(zoneFiles[static_cast<std::size_t>(j - 1)], stepTime, {gathered.data() + at, zones});
      }
    }
    done += count;
  }
  endProgress();
}

}  // namespace zqx2csv
