// SPDX-License-Identifier: MIT
// Opening the variable and zone CSV files, before the model-output file, and
// trying the summary file that the run opens at its end.
#include "model/open-csv-files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/channel-units.h"
#include "containers/numbers-up-to.h"
#include "parallel/run-threads.h"
#include "records/channels.h"
#include "records/csv-file-format.h"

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
  // With threads to spare, the earlier runs' content is cut off the writer's path.
  if (runThreads() > 1) cutReplacedFilesOnWorker(startWorker);
  const std::int32_t variableCount = config.variableCount();
  openEach(config.csvFileNames, [](std::int32_t i) { return variableCsvChannel(i); });
  if (config.zonesDefined()) {
    openEach(config.zoneCsvFileNames, [variableCount](std::int32_t i) { return zoneCsvChannel(i, variableCount); });
  }
  // The summary file is opened only at the end; a held or read-only one is
  // found now, before any earlier result is replaced.
  tryOutputOpening(SummaryChannel, SummaryFileName);
}

}  // namespace zqx2csv
