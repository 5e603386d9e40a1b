// SPDX-License-Identifier: MIT
// Opening the model-output file and taking its inventory.
#include "model/take-inventory.h"


#include <algorithm>
#include <cstdint>
#include <vector>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "model/model-read-error.h"
#include "config/config-values.h"
#include "model/step-calendar.h"
#include "records/channels.h"
#include "records/formatted-output.h"
#include "records/io-error.h"
#include "platform/files.h"
#include "platform/utf8-names.h"
#include "records/record-layout.h"
#include "records/run-time-messages.h"
#include "containers/table-storage.h"

namespace platform = zqx::platform;

namespace zqx2csv {

namespace {

// The model output is read while the CSV files are already open: when it is
// one of them, writing that file would destroy the data being read. Refuse it
// now, before any record is written, and keep it from being opened later.
void guardModelFile(const NameField& modelFileName) {
  const std::string name(nameFieldFileName(modelFileName));
  platform::FileStatus status;
  if (name.empty() || platform::pathStatus(name.c_str(), status) != 0) return;
  const FileIdentity identity{status.device, status.inode};
  if (const auto channel = channelConnectedTo(identity))
    raiseRuntimeError(message::AlreadyConnected, IoOperation::Open, *channel);
  protectFile(identity);
}

// The variables whose names the run shows: the selected ones and the volume
// variable, each once, in increasing number, those the file holds.
std::vector<std::int32_t> namedVariables(const RunConfig& config, std::int32_t modelVariableCount) {
  std::vector<std::int32_t> numbers;
  const auto add = [&](std::int32_t n) {
    if (n >= 1 && n <= modelVariableCount) appendEntry(numbers, n);
  };
  for (const std::int32_t n : config.variableIndices) add(n);
  add(config.volumeVariableIndex);
  std::ranges::sort(numbers);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace

OpenedModel takeInventory(const RunConfig& config) {
  static const RecordLayout startTimeLayout = RecordLayout::parse("(' Start Time: ',F10.2)");
  static const RecordLayout endTimeLayout = RecordLayout::parse("(' End Time: ',F10.2)");

  std::optional<zqx::ModelFile> opened;
  const std::string_view fileName = nameFieldFileName(config.modelFileName);
  try {
    if (!fileName.empty()) opened.emplace(platform::pathFromUtf8(fileName));
  } catch (const std::exception&) {
    opened.reset();
  }
  if (!opened) {
    writeFreeForm(ConsoleOutputChannel, {"Could Not Open ZQXFILE: ", asText(config.modelFileName)});
    stopRun(1);
  }
  guardModelFile(config.modelFileName);
  const zqx::ModelFile& file = *opened;

  ModelInventory inventory;
  inventory.stepCount = file.stepCount();
  writeFreeForm(ConsoleOutputChannel, {"Number of Time Intervals ", inventory.stepCount});
  inventory.modelVariableCount = file.variableCount();
  writeFreeForm(ConsoleOutputChannel, {"Number of Variables in ZQX ", inventory.modelVariableCount});
  inventory.startTime = file.startTime();
  writeFormatted(ConsoleOutputChannel, startTimeLayout, {inventory.startTime});
  inventory.endTime = file.endTime();
  writeFormatted(ConsoleOutputChannel, endTimeLayout, {inventory.endTime});
  const zqx::DateTime& date = file.referenceDate();
  inventory.referenceDayNumber = dayNumberFromDate(date.year, date.month, date.day);

  try {
    for (const std::int32_t i : namedVariables(config, inventory.modelVariableCount))
      inventory.keepName(i, file.variableName(i).bytes);
  } catch (const zqx::ReadError& error) {
    raiseModelReadError(error);
  }
  return OpenedModel{std::move(*opened), std::move(inventory)};
}

}  // namespace zqx2csv
