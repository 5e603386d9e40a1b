// SPDX-License-Identifier: MIT
// Editing of Iw, Fw.d and Aw fields into a record.
#include "records/edit-output.h"

#include <array>
#include <bit>
#include <cstring>

#include "records/decimal-digits.h"
#include "records/digit-pairs.h"

namespace zqx2csv {

namespace {

std::size_t toSize(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

char* fillBlanks(char* out, int count) {
  std::memset(out, ' ', toSize(count));
  return out + toSize(count);
}

struct RealParts {
  bool negative = false;
  bool notANumber = false;
  bool infinite = false;
  bool zeroDigits = false;  // zero of either sign and subnormals: all digits 0, p = 0
  double magnitude = 0.0;   // the absolute value, widened exactly
};

// NaN and infinity: "NaN" / "INF", with "-" when the sign bit is set.
void editSpecial(char* out, int width, const RealParts& parts) {
  const int length = parts.negative ? 4 : 3;
  if (width < length) {
    editAsterisks(out, width);
    return;
  }
  out = fillBlanks(out, width - length);
  if (parts.negative) *out++ = '-';
  std::memcpy(out, parts.notANumber ? "NaN" : "INF", 3);
}

// The field of positive zero at d decimals, which is also the field of every
// value that shows as zero (never with a minus sign).
void editZeroField(char* out, int width, int decimals) {
  const int room = width - decimals - 1;
  if (room < 0) {
    editAsterisks(out, width);
    return;
  }
  if (room > 0) {
    out = fillBlanks(out, room - 1);
    *out++ = '0';
  }
  *out++ = '.';
  std::memset(out, '0', toSize(decimals));
}



inline void putEightDigits(char* out, std::uint32_t value) {
  const std::uint32_t high = value / 10000u;
  const std::uint32_t low = value % 10000u;
  putTwoDigits(out, high / 100u);
  putTwoDigits(out + 2, high % 100u);
  putTwoDigits(out + 4, low / 100u);
  putTwoDigits(out + 6, low % 100u);
}

// The shown digits of a field: `count` digits held in a buffer, followed by as
// many zeros as the field asks for (the digits past those taken are 0).
struct ShownDigits {
  char buffer[18];
  const char* digits = nullptr;
  int count = 0;

  ShownDigits(std::uint64_t value, int digitCount) : count(digitCount) {
    // value < 10^18: two, eight and eight digits, leading zeros included; the
    // first chunks only when the digits reach them.
    putEightDigits(buffer + 10, static_cast<std::uint32_t>(value % IntegerPowersOfTen[8]));
    if (digitCount > 8) {
      putTwoDigits(buffer, static_cast<std::uint32_t>(value / IntegerPowersOfTen[16]));
      putEightDigits(buffer + 2,
                     static_cast<std::uint32_t>(value / IntegerPowersOfTen[8] % IntegerPowersOfTen[8]));
    }
    digits = buffer + 18 - digitCount;
  }

  // Writes shown digits first .. first + n - 1 (counted from 0).
  char* put(char* out, int first, int n) const {
    if (n <= 0) return out;
    int fromBuffer = count - first;
    if (fromBuffer < 0) fromBuffer = 0;
    if (fromBuffer > n) fromBuffer = n;
    if (fromBuffer > 0) std::memcpy(out, digits + first, toSize(fromBuffer));
    std::memset(out + fromBuffer, '0', toSize(n - fromBuffer));
    return out + n;
  }
};

void editReal(char* out, int width, int decimals, const RealParts& parts, int digitCount) {
  if (width <= 0) return;
  if (decimals < 0) decimals = 0;
  if (parts.notANumber || parts.infinite) {
    editSpecial(out, width, parts);
    return;
  }
  // Zero of either sign and subnormals: all digits 0, shown as positive zero.
  if (parts.zeroDigits) {
    editZeroField(out, width, decimals);
    return;
  }
  const ScaledValue value = scaleToDigits(parts.magnitude);
  int p = value.exponent;

  // Rounding: r is the first digit not shown. When it lies past the digits
  // taken, the last digit taken decides instead: a 32-bit value then shows it
  // unchanged when below 5, and a 64-bit value never shows it.
  const int r = decimals + p + 1;
  if (r <= 0) {
    editZeroField(out, width, decimals);
    return;
  }
  const int q = r > digitCount ? digitCount : r;
  const std::uint64_t firstQ = leadingDigits(value, q);
  const std::uint64_t kept = firstQ / 10;
  const bool roundUp = firstQ % 10 >= 5;
  std::uint64_t shown;
  int count;
  if (r <= digitCount) {
    shown = kept + (roundUp ? 1 : 0);
    count = r - 1;
  } else if (digitCount == Real32DigitCount) {
    shown = roundUp ? (kept + 1) * 10 : firstQ;
    count = digitCount;
  } else {
    shown = (kept + (roundUp ? 1 : 0)) * 10;
    count = digitCount;
  }
  if (shown >= IntegerPowersOfTen[count]) {  // a carry out of D1: digits 1, 0, 0, ...
    ++p;
    ++count;
  }
  if (p + decimals <= 0) {
    editZeroField(out, width, decimals);
    return;
  }
  const ShownDigits digits(shown, count);
  const bool negative = parts.negative;
  const int room = (negative ? width - 1 : width) - decimals - 1;
  if (p > 0) {
    if (room - p < 0) {
      editAsterisks(out, width);
      return;
    }
    out = fillBlanks(out, room - p);
    if (negative) *out++ = '-';
    out = digits.put(out, 0, p);
    *out++ = '.';
    digits.put(out, p, decimals);
    return;
  }
  if (room < 0) {
    editAsterisks(out, width);
    return;
  }
  if (room > 0) out = fillBlanks(out, room - 1);
  if (negative) *out++ = '-';
  if (room > 0) *out++ = '0';
  *out++ = '.';
  std::memset(out, '0', toSize(-p));
  out += toSize(-p);
  digits.put(out, 0, decimals + p);
}

}  // namespace

void editAsterisks(char* out, int width) { std::memset(out, '*', toSize(width)); }

void editInteger(char* out, int width, std::int32_t value) {
  if (width <= 0) return;
  const bool negative = value < 0;
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (negative) magnitude = 0u - magnitude;
  char digits[10];
  int count = 0;
  do {
    digits[9 - count] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
    ++count;
  } while (magnitude != 0);
  const int length = count + (negative ? 1 : 0);
  if (length > width) {
    editAsterisks(out, width);
    return;
  }
  out = fillBlanks(out, width - length);
  if (negative) *out++ = '-';
  std::memcpy(out, digits + 10 - count, toSize(count));
}

void editReal32(char* out, int width, int decimals, float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t exponentField = (bits >> 23) & 0xffu;
  RealParts parts;
  parts.negative = (bits >> 31) != 0;
  parts.infinite = exponentField == 0xffu && (bits & 0x7fffffu) == 0;
  parts.notANumber = exponentField == 0xffu && (bits & 0x7fffffu) != 0;
  parts.zeroDigits = exponentField == 0;
  parts.magnitude = static_cast<double>(std::bit_cast<float>(bits & 0x7fffffffu));
  editReal(out, width, decimals, parts, Real32DigitCount);
}

void editReal64(char* out, int width, int decimals, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t exponentField = (bits >> 52) & 0x7ffu;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  RealParts parts;
  parts.negative = (bits >> 63) != 0;
  parts.infinite = exponentField == 0x7ffu && fraction == 0;
  parts.notANumber = exponentField == 0x7ffu && fraction != 0;
  parts.zeroDigits = exponentField == 0;
  parts.magnitude = std::bit_cast<double>(bits & ~(std::uint64_t{1} << 63));
  editReal(out, width, decimals, parts, Real64DigitCount);
}

void editText(char* out, int width, std::string_view text) {
  if (width <= 0) return;
  const std::size_t w = toSize(width);
  if (text.size() >= w) {
    std::memcpy(out, text.data(), w);
    return;
  }
  out = fillBlanks(out, static_cast<int>(w - text.size()));
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
}

}  // namespace zqx2csv
