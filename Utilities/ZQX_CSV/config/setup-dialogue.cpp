// The console dialogue that builds a configuration and writes it to a new
// control file for the next run.
#include "config/setup-dialogue.h"

#include <string_view>

#include "config/config-values.h"
#include "config/control-file-format.h"
#include "config/control-file-writer.h"
#include "records/channels.h"
#include "records/formatted-output.h"

namespace zqx2csv {

namespace {

void ask(std::string_view prompt) { writeFreeForm(ConsoleOutputChannel, {prompt}); }

std::int32_t readInteger() { return readIntegerValue(ConsoleInputChannel); }

// `count` integers from the console, each written to the control file as soon
// as it is read; none when the count is below 1.
std::vector<std::int32_t> readAndWriteIntegers(std::int32_t count) {
  std::vector<std::int32_t> values;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t value = readInteger();
    appendEntry(values, value);
    writeIntegerLine(ControlFileChannel, value);
  }
  return values;
}

}  // namespace

RunConfig runSetupDialogue() {
  openChannel(ControlFileChannel, ControlFileName, OpenStatus::New);
  // Until its last answer is written the file is not a control file: a run
  // that ends before leaves none, and the next run asks again.
  removeUnlessFinished(ControlFileChannel, true);
  RunConfig config;

  writeCommentLine(ControlFileChannel, ModelFileNameComment);
  ask("Enter Name of ZQXFile to Process");
  config.modelFileName = readNameLine(ConsoleInputChannel);
  writeNameLine(ControlFileChannel, config.modelFileName);

  ask("The Number of Variables to Extract from ZQX");
  writeCommentLine(ControlFileChannel, VariableCountComment);
  config.variableCount = readInteger();
  writeIntegerLine(ControlFileChannel, config.variableCount);

  writeCommentLine(ControlFileChannel, VariableIndicesComment);
  ask("Enter the ZQX Variable Numbers to Process 1 per Line");
  config.variableIndices = readAndWriteIntegers(config.variableCount);

  ask("Enter Index for Volume Variable in ZQX used in Volume weighting average");
  writeCommentLine(ControlFileChannel, VolumeVariableComment);
  config.volumeVariableIndex = readInteger();
  writeIntegerLine(ControlFileChannel, config.volumeVariableIndex);

  ask("Enter Number of Segments to Process");
  config.segmentCount = readInteger();
  writeCommentLine(ControlFileChannel, SegmentCountComment);
  writeIntegerLine(ControlFileChannel, config.segmentCount);

  ask("Enter Segment Numbers 1 Per Line");
  writeCommentLine(ControlFileChannel, SegmentNumbersComment);
  config.segmentNumbers = readAndWriteIntegers(config.segmentCount);

  ask("Enter Number of Zones to Process for Averaging 0=None");
  config.zoneCount = readInteger();
  writeCommentLine(ControlFileChannel, ZoneCountComment);
  writeIntegerLine(ControlFileChannel, config.zoneCount);
  for (std::int32_t zone = 0; zone < config.zoneCount; ++zone) {
    writeFreeForm(ConsoleOutputChannel, {"Enter the Number of Segments in Zone: ", zone + 1});
    const std::int32_t segmentsInZone = readInteger();
    appendEntry(config.zoneSegmentCounts, segmentsInZone);
    writeCommentLine(ControlFileChannel, ZoneSegmentCountComment);
    writeIntegerLine(ControlFileChannel, segmentsInZone);
    ask("Enter Segments for this Zone, One per line");
    writeCommentLine(ControlFileChannel, ZoneSegmentsComment);
    appendEntry(config.zoneSegments, readAndWriteIntegers(segmentsInZone));
  }

  ask("Enter the CSV Filenames for each variable processed, one per line");
  writeCommentLine(ControlFileChannel, CsvNamesFlagComment);
  writeIntegerLine(ControlFileChannel, CsvNamesFollow);
  writeCommentLine(ControlFileChannel, CsvFileNamesComment);
  for (std::int32_t i = 0; i < config.variableCount; ++i) {
    const NameField csvFileName = makeNameField(asText(readTextValue(ConsoleInputChannel)));
    appendEntry(config.csvFileNames, csvFileName);
    writeNameLine(ControlFileChannel, csvFileName);
    appendEntry(config.zoneCsvFileNames, zoneCsvFileNameFor(csvFileName));
  }
  config.csvNamesGiven = true;

  ask("Do you want percentiles calculated (Y or N)");
  const char answer = readAnswerValue(ConsoleInputChannel);
  config.percentilesWanted = isYes(answer);
  writeCommentLine(ControlFileChannel, PercentilesComment);
  writeAnswerLine(ControlFileChannel, answer);
  removeUnlessFinished(ControlFileChannel, false);
  return config;
}

}  // namespace zqx2csv
