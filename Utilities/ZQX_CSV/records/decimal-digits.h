// SPDX-License-Identifier: MIT
// The decimal digits of a real value, as the Fw.d field takes them: scaled by a
// power of ten in binary64 arithmetic, then the exact digits of the result.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

// The SSE2 path where the target has it, unless a build asks for the portable
// one (ZQX_PORTABLE_SIMD, to prove both give the same bytes); the portable
// path does the same binary64 operations with plain C++ and integer masks.
#if defined(__SSE2__) && !defined(ZQX_PORTABLE_SIMD)
#define ZQX_DECIMAL_DIGITS_SSE2 1
#include <emmintrin.h>
#endif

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

namespace detail {

// |k| never exceeds 308 for any binary64 value: (-1023 * 19728) >> 16.
inline constexpr int MaxPowerOfTen = 308;

// 10^n formed by repeated squaring, each step one binary64 operation rounded
// to nearest: a product starting at 1 and a base starting at 10; for each bit
// of n from the lowest the product takes the base when the bit is set, then
// the base is squared unless no higher bit is left.
constexpr double powerOfTenBySquaring(int n) {
  double product = 1.0;
  double base = 10.0;
  unsigned bits = static_cast<unsigned>(n);
  while (bits != 0) {
    if ((bits & 1u) != 0) product *= base;
    bits >>= 1;
    if (bits != 0) base *= base;
  }
  return product;
}

// Computed at compile time by the same operations (compile-time binary64
// arithmetic rounds to nearest like the processor does).
inline constexpr std::array<double, MaxPowerOfTen + 1> PowersOfTen = [] {
  std::array<double, MaxPowerOfTen + 1> table{};
  for (int n = 0; n <= MaxPowerOfTen; ++n) table[static_cast<std::size_t>(n)] = powerOfTenBySquaring(n);
  return table;
}();

}  // namespace detail

// The estimate k = (e * 19728) >> 16 of the decimal exponent, 10^|k| by
// repeated squaring, one binary64 division or multiplication, and one more
// division by 10 when the result is 10 or more. Both outcomes of each step are
// computed and one is kept (x / 1 and x * 1 are x), so that values of mixed
// magnitudes cost no mispredicted branches.
inline ScaledValue scaleToDigits(double magnitude) {
  ScaledValue result;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int binaryExponent = static_cast<int>((bits >> 52) & 0x7ffu) - 1023;
  // floor(e * log10(2)) estimated as (e * 19728) >> 16 (an arithmetic shift).
  const int k = (binaryExponent * 19728) >> 16;
  const int absK = k < 0 ? -k : k;
#ifdef ZQX_DECIMAL_DIGITS_SSE2
  // The selections are masks in the vector registers, so that the value
  // stays there until its bits are taken.
  const __m128d power = _mm_set_sd(detail::PowersOfTen[static_cast<std::size_t>(absK)]);
  const __m128d value = _mm_set_sd(magnitude);
  const __m128d positiveK = _mm_castsi128_pd(_mm_cvtsi64_si128(-static_cast<long long>(k > 0)));
  __m128d v = _mm_or_pd(_mm_and_pd(positiveK, _mm_div_sd(value, power)),
                        _mm_andnot_pd(positiveK, _mm_mul_sd(value, power)));
  const __m128d ten = _mm_set_sd(10.0);
  const __m128d tenOrMore = _mm_cmpnlt_sd(v, ten);  // also NaN
  v = _mm_or_pd(_mm_and_pd(tenOrMore, _mm_div_sd(v, ten)), _mm_andnot_pd(tenOrMore, v));
  result.exponent = k + 1 + (_mm_movemask_pd(tenOrMore) & 1);
  const auto vBits = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_castpd_si128(v)));
#else
  // The same operations, the selections made by masks on the bits.
  const double power = detail::PowersOfTen[static_cast<std::size_t>(absK)];
  const std::uint64_t positiveK = std::uint64_t{0} - static_cast<std::uint64_t>(k > 0);
  const std::uint64_t scaledBits = (std::bit_cast<std::uint64_t>(magnitude / power) & positiveK) |
                                   (std::bit_cast<std::uint64_t>(magnitude * power) & ~positiveK);
  const double scaled = std::bit_cast<double>(scaledBits);
  const bool tenOrMore = !(scaled < 10.0);  // also NaN
  const std::uint64_t tenOrMoreMask = std::uint64_t{0} - static_cast<std::uint64_t>(tenOrMore);
  result.exponent = k + 1 + static_cast<int>(tenOrMore);
  const std::uint64_t vBits =
      (std::bit_cast<std::uint64_t>(scaled / 10.0) & tenOrMoreMask) | (scaledBits & ~tenOrMoreMask);
#endif
  // For a normal input v now lies in about [0.98, 10), so its exponent field
  // is 1022 to 1026 and v = significand / 2^shift with shift 49 to 53.
  const int vExponentField = static_cast<int>((vBits >> 52) & 0x7ffu);
  if (vExponentField < 1022 || vExponentField > 1026) return result;  // not a normal input: digits 0
  result.significand = (vBits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  result.shift = 1075 - vExponentField;
  return result;
}

// The first `count` digits D1 ... Dcount (count 1 to 17) of the exact scaled
// value, truncated, as an integer.
inline std::uint64_t leadingDigits(const ScaledValue& value, int count) {
  // significand < 2^53 and 10^16 < 2^54: the product is exact in 128 bits.
  __extension__ using Uint128 = unsigned __int128;
  const Uint128 product =
      static_cast<Uint128>(value.significand) * IntegerPowersOfTen[static_cast<std::size_t>(count - 1)];
  // shift is 49 to 53: the two halves shifted apart (no double-word shift).
  const auto high = static_cast<std::uint64_t>(product >> 64);
  const auto low = static_cast<std::uint64_t>(product);
  return high << (64 - value.shift) | low >> value.shift;
}

// The first `count` digits (8 for a 32-bit item, 17 for a 64-bit item) of a
// finite, nonzero, normal value as text, and its exponent.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};
DecimalDigits decimalDigits(double magnitude, int count);

}  // namespace zqx2csv
