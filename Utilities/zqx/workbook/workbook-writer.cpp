// SPDX-License-Identifier: MIT
#include "workbook/workbook-writer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "common/command-errors.h"
#include "workbook/ordered-pieces.h"
#include "workbook/package-parts.h"
#include "workbook/series-records.h"
#include "workbook/sheet-xml.h"
#include "workbook/zip-writer.h"

namespace zqxworkbook {

namespace {

// Rows of series are read and compressed in pieces of about this many bytes of record.
constexpr std::int64_t PieceRecordBytes = std::int64_t{1} << 18;
// More than any cell of the workbook takes in XML: reference, style, value.
constexpr std::int64_t CellXmlBound = 96;

// Only the letters A to Z are folded; other bytes, those of UTF-8 sequences included, must be
// equal as they are.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The first `count` characters (UTF-8 sequences kept whole).
std::string firstCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0, characters = 0;
  while (at < text.size() && characters < count) {
    // One byte is taken, then the continuation bytes (10xxxxxx) after it, so a cut never falls
    // inside a sequence: two characters of "aéb" are three bytes.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++characters;
  }
  return std::string(text.substr(0, at));
}

// The kind decides how makePiece builds a sheet: About and Summary sheets are made whole in one
// piece, Series and Zones sheets in a start, runs of steps and an end.
enum class SheetKind { About, Series, Zones, Summary };

// The plan of one sheet. `variable` and `table` are indexes into the run's variables and the
// summary tables, and `kind` tells which of them counts. The sheet owns the pieces from firstPiece
// up to, but not including, firstPiece + pieces.
struct Sheet {
  SheetKind kind = SheetKind::About;
  std::size_t variable = 0;  // Series and Zones
  std::size_t table = 0;     // Summary
  SheetShape shape;
  std::vector<std::string> columns;  // column letters
  std::int64_t firstPiece = 0;       // of the sheet's pieces in the whole workbook
  std::int64_t pieces = 1;           // one for a sheet made whole
  std::int64_t stepsPerPiece = 0;    // Series and Zones: steps in each middle piece
};

// Values that XML numbers cannot express become error cells: not-a-number shows as #N/A, an
// infinity as #NUM!. `path` and `line` serve only the message for a malformed field.
void appendValueCell(RowWriter& row, std::string_view field, const std::string& path, std::int64_t line) {
  std::string_view number;
  switch (classifyField(field, number)) {
    case FieldKind::Number: row.number(number, CellStyle::Decimal); break;
    case FieldKind::NotANumber: row.error("#N/A"); break;
    case FieldKind::Infinity: row.error("#NUM!"); break;
    case FieldKind::Malformed:
      // This is thrown while the caller's RowWriter is alive; its destructor sees the exception in
      // flight and leaves the row unended.
      throw zqxtool::CommandError(path + ":" + std::to_string(line) + ": '" + std::string(field) + "' is not a number");
  }
}

// Plans all sheets as one numbered run of pieces, then makes the pieces and writes them in order.
// After the constructor no member changes, so makePiece, which may run on several threads, writes
// only into the piece it is given. The run and the summary are held by reference and must outlive
// the object.
class WorkbookAssembly {
 public:
  WorkbookAssembly(const RunDescription& run, const std::vector<SummaryTable>& summary)
      : run_(run), summary_(summary), names_(sheetNames(run)) {
    plan();
  }

  void write(std::FILE* out, const std::string& name, int threads) {
    ZipWriter zip(out, name);
    zip.beginEntry("[Content_Types].xml", false);
    zip.addPlain(contentTypesXml(sheets_.size()));
    zip.beginEntry("_rels/.rels", false);
    zip.addPlain(packageRelationshipsXml());
    std::vector<SheetEntry> entries;
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
      // The range goes along only for sheets with an autofilter; an empty string stands for none.
      // names_ and sheets_ are matched by index, so sheetNames and plan must list the sheets in
      // the same order, and `summary` must hold its tables in the order Mean, Percentiles, Zone
      // Mean, Zone Percentiles, less those the run lacks.
      entries.push_back({names_[i], sheets_[i].shape.filter ? tableRange(sheets_[i].shape.rows, sheets_[i].shape.columns) : ""});
    }
    zip.beginEntry("xl/workbook.xml", false);
    zip.addPlain(workbookXml(entries));
    zip.beginEntry("xl/_rels/workbook.xml.rels", false);
    zip.addPlain(workbookRelationshipsXml(sheets_.size()));
    zip.beginEntry("xl/styles.xml", false);
    zip.addPlain(stylesXml());
    // The sheet now being written. It only moves forward, so the second callback relies on getting
    // the pieces in rising order of index.
    std::size_t sheet = 0;
    makeInOrder(
        pieceCount_, threads, [this](std::int64_t index, DeflatedPiece& piece) { makePiece(index, piece); },
        [&](std::int64_t index, const DeflatedPiece& piece) {
          while (index >= sheets_[sheet].firstPiece + sheets_[sheet].pieces) ++sheet;
          const Sheet& current = sheets_[sheet];
          // A sheet is one ZIP entry, opened by its first piece and closed by its last; for a
          // sheet of a single piece both happen in the same call.
          if (index == current.firstPiece) zip.beginEntry(sheetPartName(sheet), mayPassClassicLimit(current));
          zip.addPiece(piece);
          if (index + 1 == current.firstPiece + current.pieces) zip.endEntry();
        });
    zip.finish();
  }

