// SPDX-License-Identifier: MIT
// Reading single configuration values.
#include "config/config-values.h"

#include <algorithm>
#include <span>
#include <string>

#include "platform/utf8-names.h"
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

// Names are read by one rule wherever they come from (a control file, the
// console) and whoever reads them (zqx2csv, the zqx commands): see
// zqx::platform::utf8NameFromBytes.

NameField readTextValue(int channel) {
  NameField text = blankNameField();
  const InputItem items[] = {InputItem(std::span<char>(text))};
  readFreeForm(channel, items);
  const std::string decoded = zqx::platform::utf8NameFromBytes(asText(text));
  if (decoded == asText(text)) return text;
  // The text in UTF-8, blank-filled as the free-form read leaves it (a longer one cut at the field's width).
  text = blankNameField();
  std::copy_n(decoded.begin(), std::min(decoded.size(), text.size()), text.begin());
  return text;
}

NameField readNameLine(int channel) {
  return makeNameField(zqx::platform::utf8NameFromBytes(asText(readLine(channel))));
}

}  // namespace zqx2csv
