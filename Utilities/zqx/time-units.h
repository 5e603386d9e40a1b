// CF time units, "UNIT since DATE", and the calendars whose dates are the
// model's own (proleptic Gregorian).
#pragma once

#include <optional>
#include <string_view>

#include "zqxread/format.h"

namespace zqxtool {

struct TimeUnits {
  double perDay = 1.0;          // units in one day: 1, 24, 1440 or 86400
  zqx::DateTime since;          // its clock fields are also in secondsIntoDay
  double secondsIntoDay = 0.0;  // the clock time of the origin, fraction included
};

// "days|hours|minutes|seconds since Y-M-D[( |T)h:m[:s[.f]]][Z| UTC| +hh:mm]";
// the unit's singular and short forms are accepted. Nothing when unreadable.
std::optional<TimeUnits> parseTimeUnits(std::string_view text);

bool isGregorianCalendar(std::string_view calendar);

}  // namespace zqxtool
