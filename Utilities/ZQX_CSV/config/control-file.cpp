// Reading a control file into the run configuration.
#include "config/control-file.h"

#include "config/config-values.h"
#include "config/control-file-format.h"
#include "records/record-input.h"

namespace zqx2csv {

namespace {

void skipComment() { static_cast<void>(readLine(ControlFileChannel)); }

std::int32_t readInteger() { return readIntegerValue(ControlFileChannel); }

// `count` integer lines, one read each; nothing when the count is below 1.
std::vector<std::int32_t> readIntegerLines(std::int32_t count) {
  std::vector<std::int32_t> values;
  for (std::int32_t i = 0; i < count; ++i) appendEntry(values, readInteger());
  return values;
}

}  // namespace

RunConfig readControlFile() {
  RunConfig config;

  skipComment();
  config.modelFileName = readNameLine(ControlFileChannel);

  skipComment();
  config.variableCount = readInteger();
  skipComment();
  config.variableIndices = readIntegerLines(config.variableCount);

  skipComment();
  config.volumeVariableIndex = readInteger();

  skipComment();
  config.segmentCount = readInteger();
  skipComment();
  config.segmentNumbers = readIntegerLines(config.segmentCount);

  skipComment();
  config.zoneCount = readInteger();
  for (std::int32_t zone = 0; zone < config.zoneCount; ++zone) {
    skipComment();
    const std::int32_t segmentsInZone = readInteger();
    appendEntry(config.zoneSegmentCounts, segmentsInZone);
    skipComment();
    appendEntry(config.zoneSegments, readIntegerLines(segmentsInZone));
  }

  skipComment();
  const std::int32_t csvNamesFlag = readInteger();
  if (csvNamesFlag == CsvNamesFollow) {
    config.csvNamesGiven = true;
    skipComment();
    for (std::int32_t i = 0; i < config.variableCount; ++i)
      appendEntry(config.csvFileNames, readNameLine(ControlFileChannel));
  } else {
    // No names in the file: the variables are written to Var1.csv, Var2.csv, ...
    for (std::int32_t i = 0; i < config.variableCount; ++i)
      appendEntry(config.csvFileNames, defaultCsvFileName(i + 1));
  }
  for (const NameField& csvFileName : config.csvFileNames)
    appendEntry(config.zoneCsvFileNames, zoneCsvFileNameFor(csvFileName));

  skipComment();
  config.percentilesWanted = isYes(readAnswerValue(ControlFileChannel));
  return config;
}

}  // namespace zqx2csv
