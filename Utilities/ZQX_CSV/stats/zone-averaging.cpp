// Zone averages: single-precision sums in the order of each zone's list.
#include "stats/zone-averaging.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "progress-line.h"
#include "stats/single-precision.h"

namespace zqx2csv {

namespace {

// The number of entries of a list that its count selects (never more than the
// list holds, never below 0).
template <typename T>
std::int32_t listedCount(std::int32_t count, const std::vector<T>& list) {
  // A count of 5 for a list of 3 gives 3, and a count of -1 gives 0, so loops bounded by the
  // result stay inside the list.
  return std::clamp(count, std::int32_t{0}, static_cast<std::int32_t>(list.size()));
}

}  // namespace

SeriesTable computeZoneSeries(const RunConfig& config, std::int32_t steps,
                              const ModelValueReader& readValue) {
  const std::int32_t variables = listedCount(config.variableCount, config.variableIndices);
  const std::int32_t zones = listedCount(config.zoneCount, config.zoneSegments);
  SeriesTable zoneSeries(steps, variables, zones);

  beginProgressPhase("Averaging the zones, step", zoneSeries.steps());
  // The bound is the table's own step count, so each t written below is a step the table has.
  for (std::int32_t t = 1; t <= zoneSeries.steps(); ++t) {
    advanceProgress(t);
    for (std::int32_t j = 1; j <= variables; ++j) {
      const std::int32_t variable = config.variableIndices[static_cast<std::size_t>(j - 1)];
      for (std::int32_t z = 1; z <= zones; ++z) {
        const auto& segments = config.zoneSegments[static_cast<std::size_t>(z - 1)];
        // zoneSegmentCounts may be shorter than zoneSegments; a zone without an entry there uses
        // its whole list.
        const std::int32_t segmentCount =
            static_cast<std::size_t>(z - 1) < config.zoneSegmentCounts.size()
                ? listedCount(config.zoneSegmentCounts[static_cast<std::size_t>(z - 1)], segments)
                : static_cast<std::int32_t>(segments.size());
        // Both sums restart for each combination of step, variable and zone. Values 2 and 4 with
        // volumes 1 and 3 give a weighted sum of 14 and a volume sum of 4, so the average is 3.5.
        float volumeSum = 0.0f;
        float weightedSum = 0.0f;
        for (std::int32_t k = 0; k < segmentCount; ++k) {
          const std::int32_t segment = segments[static_cast<std::size_t>(k)];
          // The reader takes model variable and segment numbers from the configuration lists, not
          // the loop positions j and k.
          const float value = readValue(variable, segment, t);
          const float volume = readValue(config.volumeVariableIndex, segment, t);
          // Every addition rounds to single precision, so reordering a zone's list can change the
          // last digits of its average.
          volumeSum = addSingle(volumeSum, volume);
          weightedSum = addSingle(weightedSum, multiplySingle(value, volume));
        }
        // The result is stored by selection position j and zone position z, not by model numbers.
        // A zone with no listed segments leaves both sums at 0 and so stores the NaN with its sign
        // bit set.
        zoneSeries.at(t, j, z) = divideSingle(weightedSum, volumeSum);
      }
    }
  }
  endProgress();
  return zoneSeries;
}

}  // namespace zqx2csv
