// SPDX-License-Identifier: MIT
#include "workbook/run-inputs.h"

#include <cerrno>

#include "common/command-errors.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/utf8-names.h"
#include "records/csv-file-format.h"
#include "workbook/series-records.h"

namespace zqxworkbook {

namespace os = zqx::platform;
using zqxtool::CommandError;

namespace {

// Compares a run's CSV files with the control file's selection and turns the summary file into
// tables of text fields. checkSheetLimits works from the run's counts alone, while
// checkSeriesFiles reads just each file's header and judges the rest by its size. readSummary goes
// once through the summary, front to back: LineReader splits the lines, SummaryReader adds the
// messages, and the block readers fill one SummaryTable each. A mismatch ends the work with a
// CommandError, so a caller gets either complete tables or an exception.
std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1048576 has seven
    // digits, so commas land before i = 1 and i = 4, giving 1,048,576.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// `error` is a system error code, passed in because some callers get it as a return value and
// others from errno. As this does not return, the code after a call runs only on success.
[[noreturn]] void fileProblem(const std::string& path, int error, const std::string& what) {
  throw CommandError("cannot " + what + " " + path + ": " + os::errorText(error) +
                     (error == ENOENT ? " (is the run finished? zqx2csv writes it)" : ""));
}

std::int64_t fileSize(const std::string& path) {
  os::FileStatus status;
  if (const int error = os::pathStatus(path.c_str(), status); error != 0) fileProblem(path, error, "open");
  // The size checks below mean something only for a regular file.
  if (status.kind != os::FileKind::Regular) throw CommandError(path + " is not a regular file");
  return status.size;
}

// The text of a place number in an I5 field (a header's column, a summary
// row's place): the number, or asterisks when it does not fit.
constexpr std::size_t PlaceWidth = zqx2csv::CsvHeaderRecord.valueWidth;
// placeFieldMatches serves both the header columns and the summary rows with one width, so the two
// formats must agree on it.
static_assert(zqx2csv::SummaryPlaceWidth == PlaceWidth);
// Compares as text after dropping the leading blanks. With a width of 5, 49 matches "   49", while
// 100000 has six digits and matches only "*****".
bool placeFieldMatches(std::string_view field, std::int64_t number) {
  const std::string text = std::to_string(number);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  if (text.size() > PlaceWidth) return field == std::string(PlaceWidth, '*');
  return field == text;
}

// Checks a variable or zone file's header and size; `places` are the numbers its header lists.
void checkSeriesFile(const RunDescription& run, const RunVariable& variable, const std::string& path,
                     const std::vector<std::int32_t>& places, const RecordShape& record, const char* placeKind) {
  const std::int64_t size = fileSize(path);
  const RecordShape header = headerShape(static_cast<std::int64_t>(places.size()));
  // Records have a fixed length, so the size alone tells how many steps a file holds; no data
  // record is read here.
  const std::int64_t expected = header.bytes() + record.bytes() * run.steps;
  // Must come before the read below, which would otherwise run past the end and report a file that
  // became shorter.
  if (size < header.bytes()) {
    throw CommandError(path + " is " + grouped(size) + " bytes, too short for its header; the run is not finished, or the file is of another run");
  }
  std::string bytes;
  readFileBytes(path, 0, static_cast<std::size_t>(header.bytes()), bytes);
  std::string_view name;
  // The first place that differs, from 0, or -1. It is only remembered here and reported after the
  // name check, so a file of another variable is named as such and not as one with a wrong place.
  std::int64_t wrongPlace = -1;
  const bool split = splitRecord(bytes, header, name, [&](std::int64_t i, std::string_view field) {
    // The header's shape was made from places.size(), so `i` stays within `places`.
    if (wrongPlace < 0 && !placeFieldMatches(field, places[static_cast<std::size_t>(i)])) wrongPlace = i;
  });
  if (!split) {
    throw CommandError(path + ":1: not the header of a file of " + std::to_string(places.size()) + " " + placeKind +
                       "s; the file is of another run");
  }
  // Compares the whole fixed-width name, padding included; the trimmed copy below serves the
  // message only.
  if (name != variable.fieldName) {
    std::string shown(name);
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\0')) shown.pop_back();
    throw CommandError(path + ":1: holds the variable '" + shown + "', not " + variable.name + " (variable " +
                       std::to_string(variable.number) + " of " + run.modelPath + "); the file is of another variable");
  }
  if (wrongPlace >= 0) {
    throw CommandError(path + ":1: its " + placeKind + " " + std::to_string(wrongPlace + 1) + " is not " + placeKind + " " +
                       std::to_string(places[static_cast<std::size_t>(wrongPlace)]) + " of the control file; the file is of another run");
  }
  if (size != expected) {
    const std::int64_t body = size - header.bytes();
    // A whole number of records allows a message in steps: a body of 10 records against 12 steps
    // reads as an unfinished run, one of 14 only as a file of another run. Any other remainder is
    // reported in bytes below.
    if (body % record.bytes() == 0) {
      throw CommandError(path + " holds " + grouped(body / record.bytes()) + " steps where " + run.modelPath + " holds " +
                         grouped(run.steps) + (body / record.bytes() < run.steps ? "; the run is not finished" : "") +
                         ", or the file is of another run");
    }
    throw CommandError(path + " is " + grouped(size) + " bytes where the " + grouped(run.steps) + " steps of " + run.modelPath +
                       " make " + grouped(expected) + "; the run is not finished, or the file is of another run");
  }
}

}  // namespace

void readFileBytes(const std::string& path, std::int64_t offset, std::size_t size, std::string& bytes) {
    // Sets the length to exactly `size`, so a caller can pass the same buffer again and again; old
    // contents are overwritten.
    bytes.resize(size);
  int fd = -1;
  if (const int error = os::openFile(path.c_str(), os::OpenReadOnly, fd); error != 0) {
    fileProblem(path, error, "open");
  }
  // The result is kept until the file is closed, so that neither throw below leaks the descriptor.
  const int error = os::readFully(fd, static_cast<std::uint64_t>(offset),
                                        reinterpret_cast<unsigned char*>(bytes.data()), size);
  (void)os::closeFile(fd);
  // checkSeriesFile has measured the file before it reads, so for its header an early end means
  // that the file shrank in between.
  if (error == os::EndOfFile) throw CommandError(path + " became shorter while it was read");
  if (error != 0) fileProblem(path, error, "read");
}

void checkSheetLimits(const RunDescription& run) {
  // The counts are widened to 64 bits so that the products in the percentile test below are
  // computed without 32-bit overflow.
  const std::int64_t steps = run.steps, segments = static_cast<std::int64_t>(run.segments.size());
  const std::int64_t variables = static_cast<std::int64_t>(run.variables.size());
  // The 1 is the header row: 1,048,575 steps still fit, 1,048,576 do not.
  if (steps + 1 > MaxSheetRows) {
    throw CommandError(run.modelPath + " holds " + grouped(steps) + " steps: a sheet holds at most " +
                       grouped(MaxSheetRows) + " rows, a header and " + grouped(MaxSheetRows - 1) +
                       " steps; the CSV files hold them all, or export fewer steps into a model file of their own");
  }
  // Segments lie side by side after the date column, which leaves room for 16,383 of them.
  if (segments + 1 > MaxSheetColumns) {
    throw CommandError("the control file selects " + grouped(segments) + " segments: a sheet holds at most " +
                       grouped(MaxSheetColumns) + " columns, the date and " + grouped(MaxSheetColumns - 1) +
                       " segments; select at most " + grouped(MaxSheetColumns - 1) + " segments");
  }
  if (run.zones + 1 > MaxSheetColumns) {
    throw CommandError("the control file defines " + grouped(run.zones) + " zones: a sheet holds at most " +
                       grouped(MaxSheetColumns) + " columns; define at most " + grouped(MaxSheetColumns - 1) + " zones");
  }
  // The sheet of means is turned the other way: variables run across, after one column for the
  // place, and segments or zones run down.
  if (variables + 1 > MaxSheetColumns) {
    throw CommandError("the control file selects " + grouped(variables) + " variables: the sheet of means holds at most " +
                       grouped(MaxSheetColumns - 1) + "; select fewer variables");
  }
  if (segments + 1 > MaxSheetRows) {
    throw CommandError("the control file selects " + grouped(segments) + " segments: the sheet of means holds at most " +
                       grouped(MaxSheetRows - 1) + " rows of segments; select fewer segments");
  }
  if (run.zones + 1 > MaxSheetRows) {
    throw CommandError("the control file defines " + grouped(run.zones) + " zones: the sheet of zone means holds at most " +
                       grouped(MaxSheetRows - 1) + " rows of zones; define fewer zones");
  }
  // Percentiles take one row for each pair of variable and place. Segments and zones have separate
  // tables, so the larger count decides and not their sum: 100 variables with 10,485 segments need
  // 1,048,501 rows and fit, with 10,486 they need 1,048,601 and do not.
  if (run.percentiles && variables * std::max<std::int64_t>(segments, run.zones) + 1 > MaxSheetRows) {
    throw CommandError("the percentile sheets would need one row for each variable and " +
                       std::string(variables * segments >= variables * run.zones ? "segment" : "zone") +
                       ", over the " + grouped(MaxSheetRows - 1) + " rows a sheet holds; select fewer variables or " +
                       (variables * segments >= variables * run.zones ? "segments" : "zones"));
  }
}

void checkSeriesFiles(const RunDescription& run) {
  // Zones are not selected one by one: their numbers are 1 to run.zones without gaps, so the list
  // the headers must show is made here.
  std::vector<std::int32_t> zoneNumbers(static_cast<std::size_t>(run.zones));
  for (std::int32_t z = 0; z < run.zones; ++z) zoneNumbers[static_cast<std::size_t>(z)] = z + 1;
  for (const RunVariable& variable : run.variables) {
    checkSeriesFile(run, variable, variable.csvPath, run.segments,
                    variableRecordShape(static_cast<std::int64_t>(run.segments.size())), "segment");
    // Without zones zoneCsvPath is empty and there is no file to check.
    if (run.zones > 0) {
      checkSeriesFile(run, variable, variable.zoneCsvPath, zoneNumbers, zoneRecordShape(run.zones), "zone");
    }
  }
}

namespace {

// The summary's lines split at every comma. Its writer quotes nothing: a
// variable name may hold a comma or a quote of its own, which a CSV reader
// that honours quotes would take for the start of a quoted field.
class LineReader {
 public:
  // Binary mode keeps the CR LF as it stands in the file on every platform; next() drops it
  // itself.
  explicit LineReader(const std::string& path) : path_(path), file_(os::openStream(os::pathFromUtf8(path), "rb")) {
    // A constructor that throws does not run the destructor, so fclose is not reached with a null
    // stream.
    if (file_ == nullptr) fileProblem(path, errno, "open");
  }
  ~LineReader() { std::fclose(file_); }
  // The reader owns its stream; a copy would close it a second time.
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line's fields (its CR LF dropped), or false at the end.
  bool next(std::vector<std::string>& fields) {
    line_.clear();
    int c;
    // Tells an empty line, which is returned, from the end of the file. A last line without a line
    // feed also counts as a line.
    bool any = false;
    while ((c = std::getc(file_)) != EOF) {
      any = true;
      if (c == '\n') break;
      // Bounds the memory a file without line feeds can take, at 64 MiB a line. number_ counts
      // finished lines, so the current one is number_ + 1.
      if (line_.size() >= MaxLineBytes) throw CommandError(path_ + ":" + std::to_string(number_ + 1) + ": a line too long for a summary");
      line_.push_back(static_cast<char>(c));
    }
    // getc returns EOF for a failed read too; without this test an error would pass for the end of
    // the file.
    if (std::ferror(file_)) fileProblem(path_, errno, "read");
    if (!any) return false;
    ++number_;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    fields.clear();
    std::size_t start = 0;
    // Every comma ends a field, so "a,b," gives "a", "b" and an empty third, and an empty line
    // gives one empty field. The block readers rely on that empty last field to see that a line is
    // complete.
    for (;;) {
      const std::size_t comma = line_.find(',', start);
      fields.emplace_back(line_, start, comma == std::string::npos ? std::string::npos : comma - start);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return true;
  }
  std::int64_t lineNumber() const { return number_; }

 private:
  static constexpr std::size_t MaxLineBytes = std::size_t{64} << 20;
  std::string path_;
  std::FILE* file_;
  std::string line_;
  std::int64_t number_ = 0;
};

class SummaryReader {
 public:
  // checked() runs before the LineReader opens the path, so something other than a regular file is
  // refused first.
  explicit SummaryReader(const RunDescription& run) : run_(run), reader_(checked(run.summaryPath)) {}

