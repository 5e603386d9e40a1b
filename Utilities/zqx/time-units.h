// SPDX-License-Identifier: MIT
// CF time units, "UNIT since DATE", and the calendars whose dates can be
// turned into the model's own (proleptic Gregorian) dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zqxtool {

struct TimeUnits {
  double perDay = 1.0;  // units in one day: 1, 24, 1440 or 86400
  std::int32_t year = 1970, month = 1, day = 1;  // the origin's date as written
  double seconds = 0.0;  // its clock time less the zone's offset (may fall outside the day)
};

// "days|hours|minutes|seconds since Y-M-D[( |T)h:m[:s[.f]]][Z| UTC| +hh:mm]";
// the unit's singular and short forms are accepted. Nothing when unreadable.
// Whether the date exists is a question of the calendar: see dayNumberIn.
std::optional<TimeUnits> parseTimeUnits(std::string_view text);

enum class Calendar {
  Standard,            // Julian before 1582-10-15, Gregorian from then on ("standard", "gregorian")
  ProlepticGregorian,  // the model's own
  Julian,
};

// The calendars that convert to model dates; nothing for any other (noleap, 360_day...).
std::optional<Calendar> parseCalendar(std::string_view name);

// Days from 1970-01-01 (proleptic Gregorian) to the date in `calendar`;
// nothing when the calendar has no such date (1582-10-10 in the standard
// calendar, year 0 outside the proleptic Gregorian one, 1900-02-29 in it).
std::optional<std::int64_t> dayNumberIn(Calendar calendar, std::int64_t year, std::int64_t month, std::int64_t day);

}  // namespace zqxtool
