// SPDX-License-Identifier: MIT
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

// Asks for the settings one by one, keeps each answer in the configuration and copies it to the
// control file, so that readControlFile can later rebuild the same choices. Prompts go to the
// console and comments to the file; the two may change places within a step, but the file's own
// lines must keep the order of ControlFileRows. The file is marked for removal from its opening
// until the percentile answer is written.
void ask(std::string_view prompt) { writeFreeForm(ConsoleOutputChannel, {prompt}); }

std::int32_t readInteger() { return readIntegerValue(ConsoleInputChannel); }

void writeComment(ControlField field) { writeCommentLine(ControlFileChannel, controlFileRow(field).comment); }

// `count` integers from the console, each written to the control file as soon
// as it is read; none when the count is below 1.
std::vector<std::int32_t> readAndWriteIntegers(std::int32_t count) {
  // Grows with the answers instead of being sized from the typed count.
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
  // Comes before the first question, so an existing file stops the run before the user has typed
  // anything.
  openChannel(ControlFileChannel, ControlFileName, OpenStatus::New);
  // Until its last answer is written the file is not a control file: a run
  // that ends before leaves none, and the next run asks again.
  removeUnlessFinished(ControlFileChannel, true);
  RunConfig config;

  writeComment(ControlField::ModelFileName);
  ask("Enter Name of ZQXFile to Process");
  config.modelFileName = readNameLine(ConsoleInputChannel);
  writeNameLine(ControlFileChannel, config.modelFileName);

  ask("The Number of Variables to Extract from ZQX");
  writeComment(ControlField::VariableCount);
  const std::int32_t variableCount = readInteger();
  // The count is written as typed, even below 1. A typed -1 reads no numbers here, and
  // readControlFile, finding -1, reads none either, so both end with an empty list.
  writeIntegerLine(ControlFileChannel, variableCount);

  writeComment(ControlField::VariableNumbers);
  ask("Enter the ZQX Variable Numbers to Process 1 per Line");
  config.variableIndices = readAndWriteIntegers(variableCount);

  ask("Enter Index for Volume Variable in ZQX used in Volume weighting average");
  writeComment(ControlField::VolumeVariable);
  config.volumeVariableIndex = readInteger();
  writeIntegerLine(ControlFileChannel, config.volumeVariableIndex);

  ask("Enter Number of Segments to Process");
  const std::int32_t segmentCount = readInteger();
  // The comment has to precede the count in the file, though here it is written after the count
  // has been read from the console.
  writeComment(ControlField::SegmentCount);
  writeIntegerLine(ControlFileChannel, segmentCount);

  ask("Enter Segment Numbers 1 Per Line");
  writeComment(ControlField::SegmentNumbers);
  config.segmentNumbers = readAndWriteIntegers(segmentCount);

  ask("Enter Number of Zones to Process for Averaging 0=None");
  const std::int32_t zoneCount = readInteger();
  writeComment(ControlField::ZoneCount);
  writeIntegerLine(ControlFileChannel, zoneCount);
  for (std::int32_t zone = 0; zone < zoneCount; ++zone) {
    // The loop counts from 0 while zones are numbered from 1, so the first prompt shows 1.
    writeFreeForm(ConsoleOutputChannel, {"Enter the Number of Segments in Zone: ", zone + 1});
    const std::int32_t segmentsInZone = readInteger();
    writeComment(ControlField::ZoneSegmentCount);
    writeIntegerLine(ControlFileChannel, segmentsInZone);
    ask("Enter Segments for this Zone, One per line");
    writeComment(ControlField::ZoneSegmentNumbers);
    // A zone with a count below 1 is still appended, as an empty list, so zoneCount() matches the
    // number of zones asked for.
    appendEntry(config.zoneSegments, readAndWriteIntegers(segmentsInZone));
  }

  ask("Enter the CSV Filenames for each variable processed, one per line");
  writeComment(ControlField::CsvNamesFlag);
  // The flag is not asked for: this dialogue collects a name for each variable, and without the 1
  // readControlFile would skip the names block and use default names.
  writeIntegerLine(ControlFileChannel, CsvNamesFollow);
  writeComment(ControlField::CsvFileNames);
  for (std::int32_t i = 0; i < config.variableCount(); ++i) {
    // The answer is a free-form text, whereas the file holds a whole name line. Passing it through
    // makeNameField gives the same kind of field that readNameLine builds when the file is read.
    const NameField csvFileName = makeNameField(asText(readTextValue(ConsoleInputChannel)));
    appendEntry(config.csvFileNames, csvFileName);
    writeNameLine(ControlFileChannel, csvFileName);
    // The zone names are not written to the file; readControlFile derives them again from the CSV
    // names.
    appendEntry(config.zoneCsvFileNames, zoneCsvFileNameFor(csvFileName));
  }
  config.csvNamesGiven = true;

  ask("Do you want percentiles calculated (Y or N)");
  const char answer = readAnswerValue(ConsoleInputChannel);
  config.percentilesWanted = isYes(answer);
  writeComment(ControlField::PercentileAnswer);
  // Writes the typed character, not the yes or no derived from it, so 'y' stays 'y' in the file.
  writeAnswerLine(ControlFileChannel, answer);
  // Must stay after the last write: lifted earlier, a run ending in between would leave a partial
  // file, which the next run would open and read.
  removeUnlessFinished(ControlFileChannel, false);
  return config;
}

}  // namespace zqx2csv
