// The 180-character name field.
#include "records/name-field.h"

#include <algorithm>

namespace zqx2csv {

NameField blankNameField() {
  NameField field;
  field.fill(' ');
  return field;
}

NameField makeNameField(std::string_view text) {
  NameField field = blankNameField();
  if (text.size() > field.size()) text = text.substr(0, field.size());
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::copy(text.begin(), text.end(), field.begin());
  if (text.size() < field.size()) field[text.size()] = '\0';
  return field;
}

std::string_view nameFieldFileName(const NameField& field) {
  std::string_view name = asText(field);
  if (const auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
  const auto first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

}  // namespace zqx2csv
