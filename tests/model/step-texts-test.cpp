// SPDX-License-Identifier: MIT
// Dates and clock times of model steps: day numbers, truncated clock fields,
// and times no calendar holds (NaN, infinities, billions of days).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "model/step-calendar.h"
#include "model/step-texts.h"

namespace zqx2csv {
namespace {

TEST(DayNumber, KnownJulianDayNumbers) {
  struct Case {
    std::int32_t year, month, day, dayNumber;
  };
  const Case cases[] = {
      {2000, 1, 1, 2451545}, {1970, 1, 1, 2440588}, {1858, 11, 17, 2400001},
      {1900, 2, 28, 2415079}, {1900, 3, 1, 2415080}, {2024, 2, 29, 2460370},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dayNumberFromDate(c.year, c.month, c.day), c.dayNumber)
        << c.year << "-" << c.month << "-" << c.day;
    const CalendarDate back = dateFromDayNumber(c.dayNumber + 68569);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
  }
}

TEST(TruncateToInt32, OutOfRangeGivesTheLowestInteger) {
  constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(truncateToInt32(2147483647.9), 2147483647);
  EXPECT_EQ(truncateToInt32(-2147483648.9), lowest);
  EXPECT_EQ(truncateToInt32(-7.9), -7);
  for (double wild : {nan, inf, -inf, 2147483648.0, -2147483649.0, 1e300})
    EXPECT_EQ(truncateToInt32(wild), lowest) << wild;
  EXPECT_EQ(truncateToInt32(static_cast<float>(nan)), lowest);
  EXPECT_EQ(truncateToInt32(2147483648.0f), lowest);
  EXPECT_EQ(truncateToInt32(-2147483648.0f), lowest);
  EXPECT_EQ(truncateToInt32(2147483520.0f), 2147483520);
}

TEST(StepTexts, DateAndClockOfEachStep) {
  struct Case {
    std::int32_t year, month, day;  // the reference date
    double time;
    const char* date;
    const char* clock;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {2000, 1, 1, 0.0, "01/01/2000", "00:00:00"},
      {2000, 1, 1, 31.25, "02/01/2000", "06:00:00"},
      {2000, 1, 1, 59.99999, "02/29/2000", "23:59:59"},
      {2000, 1, 1, 366.0, "01/01/2001", "00:00:00"},
      // Clock fields are truncated after single-precision arithmetic, so
      // whole minutes often come out one second early.
      {2000, 1, 1, 61.0 / 1440.0, "01/01/2000", "01:00:59"},
      {2000, 1, 1, 0.5, "01/01/2000", "12:00:00"},
      {2000, 1, 1, 1.0 / 3.0, "01/01/2000", "08:00:00"},
      {2000, 1, 1, 0.999999, "01/01/2000", "23:59:59"},
      {2000, 1, 31, 1.0, "02/01/2000", "00:00:00"},
      {2023, 12, 31, 1.5, "01/01/2024", "12:00:00"},
      {1900, 2, 28, 1.0, "03/01/1900", "00:00:00"},
      {2024, 2, 28, 1.0, "02/29/2024", "00:00:00"},
      {2024, 2, 28, 2.0, "03/01/2024", "00:00:00"},
      {2000, 1, 1, 100000.7, "10/16/2273", "16:47:59"},
      // Years are right-aligned in four characters; wider ones do not fit.
      {999, 1, 1, 0.0, "01/01/ 999", "00:00:00"},
      {10000, 1, 1, 0.0, "01/01/****", "00:00:00"},
      // Before the reference date the day is truncated toward zero and the
      // negative hour shows as "0*".
      {2000, 1, 1, -0.25, "12/31/1999", "0*:00:00"},
      // Times no calendar holds: the arithmetic wraps, the text shows it.
      {2000, 1, 1, nan, "03/0*/****", "0*:0*:0*"},
      {2000, 1, 1, inf, "03/0*/****", "0*:0*:0*"},
      {2000, 1, 1, -inf, "03/0*/****", "0*:0*:0*"},
      {2000, 1, 1, 1e300, "03/0*/****", "0*:0*:0*"},
      {2000, 1, 1, 2e9, "0*/**/****", "00:00:00"},
  };
  for (const Case& c : cases) {
    const StepTexts texts = makeStepTexts(c.time, dayNumberFromDate(c.year, c.month, c.day));
    EXPECT_EQ(std::string(texts.dateText()), c.date) << "time " << c.time;
    EXPECT_EQ(std::string(texts.clockText()), c.clock) << "time " << c.time;
  }
}

TEST(StepTexts, WildNumbersWrapWithoutFault) {
  constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  const CalendarDate wrapped = dateFromDayNumber(lowest);
  EXPECT_EQ(wrapped.year, -4900);
  EXPECT_EQ(wrapped.month, 3);
  EXPECT_EQ(wrapped.day, -2147483647);
  // Extreme reference dates and times: the sanitizer build sees any overflow.
  for (std::int32_t year : {lowest, -4713, 0, highest})
    for (std::int32_t month : {lowest, 0, 13, highest})
      for (double time : {-1e9, 0.0, 1e9}) {
        const StepTexts texts = makeStepTexts(time, dayNumberFromDate(year, month, highest));
        EXPECT_EQ(texts.dateText()[2], '/');
        EXPECT_EQ(texts.clockText()[5], ':');
      }
}

}  // namespace
}  // namespace zqx2csv
