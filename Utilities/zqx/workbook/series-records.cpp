// SPDX-License-Identifier: MIT
#include "workbook/series-records.h"

#include <algorithm>

#include "common/civil-days.h"
#include "records/csv-file-format.h"

namespace zqxworkbook {

// Computes the lengths of the CSV records and reads their fields. The shape functions take widths
// and counts from the program's record formats, and lines() and bytes() turn them into the fixed
// length by which a file is checked and split. classifyField and dateSerial then interpret single
// fields, reporting unusable text through their result instead of throwing.
std::int64_t RecordShape::lines() const { return values == 0 ? 1 : (values + perLine - 1) / perLine; }

// Each field brings its comma and each line its CR LF. A header of two numbers on one line takes
// 30 + 1 + 2 * 6 + 2 = 45 bytes.
std::int64_t RecordShape::bytes() const { return leadWidth + 1 + values * (fieldWidth + 1) + 2 * lines(); }

namespace {

// The shape of the program's record format: its lead less the lead's comma.
RecordShape shapeOf(const zqx2csv::ValuesRecordFormat& format, std::int64_t values) {
  return {static_cast<std::int64_t>(format.leadBytes) - 1, static_cast<std::int64_t>(format.valueWidth),
          static_cast<std::int64_t>(format.perRecord), values};
}

}  // namespace

RecordShape headerShape(std::int64_t numbers) { return shapeOf(zqx2csv::CsvHeaderRecord, numbers); }
RecordShape variableRecordShape(std::int64_t segments) { return shapeOf(zqx2csv::DatedValuesRecord, segments); }
RecordShape zoneRecordShape(std::int64_t zones) { return shapeOf(zqx2csv::TimedValuesRecord, zones); }

namespace {

bool allDigits(std::string_view text) {
  // all_of is true for an empty range, so the empty text has to be refused separately.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Clock {
  std::int64_t year, month, day, hour, minute, second;
};

std::optional<Clock> parseRecordDate(std::string_view text) {
  // MM/DD/YYYY HH:MM:SS, the year right-aligned in its four characters.
  if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  // Does not check its input; it is called only once every field has passed allDigits.
  const auto number = [](std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
  };
  // A blank-padded year is cut to its digits; one of four blanks becomes empty and fails the digit
  // test.
  std::string_view year = text.substr(6, 4);
  while (!year.empty() && year.front() == ' ') year.remove_prefix(1);
  const std::string_view fields[] = {text.substr(0, 2), text.substr(3, 2), year, text.substr(11, 2),
                                     text.substr(14, 2), text.substr(17, 2)};
  for (std::string_view field : fields) {
    if (!allDigits(field)) return std::nullopt;
  }
  // The text has the month first, Clock the year first, hence the order 2, 0, 1.
  Clock clock{number(fields[2]), number(fields[0]), number(fields[1]),
              number(fields[3]), number(fields[4]), number(fields[5])};
  if (!zqxtool::isCalendarDate(clock.year, clock.month, clock.day)) return std::nullopt;
  // The clock comes from single-precision arithmetic: 24:00:00 is the next midnight.
  if (clock.hour > 24 || clock.minute > 59 || clock.second > 59) return std::nullopt;
  return clock;
}

}  // namespace

// Sets `number` only when it returns Number; it then views the caller's characters, without the
// leading blanks, and lives no longer than they do.
FieldKind classifyField(std::string_view field, std::string_view& number) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  if (field.empty()) return FieldKind::Malformed;
  if (field == "NaN" || field == "-NaN") return FieldKind::NotANumber;
  if (field == "INF" || field == "-INF") return FieldKind::Infinity;
  // Has to follow the test for an empty field, which would pass here as asterisks.
  if (std::all_of(field.begin(), field.end(), [](char c) { return c == '*'; })) return FieldKind::NotANumber;
  // [-][digits].digits, or [-]digits: what a fixed-point field holds.
  std::string_view rest = field;
  if (rest.front() == '-') rest.remove_prefix(1);
  const std::size_t point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : rest.substr(point + 1);
  // Without a point there must be digits; with one, digits must follow it, but none need precede
  // it. So "-.5" and "12" are numbers, while "5.", "-" and "1E5" are not.
  if (point == std::string_view::npos ? !allDigits(whole)
                                      : !((whole.empty() || allDigits(whole)) && allDigits(fraction))) {
    return FieldKind::Malformed;
  }
  number = field;
  return FieldKind::Number;
}

std::optional<double> dateSerial(std::string_view text) {
  const std::optional<Clock> clock = parseRecordDate(text);
  if (!clock || clock->year > 9999) return std::nullopt;
  // Counting from 1899-12-30 makes 1900-03-01 day 61 and 2000-01-01 day 36526.
  const std::int64_t day = zqxtool::daysFromCivil(clock->year, clock->month, clock->day) -
                           zqxtool::daysFromCivil(1899, 12, 30);
  // Serials below 61 fall before 1900-03-01, where spreadsheets count a 29 February 1900 that never was.
  if (day < 61) return std::nullopt;
  // An hour of 24 needs no case of its own: 01/01/2000 24:00:00 gives 36526 + 86400 / 86400 =
  // 36527, the midnight that starts January 2.
  const std::int64_t seconds = clock->hour * 3600 + clock->minute * 60 + clock->second;
  return static_cast<double>(day) + static_cast<double>(seconds) / 86400.0;
}

}  // namespace zqxworkbook
