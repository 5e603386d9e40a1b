// SPDX-License-Identifier: MIT
// The name held in a fixed-width text field, as the legacy calls and the
// program take it.
#ifndef ZQXREAD_FIELD_TEXT_H
#define ZQXREAD_FIELD_TEXT_H

#include <string_view>

namespace zqx {

// The field's text before its first NUL (the whole field when it has none),
// without leading and trailing blanks.
constexpr std::string_view nameInField(std::string_view field) {
  field = field.substr(0, field.find('\0'));
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

}  // namespace zqx

#endif
