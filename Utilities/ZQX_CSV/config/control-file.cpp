// SPDX-License-Identifier: MIT
// Reading a control file into the run configuration.
#include "config/control-file.h"

#include "config/config-values.h"
#include "config/control-file-format.h"
#include "records/channels.h"
#include "records/record-input.h"
#include "run/run-end.h"

namespace zqx2csv {

namespace {

// Follows the reading when the caller asked for it; costs nothing otherwise.
class LineTrace {
 public:
  // Borrows `lines`, which may be null; every method tests for that, so the reading code calls
  // them unconditionally.
  explicit LineTrace(ControlFileLines* lines) : lines_(lines) {}

  // Called before its read. When that read fails, `reading` names the value under way while
  // `lastLine` still holds the line of the read before it. Only the view is stored, so the text
  // behind it must outlive the caller's ControlFileLines.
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

// Calls done() itself, so `lastLine` is current on return. A caller that wants the line number
// calls done() again before the next read.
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

// Walks the rows of the format table in order, one comment line before each block. Counts are held
// in locals until the row that needs them, so a count's row has to come before its list's row.
RunConfig readControlFile(ControlFileLines* lines) {
  RunConfig config;
  LineTrace trace(lines);
  ControlFileLines ignored;
  // Single values can be stored through `at` without a null test, landing in `ignored` when nobody
  // follows. Lists test `lines` instead, so nothing is gathered for no one.
  ControlFileLines& at = lines != nullptr ? *lines : ignored;
  std::int32_t variableCount = 0;
  std::int32_t segmentCount = 0;
  bool csvNamesGiven = false;

  for (const ControlFileRow& row : ControlFileRows) {
    // This test comes before skipComment: a row skipped here has no comment line of its own at
    // this point, and taking one would shift every later read.
    if (repeatsPerZone(row.field) || (row.field == ControlField::CsvFileNames && !csvNamesGiven)) continue;
    skipComment(trace);
    switch (row.field) {
      case ControlField::ModelFileName:
        trace.reading(row.reading);
        config.modelFileName = readNameLine(ControlFileChannel);
        at.modelFileName = trace.done();
        break;
      case ControlField::VariableCount:
        variableCount = readInteger(trace, row.reading);
        at.variableCount = {variableCount, trace.done()};
        break;
      case ControlField::VariableNumbers:
        config.variableIndices =
            readIntegerLines(variableCount, trace, row.reading, lines ? &lines->variableIndices : nullptr);
        break;
      case ControlField::VolumeVariable:
        config.volumeVariableIndex = readInteger(trace, row.reading);
        at.volumeVariableIndex = trace.done();
        break;
      case ControlField::SegmentCount:
        segmentCount = readInteger(trace, row.reading);
        at.segmentCount = {segmentCount, trace.done()};
        break;
      case ControlField::SegmentNumbers:
        config.segmentNumbers =
            readIntegerLines(segmentCount, trace, row.reading, lines ? &lines->segmentNumbers : nullptr);
        break;
      case ControlField::ZoneCount: {
        const std::int32_t zoneCount = readInteger(trace, row.reading);
        at.zoneCount = {zoneCount, trace.done()};
        // Each zone repeats comment, count, comment, numbers. Two zones of 2 and 3 segments take 5
        // and then 6 reads, 11 in all.
        for (std::int32_t zone = 0; zone < zoneCount; ++zone) {
          skipComment(trace);
          const std::int32_t segmentsInZone =
              readInteger(trace, controlFileRow(ControlField::ZoneSegmentCount).reading);
          if (lines != nullptr) appendEntry(lines->zoneSegmentCounts, ControlFileLines::Count{segmentsInZone, trace.done()});
          skipComment(trace);
          // Fresh for each zone, so that entry z of `lines->zoneSegments` matches entry z of
          // `config.zoneSegments`.
          std::vector<std::int64_t> zoneLines;
          appendEntry(config.zoneSegments,
                      readIntegerLines(segmentsInZone, trace, controlFileRow(ControlField::ZoneSegmentNumbers).reading,
                                       lines ? &zoneLines : nullptr));
          if (lines != nullptr) appendEntry(lines->zoneSegments, std::move(zoneLines));
        }
        break;
      }
      case ControlField::CsvNamesFlag:
        // Any value other than CsvNamesFollow selects the default names, and the CsvFileNames row
        // is then skipped.
        csvNamesGiven = readInteger(trace, row.reading) == CsvNamesFollow;
        config.csvNamesGiven = csvNamesGiven;
        if (!csvNamesGiven) {
          // No names in the file: the variables are written to Var1.csv, Var2.csv, ...
          for (std::int32_t i = 0; i < config.variableCount(); ++i)
            appendEntry(config.csvFileNames, defaultCsvFileName(i + 1));
        }
        break;
      case ControlField::CsvFileNames:
        // One comment line precedes the whole list, not each name.
        for (std::int32_t i = 0; i < config.variableCount(); ++i) {
          trace.reading(row.reading);
          appendEntry(config.csvFileNames, readNameLine(ControlFileChannel));
          const std::int64_t line = trace.done();
          if (lines != nullptr) appendEntry(lines->csvFileNames, line);
        }
        break;
      case ControlField::PercentileAnswer:
        trace.reading(row.reading);
        config.percentilesWanted = isYes(readAnswerValue(ControlFileChannel));
        at.percentiles = trace.done();
        break;
      // Already read inside the ZoneCount case, once for each zone.
      case ControlField::ZoneSegmentCount:
      case ControlField::ZoneSegmentNumbers:
        break;
    }
  }
  // Done after the loop because the names come from one of two cases, read or default. It runs
  // even when no zones are defined.
  for (const NameField& csvFileName : config.csvFileNames)
    appendEntry(config.zoneCsvFileNames, zoneCsvFileNameFor(csvFileName));
  return config;
}

ControlFileReading tryReadControlFile(RunConfig& config, ControlFileLines* lines) {
  // The report is not shown: its message is what the read returns.
  class NoReport final : public ReportSink {
   public:
    void write(std::string_view) override {}
  };
  NoReport noReport;
  // Has to exist before the read starts: with endByThrowing, a failure deep in the reading arrives
  // here as RunEnded.
  const RunEnd reading(&channelFiles(), &noReport, &endByThrowing());
  try {
    // The assignment happens only once the read has returned, so a failure leaves `config`
    // untouched, whereas `lines` keeps what was recorded up to that point.
    config = readControlFile(lines);
  } catch (const RunEnded& ended) {
    return {false, std::string(ended.message())};
  }
  return {true, {}};
}

}  // namespace zqx2csv
