// SPDX-License-Identifier: MIT
// Text cells that a spreadsheet would run as formulas. A cell beginning with
// = + - @, a tab or a carriage return is written with a ' before it, which
// spreadsheets take as "text" and do not show; so is a cell of quotes
// before such a character, so that reading back (removing one quote) gives
// every name exactly as it was.
#pragma once

#include <string>
#include <string_view>

namespace zqxtool {

// Whether a spreadsheet would read `cell` as a formula once its leading quotes are gone.
inline bool readsAsFormula(std::string_view cell) {
  const std::size_t first = cell.find_first_not_of('\'');
  if (first == std::string_view::npos) return false;
  const char c = cell[first];
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// `cell` as it is safe to write: with a ' before it when readsAsFormula.
inline std::string neutralisedCell(std::string_view cell) {
  return readsAsFormula(cell) ? "'" + std::string(cell) : std::string(cell);
}

// The inverse, for a cell read back: one leading ' removed when readsAsFormula.
inline std::string_view restoredCell(std::string_view cell) {
  return !cell.empty() && cell.front() == '\'' && readsAsFormula(cell) ? cell.substr(1) : cell;
}

}  // namespace zqxtool
