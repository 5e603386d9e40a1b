// SPDX-License-Identifier: MIT
// CF time units, read field by field.
#include "time-units.h"

#include <cctype>
#include <charconv>
#include <string>

#include "common/civil-days.h"

namespace zqxtool {

namespace {

// Reads a CF units text into units per day, an origin date and a count of seconds, and turns a
// calendar name and a date into a day number. parseTimeUnits lower-cases the text first, so the
// unit, the T and the zone are compared in one case only. A Scanner then walks the part after "
// since " from left to right, and the first piece that does not fit ends the parse with nothing.
// Parsing checks only rough ranges; dayNumberIn later applies the calendar's own rules to the
// date.
std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// A cursor that only moves forward: a failed take or number leaves it where it was, so the caller
// can try another form at the same place. It holds a view, so the text must outlive it.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool atEnd() const { return at_ == text_.size(); }
  // The NUL given at the end is no blank, digit or separator, so skipBlanks, fraction and the
  // callers' take stop there without a bounds test of their own.
  char peek() const { return atEnd() ? '\0' : text_[at_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  void skipBlanks() {
    while (peek() == ' ') ++at_;
  }
  // A run of 1 to `most` digits.
  std::optional<std::int32_t> number(std::size_t most) {
    std::size_t end = at_;
    while (end < text_.size() && end - at_ < most && std::isdigit(static_cast<unsigned char>(text_[end]))) ++end;
    if (end == at_) return std::nullopt;
    std::int32_t value = 0;
    // Callers ask for at most 4 digits, so the value fits 32 bits and the conversion cannot
    // overflow.
    std::from_chars(text_.data() + at_, text_.data() + end, value);
    at_ = end;
    return value;
  }
  // Digits after a decimal point, as a fraction.
  double fraction() {
    // For "25" this adds 2 * 0.1 and 5 * 0.01, giving 0.25; without a digit the result is 0.
    double value = 0, scale = 0.1;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      value += (text_[at_++] - '0') * scale;
      scale /= 10;
    }
    return value;
  }
  std::string_view rest() const { return text_.substr(at_); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<TimeUnits> parseTimeUnits(std::string_view text) {
  const std::string lowered = lower(text);
  const std::size_t since = lowered.find(" since ");
  if (since == std::string::npos) return std::nullopt;
  std::string unit = lowered.substr(0, since);
  // When the unit is all blanks, find_first_not_of gives npos and erase empties it, so it matches
  // no name below and is refused.
  unit.erase(0, unit.find_first_not_of(' '));
  TimeUnits units;
  if (unit == "days" || unit == "day" || unit == "d") units.perDay = 1;
  else if (unit == "hours" || unit == "hour" || unit == "hrs" || unit == "hr" || unit == "h") units.perDay = 24;
  else if (unit == "minutes" || unit == "minute" || unit == "mins" || unit == "min") units.perDay = 1440;
  else if (unit == "seconds" || unit == "second" || unit == "secs" || unit == "sec" || unit == "s") units.perDay = 86400;
  else return std::nullopt;

  // 7 is the length of " since ". The view points into `lowered`, which lives until the function
  // returns.
  Scanner scan(std::string_view(lowered).substr(since + 7));
  scan.skipBlanks();
  const std::optional<std::int32_t> year = scan.number(4);
  if (!year || !scan.take('-')) return std::nullopt;
  const std::optional<std::int32_t> month = scan.number(2);
  if (!month || !scan.take('-')) return std::nullopt;
  const std::optional<std::int32_t> day = scan.number(2);
  // Day 31 passes for every month here, so 2001-02-30 parses and is refused only by dayNumberIn.
  if (!day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  double seconds = 0;
  // A blank not followed by a digit, as in "1970-01-01 utc", is consumed all the same; the zone
  // test below then goes on from there.
  if (scan.take('t') || (scan.take(' ') && std::isdigit(static_cast<unsigned char>(scan.peek())))) {
    const std::optional<std::int32_t> hour = scan.number(2);
    if (!hour || !scan.take(':')) return std::nullopt;
    const std::optional<std::int32_t> minute = scan.number(2);
    if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
    seconds = *hour * 3600.0 + *minute * 60.0;
    if (scan.take(':')) {
      const std::optional<std::int32_t> second = scan.number(2);
      // Second 60 allows for a leap second: 23:59:60 gives 86400, the start of the next day.
      if (!second || *second > 60) return std::nullopt;
      seconds += *second;
      if (scan.take('.')) seconds += scan.fraction();
    }
  }
  scan.skipBlanks();
  // A time zone: Z, UTC or GMT, or an offset from UTC that moves the origin.
  const std::string_view zone = scan.rest();
  // These zones leave the seconds alone. The empty case must be tested before zone[0] is read
  // below.
  if (zone == "z" || zone == "utc" || zone == "gmt" || zone.empty()) {
  } else if (zone[0] == '+' || zone[0] == '-') {
    Scanner offset(zone.substr(1));
    const std::optional<std::int32_t> hours = offset.number(2);
    std::int32_t minutes = 0;
    if (!hours) return std::nullopt;
    if (offset.take(':')) {
      const std::optional<std::int32_t> m = offset.number(2);
      if (!m) return std::nullopt;
      minutes = *m;
    }
    // "+5", "+05" and "+05:30" end here; "+0530" leaves "30" unread and is refused.
    if (!offset.atEnd()) return std::nullopt;
    // A zone ahead of UTC reaches the same clock time earlier, so its offset is subtracted: 12:00
    // +02:00 gives 43200 - 7200 = 36000, and 00:00 +05:30 gives -19800 while the date stays as
    // written.
    seconds -= (zone[0] == '+' ? 1 : -1) * (*hours * 3600.0 + minutes * 60.0);
  } else {
    return std::nullopt;
  }
  units.year = *year;
  units.month = *month;
  units.day = *day;
  units.seconds = seconds;
  return units;
}

std::optional<Calendar> parseCalendar(std::string_view name) {
  const std::string lowered = lower(name);
  if (lowered == "standard" || lowered == "gregorian") return Calendar::Standard;
  if (lowered == "proleptic_gregorian") return Calendar::ProlepticGregorian;
  if (lowered == "julian") return Calendar::Julian;
  return std::nullopt;
}

std::optional<std::int64_t> dayNumberIn(Calendar calendar, std::int64_t year, std::int64_t month, std::int64_t day) {
  // 1582-10-14 still counts as Julian here, so that the gap test below can refuse it; 1582-10-15
  // is the first date to go the Gregorian way.
  const bool julian =
      calendar == Calendar::Julian ||
      (calendar == Calendar::Standard && (year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15)))));
  if (julian) {
    // The standard calendar skips from 1582-10-04 to 1582-10-15.
    if (calendar == Calendar::Standard && year == 1582 && month == 10 && day > 4) return std::nullopt;
    if (!isJulianDate(year, month, day)) return std::nullopt;
    return daysFromJulian(year, month, day);
  }
  if (!isCalendarDate(year, month, day)) return std::nullopt;
  return daysFromCivil(year, month, day);
}

}  // namespace zqxtool
