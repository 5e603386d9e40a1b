// The decimal digits of a real value, as the Fw.d field takes them: scaled by a
// power of ten in binary64 arithmetic, then the exact digits of the result.
#pragma once

#include <array>
#include <cstdint>

namespace zqx2csv {

// Digits taken for a 32-bit and for a 64-bit item.
inline constexpr int Real32DigitCount = 8;
inline constexpr int Real64DigitCount = 17;

// The value is 0.D1 D2 ... DN x 10^exponent, digits[i] holding D(i+1) as a
// number 0..9. D1 is normally 1..9; for a few tiny values the scaling lands
// just below 1 and D1 is 0 (the digits still give the value).
struct DecimalDigits {
  std::array<std::uint8_t, Real64DigitCount> digits{};
  int exponent = 0;
};

// The first `digitCount` (8 or 17) digits of a finite, nonzero, normal binary64
// value `magnitude` > 0, truncated. Digits past `digitCount` are left 0.
DecimalDigits decimalDigits(double magnitude, int digitCount);

}  // namespace zqx2csv
