// Opening the model-output file through the reader library and taking its inventory.
#include "model/take-inventory.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "model/step-calendar.h"
#include "records/channels.h"
#include "records/formatted-output.h"
#include "records/io-error.h"
#include "records/record-layout.h"
#include "records/table-storage.h"
#include "zqxread/zqxread.h"

namespace zqx2csv {

namespace {

// The model output is read while the CSV files are already open: when it is
// one of them, writing that file would destroy the data being read. Refuse it
// now, before any record is written, and keep it from being opened later.
void guardModelFile(const NameField& modelFileName) {
  const std::string name(nameFieldFileName(modelFileName));
  struct stat status {};
  if (name.empty() || ::stat(name.c_str(), &status) != 0) return;
  const FileIdentity identity{static_cast<std::uint64_t>(status.st_dev),
                              static_cast<std::uint64_t>(status.st_ino)};
  if (const auto channel = channelConnectedTo(identity))
    raiseRuntimeError("File already connected to another unit", IoOperation::Open, *channel);
  protectFile(identity);
}

}  // namespace

ModelInventory takeInventory(const RunConfig& config) {
  static const RecordLayout startTimeLayout = RecordLayout::parse("(' Start Time: ',F10.2)");
  static const RecordLayout endTimeLayout = RecordLayout::parse("(' End Time: ',F10.2)");

  const std::int32_t mode = 1;
  std::int32_t status = 0;
  OpenModelFile(config.modelFileName.data(), &mode, &status, NameFieldWidth);
  if (status != 0) {
    writeFreeForm(ConsoleOutputChannel, {"Could Not Open ZQXFILE: ", asText(config.modelFileName)});
    stopRun(1);
  }
  guardModelFile(config.modelFileName);

  ModelInventory inventory;
  std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  GetReferenceDate(&year, &month, &day, &hour, &minute, &second);
  std::int32_t segmentCount = 0;
  GetSegmentCount(&segmentCount);
  GetStepCount(&inventory.stepCount);
  writeFreeForm(ConsoleOutputChannel, {"Number of Time Intervals ", inventory.stepCount});
  GetVariableCount(&inventory.modelVariableCount);
  writeFreeForm(ConsoleOutputChannel, {"Number of Variables in ZQX ", inventory.modelVariableCount});
  GetStartTime(&inventory.startTime);
  writeFormatted(ConsoleOutputChannel, startTimeLayout, {inventory.startTime});
  GetEndTime(&inventory.endTime);
  writeFormatted(ConsoleOutputChannel, endTimeLayout, {inventory.endTime});
  inventory.referenceDayNumber = dayNumberFromDate(year, month, day);

  // Each name is preset so that a number the library does not fill keeps a
  // recognisable field: 28 blanks, a NUL and a blank.
  inventory.variableNames = allocateTable<VariableName>({inventory.modelVariableCount});
  VariableName description;
  for (std::int32_t i = 1; i <= inventory.modelVariableCount; ++i) {
    VariableName& name = inventory.variableNames[static_cast<std::size_t>(i - 1)];
    name.fill(' ');
    name[VariableNameWidth - 2] = '\0';
    GetVariableName(&i, name.data(), VariableNameWidth);
    description.fill(' ');
    GetVariableText2(&i, description.data(), VariableNameWidth);
  }
  return inventory;
}

}  // namespace zqx2csv
