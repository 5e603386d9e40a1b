// SPDX-License-Identifier: MIT
// Command-line lists of variables, segments and zones.
#include "selection-lists.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

#include "command-line.h"
#include "selection.h"

namespace zqxtool {

namespace {

// The whole text must be one integer. from_chars stops at the first character it cannot use, so
// "12x" ends early and gives nothing, as do empty text and a number too large for 32 bits. A
// leading minus is read: "-5" gives -5, and the callers refuse it by range.
std::optional<std::int32_t> wholeNumber(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower needs a value in the range of unsigned char, and a plain char above 127 may be
    // negative, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Appends one item: a number or a range "a-b" of numbers, each within 1..limit.
void appendNumbers(std::vector<std::int32_t>& list, std::string_view item, std::int32_t limit, std::string_view what) {
  // The search starts at the second character, so a leading minus stays with its number: "-5" is
  // the single number -5, which the limit check refuses, while "3-7" splits into 3 and 7.
  const std::size_t dash = item.find('-', 1);
  const auto first = wholeNumber(item.substr(0, dash));
  const auto last = dash == std::string_view::npos ? first : wholeNumber(item.substr(dash + 1));
  if (!first || !last || *last < *first) {
    throw UsageError(std::string(what) + ": '" + std::string(item) + "' is not a number or a range such as 1-50");
  }
  for (const std::int32_t number : {*first, *last}) {
    if (number < 1 || number > limit) {
      throw UsageError(std::string(what) + ": " + std::to_string(number) + " is not in the model file, which holds 1 to " +
                       std::to_string(limit));
    }
  }
  // The counter has 64 bits because a 32-bit one would overflow after a last number of 2147483647.
  for (std::int64_t number = *first; number <= *last; ++number) list.push_back(static_cast<std::int32_t>(number));
}

}  // namespace

std::vector<std::int32_t> parseNumberList(std::string_view text, std::int32_t limit, std::string_view what) {
  std::vector<std::int32_t> list;
  // Items keep their typed order and repeats stay: "3,1-2,2" gives 3, 1, 2, 2. Empty text still
  // counts as one empty item, so it throws.
  for (const std::string_view item : splitAt(text, ',')) appendNumbers(list, item, limit, what);
  return list;
}

std::vector<std::vector<std::int32_t>> parseZoneList(std::string_view text, std::int32_t limit) {
  std::vector<std::vector<std::int32_t>> zones;
  for (const std::string_view zone : splitAt(text, '/')) zones.push_back(parseNumberList(zone, limit, "--zones"));
  return zones;
}

std::int32_t parseVariable(std::string_view text, const zqx::ModelFile& file) {
  // A number is a number; a name that is all digits is written "=NAME".
  if (const auto number = wholeNumber(text)) {
    if (*number < 1 || *number > file.variableCount()) {
      throw UsageError("variable " + std::to_string(*number) + " is not in the model file, which holds 1 to " +
                       std::to_string(file.variableCount()));
    }
    return *number;
  }
  if (text.starts_with('=')) text.remove_prefix(1);
  std::optional<std::int32_t> caseless;
  int caselessMatches = 0;
  for (std::int64_t v = 1; v <= file.variableCount(); ++v) {
    const auto variable = static_cast<std::int32_t>(v);
    const std::string name = trimmedVariableName(file, variable);
    // An exact match wins at once, even after a caseless one. The caseless result has to wait for
    // the end of the loop, since a second match would make it ambiguous.
    if (name == text) return variable;
    if (equalIgnoringCase(name, text)) {
      caseless = variable;
      ++caselessMatches;
    }
  }
  if (caselessMatches == 1) return *caseless;
  throw UsageError("the model file has no variable named '" + std::string(text) + "' (zqx info lists them)");
}

std::vector<std::int32_t> parseVariableList(std::string_view text, const zqx::ModelFile& file) {
  std::vector<std::int32_t> list;
  for (const std::string_view item : splitAt(text, ',')) {
    const std::size_t dash = item.find('-', 1);
    // Only a dash between two numbers makes a range. "NH4-N" goes on as a name, and so does
    // "=1-3", because "=1" is not a number.
    if (dash != std::string_view::npos && wholeNumber(item.substr(0, dash)) && wholeNumber(item.substr(dash + 1))) {
      appendNumbers(list, item, file.variableCount(), "--variables");
    } else {
      list.push_back(parseVariable(item, file));
    }
  }
  return list;
}

}  // namespace zqxtool
