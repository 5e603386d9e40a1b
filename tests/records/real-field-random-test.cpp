// SPDX-License-Identifier: MIT
// The Fw.d field compared, over many millions of random 32-bit and 64-bit
// values, with a slow reference written independently from the field's
// definition: exact decimal expansion with a small big-integer of its own,
// rounding and layout done on digit strings.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "records/edit-output.h"

namespace {

// ---- Reference ------------------------------------------------------------

// An unsigned integer in base 10^9 limbs, least significant first; just what
// an exact decimal expansion of a binary64 value needs.
struct BigDecimal {
  std::vector<std::uint32_t> limbs;

  explicit BigDecimal(std::uint64_t value) {
    do {
      limbs.push_back(static_cast<std::uint32_t>(value % 1000000000u));
      value /= 1000000000u;
    } while (value != 0);
  }
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % 1000000000u);
      carry = product / 1000000000u;
    }
    while (carry != 0) {
      limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
      carry /= 1000000000u;
    }
  }
  std::string text() const {
    std::string result = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs[i]);
      result += std::string(9 - part.size(), '0') + part;
    }
    return result;
  }
};

// The exact decimal value of a positive finite double as integer digits and
// fraction digits (the fraction exact, without trailing zeros removed).
void exactDecimal(double value, std::string& integerDigits, std::string& fractionDigits) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const int exponentField = static_cast<int>(bits >> 52 & 0x7ff);
  std::uint64_t significand = bits & 0xfffffffffffffull;
  int exponent = exponentField - 1075;
  if (exponentField == 0) {
    exponent = -1074;
  } else {
    significand |= 1ull << 52;
  }
  BigDecimal number(significand);
  if (exponent >= 0) {
    for (int i = 0; i < exponent; ++i) number.multiply(2);
    integerDigits = number.text();
    fractionDigits.clear();
    return;
  }
  // significand / 2^n = significand * 5^n / 10^n
  const int n = -exponent;
  for (int i = 0; i < n; ++i) number.multiply(5);
  std::string digits = number.text();
  if (static_cast<int>(digits.size()) <= n) digits = std::string(static_cast<std::size_t>(n) + 1 - digits.size(), '0') + digits;
  integerDigits = digits.substr(0, digits.size() - static_cast<std::size_t>(n));
  fractionDigits = digits.substr(digits.size() - static_cast<std::size_t>(n));
}

// What the field takes from a value before its shape matters.
struct ReferenceValue {
  bool is32 = false;
  bool negative = false;
  bool isNan = false;
  bool isInf = false;
  std::vector<int> D;  // D[1]..D[N]
  int p = 0;
};

// Special values, zero, and the digits of the scaled value, as defined.
ReferenceValue referenceValue(bool is32, std::uint64_t bits) {
  bool negative, isNan, isInf, zeroDigits;
  double magnitude;
  if (is32) {
    const auto b = static_cast<std::uint32_t>(bits);
    negative = (b >> 31) != 0;
    const std::uint32_t exponentField = b >> 23 & 0xff;
    isNan = exponentField == 0xff && (b & 0x7fffff) != 0;
    isInf = exponentField == 0xff && (b & 0x7fffff) == 0;
    zeroDigits = exponentField == 0;
    magnitude = static_cast<double>(std::fabs(std::bit_cast<float>(b)));
  } else {
    negative = (bits >> 63) != 0;
    const std::uint64_t exponentField = bits >> 52 & 0x7ff;
    isNan = exponentField == 0x7ff && (bits & 0xfffffffffffffull) != 0;
    isInf = exponentField == 0x7ff && (bits & 0xfffffffffffffull) == 0;
    zeroDigits = exponentField == 0;
    magnitude = std::fabs(std::bit_cast<double>(bits));
  }
  ReferenceValue result;
  result.is32 = is32;
  result.isNan = isNan;
  result.isInf = isInf;
  const int N = is32 ? 8 : 17;
  std::vector<int> D(static_cast<std::size_t>(N) + 2, 0);  // D[1]..D[N]
  int p = 0;
  if (zeroDigits) {
    negative = false;
  } else if (!isNan && !isInf) {
    const int e = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52 & 0x7ff) - 1023;
    const std::int64_t scaled = std::int64_t{e} * 19728;
    const int k = static_cast<int>(scaled >= 0 ? scaled / 65536 : -((-scaled + 65535) / 65536));
    const int absK = std::abs(k);
    double product = 1.0, base = 10.0;
    for (int bit = 0; (absK >> bit) != 0; ++bit) {
      if ((absK >> bit & 1) != 0) product = product * base;
      if ((absK >> (bit + 1)) != 0) base = base * base;
    }
    double v = magnitude;
    if (k > 0) v = v / product;
    if (k < 0) v = v * product;
    if (v < 10.0) {
      p = k + 1;
    } else {
      v = v / 10.0;
      p = k + 2;
    }
    std::string integerDigits, fractionDigits;
    exactDecimal(v, integerDigits, fractionDigits);
    EXPECT_EQ(integerDigits.size(), 1u) << "scaled value outside [0, 10): " << v;
    const std::string all = integerDigits + fractionDigits;
    for (int i = 1; i <= N && i <= static_cast<int>(all.size()); ++i) D[static_cast<std::size_t>(i)] = all[static_cast<std::size_t>(i - 1)] - '0';
  }
  result.negative = negative;
  result.D = D;
  result.p = p;
  return result;
}

