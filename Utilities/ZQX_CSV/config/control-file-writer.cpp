// Writing a control file in the format the readers expect.
#include "config/control-file-writer.h"

#include <cstddef>

#include "config/control-file-format.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"

namespace zqx2csv {

void writeCommentLine(int channel, std::string_view comment) { writeFreeForm(channel, {comment}); }

void writeIntegerLine(int channel, std::int32_t value) { writeFreeForm(channel, {value}); }

void writeNameLine(int channel, const NameField& name) {
  static const RecordLayout nameLineLayout = RecordLayout::parse("(A180)");
  writeFormatted(channel, nameLineLayout, {asText(name)});
}

void writeAnswerLine(int channel, char answer) {
  const bool readsBack = answer != ' ' && answer != ',' && answer != '/' && answer != '\'' && answer != '"';
  const char written = readsBack ? answer : ',';
  writeFreeForm(channel, {std::string_view(&written, 1)});
}

namespace {

void writeIntegerLines(int channel, const std::vector<std::int32_t>& values) {
  for (const std::int32_t value : values) writeIntegerLine(channel, value);
}

}  // namespace

void writeControlFile(int channel, const RunConfig& config, char percentileAnswer) {
  writeCommentLine(channel, ModelFileNameComment);
  writeNameLine(channel, config.modelFileName);
  writeCommentLine(channel, VariableCountComment);
  writeIntegerLine(channel, config.variableCount);
  writeCommentLine(channel, VariableIndicesComment);
  writeIntegerLines(channel, config.variableIndices);
  writeCommentLine(channel, VolumeVariableComment);
  writeIntegerLine(channel, config.volumeVariableIndex);
  writeCommentLine(channel, SegmentCountComment);
  writeIntegerLine(channel, config.segmentCount);
  writeCommentLine(channel, SegmentNumbersComment);
  writeIntegerLines(channel, config.segmentNumbers);
  writeCommentLine(channel, ZoneCountComment);
  writeIntegerLine(channel, config.zoneCount);
  for (std::size_t zone = 0; zone < config.zoneSegments.size(); ++zone) {
    writeCommentLine(channel, ZoneSegmentCountComment);
    writeIntegerLine(channel, config.zoneSegmentCounts[zone]);
    writeCommentLine(channel, ZoneSegmentsComment);
    writeIntegerLines(channel, config.zoneSegments[zone]);
  }
  writeCommentLine(channel, CsvNamesFlagComment);
  writeIntegerLine(channel, CsvNamesFollow);
  writeCommentLine(channel, CsvFileNamesComment);
  for (const NameField& name : config.csvFileNames) writeNameLine(channel, name);
  writeCommentLine(channel, PercentilesComment);
  writeAnswerLine(channel, percentileAnswer);
}

}  // namespace zqx2csv
