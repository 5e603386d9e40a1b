// SPDX-License-Identifier: MIT
// Shortest round-trip formatting and whole-field parsing of floats.
#include "common/number-text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace zqxtool {

namespace {

template <typename Float>
void appendShortest(std::string& out, Float value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;  // 64 characters always hold the shortest form
  out.append(buffer, end);
}

template <typename Float>
std::optional<Float> parseWhole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars takes no leading "+"; a sign before "nan" is the NaN's sign.
  const bool plus = text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
  Float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Too small for the type: the nearest value, a subnormal or a signed zero.
    // Too large: not a number the file can hold.
    const std::string copy(text);
    const long double wide = std::strtold(copy.c_str(), nullptr);
    if (std::fabs(wide) >= 1.0L) return std::nullopt;
    if constexpr (std::is_same_v<Float, float>) return std::strtof(copy.c_str(), nullptr);
    return std::strtod(copy.c_str(), nullptr);
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

void appendNumber(std::string& out, float value) { appendShortest(out, value); }
void appendNumber(std::string& out, double value) { appendShortest(out, value); }

std::optional<float> parseFloat(std::string_view text) { return parseWhole<float>(text); }
std::optional<double> parseDouble(std::string_view text) { return parseWhole<double>(text); }

}  // namespace zqxtool