 private:
  // Lays out the sheets in the order sheetNames names them: the run, the series, the zone
  // averages, the summary tables. Piece numbers are given last, once each sheet's number of pieces
  // is known.
  void plan() {
    const std::int64_t steps = run_.steps;
    const std::int64_t segments = static_cast<std::int64_t>(run_.segments.size());
    Sheet about;
    about.kind = SheetKind::About;
    about.shape.rows = 0;  // set when made
    about.shape.columns = 3;
    about.shape.frozenHeader = false;
    about.shape.filter = false;
    about.shape.printOnePageWide = true;
    about.shape.widths = {{0, 0, 28}, {1, 1, 48}, {2, 2, 24}};
    sheets_.push_back(about);
    const auto seriesSheet = [&](SheetKind kind, std::size_t variable, std::int64_t places, std::int64_t recordBytes) {
      Sheet sheet;
      sheet.kind = kind;
      sheet.variable = variable;
      // One row for each step and one for the header; likewise the columns are the places and the
      // date before them.
      sheet.shape.rows = steps + 1;
      sheet.shape.columns = places + 1;
      sheet.shape.frozenColumns = 1;
      sheet.shape.widths = {{0, 0, 20}};
      if (places > 0) sheet.shape.widths.push_back({1, places, 12});
      // A record larger than a piece still gets a piece of its own, hence at least 1. With records
      // of 3000 bytes a piece holds 262144 / 3000 = 87 steps; 200 steps then take (200 + 86) / 87
      // = 3 pieces, 5 with the start and the end. No steps at all leave just those two.
      sheet.stepsPerPiece = std::max<std::int64_t>(1, PieceRecordBytes / recordBytes);
      // A start (the header row), the steps in pieces, an end.
      sheet.pieces = 2 + (steps + sheet.stepsPerPiece - 1) / sheet.stepsPerPiece;
      return sheet;
    };
    for (std::size_t v = 0; v < run_.variables.size(); ++v) {
      sheets_.push_back(seriesSheet(SheetKind::Series, v, segments, variableRecordShape(segments).bytes()));
    }
    if (run_.zones > 0) {
      for (std::size_t v = 0; v < run_.variables.size(); ++v) {
        // Rows of a zone sheet read a record from both files, the variable's for the date and the
        // zone file for the values, so both sizes count towards a piece.
        sheets_.push_back(seriesSheet(SheetKind::Zones, v, run_.zones,
                                      variableRecordShape(segments).bytes() + zoneRecordShape(run_.zones).bytes()));
      }
    }
    for (std::size_t t = 0; t < summary_.size(); ++t) {
      const SummaryTable& table = summary_[t];
      Sheet sheet;
      sheet.kind = SheetKind::Summary;
      sheet.table = t;
      sheet.shape.rows = static_cast<std::int64_t>(table.places.size()) + 1;
      // A percentiles table has the place and the variable before its values, the others the place
      // alone.
      sheet.shape.columns = (table.percentiles ? 2 : 1) + table.valuesPerRow;
      sheet.shape.frozenColumns = table.percentiles ? 2 : 1;
      sheet.shape.widths = {{0, 0, 9}};
      if (table.percentiles) sheet.shape.widths.push_back({1, 1, 32});
      // frozenColumns is also the index of the first value column: a percentiles table with 20
      // values has 22 columns, and this width covers columns 2 to 21.
      if (table.valuesPerRow > 0) sheet.shape.widths.push_back({sheet.shape.frozenColumns, sheet.shape.columns - 1, table.percentiles ? 11.0 : 14.0});
      sheets_.push_back(sheet);
    }
    std::int64_t piece = 0;
    for (Sheet& sheet : sheets_) {
      // A running sum: sheets with 1, 5 and 5 pieces start at pieces 0, 1 and 6. Both makePiece
      // and write find a piece's sheet by these numbers.
      sheet.firstPiece = piece;
      piece += sheet.pieces;
      if (sheet.kind != SheetKind::About) sheet.columns = columnNames(sheet.shape.columns);
    }
    sheets_[0].columns = columnNames(3);
    pieceCount_ = piece;
  }

