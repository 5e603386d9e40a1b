// SPDX-License-Identifier: MIT
// Text from model and control files as the character data of a workbook's
// XML: always well-formed, and read back by a spreadsheet as the same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqxworkbook {

// Appends `text` as XML character data (also safe inside a double-quoted
// attribute): & < > " are escaped; a control byte, which XML cannot carry,
// becomes the spreadsheet escape _xHHHH_, and a literal "_x" that would read
// as such an escape has its underscore escaped; a byte that is not part of
// well-formed UTF-8 becomes U+FFFD.
void appendXmlText(std::string& out, std::string_view text);

// True when a spreadsheet would take the text, typed into a cell, for a
// formula or a command: it begins with = + - @, a tab or a carriage return.
bool looksLikeFormula(std::string_view text);

// The column letters of column `index` (0: A, 25: Z, 26: AA, 16383: XFD).
void appendColumnName(std::string& out, std::int64_t index);

// A cell reference such as "B7" (column from 0, row from 1).
std::string cellReference(std::int64_t column, std::int64_t row);

}  // namespace zqxworkbook