  // The reference is to fields_, which the next call overwrites: take what is needed from a line
  // before asking for another. `expecting` names the missing part when the file ends.
  std::vector<std::string>& next(const char* expecting) {
    if (!reader_.next(fields_)) {
      throw CommandError(run_.summaryPath + " ends before its " + expecting + "; the run is not finished");
    }
    return fields_;
  }
  // Names the line read last, so call it before reading on.
  [[noreturn]] void fail(const std::string& what) const {
    throw CommandError(run_.summaryPath + ":" + std::to_string(reader_.lineNumber()) + ": " + what +
                       "; the file is not the summary of this run");
  }
  void expectTitle(std::string_view title) {
    auto& fields = next(std::string(title).c_str());
    // The title line carries one blank in front and, having no comma, is a single field.
    if (fields.size() != 1 || fields[0] != " " + std::string(title)) fail("expected the title '" + std::string(title) + "'");
  }
  void expectGap() {
    auto& fields = next("blocks");
    // Free-form: a blank, then the separator.
    if (fields.size() != 1 || fields[0] != " " + std::string(zqx2csv::SummaryBlockSeparator)) {
      fail("expected the line of blanks between blocks");
    }
  }
  // Reads a line to find out, and so uses it up; call it only after the last block. Even an empty
  // line counts as more.
  bool atEnd() { return !reader_.next(fields_); }

