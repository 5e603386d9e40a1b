// SPDX-License-Identifier: MIT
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

// Opens names[i - 1] on channel channelOf(i) for every name.
template <typename ChannelOf>
void openEach(const std::vector<NameField>& names, ChannelOf channelOf) {
  for (std::size_t i = 0; i < names.size(); ++i)
    openChannel(channelOf(static_cast<std::int32_t>(i + 1)), asText(names[i]), OpenStatus::Unknown);
}

}  // namespace

void openCsvFiles(const RunConfig& config) {
  const std::int32_t variableCount = config.variableCount();
  openEach(config.csvFileNames, [](std::int32_t i) { return variableCsvChannel(i); });
  if (!config.zonesDefined()) return;
  openEach(config.zoneCsvFileNames, [variableCount](std::int32_t i) { return zoneCsvChannel(i, variableCount); });
}

}  // namespace zqx2csv
