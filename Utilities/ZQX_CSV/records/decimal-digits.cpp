// SPDX-License-Identifier: MIT
// Decimal digits for the Fw.d field. The scaling is done in binary64 exactly
// as the field's definition gives it (so its rounding errors are part of the
// result); the digits of the scaled value are then taken exactly with integer
// arithmetic on its significand.
#include "records/decimal-digits.h"

namespace zqx2csv {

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
