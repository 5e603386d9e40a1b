// SPDX-License-Identifier: MIT
// Calendar dates and clock times of model steps.
#include "model/step-calendar.h"

#include <cstdint>
#include <limits>

namespace zqx2csv {

namespace {

// 32-bit arithmetic that wraps instead of overflowing. Divisions below are all
// by positive constants, so a truncating division cannot overflow.
std::int32_t add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

}  // namespace

std::int32_t truncateToInt32(double value) {
  // Both bounds are exact doubles: -2^31 - 1 < value < 2^31 is the range that
  // truncates into 32 bits.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return Int32Min;
  return static_cast<std::int32_t>(value);
}

std::int32_t truncateToInt32(float value) {
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return Int32Min;
  return static_cast<std::int32_t>(value);
}

std::int32_t dayNumberFromDate(std::int32_t year, std::int32_t month, std::int32_t day) {
  const std::int32_t a = sub(month, 14) / 12;
  const std::int32_t yearTerm = mul(1461, add(add(year, 4800), a)) / 4;
  const std::int32_t monthTerm = mul(367, sub(sub(month, 2), mul(12, a))) / 12;
  const std::int32_t centuryTerm = mul(3, add(add(year, 4900), a) / 100) / 4;
  return sub(sub(add(add(day, yearTerm), monthTerm), centuryTerm), 32075);
}

CalendarDate dateFromDayNumber(std::int32_t l) {
  const std::int32_t n = mul(4, l) / 146097;
  l = sub(l, add(mul(146097, n), 3) / 4);
  const std::int32_t i = mul(4000, add(l, 1)) / 1461001;
  l = add(sub(l, mul(1461, i) / 4), 31);
  const std::int32_t j = mul(80, l) / 2447;
  CalendarDate date;
  date.day = sub(l, mul(2447, j) / 80);
  const std::int32_t k = j / 11;
  date.month = sub(add(j, 2), mul(12, k));
  date.year = add(add(mul(100, sub(n, 49)), i), k);
  return date;
}

CalendarDate stepDate(double time, std::int32_t referenceDayNumber) {
  const double offsetDay = static_cast<double>(add(referenceDayNumber, 68569));
  return dateFromDayNumber(truncateToInt32(offsetDay + time));
}

ClockTime stepClock(double time) {
  const std::int32_t wholeDays = truncateToInt32(time);
  // The whole days pass through single precision before the subtraction.
  const double wholeDaysAsReal = static_cast<double>(static_cast<float>(wholeDays));
  const float fraction = static_cast<float>(time - wholeDaysAsReal);
  ClockTime clock;
  const float h = (86400.0f * fraction) / 3600.0f;
  clock.hour = truncateToInt32(h);
  const float m = (h - static_cast<float>(clock.hour)) * 60.0f;
  clock.minute = truncateToInt32(m);
  const float s = (m - static_cast<float>(clock.minute)) * 60.0f;
  clock.second = truncateToInt32(s);
  return clock;
}

}  // namespace zqx2csv
