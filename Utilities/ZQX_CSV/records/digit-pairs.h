// SPDX-License-Identifier: MIT
// "00" to "99": the two ASCII digits of every number below 100, one table for
// every editor that writes digits two at a time.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace zqx2csv {

inline constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (unsigned n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// Writes the two digits of `value` (below 100).
inline void putTwoDigits(char* out, std::uint32_t value) { std::memcpy(out, DigitPairs.data() + 2 * value, 2); }

// The two digits of `value` (below 100) as a little-endian 16-bit word, the
// first digit in the low byte.
inline std::uint16_t digitPairWord(std::uint64_t value) {
  std::uint16_t word;
  std::memcpy(&word, DigitPairs.data() + 2 * value, 2);
  return word;
}

}  // namespace zqx2csv