  // beginEntry needs the answer before the sheet's size is known, so it comes from an upper
  // estimate: 64 bytes a row, CellXmlBound a cell and 1 MiB for the rest. The threshold lies
  // somewhat below the 4 GiB that classic ZIP size fields can hold. A million rows of 50 columns
  // give about 4.86e9 and pass it; ten thousand give about 5e7 and do not.
  static bool mayPassClassicLimit(const Sheet& sheet) {
    const std::int64_t bound = sheet.shape.rows * (64 + sheet.shape.columns * CellXmlBound) + (std::int64_t{1} << 20);
    return bound >= 0xF0000000;
  }

  void makePiece(std::int64_t index, DeflatedPiece& piece) {
    // The XML is built in the piece's own buffer, which is emptied first because text is only ever
    // appended to it.
    std::string& xml = piece.plain;
    xml.clear();
    // Finds the first sheet that starts after `index`; the one before it holds the piece. The
    // first sheet starts at piece 0, so there is always one before. With starts 0, 1 and 6, index
    // 5 is part 4 of the second sheet.
    const auto at = std::upper_bound(sheets_.begin(), sheets_.end(), index,
                                     [](std::int64_t i, const Sheet& sheet) { return i < sheet.firstPiece; });
    const Sheet& sheet = *(at - 1);
    const std::int64_t part = index - sheet.firstPiece;
    switch (sheet.kind) {
      case SheetKind::About: makeAbout(xml); break;
      case SheetKind::Summary: makeSummary(sheet, xml); break;
      case SheetKind::Series:
      case SheetKind::Zones:
        if (part == 0) {
          appendSheetStart(xml, sheet.shape);
          appendSeriesHeader(sheet, xml);
        } else if (part + 1 == sheet.pieces) {
          appendSheetEnd(xml, sheet.shape);
        } else {
          // Part 0 is the start, so part 1 begins at step 0. With 87 steps a piece and 200 steps,
          // part 3 runs from 174 up to 200, cut short by the minimum.
          const std::int64_t first = (part - 1) * sheet.stepsPerPiece;
          appendSeriesRows(sheet, first, std::min<std::int64_t>(run_.steps, first + sheet.stepsPerPiece), xml,
                           piece.records, piece.zoneRecords);
        }
        break;
    }
    deflatePiece(xml, piece);
  }

  // Writes row 1, with the segment or zone numbers in the order in which the records hold their
  // values.
  void appendSeriesHeader(const Sheet& sheet, std::string& xml) const {
    RowWriter row(xml, sheet.columns, 1);
    row.text("Date and time", true);
    if (sheet.kind == SheetKind::Series) {
      for (std::int32_t segment : run_.segments) row.wholeNumber(segment, CellStyle::HeaderNumber);
    } else {
      for (std::int32_t zone = 1; zone <= run_.zones; ++zone) row.wholeNumber(zone, CellStyle::HeaderNumber);
    }
  }

