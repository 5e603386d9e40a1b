// Single-precision operations of the statistics, one IEEE operation each.
// An invalid operation (0/0, infinity minus infinity, 0 times infinity) gives
// the quiet NaN with its sign bit set on every platform, whatever the compiler
// folds or the processor produces, so that it is written as "-NaN"; a NaN
// operand passes through unchanged.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace zqx2csv {

// The quiet NaN with the sign bit set.
inline float negativeQuietNan() { return std::bit_cast<float>(std::uint32_t{0xFFC00000u}); }

namespace detail {
inline float withInvalidSign(float result, float a, float b) {
  if (std::isnan(result) && !std::isnan(a) && !std::isnan(b)) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(result) | 0x80000000u);
  }
  return result;
}
}  // namespace detail

inline float addSingle(float a, float b) { return detail::withInvalidSign(a + b, a, b); }
inline float multiplySingle(float a, float b) { return detail::withInvalidSign(a * b, a, b); }
inline float divideSingle(float a, float b) { return detail::withInvalidSign(a / b, a, b); }

}  // namespace zqx2csv
