// SPDX-License-Identifier: MIT
// The date and clock texts of a step, rendered field by field into memory.
#include "model/step-texts.h"

#include <span>

#include "model/step-calendar.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"

namespace zqx2csv {

namespace {

const RecordLayout& oneDigitLayout() {
  static const RecordLayout layout = RecordLayout::parse("(I1)");
  return layout;
}
const RecordLayout& twoDigitLayout() {
  static const RecordLayout layout = RecordLayout::parse("(I2)");
  return layout;
}
const RecordLayout& yearLayout() {
  static const RecordLayout layout = RecordLayout::parse("(i4)");
  return layout;
}

// A value below 10 is "0" followed by the value in one character ("0" and
// "(I1)" of 7 give "07"; a negative value shows "0*"); any other is "(I2)".
void writeTwoDigits(std::span<char> target, std::int32_t value) {
  if (value >= 0 && value <= 99) {  // the common case, the same characters without a layout
    target[0] = static_cast<char>('0' + value / 10);
    target[1] = static_cast<char>('0' + value % 10);
  } else if (value < 10) {
    formatToText(target.subspan(0, 1), oneDigitLayout(), OutputItem(std::int32_t{0}));
    formatToText(target.subspan(1, 1), oneDigitLayout(), OutputItem(value));
  } else {
    formatToText(target.subspan(0, 2), twoDigitLayout(), OutputItem(value));
  }
}

}  // namespace

StepTexts makeStepTexts(double time, std::int32_t referenceDayNumber) {
  StepTexts texts{};
  const CalendarDate date = stepDate(time, referenceDayNumber);
  const std::span<char> dateText(texts.date);
  writeTwoDigits(dateText.subspan(0, 2), date.month);
  dateText[2] = '/';
  writeTwoDigits(dateText.subspan(3, 2), date.day);
  dateText[5] = '/';
  if (date.year >= 1000 && date.year <= 9999) {  // four digits fill "(i4)" exactly
    for (std::int32_t year = date.year, at = 9; at >= 6; --at, year /= 10)
      dateText[static_cast<std::size_t>(at)] = static_cast<char>('0' + year % 10);
  } else {
    formatToText(dateText.subspan(6, 4), yearLayout(), OutputItem(date.year));
  }

  const ClockTime clock = stepClock(time);
  const std::span<char> clockText(texts.clock);
  writeTwoDigits(clockText.subspan(0, 2), clock.hour);
  clockText[2] = ':';
  writeTwoDigits(clockText.subspan(3, 2), clock.minute);
  clockText[5] = ':';
  writeTwoDigits(clockText.subspan(6, 2), clock.second);
  return texts;
}

}  // namespace zqx2csv