  // Steps [first, end) of a variable's series or zone averages. A zone sheet
  // dates its rows as the variable's file dates the same steps.
  void appendSeriesRows(const Sheet& sheet, std::int64_t first, std::int64_t end, std::string& xml,
                        std::string& records, std::string& zoneRecords) const {
    const RunVariable& variable = run_.variables[sheet.variable];
    const std::int64_t segments = static_cast<std::int64_t>(run_.segments.size());
    const RecordShape dated = variableRecordShape(segments);
    const RecordShape dateHeader = headerShape(segments);
    // Records have a fixed size, so the bytes of these steps are found by arithmetic, without
    // reading what comes before: the header, then `first` whole records.
    readFileBytes(variable.csvPath, dateHeader.bytes() + first * dated.bytes(),
                  static_cast<std::size_t>((end - first) * dated.bytes()), records);
    const bool zones = sheet.kind == SheetKind::Zones;
    const RecordShape zoned = zoneRecordShape(run_.zones);
    const RecordShape zoneHeader = headerShape(run_.zones);
    if (zones) {
      readFileBytes(variable.zoneCsvPath, zoneHeader.bytes() + first * zoned.bytes(),
                    static_cast<std::size_t>((end - first) * zoned.bytes()), zoneRecords);
    }
    const std::int64_t datedLines = dated.lines();
    const std::int64_t zoneLines = zoned.lines();
    const std::int64_t datedHeaderLines = dateHeader.lines();
    const std::int64_t zoneHeaderLines = zoneHeader.lines();
    for (std::int64_t t = first; t < end; ++t) {
      const std::string_view record =
          std::string_view(records).substr(static_cast<std::size_t>((t - first) * dated.bytes()), static_cast<std::size_t>(dated.bytes()));
      const std::int64_t line = datedHeaderLines + t * datedLines + 1;
      // Sheet rows count from 1 and the header takes the first, so step 0 is row 2.
      RowWriter row(xml, sheet.columns, t + 2);
      std::string_view dateText;
      const auto badRecord = [](const std::string& path, std::int64_t at) {
        return zqxtool::CommandError(path + ":" + std::to_string(at) + ": not a record of this run's layout");
      };
      // Each record is split twice: with noValue to check its layout and get the date, then with a
      // callback that writes cells. Cells can only be appended in column order, so no value may be
      // written before the date cell.
      const auto value = [&](std::int64_t, std::string_view field) { appendValueCell(row, field, variable.csvPath, line); };
      const auto noValue = [](std::int64_t, std::string_view) {};
      // The date first: on a zone sheet the values come from the other file.
      std::string_view checkedDate;
      if (!splitRecord(record, dated, checkedDate, noValue)) throw badRecord(variable.csvPath, line);
      dateText = checkedDate;
      // A date that cannot be turned into a serial is kept as text rather than refused.
      if (const auto serial = dateSerial(dateText)) {
        row.date(*serial);
      } else {
        row.text(dateText);
      }
      if (!zones) {
        // The result needs no check, since the same record was split successfully just above.
        splitRecord(record, dated, checkedDate, value);
        continue;
      }
      const std::string_view zoneRecord = std::string_view(zoneRecords).substr(
          static_cast<std::size_t>((t - first) * zoned.bytes()), static_cast<std::size_t>(zoned.bytes()));
      const std::int64_t zoneLine = zoneHeaderLines + t * zoneLines + 1;
      std::string_view time;
      const auto zoneValue = [&](std::int64_t, std::string_view field) { appendValueCell(row, field, variable.zoneCsvPath, zoneLine); };
      // `time` is not used for the row, which already has its date from the variable's file.
      if (!splitRecord(zoneRecord, zoned, time, noValue)) throw badRecord(variable.zoneCsvPath, zoneLine);
      splitRecord(zoneRecord, zoned, time, zoneValue);
    }
  }