 private:
  static const std::string& checked(const std::string& path) {
    fileSize(path);
    return path;
  }
  const RunDescription& run_;
  LineReader reader_;
  std::vector<std::string> fields_;
};

// Keeps the field as the file shows it, blanks included. NaN, INF and asterisks pass; only
// malformed text is refused. The text is copied because the reader reuses its fields.
void takeValue(SummaryReader& reader, std::string_view field, std::vector<std::string>& values) {
  std::string_view number;
  if (classifyField(field, number) == FieldKind::Malformed) reader.fail("'" + std::string(field) + "' is not a number");
  values.emplace_back(field);
}

// A mean block: a header of names (30 on a line), then one row per place,
// its values 100 on a line (the layouts of csv-file-format.h).
void readMeans(SummaryReader& reader, const RunDescription& run, SummaryTable& table,
               const std::vector<std::int32_t>& places, std::string_view placeWord) {
  const std::int64_t variables = static_cast<std::int64_t>(run.variables.size());
  const auto namesPerLine = static_cast<std::int64_t>(zqx2csv::SegmentMeanHeaderRecord.perRecord);
  static_assert(zqx2csv::ZoneMeanHeaderRecord.perRecord == zqx2csv::SegmentMeanHeaderRecord.perRecord);
  // Rounds up: 31 variables at 30 names a line give (31 + 29) / 30 = 2 lines. Without variables
  // the line with the place word is still there.
  const std::int64_t headerLines = variables == 0 ? 1 : (variables + namesPerLine - 1) / namesPerLine;
  for (std::int64_t line = 0; line < headerLines; ++line) {
    auto& fields = reader.next("header");
    // Only the first header line begins with the place word; the others continue the names.
    if (line == 0 && (fields.empty() || fields[0] != placeWord)) reader.fail("expected the header '" + std::string(placeWord) + ",...'");
  }
  table.valuesPerRow = variables;
  for (std::int32_t place : places) {
    std::int64_t taken = 0;
    bool first = true;
    // A do loop, because a row has its line with the place number even when there are no
    // variables.
    do {
      auto& fields = reader.next("rows");
      std::size_t at = 0;
      if (first) {
        if (fields.empty() || !placeFieldMatches(fields[0], place)) reader.fail("expected the row of " + std::string(placeWord) + " " + std::to_string(place));
        at = 1;
      }
      // What is left, up to a full line: 250 variables at 100 a line are taken as 100, 100 and 50.
      const std::int64_t onLine =
          std::min<std::int64_t>(variables - taken, static_cast<std::int64_t>(zqx2csv::MeanRowRecord.perRecord));
      // `at` is 1 on a row's first line, for the place, and 0 on the lines that continue it. The
      // last 1 is the empty field after the closing comma, so a full first line has 1 + 100 + 1 =
      // 102 fields.
      if (static_cast<std::int64_t>(fields.size()) != static_cast<std::int64_t>(at) + onLine + 1 || !fields.back().empty()) {
        reader.fail("expected " + std::to_string(onLine) + " values");
      }
      for (std::int64_t i = 0; i < onLine; ++i) takeValue(reader, fields[at + static_cast<std::size_t>(i)], table.values);
      taken += onLine;
      first = false;
    } while (taken < variables);
    // One entry per row, not per line, in step with each valuesPerRow entries of `values`.
    table.places.push_back(place);
  }
}

// A percentile block: a header, then for each variable one row per place: the
// place, the variable's name, the twenty percentiles.
void readPercentiles(SummaryReader& reader, const RunDescription& run, SummaryTable& table,
                     const std::vector<std::int32_t>& places, std::string_view placeWord) {
  auto& header = reader.next("header");
  if (header.size() < 2 || header[0] != placeWord || header[1] != "Variable") reader.fail("expected the header '" + std::string(placeWord) + ",Variable,...'");
  // The place, the name, the percentiles and the empty field after the last comma.
  constexpr std::size_t Percentiles = zqx2csv::PercentileRowRecord.perRecord;
  table.valuesPerRow = static_cast<std::int64_t>(Percentiles);
  // The rows are expected variable by variable, with the places in selection order within each;
  // any other order fails on the place or the name.
  for (std::size_t v = 0; v < run.variables.size(); ++v) {
    for (std::int32_t place : places) {
      auto& fields = reader.next("rows");
      // The name between the place and the values may hold commas of its own.
      if (fields.size() < Percentiles + 3 || !fields.back().empty() || !placeFieldMatches(fields[0], place)) {
        reader.fail("expected the percentiles of " + std::string(placeWord) + " " + std::to_string(place) + " and " + run.variables[v].name);
      }
      std::string name;
      // Puts a split name together again by counting from the end. With 20 percentiles, a name
      // "A,B" makes 24 fields: i takes 1 and 2, and the values begin at 24 - 21 = 3.
      for (std::size_t i = 1; i + Percentiles + 1 < fields.size(); ++i) name += (i > 1 ? "," : "") + fields[i];
      if (name != run.variables[v].fieldName) reader.fail("expected the percentiles of " + run.variables[v].name);
      for (std::size_t i = fields.size() - Percentiles - 1; i + 1 < fields.size(); ++i) takeValue(reader, fields[i], table.values);
      table.places.push_back(place);
      // The position in run.variables, not the variable's number in the model file.
      table.variableOfRow.push_back(static_cast<std::int32_t>(v));
    }
  }
}

// The reference holds only until the next table is added, as the vector may then move its
// elements; readSummary fills each table before it makes another.
SummaryTable& newTable(std::vector<SummaryTable>& tables, const char* title, bool zones, bool percentiles) {
  SummaryTable& table = tables.emplace_back();
  table.title = title;
  table.zones = zones;
  table.percentiles = percentiles;
  return table;
}

}  // namespace

std::vector<SummaryTable> readSummary(const RunDescription& run) {
  SummaryReader reader(run);
  std::vector<std::int32_t> zoneNumbers(static_cast<std::size_t>(run.zones));
  for (std::int32_t z = 0; z < run.zones; ++z) zoneNumbers[static_cast<std::size_t>(z)] = z + 1;
  std::vector<SummaryTable> tables;
  // The blocks follow one fixed order, segments before zones and means before percentiles, with a
  // gap line between two blocks. The calls below must keep that order, since the reader cannot go
  // back.
  reader.expectTitle(zqx2csv::SegmentMeanTitle);
  readMeans(reader, run, newTable(tables, "Mean", false, false), run.segments, "Segment");
  if (run.percentiles) {
    reader.expectGap();
    reader.expectTitle(zqx2csv::SegmentPercentileTitle);
    readPercentiles(reader, run, newTable(tables, "Percentiles", false, true), run.segments, "Segment");
  }
  if (run.zones > 0) {
    reader.expectGap();
    reader.expectTitle(zqx2csv::ZoneMeanTitle);
    readMeans(reader, run, newTable(tables, "Zone Mean", true, false), zoneNumbers, "Zone");
    if (run.percentiles) {
      reader.expectGap();
      reader.expectTitle(zqx2csv::ZonePercentileTitle);
      readPercentiles(reader, run, newTable(tables, "Zone Percentiles", true, true), zoneNumbers, "Zone");
    }
  }
  // Catches a summary with further blocks or rows, such as one written with zones when this run
  // has none.
  if (!reader.atEnd()) reader.fail("more than the summary of the control file's selection");
  return tables;
}

}  // namespace zqxworkbook
