// SPDX-License-Identifier: MIT
// The 180-character name field that holds every file name of the run.
#pragma once

#include <array>
#include <string_view>

namespace zqx2csv {

inline constexpr int NameFieldWidth = 180;
using NameField = std::array<char, NameFieldWidth>;

// A field of 180 blanks.
NameField blankNameField();

// Stores a name as a name field: its characters with trailing blanks dropped,
// one NUL, then blanks to 180 characters (no NUL when the name fills the field).
// Leading blanks stay. Text beyond 180 characters is cut.
NameField makeNameField(std::string_view text);

// The name a field yields as a file name: its characters before the first NUL
// (the whole field when it has none) without leading and trailing blanks.
std::string_view nameFieldFileName(const NameField& field);

inline std::string_view asText(const NameField& field) {
  return std::string_view(field.data(), field.size());
}

}  // namespace zqx2csv
