// Editing of Iw, Fw.d and Aw fields into a record.
#include "records/edit-output.h"

#include <bit>
#include <cstring>

#include "records/decimal-digits.h"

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

// Rounds the digits to `decimals` places after the point (the digits are
// 0.D1 D2 ... x 10^exponent) by the field's rule: the first digit not shown
// decides; the digit count caps where the rounding looks, and a 64-bit value
// never shows its seventeenth digit.
void roundDigits(DecimalDigits& value, int decimals, int digitCount) {
  int r = decimals + value.exponent + 1;
  if (r <= 0) return;
  if (r > digitCount) r = digitCount;
  auto& d = value.digits;
  if (d[static_cast<std::size_t>(r - 1)] >= 5) {
    d[static_cast<std::size_t>(r - 1)] = 0;
    int i = r - 2;
    while (i >= 0 && d[static_cast<std::size_t>(i)] == 9) {
      d[static_cast<std::size_t>(i)] = 0;
      --i;
    }
    if (i >= 0) {
      ++d[static_cast<std::size_t>(i)];
    } else {
      d.fill(0);
      d[0] = 1;
      ++value.exponent;
    }
  }
  if (digitCount == Real64DigitCount && r == digitCount)
    d[static_cast<std::size_t>(digitCount - 1)] = 0;
}

// Writes digits D(first) .. D(first + count - 1); positions past the digits
// taken are 0.
char* putDigits(char* out, const DecimalDigits& value, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    const int digit = (i >= 1 && i <= Real64DigitCount) ? value.digits[static_cast<std::size_t>(i - 1)] : 0;
    *out++ = static_cast<char>('0' + digit);
  }
  return out;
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

void editReal(char* out, int width, int decimals, const RealParts& parts, int digitCount) {
  if (width <= 0) return;
  if (decimals < 0) decimals = 0;
  if (parts.notANumber || parts.infinite) {
    editSpecial(out, width, parts);
    return;
  }
  DecimalDigits value;
  bool negative = parts.negative;
  if (parts.zeroDigits) {
    negative = false;
  } else {
    value = decimalDigits(parts.magnitude, digitCount);
  }
  roundDigits(value, decimals, digitCount);
  const int p = value.exponent;
  if (p + decimals <= 0) {
    editZeroField(out, width, decimals);
    return;
  }
  const int room = (negative ? width - 1 : width) - decimals - 1;
  if (p > 0) {
    if (room - p < 0) {
      editAsterisks(out, width);
      return;
    }
    out = fillBlanks(out, room - p);
    if (negative) *out++ = '-';
    out = putDigits(out, value, 1, p);
    *out++ = '.';
    putDigits(out, value, p + 1, decimals);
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
  putDigits(out, value, 1, decimals + p);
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
