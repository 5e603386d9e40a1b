// SPDX-License-Identifier: MIT
// The F15.5 field of a 32-bit real, the field of every value in the CSV data
// records: the same characters as editReal32(out, 15, 5, value), rounded
// from the exact decimal product where that is safe and built with integer
// arithmetic in registers.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "records/decimal-digits.h"
#include "records/digit-pairs.h"
#include "records/edit-output.h"

namespace zqx2csv {

namespace fixedfield {

static_assert(std::endian::native == std::endian::little, "fields are built as little-endian words");

// The low `n` bytes (0 to 8) of a word.
inline constexpr std::array<std::uint64_t, 9> LowByteMasks = [] {
  std::array<std::uint64_t, 9> masks{};
  for (int n = 1; n <= 8; ++n) masks[static_cast<std::size_t>(n)] = masks[static_cast<std::size_t>(n - 1)] << 8 | 0xffu;
  return masks;
}();

inline constexpr std::uint64_t Blanks = 0x2020202020202020u;

// The 2 * Pairs ASCII digits of a value below 10^(2 * Pairs), leading zeros
// included, as a little-endian word (the first digit in the low byte). The
// value becomes a binary fraction t / 2^K of 10^(2 * Pairs - 2), rounded up;
// each pair of digits is then the integer part, and the fraction times 100
// gives the next. One multiplication per pair, none dependent on a division.
// Exact: the rounding adds under 10^(2 * Pairs) / 2^K to the fraction, which
// the Pairs - 1 multiplications by 100 keep below one unit of the last pair
// when 2^K > 10^(4 * Pairs - 2); and t * 100 stays below 2^64.
template <int Pairs>
inline std::uint64_t digitPairsWord(std::uint32_t value) {
  static_assert(Pairs == 3 || Pairs == 4);
  constexpr int K = Pairs == 4 ? 47 : 34;
  constexpr std::uint64_t Unit = std::uint64_t{1} << K;
  constexpr std::uint64_t Scale = (Unit + IntegerPowersOfTen[2 * Pairs - 2] - 1) / IntegerPowersOfTen[2 * Pairs - 2];
  std::uint64_t t = value * Scale;
  std::uint64_t word = digitPairWord(t >> K);
  for (int pair = 1; pair < Pairs; ++pair) {
    t = (t & (Unit - 1)) * 100u;
    word |= std::uint64_t{digitPairWord(t >> K)} << (16 * pair);
  }
  return word;
}

}  // namespace fixedfield

namespace fixedfield {

// The bytes before the first digit of a field with 1 to 9 integer digits:
// blanks, the last of them a "-" for a negative value (which has at most 8
// digits: with 9 the field is asterisks). Indexed by integerDigits + 9 for a
// negative value, so 0 is never an index; mask selects the bytes among the
// first eight, fill holds their characters.
struct LeadingBytes {
  std::uint64_t mask;
  std::uint64_t fill;
};

inline constexpr std::array<LeadingBytes, 18> LeadingBytesByDigits = [] {
  std::array<LeadingBytes, 18> table{};
  for (int negative = 0; negative <= 1; ++negative) {
    for (int digits = 1; digits <= 9 - negative; ++digits) {
      const int blanks = 9 - digits;
      const std::uint64_t mask = LowByteMasks[static_cast<std::size_t>(blanks)];
      std::uint64_t fill = Blanks & mask;
      if (negative != 0) fill = (fill & ~(std::uint64_t{0xff} << (8 * (blanks - 1)))) | std::uint64_t{'-'} << (8 * (blanks - 1));
      table[static_cast<std::size_t>(digits + 9 * negative)] = {mask, fill};
    }
  }
  return table;
}();

}  // namespace fixedfield

// The sixteen bytes of a field whose value times 10^5, as the field rounds it,
// is `scaledBy5` (below 10^14), then ","; `leading` indexes its leading bytes
// (integer digits, plus 9 when negative). Bytes 0-8 are the integer part, 9
// is ".", 10-14 the decimals. Digits are taken in pairs from a table.
inline void putF15_5WithComma(char* out, std::uint64_t scaledBy5, std::uint32_t leading) {
  const auto integerPart = static_cast<std::uint32_t>(scaledBy5 / 100000u);
  const auto decimals = static_cast<std::uint32_t>(scaledBy5 - std::uint64_t{integerPart} * 100000u);
  const std::uint32_t ninthDigit = integerPart / 100000000u;  // 0 unless the field shows nine digits
  const std::uint64_t integerWord = fixedfield::digitPairsWord<4>(integerPart - ninthDigit * 100000000u);
  const std::uint64_t decimalsWord = fixedfield::digitPairsWord<3>(decimals);  // "0" and five digits
  const fixedfield::LeadingBytes lead = fixedfield::LeadingBytesByDigits[leading];
  const std::uint64_t first = ((integerWord << 8 | ('0' + ninthDigit)) & ~lead.mask) | lead.fill;
  const std::uint64_t second = integerWord >> 56 | std::uint64_t{'.'} << 8 | (decimalsWord >> 8) << 16 |
                               std::uint64_t{','} << 56;
  std::memcpy(out, &first, 8);
  std::memcpy(out + 8, &second, 8);
}

// The F15.5 field of a normal 32-bit value by the field's own procedure:
// binary64 scaling, the exact digits of the scaled value, rounding at the
// eighth digit taken. Values the general editor must show (asterisks, zero
// fields, odd scalings) go to it.
inline void editReal32F15_5ByScaling(char* out, float value) {
  constexpr int Width = 15;
  constexpr int Decimals = 5;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const ScaledValue scaled = scaleToDigits(static_cast<double>(std::bit_cast<float>(bits & 0x7fffffffu)));
  const int p = scaled.exponent;
  // r = d + p + 1 is the first digit not shown. Past 10 integer digits the
  // field is asterisks; below r = 1 nothing shows. The general editor takes
  // both, and the digit procedure's odd outcomes (no significand).
  const int r = Decimals + p + 1;
  if (r > 15 || r < 1 || scaled.significand == 0) {
    editReal32(out, Width, Decimals, value);
    out[Width] = ',';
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
    out[Width] = ',';
    return;
  }
  // p integer digits (at least one), one more when rounding carried into a
  // new leading digit: scaledBy5 reached 10^(p + 5).
  const int leading = p > 0 ? p : 0;
  const int carried = scaledBy5 >= IntegerPowersOfTen[static_cast<std::size_t>(leading + Decimals)] ? 1 : 0;
  const int integerDigits = leading + carried > 1 ? leading + carried : 1;
  if (integerDigits + static_cast<int>(negative) > Width - Decimals - 1) {
    editAsterisks(out, Width);
    out[Width] = ',';
    return;
  }
  putF15_5WithComma(out, scaledBy5, static_cast<std::uint32_t>(integerDigits) + (negative ? 9u : 0u));
}

namespace fixedfield {

// Values 2^-20 <= |x| < 2^23 (exponent fields 107 to 149) are x = m * 2^-s
// with m < 2^24 and 1 <= s <= 43, so x * 10^j (j <= 5) is exact as an
// integer with s fraction bits in 64 bits. For them the field's rounding is
// found from the exact product; the binary64 scaling can only give another
// result when that product lies within its rounding error (under 2^-28 of a
// unit at the fifth decimal, 2^-25 at the eighth digit) of a boundary, and
// those values take the scaling path.
inline constexpr int LeastExactExponentField = 107;
inline constexpr int GreatestExactExponentField = 149;

// For each exponent field: the count of integer digits p of the smallest
// value (10^(p-1) <= x < 10^p, p <= 0 for values below 1), and the least m at
// which x reaches 10^p (2^24 when no value of this field does). Fields outside
// the exact range have p = -100, which marks their values for the other path.
struct DigitCountRow {
  std::int32_t digitsBelow;
  std::uint32_t tenPowerFrom;
};

inline constexpr std::array<DigitCountRow, 256> DigitCountRows = [] {
  __extension__ using Uint128 = unsigned __int128;
  // 2^a >= 10^b, exactly, for the small a and b in question.
  const auto atLeastPowerOfTen = [](int a, int b) {
    Uint128 left = 1, right = 1;
    for (int i = 0; i < a; ++i) left *= 2;
    for (int i = 0; i < -a; ++i) right *= 2;
    for (int i = 0; i < b; ++i) right *= 10;
    for (int i = 0; i < -b; ++i) left *= 10;
    return left >= right;
  };
  std::array<DigitCountRow, 256> rows{};
  for (DigitCountRow& row : rows) row = {-100, std::uint32_t{1} << 24};
  for (int field = LeastExactExponentField; field <= GreatestExactExponentField; ++field) {
    const int a = field - 127;  // the smallest value is 2^a
    int p = -10;
    while (atLeastPowerOfTen(a, p)) ++p;  // now 10^(p-1) <= 2^a < 10^p
    // The least m with m * 2^(field - 150) >= 10^p: ceil(10^p * 2^(150 - field)).
    Uint128 numerator = 1, denominator = 1;
    for (int i = 0; i < 150 - field; ++i) numerator *= 2;
    for (int i = 0; i < p; ++i) numerator *= 10;
    for (int i = 0; i < -p; ++i) denominator *= 10;
    const Uint128 least = (numerator + denominator - 1) / denominator;
    rows[static_cast<std::size_t>(field)] = {
        p, least >= (Uint128{1} << 24) ? std::uint32_t{1} << 24 : static_cast<std::uint32_t>(least)};
  }
  return rows;
}();

}  // namespace fixedfield

// The F15.5 field of a value of usual magnitude, from its exact decimal
// product: the value times 10^5 as the field rounds it, and the index of its
// leading bytes (integer digits, 1 to 8, plus 9 when negative), or 0 when the
// value takes another path (other magnitudes, NaN, infinity, zero, and the
// few values near a rounding boundary). No division, and no branch on the
// value.
struct ExactF15_5 {
  std::uint64_t scaledBy5;
  std::uint32_t leading;
};

inline ExactF15_5 roundF15_5Exactly(std::uint32_t bits) {
  const int exponentField = static_cast<int>((bits >> 23) & 0xffu);
  const std::uint64_t m = (bits & 0x7fffffu) | 0x800000u;
  const fixedfield::DigitCountRow digitCount = fixedfield::DigitCountRows[static_cast<std::size_t>(exponentField)];
  // -6 to 7 in the exact range, about -100 outside it (the arithmetic below
  // then gives a meaningless result that is not used).
  const int p = digitCount.digitsBelow + (m >= digitCount.tenPowerFrom ? 1 : 0);
  // Up to two integer digits the field rounds at the fifth decimal (half up);
  // from three it takes eight digits, keeps the eighth unless it is 5 or
  // more, and then rounds up at the seventh. Both are formed and one kept by
  // a mask (all ones for the fifth decimal): either happens as often as the
  // other in a series, so a branch would often be mispredicted.
  const auto fifthDecimal = static_cast<std::uint64_t>(static_cast<std::int64_t>(p - 3) >> 63);
  const auto toEighthDigit = static_cast<unsigned>(3 - p) & ~static_cast<unsigned>(fifthDecimal);  // 8 - p - 5
  const int s = (150 - exponentField) & 63;  // 1 to 43 fraction bits in the exact range
  const std::uint64_t product = m * IntegerPowersOfTen[5 + toEighthDigit];  // < 2^41
  const std::uint64_t unit = std::uint64_t{1} << s;
  const std::uint64_t whole = product >> s;
  const std::uint64_t fraction = product & (unit - 1);
  const std::uint64_t half = unit >> 1;
  const std::uint64_t roundedHalfUp = whole + ((fraction + half) >> s);
  const std::uint64_t lastDigit = whole - whole / 10 * 10;
  const std::uint64_t roundUp = (lastDigit + 3) >> 3;  // 5 to 9
  const std::uint64_t eightDigits = whole + roundUp * (10 - lastDigit);
  const auto zerosAfter = static_cast<unsigned>(p - 3) & ~static_cast<unsigned>(fifthDecimal);
  const std::uint64_t scaledBy5 =
      (roundedHalfUp & fifthDecimal) | (eightDigits * IntegerPowersOfTen[zerosAfter] & ~fifthDecimal);
  // The boundary is half a unit at the fifth decimal, a whole unit at the
  // eighth digit (where the scaling truncates).
  const std::uint64_t boundary = half & fifthDecimal;
  const std::uint64_t tolerance = (unit >> 26) & fifthDecimal;
  const bool nearBoundary = fraction - boundary + tolerance <= 2 * tolerance;
  const int digitsBeforeRounding = p > 0 ? p : 0;
  const int carried = scaledBy5 >= IntegerPowersOfTen[static_cast<std::size_t>(digitsBeforeRounding + 5)] ? 1 : 0;
  const int integerDigits = digitsBeforeRounding + carried > 1 ? digitsBeforeRounding + carried : 1;
  const bool exact = p >= -5 && !nearBoundary && scaledBy5 != 0;
  const std::uint32_t leading = static_cast<std::uint32_t>(integerDigits) + 9 * (bits >> 31);
  return {scaledBy5, exact ? leading : 0};
}

// The F15.5 field of the values the exact rounding leaves.
inline void editReal32F15_5Otherwise(char* out, float value) {
  const std::uint32_t exponentField = (std::bit_cast<std::uint32_t>(value) >> 23) & 0xffu;
  if (exponentField == 0xffu || exponentField == 0) {  // NaN, infinity, zero, subnormals
    editReal32(out, 15, 5, value);
    out[15] = ',';
  } else {
    editReal32F15_5ByScaling(out, value);
  }
}

// The F15.5 field of a 32-bit value followed by ",": the 16 bytes of each
// value in a CSV data record. The characters are those of
// editReal32(out, 15, 5, value).
inline void editReal32F15_5WithComma(char* out, float value) {
  const ExactF15_5 exact = roundF15_5Exactly(std::bit_cast<std::uint32_t>(value));
  if (exact.leading == 0) {
    editReal32F15_5Otherwise(out, value);
    return;
  }
  putF15_5WithComma(out, exact.scaledBy5, exact.leading);
}

// The fields of many values, 16 bytes each, from `out`; returns the end.
// The roundings of a block of values are found first and the characters
// written after: each value's steps depend on one another, and two short
// loops let the processor work on several values at once where one long
// loop body would hold it to one.
inline char* editReal32F15_5Fields(char* out, const float* values, std::size_t count) {
  constexpr std::size_t Block = 64;
  ExactF15_5 roundings[Block];
  while (count > 0) {
    const std::size_t n = count < Block ? count : Block;
    for (std::size_t i = 0; i < n; ++i) roundings[i] = roundF15_5Exactly(std::bit_cast<std::uint32_t>(values[i]));
    for (std::size_t i = 0; i < n; ++i, out += 16) {
      if (roundings[i].leading == 0) {
        editReal32F15_5Otherwise(out, values[i]);
      } else {
        putF15_5WithComma(out, roundings[i].scaledBy5, roundings[i].leading);
      }
    }
    values += n;
    count -= n;
  }
  return out;
}

}  // namespace zqx2csv
