// The decimal digits of a real value, as the Fw.d field takes them: scaled by a
// power of ten in binary64 arithmetic, then the exact digits of the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zqx2csv {

// Digits taken for a 32-bit and for a 64-bit item.
inline constexpr int Real32DigitCount = 8;
inline constexpr int Real64DigitCount = 17;

// 10^0 to 10^18, all exact in 64 bits.
inline constexpr std::uint64_t IntegerPowersOfTen[19] = {
    1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u,
    10000000000u, 100000000000u, 1000000000000u, 10000000000000u, 100000000000000u,
    1000000000000000u, 10000000000000000u, 100000000000000000u, 1000000000000000000u};

// A finite, nonzero, normal value brought near [1, 10) by the field's
// procedure: value = 0.D1 D2 D3 ... x 10^exponent, where D1.D2D3... is the
// exact value significand / 2^shift. D1 is normally 1..9; for a few tiny
// values the scaling lands just below 1 and D1 is 0 (the digits still give
// the value).
struct ScaledValue {
  std::uint64_t significand = 0;
  int shift = 52;
  int exponent = 0;
};

// The estimate k = (e * 19728) >> 16 of the decimal exponent, 10^|k| by
// repeated squaring, one binary64 division or multiplication, and one more
// division by 10 when the result is 10 or more.
ScaledValue scaleToDigits(double magnitude);

// The first `count` digits D1 ... Dcount (count 1 to 17) of the exact scaled
// value, truncated, as an integer.
inline std::uint64_t leadingDigits(const ScaledValue& value, int count) {
  // significand < 2^53 and 10^16 < 2^54: the product is exact in 128 bits.
  __extension__ using Uint128 = unsigned __int128;
  const Uint128 product =
      static_cast<Uint128>(value.significand) * IntegerPowersOfTen[static_cast<std::size_t>(count - 1)];
  return static_cast<std::uint64_t>(product >> value.shift);
}

// The first `count` digits (8 for a 32-bit item, 17 for a 64-bit item) of a
// finite, nonzero, normal value as text, and its exponent.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};
DecimalDigits decimalDigits(double magnitude, int count);

}  // namespace zqx2csv
