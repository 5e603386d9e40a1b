// Reading a control file into the run configuration.
#include "config/control-file.h"

#include "config/config-values.h"
#include "config/control-file-format.h"
#include "records/channels.h"
#include "records/record-input.h"

namespace zqx2csv {

namespace {

// Follows the reading when the caller asked for it; costs nothing otherwise.
class LineTrace {
 public:
  explicit LineTrace(ControlFileLines* lines) : lines_(lines) {}

  void reading(std::string_view what) {
    if (lines_ != nullptr) lines_->reading = what;
  }
  // The line the read just completed ended on (0 when not followed).
  std::int64_t done() {
    if (lines_ == nullptr) return 0;
    lines_->lastLine = linesTakenFrom(ControlFileChannel);
    return lines_->lastLine;
  }
 private:
  ControlFileLines* lines_;
};

void skipComment(LineTrace& trace) {
  trace.reading("a comment line");
  skipRecord(ControlFileChannel);
  trace.done();
}

std::int32_t readInteger(LineTrace& trace, std::string_view what) {
  trace.reading(what);
  const std::int32_t value = readIntegerValue(ControlFileChannel);
  trace.done();
  return value;
}

// `count` integer lines, one read each; nothing when the count is below 1.
std::vector<std::int32_t> readIntegerLines(std::int32_t count, LineTrace& trace, std::string_view what,
                                           std::vector<std::int64_t>* lines) {
  std::vector<std::int32_t> values;
  for (std::int32_t i = 0; i < count; ++i) {
    appendEntry(values, readInteger(trace, what));
    if (lines != nullptr) appendEntry(*lines, trace.done());
  }
  return values;
}

}  // namespace

RunConfig readControlFile(ControlFileLines* lines) {
  RunConfig config;
  LineTrace trace(lines);
  ControlFileLines ignored;
  ControlFileLines& at = lines != nullptr ? *lines : ignored;

  skipComment(trace);
  trace.reading("the model file name");
  config.modelFileName = readNameLine(ControlFileChannel);
  at.modelFileName = trace.done();

  skipComment(trace);
  config.variableCount = readInteger(trace, "the number of variables");
  skipComment(trace);
  config.variableIndices =
      readIntegerLines(config.variableCount, trace, "a variable number", lines ? &lines->variableIndices : nullptr);

  skipComment(trace);
  config.volumeVariableIndex = readInteger(trace, "the volume variable number");
  at.volumeVariableIndex = trace.done();

  skipComment(trace);
  config.segmentCount = readInteger(trace, "the number of segments");
  skipComment(trace);
  config.segmentNumbers =
      readIntegerLines(config.segmentCount, trace, "a segment number", lines ? &lines->segmentNumbers : nullptr);

  skipComment(trace);
  config.zoneCount = readInteger(trace, "the number of zones");
  for (std::int32_t zone = 0; zone < config.zoneCount; ++zone) {
    skipComment(trace);
    const std::int32_t segmentsInZone = readInteger(trace, "the number of segments in a zone");
    appendEntry(config.zoneSegmentCounts, segmentsInZone);
    skipComment(trace);
    std::vector<std::int64_t> zoneLines;
    appendEntry(config.zoneSegments,
                readIntegerLines(segmentsInZone, trace, "a segment number of a zone", lines ? &zoneLines : nullptr));
    if (lines != nullptr) appendEntry(lines->zoneSegments, std::move(zoneLines));
  }

  skipComment(trace);
  const std::int32_t csvNamesFlag = readInteger(trace, "the CSV names flag");
  if (csvNamesFlag == CsvNamesFollow) {
    config.csvNamesGiven = true;
    skipComment(trace);
    for (std::int32_t i = 0; i < config.variableCount; ++i) {
      trace.reading("a CSV file name");
      appendEntry(config.csvFileNames, readNameLine(ControlFileChannel));
      const std::int64_t line = trace.done();
      if (lines != nullptr) appendEntry(lines->csvFileNames, line);
    }
  } else {
    // No names in the file: the variables are written to Var1.csv, Var2.csv, ...
    for (std::int32_t i = 0; i < config.variableCount; ++i)
      appendEntry(config.csvFileNames, defaultCsvFileName(i + 1));
  }
  for (const NameField& csvFileName : config.csvFileNames)
    appendEntry(config.zoneCsvFileNames, zoneCsvFileNameFor(csvFileName));

  skipComment(trace);
  trace.reading("the percentile answer");
  config.percentilesWanted = isYes(readAnswerValue(ControlFileChannel));
  at.percentiles = trace.done();
  return config;
}

}  // namespace zqx2csv
