// SPDX-License-Identifier: MIT
// The 180-character name field.
#include "records/name-field.h"

#include <algorithm>

#include "zqxread/field-text.h"

namespace zqx2csv {

NameField blankNameField() {
  NameField field;
  field.fill(' ');
  return field;
}

NameField makeNameField(std::string_view text) {
  NameField field = blankNameField();
  // The cut comes before the trimming, so blanks left at the end of the first 180 characters are
  // dropped too.
  if (text.size() > field.size()) text = text.substr(0, field.size());
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::copy(text.begin(), text.end(), field.begin());
  // "AB  " becomes A, B, one NUL and 177 blanks; an empty or all-blank text puts the NUL first.
  if (text.size() < field.size()) field[text.size()] = '\0';
  return field;
}

std::string_view nameFieldFileName(const NameField& field) {
  return zqx::nameInField(asText(field));
}

}  // namespace zqx2csv
