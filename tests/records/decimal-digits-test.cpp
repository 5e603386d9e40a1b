// SPDX-License-Identifier: MIT
// The digits the Fw.d field takes: the binary64 scaling with its rounding,
// then the exact digits of the scaled value.
#include "records/decimal-digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "support/collecting-sink.h"

namespace {

using zqx2csv::decimalDigits;
using zqx2csv::leadingDigits;
using zqx2csv::scaleToDigits;

double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
double fromFloatBits(std::uint32_t bits) { return static_cast<double>(std::bit_cast<float>(bits)); }

TEST(DecimalDigits, TruncatedDigitsOfTheScaledValue) {
  struct Case {
    double value;
    int count;
    std::string digits;
    int exponent;
  };
  for (const Case& c : {
           Case{fromFloatBits(0x3f000000), 8, "50000000", 0},                        // 0.5
           Case{fromFloatBits(0x449a522b), 8, "12345677", 4},                        // 1234.5677490234375
           Case{fromFloatBits(0x4c950b17), 8, "78141623", 8},                        // 78141624: scaled by 10^7 in binary64
           Case{fromFloatBits(0x7f7fffff), 8, "34028234", 39},                       // largest 32-bit value
           Case{fromFloatBits(0x00800000), 8, "11754943", -37},                      // smallest normal 32-bit value
           Case{fromBits(0x3ff0000000000000), 17, "10000000000000000", 1},           // 1
           Case{fromBits(0x4023ffffffffffff), 17, "99999999999999982", 1},           // just below 10
           Case{fromBits(0x3fb999999999999a), 17, "10000000000000000", 0},           // 0.1 * 100 rounds to 10
           Case{fromBits(0x44b52d02c7e14af6), 17, "10000000000000000", 24},          // 1e23 / 1e22 rounds to 10
           Case{fromBits(0x7fefffffffffffff), 17, "17976931348623146", 309},         // largest 64-bit value
           Case{fromBits(0x0010000000000000), 17, "22250738585072027", -307},        // smallest normal 64-bit value
           // The scaling lands just below 1: D1 is 0 and the digits still
           // give the value (0.0992... x 10^-263 = 9.92e-265).
           Case{fromBits(0x0920000000000000), 17, "09924161033296100", -263},        // 2^-877
           Case{fromBits(0x1560000000000000), 17, "09967194951097571", -204},        // 2^-681
           Case{fromBits(0x15600d7b2e28c659), 17, "09999999999999996", -204},        // just below 1e-205
           Case{fromBits(0x0920000000000000), 8, "09924161", -263},
       }) {
    const auto result = decimalDigits(c.value, c.count);
    EXPECT_EQ(result.digits, c.digits) << c.value;
    EXPECT_EQ(result.exponent, c.exponent) << c.value;
  }
}

// For every binary exponent and many significands the scaled value lies in
// [0.9, 10): the first digit is 1 to 9, or 0 followed by 9.
TEST(DecimalDigits, ScaledValueStaysBelowTenAtEveryExponent) {
  std::mt19937_64 random(7);
  for (std::uint64_t exponentField = 1; exponentField <= 2046; ++exponentField) {
    for (int i = 0; i < 400; ++i) {
      std::uint64_t fraction = random() & 0xfffffffffffffull;
      if (i == 0) fraction = 0;
      if (i == 1) fraction = 0xfffffffffffffull;
      const double value = fromBits(exponentField << 52 | fraction);
      const auto scaled = scaleToDigits(value);
      ASSERT_GE(scaled.shift, 49) << value;
      ASSERT_LE(scaled.shift, 53) << value;
      const std::uint64_t first = leadingDigits(scaled, 1);
      ASSERT_LE(first, 9u) << value;
      if (first == 0) {
        EXPECT_EQ(leadingDigits(scaled, 2), 9u) << value;
      }
    }
  }
}

// Values whose scaling lands below 1 are shown in every layout of the
// program as the zero field; a field wide enough shows the digits as taken.
TEST(DecimalDigits, ScaledValueBelowOneInAField) {
  for (std::uint64_t bits : {0x0920000000000000ull, 0x1560000000000000ull, 0x8920000000000000ull}) {
    const auto records = zqxtest::renderRecords("(F15.5,F10.2,F10.5)", {zqxtest::real64Bits(bits),
                                                                       zqxtest::real64Bits(bits),
                                                                       zqxtest::real64Bits(bits)});
    EXPECT_EQ(records, std::vector<std::string>{"        0.00000      0.00   0.00000"});
  }
  const auto wide = zqxtest::renderRecords("(F300.290)", {zqxtest::real64Bits(0x0920000000000000)});
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0], std::string(8, ' ') + "0." + std::string(263, '0') + "0992416103329610" + std::string(11, '0'));
}

}  // namespace
