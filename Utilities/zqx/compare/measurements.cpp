// SPDX-License-Identifier: MIT
// Reading a measurements file row by row: each field checked, each bad row
// named by its line and left out.
#include "compare/measurements.h"

#include <charconv>
#include <cmath>

#include "common/civil-days.h"
#include "common/command-errors.h"
#include "common/csv-reader.h"
#include "common/number-text.h"
#include "platform/utf8-names.h"

namespace zqxcompare {

namespace {

// Turns CSV records into measurements in the model's terms: days from its reference date, a
// segment number and a variable number. readMeasurements maps the header to column positions once,
// then checks each record in a fixed order: field count, date, segment, variable, value. The first
// check that fails ends the record, through bad for the first four and through the withoutValue
// count for the last. parseMeasurementDate and findVariable interpret single fields with the small
// text helpers, which report failure by their return value.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Folds only the ASCII letters, independent of the locale; all other bytes must match exactly.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A whole field of 1 to `most` digits.
bool digits(std::string_view text, std::size_t most, std::int64_t& value) {
  if (text.empty() || text.size() > most) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  // The result needs no check: the text is digits only, and the callers allow at most 10 of them,
  // which fits 64 bits.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return true;
}

// A dash at index 4 selects year-month-day; everything else is tried as month/day/year. Month and
// day may have one digit in either form, so 2000-1-5 and 1/5/2000 are the same day.
std::optional<std::int64_t> dayOf(std::string_view text) {
  std::int64_t year = 0, month = 0, day = 0;
  if (const std::size_t dash = text.find('-'); dash == 4) {
    const std::size_t second = text.find('-', 5);
    if (second == std::string_view::npos || !digits(text.substr(0, 4), 4, year) ||
        !digits(text.substr(5, second - 5), 2, month) || !digits(text.substr(second + 1), 2, day))
      return std::nullopt;
  } else {
    const std::size_t first = text.find('/');
    const std::size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
    // digits() sets only an upper limit on the length, so the last condition insists on four year
    // digits; 1/5/00 is refused instead of being read as the year 0.
    if (second == std::string_view::npos || !digits(text.substr(0, first), 2, month) ||
        !digits(text.substr(first + 1, second - first - 1), 2, day) || !digits(text.substr(second + 1), 4, year) ||
        text.size() - second - 1 != 4)
      return std::nullopt;
  }
  // The digit checks alone would let 02/30/2000 through.
  if (!zqxtool::isCalendarDate(year, month, day)) return std::nullopt;
  return zqxtool::daysFromCivil(year, month, day);
}

// Seconds into the day of H:MM or H:MM:SS.
std::optional<std::int64_t> secondsOf(std::string_view text) {
  std::int64_t hour = 0, minute = 0, second = 0;
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos || !digits(text.substr(0, first), 2, hour)) return std::nullopt;
  const std::size_t next = text.find(':', first + 1);
  // Without a second colon the minutes run to the end of the text. The length condition refuses a
  // lone digit after the hour, as in 12:5.
  if (!digits(text.substr(first + 1, next == std::string_view::npos ? std::string_view::npos : next - first - 1), 2,
              minute) ||
      text.size() - first - 1 < 2)
    return std::nullopt;
  if (next != std::string_view::npos && (!digits(text.substr(next + 1), 2, second) || text.size() - next - 1 != 2))
    return std::nullopt;
  // 24:00 and a leap second are refused; 23:59:59 is the latest time of a day.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return hour * 3600 + minute * 60 + second;
}

// SIZE_MAX marks a column that the header does not name.
struct Columns {
  std::size_t date = SIZE_MAX, time = SIZE_MAX, segment = SIZE_MAX, variable = SIZE_MAX, value = SIZE_MAX;
  std::size_t needed = 0;  // fields a row must have
};

Columns columnsOf(const std::vector<std::string>& header) {
  Columns columns;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string_view name = trimmed(header[i]);
    std::size_t* slot = sameLetters(name, "date")       ? &columns.date
                        : sameLetters(name, "time")     ? &columns.time
                        : sameLetters(name, "segment")  ? &columns.segment
                        : sameLetters(name, "variable") ? &columns.variable
                        : sameLetters(name, "value")    ? &columns.value
                                                        : nullptr;
    // The first column of a given name wins; repeated and unknown names are passed over.
    if (slot != nullptr && *slot == SIZE_MAX) *slot = i;
  }
  // Counts up to the rightmost column in use. With the header date,segment,variable,value,note a
  // row needs 4 fields, so the note may be missing.
  for (const std::size_t at : {columns.date, columns.time, columns.segment, columns.variable, columns.value})
    if (at != SIZE_MAX) columns.needed = std::max(columns.needed, at + 1);
  return columns;
}

}  // namespace