  void makeAbout(std::string& xml) const {
    struct Line {
      std::string label, value;
      // A negative number marks a line whose value is text; 0 is a real value, as for a run
      // without zones.
      std::int64_t number = -1;
    };
    std::vector<Line> lines;
    lines.push_back({"Model file", run_.modelPath});
    lines.push_back({"Control file", run_.controlPath});
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", run_.referenceDate.year, run_.referenceDate.month,
                  run_.referenceDate.day, run_.referenceDate.hour, run_.referenceDate.minute, run_.referenceDate.second);
    lines.push_back({"Reference date", date});
    lines.push_back({"Steps", "", run_.steps});
    lines.push_back({"Segments in the model file", "", run_.fileSegments});
    lines.push_back({"Variables in the model file", "", run_.fileVariables});
    lines.push_back({"Variables selected", "", static_cast<std::int64_t>(run_.variables.size())});
    lines.push_back({"Segments selected", "", static_cast<std::int64_t>(run_.segments.size())});
    lines.push_back({"Zones", "", run_.zones});
    if (run_.zones > 0) lines.push_back({"Volume variable", run_.volumeName});
    lines.push_back({"Percentiles", run_.percentiles ? "yes" : "no"});
    lines.push_back({"Made by", "zqx " + run_.version});
    lines.push_back({"Made at", run_.madeAt});
    // The planned shape has no row count yet. It is filled in on a copy, because the planned
    // sheets stay as they are while pieces are made.
    SheetShape shape = sheets_[0].shape;
    // The lines, an empty row, the header of the sheet list and a row for each sheet but this one:
    // 12 lines and 4 sheets give 12 + 2 + 3 = 17. A row added below must be counted here too.
    shape.rows = static_cast<std::int64_t>(lines.size()) + 2 + static_cast<std::int64_t>(sheets_.size()) - 1;
    appendSheetStart(xml, shape);
    std::int64_t r = 1;
    for (const Line& line : lines) {
      RowWriter row(xml, sheets_[0].columns, r++);
      row.text(line.label, true);
      if (line.number >= 0) {
        row.wholeNumber(line.number, CellStyle::WholeNumber);
      } else {
        row.text(line.value);
      }
    }
    // Leaves a row number unused, which shows as an empty row between the two lists.
    ++r;
    {
      // The block ends this row before the next one starts, as the row's end is written by the
      // destructor.
      RowWriter row(xml, sheets_[0].columns, r++);
      row.text("Sheet", true);
      row.text("Holds", true);
      row.text("From", true);
    }
    for (std::size_t i = 1; i < sheets_.size(); ++i) {
      const Sheet& sheet = sheets_[i];
      RowWriter row(xml, sheets_[0].columns, r++);
      row.text(names_[i]);
      switch (sheet.kind) {
        case SheetKind::Series:
          row.text(run_.variables[sheet.variable].name + " at the selected segments");
          row.text(run_.variables[sheet.variable].csvPath);
          break;
        case SheetKind::Zones:
          row.text(run_.variables[sheet.variable].name + ", volume-weighted zone averages");
          row.text(run_.variables[sheet.variable].zoneCsvPath);
          break;
        default:
          row.text(summary_[sheet.table].title + " of every " + (summary_[sheet.table].zones ? "zone" : "segment") +
                   " and variable");
          row.text(run_.summaryPath);
      }
    }
    appendSheetEnd(xml, shape);
  }

  // Makes a whole table in one piece. The values lie row after row in one vector, so `places`, and
  // for percentiles `variableOfRow`, must have an entry for each row.
  void makeSummary(const Sheet& sheet, std::string& xml) const {
    const SummaryTable& table = summary_[sheet.table];
    appendSheetStart(xml, sheet.shape);
    {
      RowWriter row(xml, sheet.columns, 1);
      row.text(table.zones ? "Zone" : "Segment", true);
      if (table.percentiles) {
        row.text("Variable", true);
        // Writes 20 headings, 5 to 100; valuesPerRow, from which plan takes the columns, must
        // agree with them.
        for (int p = 5; p <= 100; p += 5) row.wholeNumber(p, CellStyle::HeaderNumber);
      } else {
        for (const RunVariable& variable : run_.variables) row.text(variable.name, true);
      }
    }
    const auto perRow = static_cast<std::size_t>(table.valuesPerRow);
    for (std::size_t r = 0; r < table.places.size(); ++r) {
      RowWriter row(xml, sheet.columns, static_cast<std::int64_t>(r) + 2);
      row.wholeNumber(table.places[r], CellStyle::WholeNumber);
      if (table.percentiles) row.text(run_.variables[static_cast<std::size_t>(table.variableOfRow[r])].name);
      // Value i of row r is at r * perRow + i: with 20 a row, the third row takes 40 to 59.
      for (std::size_t i = 0; i < perRow; ++i) appendValueCell(row, table.values[r * perRow + i], run_.summaryPath, 0);
    }
    appendSheetEnd(xml, sheet.shape);
  }

  const RunDescription& run_;
  const std::vector<SummaryTable>& summary_;
  std::vector<std::string> names_;
  std::vector<Sheet> sheets_;
  std::int64_t pieceCount_ = 0;
};

}  // namespace

