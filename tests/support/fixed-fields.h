// SPDX-License-Identifier: MIT
// Test support: fields of fixed width as the program writes them, for
// building expected console and CSV bytes. Every renderer takes the value
// first and the width second.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace zqxtest {

// Right-aligned in `width` characters; text wider than that is left as it is.
inline std::string rightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// An integer in an Iw field: right-aligned, or w asterisks when too wide.
inline std::string integerField(int value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return digits.size() > width ? std::string(width, '*') : rightAligned(digits, width);
}

// A real with five decimals, right-aligned in `width` characters; for values
// that are exact with few digits.
inline std::string realField(double value, std::size_t width) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.5f", static_cast<int>(width), value);
  return text;
}

// The not-a-number field: "-NaN" right-aligned in `width` characters.
inline std::string minusNanField(std::size_t width) { return rightAligned("-NaN", width); }

}  // namespace zqxtest
