// Decimal digits for the Fw.d field. The scaling is done in binary64 exactly
// as the field's definition gives it (so its rounding errors are part of the
// result); the digits of the scaled value are then taken exactly with integer
// arithmetic on its significand.
#include "records/decimal-digits.h"

#include <array>
#include <bit>

namespace zqx2csv {

namespace {

// |k| never exceeds 308 for a normal binary64 value: (-1022 * 19728) >> 16.
constexpr int MaxPowerOfTen = 308;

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

constexpr std::array<double, MaxPowerOfTen + 1> makePowersOfTen() {
  std::array<double, MaxPowerOfTen + 1> table{};
  for (int n = 0; n <= MaxPowerOfTen; ++n) table[static_cast<std::size_t>(n)] = powerOfTenBySquaring(n);
  return table;
}

// Computed at compile time by the same operations (compile-time binary64
// arithmetic rounds to nearest like the processor does).
constexpr std::array<double, MaxPowerOfTen + 1> PowersOfTen = makePowersOfTen();

}  // namespace

ScaledValue scaleToDigits(double magnitude) {
  ScaledValue result;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int binaryExponent = static_cast<int>((bits >> 52) & 0x7ffu) - 1023;
  // floor(e * log10(2)) estimated as (e * 19728) >> 16 (an arithmetic shift).
  const int k = (binaryExponent * 19728) >> 16;
  const int absK = k < 0 ? -k : k;
  double v = magnitude;
  if (absK <= MaxPowerOfTen) {
    const double power = PowersOfTen[static_cast<std::size_t>(absK)];
    if (k > 0) v = v / power;
    if (k < 0) v = v * power;
  }
  if (v < 10.0) {
    result.exponent = k + 1;
  } else {
    v = v / 10.0;
    result.exponent = k + 2;
  }
  // For a normal input v now lies in about [0.98, 10), so its exponent field
  // is 1022 to 1026 and v = significand / 2^shift with shift 49 to 53.
  const std::uint64_t vBits = std::bit_cast<std::uint64_t>(v);
  const int vExponentField = static_cast<int>((vBits >> 52) & 0x7ffu);
  if (vExponentField < 1022 || vExponentField > 1026) return result;  // not a normal input: digits 0
  result.significand = (vBits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  result.shift = 1075 - vExponentField;
  return result;
}

DecimalDigits decimalDigits(double magnitude, int count) {
  const ScaledValue value = scaleToDigits(magnitude);
  DecimalDigits result;
  result.exponent = value.exponent;
  std::uint64_t digits = leadingDigits(value, count);
  result.digits.assign(static_cast<std::size_t>(count), '0');
  for (int i = count - 1; i >= 0; --i) {
    result.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  return result;
}

}  // namespace zqx2csv
