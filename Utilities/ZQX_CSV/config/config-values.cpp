// SPDX-License-Identifier: MIT
// Reading single configuration values.
#include "config/config-values.h"

#include <span>

#include "records/record-input.h"

namespace zqx2csv {

// Each free-form reader sets a local to its default, hands the read an item that refers to that
// local and returns what the local then holds, so a null value yields the default.
std::int32_t readIntegerValue(int channel) {
  std::int32_t value = 0;
  const InputItem items[] = {InputItem(value)};
  readFreeForm(channel, items);
  return value;
}

char readAnswerValue(int channel) {
  char answer = ' ';
  const InputItem items[] = {InputItem(std::span<char>(&answer, 1))};
  readFreeForm(channel, items);
  return answer;
}

NameField readTextValue(int channel) {
  NameField text = blankNameField();
  const InputItem items[] = {InputItem(std::span<char>(text))};
  readFreeForm(channel, items);
  return text;
}

// The line passes through makeNameField, which readTextValue leaves to its caller.
NameField readNameLine(int channel) { return makeNameField(asText(readLine(channel))); }

}  // namespace zqx2csv