std::optional<double> parseMeasurementDate(std::string_view date, std::string_view clock, std::int64_t referenceDay) {
  date = trimmed(date);
  clock = trimmed(clock);
  std::string_view dayText = date;
  std::string_view clockText = clock;
  // The date is already trimmed, so a separator found here lies after the day text, and the rest
  // is the clock.
  if (const std::size_t split = date.find_first_of(" T"); split != std::string_view::npos) {
    if (!clock.empty()) return std::nullopt;  // the clock in both fields
    dayText = date.substr(0, split);
    clockText = trimmed(date.substr(split + 1));
  }
  const std::optional<std::int64_t> day = dayOf(dayText);
  if (!day) return std::nullopt;
  // A date without a clock means 00:00. With the reference day 2000-01-01, "2000-01-05 12:00"
  // gives 4 + 43200 / 86400 = 4.5.
  std::int64_t seconds = 0;
  if (!clockText.empty()) {
    const std::optional<std::int64_t> read = secondsOf(clockText);
    if (!read) return std::nullopt;
    seconds = *read;
  }
  // Whole days apart first, so the clock keeps its digits.
  return static_cast<double>(*day - referenceDay) + static_cast<double>(seconds) / 86400.0;
}

std::int32_t findVariable(std::string_view field, const std::vector<std::string>& names) {
  field = trimmed(field);
  std::int64_t number = 0;
  // A field of up to 10 digits is always taken as a number. One out of range gives 0 and is not
  // looked up as a name, which is why such a name needs the leading '='.
  if (digits(field, 10, number)) return number >= 1 && number <= static_cast<std::int64_t>(names.size())
                                            ? static_cast<std::int32_t>(number) : 0;
  if (field.starts_with('=')) field.remove_prefix(1);
  // Without this, a blank field or a lone '=' would match a variable whose name is blank.
  if (field.empty()) return 0;
  // Exact spelling goes first, so two names that differ only in case can both be reached. The
  // second loop then takes the first match in any case.
  for (std::size_t k = 0; k < names.size(); ++k)
    if (names[k] == field) return static_cast<std::int32_t>(k + 1);
  for (std::size_t k = 0; k < names.size(); ++k)
    if (sameLetters(names[k], field)) return static_cast<std::int32_t>(k + 1);
  return 0;
}

MeasurementSet readMeasurements(const std::filesystem::path& path, const std::string& displayName,
                                const MeasurementTargets& targets) {
  zqxtool::CsvReader reader(path);
  std::vector<std::string> fields;
  if (!reader.next(fields)) throw zqxtool::CommandError(displayName + ": the file is empty; it needs a header row");
  const Columns columns = columnsOf(fields);
  if (columns.date == SIZE_MAX || columns.segment == SIZE_MAX || columns.variable == SIZE_MAX ||
      columns.value == SIZE_MAX) {
    throw zqxtool::CommandError(displayName + ":" + std::to_string(reader.recordLine()) +
                                ": the header must name the columns date, segment, variable and value "
                                "(and time, when the clock has a column of its own)");
  }
  MeasurementSet set;
  // Every bad record is counted, but texts stop at MaxProblemsListed, which bounds the memory a
  // wholly unsuitable file can take. The line number is that of the record read last.
  const auto bad = [&](const std::string& why) {
    ++set.badLines;
    if (set.problems.size() < MaxProblemsListed)
      set.problems.push_back(displayName + ":" + std::to_string(reader.recordLine()) + ": " + why);
  };
  while (reader.next(fields)) {
    // Guards every fields[...] access below.
    if (fields.size() < columns.needed) {
      bad("has " + std::to_string(fields.size()) + " fields; the columns named in the header need " +
          std::to_string(columns.needed));
      continue;
    }
    const std::string_view clock = columns.time == SIZE_MAX ? std::string_view{} : std::string_view(fields[columns.time]);
    const std::optional<double> day = parseMeasurementDate(fields[columns.date], clock, targets.referenceDay);
    if (!day) {
      bad("'" + std::string(trimmed(fields[columns.date])) +
          (clock.empty() ? "" : " " + std::string(trimmed(clock))) +
          "' is not a date YYYY-MM-DD or MM/DD/YYYY with an optional time HH:MM[:SS]");
      continue;
    }
    std::int64_t segment = 0;
    const std::string_view segmentText = trimmed(fields[columns.segment]);
    // The range is tested in 64 bits before the later cast to 32, so 9999999999 is refused rather
    // than wrapped to some other segment.
    if (!digits(segmentText, 10, segment) || segment < 1 || segment > targets.segmentCount) {
      bad("segment '" + std::string(segmentText) + "' is not a segment of the model file (1 to " +
          std::to_string(targets.segmentCount) + ")");
      continue;
    }
    const std::int32_t variable = findVariable(fields[columns.variable], targets.variableNames);
    if (variable == 0) {
      bad("variable '" + std::string(trimmed(fields[columns.variable])) + "' is not a variable of the model file");
      continue;
    }
    // Checked last, so withoutValue counts only records whose date, segment and variable were
    // good. They add nothing to problems.
    const std::optional<double> value = zqxtool::parseDouble(trimmed(fields[columns.value]));
    if (!value || !std::isfinite(*value)) {
      ++set.withoutValue;
      continue;
    }
    set.measurements.push_back({*day, static_cast<std::int32_t>(segment),
                                variable, *value, reader.recordLine()});
  }
  return set;
}

}  // namespace zqxcompare
