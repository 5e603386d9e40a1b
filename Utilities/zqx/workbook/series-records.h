// SPDX-License-Identifier: MIT
// The records of a run's variable and zone CSV files. Their layouts have
// fields of fixed width, so every record of a file has the same length: a
// step's record is found by its offset, read on any thread, and every byte of
// it is checked (the commas, the line ends, the fields).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zqxworkbook {

// A record of `values` fields of `fieldWidth` characters, each followed by a
// comma, after a leading field of `leadWidth` characters and its comma; at
// most `perLine` values on a line, the rest continuing on further lines; every
// line ends in CR LF.
struct RecordShape {
  std::int64_t leadWidth = 0;
  std::int64_t fieldWidth = 0;
  std::int64_t perLine = 0;
  std::int64_t values = 0;
  std::int64_t lines() const;  // one also when there is no value
  std::int64_t bytes() const;  // the whole record, line ends included
};

// The shapes of the records the program writes (records/csv-file-format.h).
// The header record of a variable or zone file: a 30-character name, then numbers in 5 characters.
RecordShape headerShape(std::int64_t numbers);
// A data record of a variable file: "MM/DD/YYYY HH:MM:SS", then the values.
RecordShape variableRecordShape(std::int64_t segments);
// A data record of a zone file: the model time, then the zone averages.
RecordShape zoneRecordShape(std::int64_t zones);

// Splits one record into its lead field and its values; false when a comma or
// a line end is not where the shape puts it. `value(i, text)` receives each
// value field (of fieldWidth characters) in order.
template <class ValueFn>
bool splitRecord(std::string_view record, const RecordShape& shape, std::string_view& lead, ValueFn&& value) {
  if (static_cast<std::int64_t>(record.size()) != shape.bytes()) return false;
  std::size_t at = static_cast<std::size_t>(shape.leadWidth);
  lead = record.substr(0, at);
  if (record[at++] != ',') return false;
  const auto width = static_cast<std::size_t>(shape.fieldWidth);
  std::int64_t onLine = 0;
  for (std::int64_t i = 0; i < shape.values; ++i) {
    if (onLine == shape.perLine) {
      if (record[at] != '\r' || record[at + 1] != '\n') return false;
      at += 2;
      onLine = 0;
    }
    if (record[at + width] != ',') return false;
    value(i, record.substr(at, width));
    at += width + 1;
    ++onLine;
  }
  return record[at] == '\r' && record[at + 1] == '\n';
}

// What a value field of a CSV file becomes in a cell.
enum class FieldKind {
  Number,         // `number` holds its decimal text, as the file shows it
  NotANumber,     // NaN, or asterisks (a value too wide for its field)
  Infinity,       // INF or -INF
  Malformed,      // anything else
};
FieldKind classifyField(std::string_view field, std::string_view& number);

// The spreadsheet serial (days since 1899-12-30, with the time of day as the
// fraction) of a record's "MM/DD/YYYY HH:MM:SS"; nothing when the text is not
// a date and time, or the date lies outside the years 1900-03-01 to 9999
// that every spreadsheet dates alike.
std::optional<double> dateSerial(std::string_view text);

}  // namespace zqxworkbook
