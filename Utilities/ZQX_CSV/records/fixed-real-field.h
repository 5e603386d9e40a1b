// The F15.5 field of a 32-bit real, the field of every value in the CSV data
// records: the same characters as editReal32(out, 15, 5, value), built with
// integer arithmetic, two digits at a time, in registers.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "records/decimal-digits.h"
#include "records/edit-output.h"

namespace zqx2csv {

namespace fixedfield {

static_assert(std::endian::native == std::endian::little, "fields are built as little-endian words");

// Eight ASCII digits of a value below 10^8, leading zeros included, as a
// little-endian word (the first digit in the low byte): the value split into
// two halves of four digits in 32-bit lanes, each lane into two of two digits
// in 16-bit lanes, each of those into tens and ones bytes, all lanes at once
// (each lane's product stays inside its lane; each quotient is exact there).
inline std::uint64_t eightDigitWord(std::uint32_t value) {
  const std::uint64_t halves = value / 10000u | std::uint64_t{value % 10000u} << 32;
  const std::uint64_t hundreds = (halves * 10486u >> 20) & 0x0000007f0000007fu;  // each lane / 100
  const std::uint64_t pairs = (halves - hundreds * 100u) << 16 | hundreds;
  const std::uint64_t tens = (pairs * 103u >> 10) & 0x000f000f000f000fu;          // each lane / 10
  const std::uint64_t digits = tens | (pairs - tens * 10u) << 8;
  return digits | 0x3030303030303030u;
}

// The low `n` bytes (0 to 8) of a word.
inline constexpr std::array<std::uint64_t, 9> LowByteMasks = [] {
  std::array<std::uint64_t, 9> masks{};
  for (int n = 1; n <= 8; ++n) masks[static_cast<std::size_t>(n)] = masks[static_cast<std::size_t>(n - 1)] << 8 | 0xffu;
  return masks;
}();

inline constexpr std::uint64_t Blanks = 0x2020202020202020u;
inline constexpr std::uint64_t Minuses = 0x2d2d2d2d2d2d2d2du;

}  // namespace fixedfield

// The F15.5 field of a 32-bit value followed by ",": the 16 bytes of each
// value in a CSV data record. The characters are those of
// editReal32(out, 15, 5, value); the common case (a normal value shown with
// at most nine integer digits) is built in two registers without branches on
// the value, the rest goes to the general editor.
inline void editReal32F15_5WithComma(char* out, float value) {
  constexpr int Width = 15;
  constexpr int Decimals = 5;
  out[Width] = ',';
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t exponentField = (bits >> 23) & 0xffu;
  // NaN, infinity, zero and subnormals: the general editor (rare in data).
  if (exponentField == 0xffu || exponentField == 0) {
    editReal32(out, Width, Decimals, value);
    return;
  }
  const bool negative = (bits >> 31) != 0;
  const ScaledValue scaled = scaleToDigits(static_cast<double>(std::bit_cast<float>(bits & 0x7fffffffu)));
  const int p = scaled.exponent;
  // r = d + p + 1 is the first digit not shown. Past 10 integer digits the
  // field is asterisks; below r = 1 nothing shows. The general editor takes
  // both, and the digit procedure's odd outcomes (no significand).
  const int r = Decimals + p + 1;
  if (r > 15 || r < 1 || scaled.significand == 0) {
    editReal32(out, Width, Decimals, value);
    return;
  }
  // The value times 10^5, rounded as the field rounds it. Up to the eighth
  // digit taken, digit r decides; past it, the eighth digit is kept unless it
  // is 5 or more, when it rounds up. Both outcomes are formed and one kept.
  const bool withinTaken = r <= Real32DigitCount;
  const int q = withinTaken ? r : Real32DigitCount;
  const std::uint64_t firstQ = leadingDigits(scaled, q);
  const std::uint64_t kept = firstQ / 10;
  const std::uint64_t lastDigit = firstQ - kept * 10;
  const std::uint64_t roundUp = lastDigit >= 5 ? 1 : 0;
  const std::uint64_t rounded = kept + roundUp;
  const std::uint64_t pastTaken = firstQ + roundUp * (10 - lastDigit);  // (kept + 1) * 10 when rounding up
  const int zerosAfter = std::max(p - 3, 0);  // digits past the eighth are 0 (p > 2 when past)
  const std::uint64_t takeRounded = 0 - static_cast<std::uint64_t>(withinTaken);
  const std::uint64_t scaledBy5 = ((rounded & takeRounded) | (pastTaken & ~takeRounded)) *
                                  IntegerPowersOfTen[static_cast<std::size_t>(zerosAfter)];
  if (scaledBy5 == 0) {  // shown as zero: the general editor's zero field
    editReal32(out, Width, Decimals, value);
    return;
  }
  // p integer digits (at least one), one more when rounding carried into a
  // new leading digit: scaledBy5 reached 10^(p + 5).
  const int leading = p > 0 ? p : 0;
  const int carried = scaledBy5 >= IntegerPowersOfTen[static_cast<std::size_t>(leading + Decimals)] ? 1 : 0;
  const int integerDigits = leading + carried > 1 ? leading + carried : 1;
  if (integerDigits + static_cast<int>(negative) > Width - Decimals - 1) {
    editAsterisks(out, Width);
    return;
  }
  // scaledBy5 < 10^14 as sixteen digits D0 ... D15 (D0 and D1 are 0): bytes
  // 0-8 of the field are D2 ... D10 (the integer part with leading zeros),
  // 9 is ".", 10-14 are D11 ... D15, 15 is ",". Then the leading zeros
  // become blanks and the sign goes before the first digit (a negative value
  // always leaves a blank there).
  const std::uint64_t high = fixedfield::eightDigitWord(static_cast<std::uint32_t>(scaledBy5 / 100000000u));
  const std::uint64_t low = fixedfield::eightDigitWord(static_cast<std::uint32_t>(scaledBy5 % 100000000u));
  std::uint64_t first = high >> 16 | low << 48;
  const std::uint64_t second =
      (low >> 16 & 0xffu) | std::uint64_t{'.'} << 8 | (low >> 24) << 16 | std::uint64_t{','} << 56;
  const int blanks = Width - Decimals - 1 - integerDigits;  // 0 to 8
  const std::uint64_t blankMask = fixedfield::LowByteMasks[static_cast<std::size_t>(blanks)];
  first = (first & ~blankMask) | (fixedfield::Blanks & blankMask);
  const int signPlace = blanks > 0 ? blanks - 1 : 0;
  const std::uint64_t signMask = (std::uint64_t{0xff} << (8 * signPlace)) & (0 - static_cast<std::uint64_t>(negative));
  first = (first & ~signMask) | (fixedfield::Minuses & signMask);
  std::memcpy(out, &first, 8);
  std::memcpy(out + 8, &second, 8);
}

}  // namespace zqx2csv
