// SPDX-License-Identifier: MIT
// Text from model and control files as the character data of a workbook's
// XML: always well-formed, and read back by a spreadsheet as the same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqxworkbook {

// Appends `text` as XML character data (also safe inside a double-quoted
// attribute): & < > " and CR are escaped; a control byte other than tab, line
// feed and carriage return, which XML cannot carry, and a byte that is not
// part of well-formed UTF-8 become U+FFFD; a literal "_xHHHH_", which
// spreadsheets would read in a cell as an escaped character, has its
// underscore escaped when `escapeEscapes` (not in sheet names, which readers
// take as they are).
void appendXmlText(std::string& out, std::string_view text, bool escapeEscapes = true);

// True when a spreadsheet would take the text, typed into a cell, for a
// formula or a command: it begins with = + - @, a tab or a carriage return.
bool looksLikeFormula(std::string_view text);

// The column letters of column `index` (0: A, 25: Z, 26: AA, 16383: XFD).
void appendColumnName(std::string& out, std::int64_t index);

// A cell reference such as "B7" (column from 0, row from 1).
std::string cellReference(std::int64_t column, std::int64_t row);

}  // namespace zqxworkbook
