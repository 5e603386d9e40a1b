// SPDX-License-Identifier: MIT
// Day counts in the proleptic Gregorian calendar, the calendar of model times,
// and in the Julian calendar that netCDF files may use for early dates.
#pragma once

#include <cstdint>

namespace zqxtool {

// Days from 1970-01-01 to the given date (negative before it). Exact for any
// 32-bit year.
constexpr std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

constexpr bool isCalendarDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The proleptic Gregorian date of a day count from 1970-01-01 (the inverse of daysFromCivil).
struct CivilDate {
  std::int64_t year, month, day;
};
constexpr CivilDate civilFromDays(std::int64_t dayNumber) {
  const std::int64_t z = dayNumber + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Dates of the Julian calendar (a leap year every fourth year), years 1 and later.
constexpr bool isJulianDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  return day <= days[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
}

// Days from 1970-01-01 (Gregorian) to a Julian calendar date, years 1 and
// later: the same day count as daysFromCivil, so the two calendars' dates
// can be compared and converted.
constexpr std::int64_t daysFromJulian(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t a = (14 - month) / 12;
  const std::int64_t y = year + 4800 - a;
  const std::int64_t m = month + 12 * a - 3;
  const std::int64_t julianDayNumber = day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
  return julianDayNumber - 2440588;
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromJulian(1582, 10, 4) + 1 == daysFromCivil(1582, 10, 15));
static_assert(daysFromJulian(1, 1, 1) == daysFromCivil(0, 12, 30));
static_assert(civilFromDays(daysFromCivil(-4, 2, 29)).day == 29);
static_assert(daysFromCivil(2000, 3, 1) - daysFromCivil(2000, 2, 28) == 2);

}  // namespace zqxtool
