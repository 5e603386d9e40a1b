// SPDX-License-Identifier: MIT
// Numbers as text: the shortest form that reads back to the same bits
// (signs of zeros and NaNs included), and strict whole-field parsing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zqxtool {

// Appends the shortest text that parses back to `value`: "nan", "-nan", "inf", "-inf" for the specials.
void appendNumber(std::string& out, float value);
void appendNumber(std::string& out, double value);

// The number that the whole of `text` spells, or nothing. Accepts what
// appendNumber writes, exponents, and "infinity"; rounds once, to nearest.
std::optional<float> parseFloat(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

}  // namespace zqxtool
