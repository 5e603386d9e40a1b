// The console dialogue that builds a configuration and writes it to a new
// control file for the next run.
#include "config/setup-dialogue.h"

#include <string_view>

#include "config/config-values.h"
#include "config/control-file-format.h"
#include "records/channels.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"

namespace zqx2csv {

namespace {

void ask(std::string_view prompt) { writeFreeForm(ConsoleOutputChannel, {prompt}); }

std::int32_t readInteger() { return readIntegerValue(ConsoleInputChannel); }

void writeCommentLine(std::string_view comment) { writeFreeForm(ControlFileChannel, {comment}); }

void writeIntegerLine(std::int32_t value) { writeFreeForm(ControlFileChannel, {value}); }

// Name lines are written 180 characters wide from the first column, so the
// next run reads back the same field, NUL included.
void writeNameLine(const NameField& name) {
  static const RecordLayout nameLineLayout = RecordLayout::parse("(A180)");
  writeFormatted(ControlFileChannel, nameLineLayout, {asText(name)});
}

// The percentile answer as typed. An answer that cannot stand alone as a
// free-form value (the blank left by a null answer, a comma, a slash or a
// quote mark typed inside quotes) would not read back as itself; each of them
// means no, so it is written as the null value "," and the next run reads the
// same answer.
void writeAnswerLine(char answer) {
  const bool readsBack = answer != ' ' && answer != ',' && answer != '/' && answer != '\'' &&
                         answer != '"';
  const char written = readsBack ? answer : ',';
  writeFreeForm(ControlFileChannel, {std::string_view(&written, 1)});
}

// `count` integers from the console, each written to the control file as soon
// as it is read; none when the count is below 1.
std::vector<std::int32_t> readAndWriteIntegers(std::int32_t count) {
  std::vector<std::int32_t> values;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t value = readInteger();
    appendEntry(values, value);
    writeIntegerLine(value);
  }
  return values;
}

}  // namespace

RunConfig runSetupDialogue() {
  openChannel(ControlFileChannel, ControlFileName, OpenStatus::New);
  RunConfig config;

  writeCommentLine(ModelFileNameComment);
  ask("Enter Name of ZQXFile to Process");
  config.modelFileName = readNameLine(ConsoleInputChannel);
  writeNameLine(config.modelFileName);

  ask("The Number of Variables to Extract from ZQX");
  writeCommentLine(VariableCountComment);
  config.variableCount = readInteger();
  writeIntegerLine(config.variableCount);

  writeCommentLine(VariableIndicesComment);
  ask("Enter the ZQX Variable Numbers to Process 1 per Line");
  config.variableIndices = readAndWriteIntegers(config.variableCount);

  ask("Enter Index for Volume Variable in ZQX used in Volume weighting average");
  writeCommentLine(VolumeVariableComment);
  config.volumeVariableIndex = readInteger();
  writeIntegerLine(config.volumeVariableIndex);

  ask("Enter Number of Segments to Process");
  config.segmentCount = readInteger();
  writeCommentLine(SegmentCountComment);
  writeIntegerLine(config.segmentCount);

  ask("Enter Segment Numbers 1 Per Line");
  writeCommentLine(SegmentNumbersComment);
  config.segmentNumbers = readAndWriteIntegers(config.segmentCount);

  ask("Enter Number of Zones to Process for Averaging 0=None");
  config.zoneCount = readInteger();
  writeCommentLine(ZoneCountComment);
  writeIntegerLine(config.zoneCount);
  for (std::int32_t zone = 0; zone < config.zoneCount; ++zone) {
    writeFreeForm(ConsoleOutputChannel, {"Enter the Number of Segments in Zone: ", zone + 1});
    const std::int32_t segmentsInZone = readInteger();
    appendEntry(config.zoneSegmentCounts, segmentsInZone);
    writeCommentLine(ZoneSegmentCountComment);
    writeIntegerLine(segmentsInZone);
    ask("Enter Segments for this Zone, One per line");
    writeCommentLine(ZoneSegmentsComment);
    appendEntry(config.zoneSegments, readAndWriteIntegers(segmentsInZone));
  }

  ask("Enter the CSV Filenames for each variable processed, one per line");
  writeCommentLine(CsvNamesFlagComment);
  writeIntegerLine(CsvNamesFollow);
  writeCommentLine(CsvFileNamesComment);
  for (std::int32_t i = 0; i < config.variableCount; ++i) {
    const NameField csvFileName = makeNameField(asText(readTextValue(ConsoleInputChannel)));
    appendEntry(config.csvFileNames, csvFileName);
    writeNameLine(csvFileName);
    appendEntry(config.zoneCsvFileNames, zoneCsvFileNameFor(csvFileName));
  }
  config.csvNamesGiven = true;

  ask("Do you want percentiles calculated (Y or N)");
  const char answer = readAnswerValue(ConsoleInputChannel);
  config.percentilesWanted = isYes(answer);
  writeCommentLine(PercentilesComment);
  writeAnswerLine(answer);
  return config;
}

}  // namespace zqx2csv