// Rounding to d decimals, then the layout of the text in w characters.
std::string referenceField(const ReferenceValue& value, int w, int d) {
  const bool negative = value.negative;
  if (value.isNan || value.isInf) {
    std::string text = std::string(negative ? "-" : "") + (value.isNan ? "NaN" : "INF");
    if (static_cast<int>(text.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
  }
  const bool is32 = value.is32;
  const int N = is32 ? 8 : 17;
  std::vector<int> D = value.D;
  int p = value.p;
  int r = d + p + 1;
  if (r > 0) {
    if (r > N) r = N;
    if (D[static_cast<std::size_t>(r)] >= 5) {
      D[static_cast<std::size_t>(r)] = 0;
      int i = r - 1;
      for (; i >= 1; --i) {
        if (++D[static_cast<std::size_t>(i)] < 10) break;
        D[static_cast<std::size_t>(i)] = 0;
      }
      if (i < 1) {
        std::fill(D.begin(), D.end(), 0);
        D[1] = 1;
        p += 1;
      }
    }
    if (!is32 && r == N) D[static_cast<std::size_t>(N)] = 0;
  }
  auto digit = [&](int i) { return static_cast<char>('0' + (i >= 1 && i <= N ? D[static_cast<std::size_t>(i)] : 0)); };
  const int wPrime = negative ? w - 1 : w;
  const int room = wPrime - d - 1;
  const std::string stars(static_cast<std::size_t>(w), '*');
  auto spaces = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
  const std::string zeros = std::string(static_cast<std::size_t>(d), '0');
  if (p > 0) {
    std::string text;
    for (int i = 1; i <= p; ++i) text += digit(i);
    text += '.';
    for (int i = p + 1; i <= p + d; ++i) text += digit(i);
    if (room - p < 0) return stars;
    return spaces(room - p) + (negative ? "-" : "") + text;
  }
  if (p + d > 0) {
    std::string text = "." + std::string(static_cast<std::size_t>(-p), '0');
    for (int i = 1; i <= d + p; ++i) text += digit(i);
    if (room < 0) return stars;
    if (room > 0) return spaces(room - 1) + (negative ? "-" : "") + "0" + text;
    return (negative ? "-" : "") + text;
  }
  // Shown as zero: the field of positive zero.
  const int positiveRoom = w - d - 1;
  if (positiveRoom < 0) return stars;
  if (positiveRoom == 0) return "." + zeros;
  return spaces(positiveRoom - 1) + "0." + zeros;
}

// ---- Values ---------------------------------------------------------------

struct FieldShape {
  int width;
  int decimals;
};
constexpr std::array<FieldShape, 3> MainShapes = {{{10, 2}, {10, 5}, {15, 5}}};
constexpr std::array<FieldShape, 12> OtherShapes = {
    {{1, 0}, {3, 1}, {4, 2}, {6, 5}, {7, 5}, {8, 3}, {12, 0}, {20, 10}, {25, 16}, {40, 30}, {30, 3}, {60, 40}}};

// How many values each comparison takes: at least ten million in a normal
// build; fewer under the sanitizers or a cross build's emulator (where ten
// million take longer than a test may), or as the environment asks.
long valueCount() {
  if (const char* text = std::getenv("ZQX_FW_RANDOM_COUNT")) return std::atol(text);
  if (std::getenv("ZQX_TEST_EMULATOR") != nullptr) return 1000000;
#if defined(__SANITIZE_ADDRESS__)
  return 300000;
#else
  return 10000000;
#endif
}

// A random value of one of several kinds: any bit pattern (every exponent,
// NaNs, infinities, subnormals, zeros), a value near a power of ten, an exact
// tie at some decimal place, a value near a rounding boundary of the main
// shapes, or a typical model value.
template <typename Float, typename Bits>
Bits randomValue(std::mt19937_64& random) {
  constexpr bool is32 = sizeof(Float) == 4;
  const auto pick = random() % 8;
  auto sign = [&](Float x) { return (random() & 1) != 0 ? -x : x; };
  auto nudge = [&](Float x) {
    Bits b = std::bit_cast<Bits>(x);
    const int steps = static_cast<int>(random() % 7) - 3;
    b = static_cast<Bits>(b + static_cast<Bits>(steps));
    return b;
  };
  switch (pick) {
    case 0:
    case 1:
      return static_cast<Bits>(random());
    case 2: {  // near 10^k over the whole range
      const int k = is32 ? static_cast<int>(random() % 85) - 46 : static_cast<int>(random() % 630) - 324;
      return nudge(sign(static_cast<Float>(std::pow(10.0, k))));
    }
    case 3: {  // exact ties: a / 2^j has a last decimal digit 5
      const auto a = static_cast<std::int64_t>(random() % (is32 ? 1u << 20 : 1ull << 40)) | 1;
      const int j = static_cast<int>(random() % 20) + 1;
      return std::bit_cast<Bits>(sign(static_cast<Float>(std::ldexp(static_cast<double>(a), -j))));
    }
    case 4: {  // near n + 0.5 at 2 or 5 decimals
      const double scale = (random() & 1) != 0 ? 100.0 : 100000.0;
      const double n = static_cast<double>(random() % 100000000u);
      return nudge(sign(static_cast<Float>((n + 0.5) / scale)));
    }
    case 5: {  // subnormals and the smallest normals
      Bits b = static_cast<Bits>(random() % (is32 ? 0x01000000u : 0x0020000000000000ull));
      if ((random() & 1) != 0) b = static_cast<Bits>(b | (Bits{1} << (sizeof(Bits) * 8 - 1)));
      return b;
    }
    default: {  // typical magnitudes, 1e-7 to 1e9
      const double exponent = static_cast<double>(random() % 1600000) / 100000.0 - 7.0;
      const double mantissa = 1.0 + static_cast<double>(random() % 1000000) / 1000000.0;
      return std::bit_cast<Bits>(sign(static_cast<Float>(mantissa * std::pow(10.0, exponent))));
    }
  }
}

template <typename Float, typename Bits>
void compareWithReference(std::uint64_t seed) {
  constexpr bool is32 = sizeof(Float) == 4;
  std::mt19937_64 random(seed);
  const long count = valueCount();
  long differences = 0;
  char field[64];
  auto check = [&](FieldShape shape, Bits bits, const ReferenceValue& reference) {
    if (is32)
      zqx2csv::editReal32(field, shape.width, shape.decimals, std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    else
      zqx2csv::editReal64(field, shape.width, shape.decimals, std::bit_cast<double>(static_cast<std::uint64_t>(bits)));
    const std::string fast(field, static_cast<std::size_t>(shape.width));
    const std::string expected = referenceField(reference, shape.width, shape.decimals);
    if (fast != expected && ++differences <= 20) {
      ADD_FAILURE() << (is32 ? "32-bit" : "64-bit") << " bits 0x" << std::hex << static_cast<std::uint64_t>(bits)
                    << std::dec << " F" << shape.width << "." << shape.decimals << ": got [" << fast
                    << "] expected [" << expected << "]";
    }
  };
  for (long i = 0; i < count; ++i) {
    const Bits bits = randomValue<Float, Bits>(random);
    const ReferenceValue reference = referenceValue(is32, bits);
    for (FieldShape shape : MainShapes) check(shape, bits, reference);
    check(OtherShapes[static_cast<std::size_t>(i) % OtherShapes.size()], bits, reference);
  }
  EXPECT_EQ(differences, 0);
}

TEST(RealFieldRandom, Matches32BitReference) { compareWithReference<float, std::uint32_t>(0x5eed32); }
TEST(RealFieldRandom, Matches64BitReference) { compareWithReference<double, std::uint64_t>(0x5eed64); }

}  // namespace