// The steps build on each other: refused characters are replaced first, then bytes that are not
// UTF-8, then escapes, and only then are the ends trimmed and the length cut. The result can be
// empty, for example for a text of blanks, and the caller must allow for that.
std::string sheetNameOf(std::string_view text) {
  std::string name;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool refused = c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    name += refused ? '_' : c;
  }
  // Names are UTF-8 in the workbook: a byte that is no part of well-formed UTF-8 is not kept.
  std::string clean;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto u = static_cast<unsigned char>(name[i]);
    if (u < 0x80) {
      clean += name[i];
      continue;
    }
    std::size_t length = u >= 0xF0 && u <= 0xF4 ? 4 : u >= 0xE0 ? 3 : u >= 0xC2 && u <= 0xDF ? 2 : 0;
    // The length is held against the end of the text before the continuation bytes are read.
    bool whole = length > 0 && i + length <= name.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    if (!whole) {
      // Only this one byte is replaced; the next is looked at afresh.
      clean += '_';
      continue;
    }
    clean.append(name, i, length);
    // The loop adds the last step itself.
    i += length - 1;
  }
  // Readers disagree on whether "_x0041_" in a sheet name is "A": no sheet name holds one.
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (std::size_t i = 0; i + 6 < clean.size(); ++i) {
    if (clean[i] == '_' && clean[i + 1] == 'x' && isHex(clean[i + 2]) && isHex(clean[i + 3]) && isHex(clean[i + 4]) &&
        isHex(clean[i + 5]) && clean[i + 6] == '_') {
      // Only the first underscore changes, so the closing one can still start another match:
      // "_x0041_x0042_" becomes "-x0041-x0042_".
      clean[i] = '-';
    }
  }
  const auto trimmable = [](char c) { return c == ' ' || c == '\''; };
  while (!clean.empty() && trimmable(clean.front())) clean.erase(clean.begin());
  while (!clean.empty() && trimmable(clean.back())) clean.pop_back();
  // The cut can leave a blank or a quote at the new end, so the end is trimmed once more after it.
  clean = firstCharacters(clean, 31);
  while (!clean.empty() && trimmable(clean.back())) clean.pop_back();
  return clean;
}

// Collects the wished names in sheet order, then settles clashes from first to last. The order
// must stay that of WorkbookAssembly::plan, which matches names to sheets by index.
std::vector<std::string> sheetNames(const RunDescription& run) {
  std::vector<std::string> wanted{"Run"};
  for (std::size_t v = 0; v < run.variables.size(); ++v) {
    const std::string name = sheetNameOf(run.variables[v].name);
    wanted.push_back(name.empty() ? "Variable " + std::to_string(v + 1) : name);
  }
  if (run.zones > 0) {
    for (std::size_t v = 0; v < run.variables.size(); ++v) {
      wanted.push_back(sheetNameOf("Zones " + (run.variables[v].name.empty() ? std::to_string(v + 1) : run.variables[v].name)));
    }
  }
  wanted.push_back("Mean");
  if (run.percentiles) wanted.push_back("Percentiles");
  if (run.zones > 0) {
    wanted.push_back("Zone Mean");
    if (run.percentiles) wanted.push_back("Zone Percentiles");
  }
  // The fixed names keep theirs; a variable's sheet that meets a name already taken is numbered.
  std::vector<bool> fixed(wanted.size(), false);
  fixed[0] = true;
  // Counts the summary names back from the end. With 2 variables, zones and percentiles there are
  // 9 names, and 9 - 1 - 1 - 2 = 5 is the index of "Mean".
  const std::size_t summaryFrom = wanted.size() - 1 - (run.percentiles ? 1 : 0) - (run.zones > 0 ? (run.percentiles ? 2 : 1) : 0);
  for (std::size_t i = summaryFrom; i < wanted.size(); ++i) fixed[i] = true;
  std::vector<std::string> names(wanted.size());
  // A name is taken if a fixed sheet has it, even one further on, or a variable's sheet before
  // `upTo` got it. The later variables' sheets have no names yet.
  const auto taken = [&](const std::string& name, std::size_t upTo) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (fixed[i] && equalIgnoringCase(wanted[i], name)) return true;
    }
    for (std::size_t i = 0; i < upTo; ++i) {
      if (!fixed[i] && equalIgnoringCase(names[i], name)) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (fixed[i]) {
      names[i] = wanted[i];
      continue;
    }
    std::string name = wanted[i];
    // Spreadsheets reserve "History", so it is numbered as if taken. A variable "mean" meets the
    // fixed "Mean" and becomes "mean (2)".
    for (std::int64_t k = 2; taken(name, i) || equalIgnoringCase(name, "History"); ++k) {
      const std::string suffix = " (" + std::to_string(k) + ")";
      // Each try starts from the wished name, so suffixes do not pile up, and the name is
      // shortened to make room: " (2)" leaves 27 characters.
      name = firstCharacters(wanted[i], 31 - suffix.size()) + suffix;
    }
    names[i] = name;
  }
  return names;
}

void writeWorkbook(const RunDescription& run, const std::vector<SummaryTable>& summary, std::FILE* out,
                   const std::string& name, int threads) {
  // The assembly lives until write returns, so its references to `run` and `summary` stay valid
  // throughout.
  WorkbookAssembly(run, summary).write(out, name, threads);
}

}  // namespace zqxworkbook
