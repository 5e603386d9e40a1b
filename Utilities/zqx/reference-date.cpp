// SPDX-License-Identifier: MIT
// Calendar date and time from option text, checked field by field.
#include "reference-date.h"

#include <charconv>
#include <string>

#include "command-line.h"
#include "common/civil-days.h"

namespace zqxtool {

namespace {

// Turns text of fixed width into a date: parseDateTime reads each number with readDigits, checks
// separators and ranges, and returns nullopt on a mismatch, which parseReferenceDate turns into a
// UsageError. readDigits tests each character first because from_chars would accept a minus sign
// and stop quietly at a letter.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, std::int32_t& value) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::from_chars(text.data() + at, text.data() + at + count, value);
  return true;
}

}  // namespace

std::optional<zqx::DateTime> parseDateTime(std::string_view text) {
  zqx::DateTime date;
  // The length test comes first, so the fixed positions that follow lie inside the text;
  // "2024-1-5" has 8 characters and fails here.
  bool ok = (text.size() == 10 || text.size() == 19) && readDigits(text, 0, 4, date.year) && text[4] == '-' &&
            readDigits(text, 5, 2, date.month) && text[7] == '-' && readDigits(text, 8, 2, date.day);
  if (ok && text.size() == 19) {
    ok = (text[10] == ' ' || text[10] == 'T') && readDigits(text, 11, 2, date.hour) && text[13] == ':' &&
         readDigits(text, 14, 2, date.minute) && text[16] == ':' && readDigits(text, 17, 2, date.second);
  }
  // A leap second such as 23:59:60 is refused.
  ok = ok && isCalendarDate(date.year, date.month, date.day) && date.hour <= 23 && date.minute <= 59 &&
       date.second <= 59;
  if (!ok) return std::nullopt;
  return date;
}

zqx::DateTime parseReferenceDate(std::string_view text) {
  const std::optional<zqx::DateTime> date = parseDateTime(text);
  if (!date) {
    throw UsageError("--reference-date takes a date YYYY-MM-DD, optionally with a time HH:MM:SS, not '" +
                     std::string(text) + "'");
  }
  return *date;
}

}  // namespace zqxtool
