// SPDX-License-Identifier: MIT
// Calendar dates and clock times of model steps: Julian day numbers in 32-bit
// integer arithmetic, clock fields in single precision, every field truncated.
// Arithmetic wraps as two's complement, so any time, however wild, gives a result.
#pragma once

#include <cstdint>

namespace zqx2csv {

struct CalendarDate {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
};

struct ClockTime {
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
};

// Truncation toward zero to a 32-bit integer; NaN, infinities and values
// outside the 32-bit range give -2147483648, as the processor's conversion does.
std::int32_t truncateToInt32(double value);
std::int32_t truncateToInt32(float value);

// The Julian day number of a date (1 January 2000 gives 2451545).
std::int32_t dayNumberFromDate(std::int32_t year, std::int32_t month, std::int32_t day);

// The inverse, from L = Julian day number + 68569.
CalendarDate dateFromDayNumber(std::int32_t l);

// The date of a step `time` days after 00:00 of the reference date.
CalendarDate stepDate(double time, std::int32_t referenceDayNumber);

// The clock time of a step: the day fraction in single precision, each field
// truncated (61/1440 of a day gives 01:00:59).
ClockTime stepClock(double time);

}  // namespace zqx2csv
