// SPDX-License-Identifier: MIT
// Writing a control file in the format the readers expect.
#include "config/control-file-writer.h"

#include <cstddef>

#include "config/control-file-format.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"

namespace zqx2csv {

// Turns a configuration into control-file lines by walking ControlFileRows, so comments and values
// come out in the order readControlFile expects. The single-line writers emit one record per call
// and are shared with the set-up dialogue, which calls them while the user is still answering. The
// channel has to be connected before the first call.
void writeCommentLine(int channel, std::string_view comment) { writeFreeForm(channel, {comment}); }

void writeIntegerLine(int channel, std::int32_t value) { writeFreeForm(channel, {value}); }

void writeNameLine(int channel, const NameField& name) {
  // Parsed once, on the first call, and reused for later names.
  static const RecordLayout nameLineLayout = RecordLayout::parse("(A180)");
  writeFormatted(channel, nameLineLayout, {asText(name)});
}

void writeAnswerLine(int channel, char answer) {
  // 'Y' is written as it is; ' ' becomes ',', which leaves the blank default of readAnswerValue in
  // place, so isYes gives false.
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
  for (const ControlFileRow& row : ControlFileRows) {
    // The ZoneCount case writes these rows itself, once per zone; without the skip their comments
    // would appear again after the last zone.
    if (repeatsPerZone(row.field)) continue;
    writeCommentLine(channel, row.comment);
    switch (row.field) {
      case ControlField::ModelFileName: writeNameLine(channel, config.modelFileName); break;
      case ControlField::VariableCount: writeIntegerLine(channel, config.variableCount()); break;
      case ControlField::VariableNumbers: writeIntegerLines(channel, config.variableIndices); break;
      case ControlField::VolumeVariable: writeIntegerLine(channel, config.volumeVariableIndex); break;
      case ControlField::SegmentCount: writeIntegerLine(channel, config.segmentCount()); break;
      case ControlField::SegmentNumbers: writeIntegerLines(channel, config.segmentNumbers); break;
      case ControlField::ZoneCount:
        writeIntegerLine(channel, config.zoneCount());
        for (const std::vector<std::int32_t>& zone : config.zoneSegments) {
          writeCommentLine(channel, controlFileRow(ControlField::ZoneSegmentCount).comment);
          writeIntegerLine(channel, static_cast<std::int32_t>(zone.size()));
          writeCommentLine(channel, controlFileRow(ControlField::ZoneSegmentNumbers).comment);
          writeIntegerLines(channel, zone);
        }
        break;
      // Written as 1 even when config.csvNamesGiven is false: csvFileNames then holds the default
      // names, which follow as ordinary name lines.
      case ControlField::CsvNamesFlag: writeIntegerLine(channel, CsvNamesFollow); break;
      case ControlField::CsvFileNames:
        // The reader takes one name per variable number, so this list must be as long as
        // variableIndices or the percentile row is misplaced.
        for (const NameField& name : config.csvFileNames) writeNameLine(channel, name);
        break;
      case ControlField::PercentileAnswer: writeAnswerLine(channel, percentileAnswer); break;
      case ControlField::ZoneSegmentCount:
      case ControlField::ZoneSegmentNumbers: break;
    }
  }
}

}  // namespace zqx2csv
