// Opening the variable and zone CSV files, before the model-output file.
#include "model/open-csv-files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/channel-units.h"
#include "containers/numbers-up-to.h"
#include "records/channels.h"

namespace zqx2csv {

namespace {

// Opens names[0..count) on the channels channelOf(1..count).
template <typename ChannelOf>
void openEach(const std::vector<NameField>& names, std::int32_t count, ChannelOf channelOf) {
  const auto available = static_cast<std::int32_t>(
      std::min<std::size_t>(names.size(), static_cast<std::size_t>(count)));
  for (const std::int32_t i : numbersUpTo(available))
    openChannel(channelOf(i), asText(names[static_cast<std::size_t>(i - 1)]), OpenStatus::Unknown);
}

}  // namespace

void openCsvFiles(const RunConfig& config) {
  const std::int32_t variableCount = std::max<std::int32_t>(config.variableCount, 0);
  openEach(config.csvFileNames, variableCount, [](std::int32_t i) { return variableCsvChannel(i); });
  if (config.zoneCount <= 0) return;
  openEach(config.zoneCsvFileNames, variableCount,
           [variableCount](std::int32_t i) { return zoneCsvChannel(i, variableCount); });
}

}  // namespace zqx2csv
