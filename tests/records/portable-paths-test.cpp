// SPDX-License-Identifier: MIT
// The fast F15.5 field against the general editor on a seeded sample of bit
// patterns, on whichever digit path this build uses; and the floating-point
// environment the run sets: a subnormal product kept, a division by zero
// giving infinity without a trap, the same bytes on every target.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "records/edit-output.h"
#include "records/fixed-real-field.h"
#include "numeric/floating-point-environment.h"

namespace zqxtest {
namespace {

TEST(PortablePaths, TheF155FieldMatchesTheGeneralEditorOnASampleOfPatterns) {
  zqx2csv::setFloatingPointEnvironment();
  std::mt19937 random(20260101);
  int differences = 0;
  for (int i = 0; i < 4'000'000 && differences < 5; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    const auto value = std::bit_cast<float>(bits);
    char expected[16];
    zqx2csv::editReal32(expected, 15, 5, value);
    expected[15] = ',';
    char actual[16];
    zqx2csv::editReal32F15_5WithComma(actual, value);
    if (std::memcmp(actual, expected, 16) != 0) {
      ++differences;
      ADD_FAILURE() << std::hex << bits << ": \"" << std::string(actual, 16) << "\" not \""
                    << std::string(expected, 16) << "\"";
    }
  }
}

TEST(PortablePaths, SubnormalsAreKeptAndADivisionByZeroGivesInfinity) {
  zqx2csv::setFloatingPointEnvironment();
  const struct {
    const char* what;
    float a;
    float b;
    bool divide;
    std::uint32_t bits;
  } cases[] = {
      {"subnormal product", 1e-30f, 1e-10f, false, 0x000116c2u},
      {"smallest subnormal", std::bit_cast<float>(0x00800000u), 0.5f, false, 0x00400000u},
      {"division by zero", 1.0f, 0.0f, true, 0x7f800000u},
      {"negative division by zero", -3.0f, 0.0f, true, 0xff800000u},
      {"subnormal divided", std::bit_cast<float>(0x00000010u), 2.0f, true, 0x00000008u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    volatile float a = c.a;  // computed at run time, in the environment just set
    volatile float b = c.b;
    const float result = c.divide ? a / b : a * b;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(result), c.bits);
  }
  // The subnormal product and the divisions by zero show in a field as the
  // same characters everywhere.
  volatile float tiny = 1e-30f;
  volatile float scale = 1e-10f;
  volatile float zero = 0.0f;
  const struct {
    const char* what;
    float value;
    const char* field;
  } fields[] = {
      {"subnormal product", tiny * scale, "        0.00000"},
      {"division by zero", 1.0f / zero, "            INF"},
      {"negative division by zero", -3.0f / zero, "           -INF"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.what);
    char field[16];
    zqx2csv::editReal32(field, 15, 5, f.value);
    EXPECT_EQ(std::string(field, 15), f.field);
  }
}

}  // namespace
}  // namespace zqxtest
