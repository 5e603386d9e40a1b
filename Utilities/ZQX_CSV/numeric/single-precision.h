// SPDX-License-Identifier: MIT
// Single-precision operations of the statistics, one IEEE operation each, with
// every NaN result fixed whatever the compiler folds or the processor picks:
// - an invalid operation (0/0, infinity minus infinity, 0 times infinity)
//   gives the quiet NaN with its sign bit set, written as "-NaN";
// - a NaN operand passes through, quieted, with its sign and payload;
// - when both operands are NaNs the first one, as the expression is written
//   (the running sum in sum + x, the value in value * volume, the weighted sum
//   in the quotient), is the result. The processor would return whichever
//   operand the compiler happened to put first, so the order is spelt out.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace zqx2csv {

// The quiet NaN with the sign bit set.
inline float negativeQuietNan() { return std::bit_cast<float>(std::uint32_t{0xFFC00000u}); }

namespace detail {

inline float quieted(float nan) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(nan) | 0x00400000u);
}

// The NaN that `a op b` must give when its plain result is a NaN.
inline float nanResult(float a, float b) {
  if (std::isnan(a)) return quieted(a);
  if (std::isnan(b)) return quieted(b);
  return negativeQuietNan();
}

}  // namespace detail

// The plain result stands unless it is a NaN; only then are the operands looked at.
inline float addSingle(float a, float b) {
  const float result = a + b;
  return std::isnan(result) ? detail::nanResult(a, b) : result;
}
inline float multiplySingle(float a, float b) {
  const float result = a * b;
  return std::isnan(result) ? detail::nanResult(a, b) : result;
}
inline float divideSingle(float a, float b) {
  const float result = a / b;
  return std::isnan(result) ? detail::nanResult(a, b) : result;
}

}  // namespace zqx2csv
